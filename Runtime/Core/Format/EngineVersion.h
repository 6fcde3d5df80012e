#pragma once
// Engine version strings such as "3.1.4f2": major.minor.patch, release type, revision.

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
        return major == o.major && minor == o.minor && patch == o.patch && releaseType == o.releaseType && revision == o.revision;
    }
};
