#pragma once
// Writing and reading one record (or object) under each transfer kind, and big-endian copies of
// written bytes made along the record's type tree.
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace animtest
{
using Bytes = LabelVector<uint8_t>;

inline uint32_t U32At(const Bytes& bytes, size_t at)
{
    uint32_t v;
    memcpy(&v, bytes.data() + at, 4);
    return v;
}

template <class T> Bytes Write(T& record, uint32_t flags = 0)
{
    Bytes bytes;
    BinaryStreamWriter writer(flags, bytes);
    writer.TransferRoot(record, T::GetTypeString());
    return bytes;
}

// True when the reader consumed exactly the bytes without running out.
template <class Reader, class T> bool Read(const Bytes& bytes, T& record, uint32_t flags = 0)
{
    Reader reader(flags);
    MemoryRangeCacher source(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    reader.TransferRoot(record, T::GetTypeString());
    const bool ok = !reader.GetCursor().IsOutOfBounds();
    const uint64_t end = reader.GetCursor().End();
    return ok && end == bytes.size();
}

template <class T> TypeTree TreeOf(T& record)
{
    TypeTree tree;
    GenerateTypeTree(record, T::GetTypeString(), tree, 0);
    return tree;
}

template <class T> bool ReadTolerant(const Bytes& bytes, const TypeTree& stored, T& record, uint32_t flags = 0)
{
    MemoryRangeCacher source(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(flags, TypeTreeIterator(&stored, 0), source, 0, bytes.size());
    reader.TransferRoot(record, T::GetTypeString());
    const bool ok = !reader.GetCursor().IsOutOfBounds();
    reader.End();
    return ok;
}

// The bytes a big-endian writer would have produced.
template <class T> Bytes BigEndianCopy(T& model, const Bytes& bytes)
{
    Bytes swapped = bytes;
    const TypeTree tree = TreeOf(model);
    EXPECT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    return swapped;
}
} // namespace animtest
