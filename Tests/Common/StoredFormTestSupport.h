#pragma once
// An object's stored form in tests: its bytes from the stream writer, its type tree, and a read
// back under each transfer kind (stream, byte-swapped stream, version-tolerant with a tree). The
// *StoredRecord forms do the same for a record that is not an object (a "Base" root of any class
// name with a Transfer routine).
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

enum class StoredReadKind
{
    Stream,
    Swapped,
    Tolerant,
};

inline std::vector<uint8_t> WriteStoredForm(Object& object)
{
    LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, out);
    object.TransferBinaryStreamWriter(writer);
    return std::vector<uint8_t>(out.begin(), out.end());
}

template <typename T> TypeTree StoredTypeTree(T& object, const char* className)
{
    TypeTree tree;
    GenerateTypeTree(object, className, tree, 0);
    return tree;
}

// `tree` is needed for the tolerant read only; swapped bytes are read with the swap flag.
inline void ReadStoredForm(const std::vector<uint8_t>& data, Object& object, StoredReadKind kind,
                           const TypeTree* tree = nullptr)
{
    MemoryRangeCacher source(data.data(), data.size(), "stored-form-test");
    if (kind == StoredReadKind::Tolerant)
    {
        VersionTolerantReader reader(0, TypeTreeIterator(tree, 0), source, 0, data.size());
        object.TransferVersionTolerantReader(reader);
        reader.End();
        return;
    }
    if (kind == StoredReadKind::Swapped)
    {
        SwappedBinaryStreamReader reader(kSwapEndianess);
        reader.GetCursor().Begin(source, 0, data.size());
        object.TransferSwappedBinaryStreamReader(reader);
        reader.GetCursor().End();
        return;
    }
    BinaryStreamReader reader(0);
    reader.GetCursor().Begin(source, 0, data.size());
    object.TransferBinaryStreamReader(reader);
    reader.GetCursor().End();
}

template <typename T> std::vector<uint8_t> WriteStoredRecord(T& record, const char* className)
{
    LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, out);
    writer.TransferRoot(record, className);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// As ReadStoredForm; `flags` adds transfer flags (kSwapEndianess for swapped bytes under the
// tolerant kind; the swapped kind sets it itself).
template <typename T>
void ReadStoredRecord(const std::vector<uint8_t>& data, T& record, const char* className, StoredReadKind kind,
                      const TypeTree* tree = nullptr, uint32_t flags = 0)
{
    MemoryRangeCacher source(data.data(), data.size(), "stored-form-test");
    if (kind == StoredReadKind::Tolerant)
    {
        VersionTolerantReader reader(flags, TypeTreeIterator(tree, 0), source, 0, data.size());
        reader.TransferRoot(record, className);
        reader.End();
        return;
    }
    if (kind == StoredReadKind::Swapped)
    {
        SwappedBinaryStreamReader reader(flags | kSwapEndianess);
        reader.GetCursor().Begin(source, 0, data.size());
        reader.TransferRoot(record, className);
        reader.GetCursor().End();
        return;
    }
    BinaryStreamReader reader(flags);
    reader.GetCursor().Begin(source, 0, data.size());
    reader.TransferRoot(record, className);
    reader.GetCursor().End();
}

// Reads `bytes` back under each kind (the swapped kind from a byte-swapped copy) into a fresh
// object from `make`, expects a quiet read that writes the same bytes again, then hands the object
// to `check`.
template <typename Make, typename Check>
void ExpectStoredRoundTrip(const std::vector<uint8_t>& bytes, const TypeTree& tree, Make make, Check check)
{
    std::vector<uint8_t> swapped = bytes;
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Swapped, StoredReadKind::Tolerant})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        auto* read = make();
        {
            ConsoleCapture console;
            ReadStoredForm(kind == StoredReadKind::Swapped ? swapped : bytes, *read, kind, &tree);
            EXPECT_EQ(console.Text(), "");
        }
        EXPECT_EQ(WriteStoredForm(*read), bytes);
        check(*read);
    }
}
