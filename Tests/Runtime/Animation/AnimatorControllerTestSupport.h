#pragma once
// Names as identifiers, and a controller asset's stored form in memory: written, read back, and its bytes without the
// constant's size hint (each allocator's own block use), for comparing two controllers field for
// field.
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/SerializedFileWriter.h"

#include <cstdint>
#include <cstring>

namespace controller_test
{
using Bytes = LabelVector<uint8_t>;

// A name's identifier.
inline uint32_t Id(const char* name)
{
    return ComputeCRC32(name, strlen(name));
}

inline Bytes Write(AnimatorController& c)
{
    Bytes bytes;
    BinaryStreamWriter writer(0, bytes);
    c.TransferBinaryStreamWriter(writer);
    return bytes;
}
// The size hint follows the name (a 4-byte length, the bytes, aligned to 4).
inline Bytes Content(AnimatorController& c)
{
    Bytes bytes = Write(c);
    const size_t at = 4 + ((strlen(c.GetName()) + 3) & ~size_t(3));
    if (bytes.size() >= at + 4)
        memset(bytes.data() + at, 0, 4);
    return bytes;
}
inline void Read(const Bytes& bytes, AnimatorController& c)
{
    BinaryStreamReader reader(0);
    MemoryRangeCacher source(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    c.TransferBinaryStreamReader(reader);
}
} // namespace controller_test
