#pragma once
// Engine version strings such as "3.1.4f2": major.minor.patch, release type, revision.

// The version string of this engine: written into serialized files, archive headers and build
// settings, and compared with the one stored in files read without type trees. Build settings
// refuse data older than 5.0.0a1, so it must stay at or above that.
inline constexpr char kEngineVersionString[] = "10.0.0f1";

struct EngineVersion
{
    enum ReleaseType
    {
        kAlpha = 0,
        kBeta = 1,
        kFinal = 2,
        kPatch = 3,
        kExperimental = 4,
    };

    int major = 0;
    int minor = 0;
    int patch = 0;
    int releaseType = 0;
    int revision = 0;

    // Anything after the revision is ignored. A malformed text logs an error and answers false;
    // the fields read so far keep their values.
    bool Parse(const char* text);
    bool operator<(const EngineVersion& o) const;
    bool operator==(const EngineVersion& o) const
    {
        return major == o.major && minor == o.minor && patch == o.patch && releaseType == o.releaseType &&
               revision == o.revision;
    }
};
