#pragma once
// Which file an open handle reads: device, file number and birth time. File numbers are reused as
// soon as a file is deleted, so the birth time tells a replacement from the original.
#include <cstdint>

struct FileIdentity
{
    uint64_t device = 0;
    uint64_t number = 0;
    int64_t birthSeconds = 0;
    uint32_t birthNanoseconds = 0;

    // False for handlers that cannot tell (memory files, archives).
    bool IsKnown() const { return device != 0 || number != 0; }
    bool operator==(const FileIdentity&) const = default;
};
