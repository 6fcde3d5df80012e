#pragma once
// A file's modification time packed in one 64-bit record: bits 0-15 hold bits 32-47 of the
// seconds, bits 16-31 are 0, bits 32-63 the low 32 bits of the seconds. Cleared is all zero.
#include <cstdint>

struct FileTimeStamp
{
    uint64_t packed = 0;

    static FileTimeStamp FromSeconds(int64_t seconds)
    {
        const uint64_t s = static_cast<uint64_t>(seconds);
        FileTimeStamp t;
        t.packed = ((s >> 32) & 0xFFFF) | ((s & 0xFFFFFFFFull) << 32);
        return t;
    }
    int64_t ToSeconds() const { return static_cast<int64_t>((packed >> 32) | ((packed & 0xFFFF) << 32)); }
    void Clear() { packed = 0; }
    bool operator==(const FileTimeStamp& o) const { return packed == o.packed; }
    bool operator!=(const FileTimeStamp& o) const { return packed != o.packed; }
};
