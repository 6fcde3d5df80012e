#pragma once
// Helpers of the settings-record tests: records built byte by byte (the stored format written out
// by hand, independent of the transfer routines), and one call per transfer kind.
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A stored record written field by field; alignment is to 4 bytes from the record's start.
class RecordBytes
{
  public:
    RecordBytes& Bool(bool v) { return Raw(&v, 1); }
    RecordBytes& Int(int32_t v) { return Raw(&v, 4); }
    RecordBytes& UInt(uint32_t v) { return Raw(&v, 4); }
    RecordBytes& Float(float v) { return Raw(&v, 4); }
    RecordBytes& Byte(uint8_t v) { return Raw(&v, 1); }
    RecordBytes& Str(const std::string& s)
    {
        Int(static_cast<int32_t>(s.size()));
        Raw(s.data(), s.size());
        return Align();
    }
    // A null reference, or one to instance ID `id` (streams without remapping store the ID).
    RecordBytes& Ref(int32_t id = 0)
    {
        Int(id);
        const int64_t path = 0;
        return Raw(&path, 8);
    }
    RecordBytes& Align()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
        return *this;
    }
    RecordBytes& Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> WriteRecord(Object& object, uint32_t flags = 0)
{
    LabelVector<uint8_t> out;
    BinaryStreamWriter writer(flags, out);
    object.TransferBinaryStreamWriter(writer);
    return std::vector<uint8_t>(out.begin(), out.end());
}

inline TypeTree TreeOfObject(Object& object)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    object.TransferTypeTreeBuilder(builder);
    return tree;
}

// Reads `bytes` into `object` with the stream reader, or with the swapped reader after turning
// the bytes around (by the object's own type tree); checks that the whole record was consumed.
inline void ReadRecord(const std::vector<uint8_t>& bytes, Object& object, bool swapped = false)
{
    std::vector<uint8_t> data = bytes;
    if (swapped)
    {
        const TypeTree tree = TreeOfObject(object);
        ASSERT_TRUE(SwapObjectBytes(tree, data.data(), data.size()));
        SwappedBinaryStreamReader reader(kSwapEndianess);
        MemoryRangeCacher source(data.data(), data.size(), "test");
        reader.GetCursor().Begin(source, 0, data.size());
        object.TransferSwappedBinaryStreamReader(reader);
        EXPECT_EQ(reader.GetCursor().GetPosition(), data.size());
        EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
        return;
    }
    BinaryStreamReader reader(0);
    MemoryRangeCacher source(data.data(), data.size(), "test");
    reader.GetCursor().Begin(source, 0, data.size());
    object.TransferBinaryStreamReader(reader);
    EXPECT_EQ(reader.GetCursor().GetPosition(), data.size());
    EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
}

// Reads `bytes`, laid out as `stored` describes, with the version-tolerant reader.
inline void ReadRecordTolerant(const std::vector<uint8_t>& bytes, const TypeTree& stored, Object& object)
{
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(0, TypeTreeIterator(&stored, 0), source, 0, bytes.size());
    object.TransferVersionTolerantReader(reader);
}

// Writes and describes a plain struct standing for an older layout.
template <typename T> std::vector<uint8_t> WriteOldLayout(T& layout, const char* className)
{
    LabelVector<uint8_t> out;
    BinaryStreamWriter writer(0, out);
    writer.TransferRoot(layout, className);
    return std::vector<uint8_t>(out.begin(), out.end());
}
template <typename T> TypeTree TreeOfOldLayout(T& layout, const char* className)
{
    TypeTree tree;
    GenerateTypeTree(layout, className, tree, 0);
    return tree;
}

// Produces an object of class T and destroys it with the scope.
template <typename T> class ScopedObject
{
  public:
    ScopedObject() : m_Object(static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault))) {}
    ~ScopedObject() { DestroySingleObject(m_Object); }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    T* get() const { return m_Object; }

  private:
    T* m_Object;
};
