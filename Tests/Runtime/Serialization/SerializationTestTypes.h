/*
 * Supplies sample data for the serialization tests and carries it through a serialized file in
 * memory. One templated Transfer routine per class serves writing, reading and type-tree building,
 * so they all see the same fields in the same order. MakeFile fills samples by seed, adds them to
 * a SerializedFileWriter and returns the bytes; a test opens these, reads an object into a fresh
 * sample through TestTarget and compares it with MakeFilledSample of the same seed.
 */
#pragma once
// Small classes with one Transfer routine each, used by the serialization tests.
#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TestRef
{
    using IsPPtrTag = void;
    int32_t id = 0;
    int32_t GetInstanceID() const { return id; }
    void SetInstanceID(int32_t v) { id = v; }
    static const char* GetTypeString() { return "PPtr<Object>"; }
    bool operator==(const TestRef& o) const { return id == o.id; }
};

struct TestInner
{
    int32_t a = 0;
    float b = 0;
    std::string s;
    static const char* GetTypeString() { return "TestInner"; }
    template <typename TF> void Transfer(TF& t)
    {
        // None of these names occurs in TestSample, whose field names all start with m_, so a
        // TestInner record read version-tolerantly as a TestSample leaves its values as they were.
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(s, "s");
    }
    bool operator==(const TestInner& o) const { return a == o.a && b == o.b && s == o.s; }
};

// Scalars, strings, arrays, maps, references and typeless data.
struct TestSample
{
    uint8_t flag = 0;
    int16_t shortValue = 0;
    int32_t intValue = 0;
    uint32_t uintValue = 0;
    int64_t longValue = 0;
    uint64_t ulongValue = 0;
    float floatValue = 0;
    double doubleValue = 0;
    bool boolValue = false;
    std::string name;
    std::vector<int32_t> ints;
    std::vector<std::string> strings;
    std::vector<TestInner> inners;
    std::map<std::string, int32_t> table;
    TestRef ref;
    std::vector<TestRef> refs;
    std::vector<uint8_t> blob;

    static const char* GetTypeString() { return "TestSample"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(flag, "m_Flag");
        // Each scalar narrower than four bytes is followed by Align. The call is part of the
        // stored layout, so moving or dropping one can shift the later fields.
        t.Align();
        t.Transfer(shortValue, "m_Short");
        t.Align();
        t.Transfer(intValue, "m_Int");
        t.Transfer(uintValue, "m_UInt");
        t.Transfer(longValue, "m_Long");
        t.Transfer(ulongValue, "m_ULong");
        t.Transfer(floatValue, "m_Float");
        t.Transfer(doubleValue, "m_Double");
        t.Transfer(boolValue, "m_Bool");
        t.Align();
        t.Transfer(name, "m_Name", kNotEditableMetaFlag);
        t.Transfer(ints, "m_Ints");
        t.Transfer(strings, "m_Strings");
        t.Transfer(inners, "m_Inners");
        t.Transfer(table, "m_Table");
        t.Transfer(ref, "m_Ref", kStrongPPtrMetaFlag);
        t.Transfer(refs, "m_Refs");
        // size travels both ways: on writing it carries the length of blob out, on reading it is
        // replaced by the stored length. blob must be resized before data() is taken, because
        // resizing can move the storage that the bytes are read into.
        uint32_t size = static_cast<uint32_t>(blob.size());
        t.TransferTypeless(&size, "m_Blob");
        if (TF::IsReading())
            blob.resize(size);
        t.TransferTypelessData(size, blob.data());
    }
    bool operator==(const TestSample& o) const
    {
        // A field added to Transfer must be compared here and set in MakeFilledSample too, or its
        // loss in a round trip goes unnoticed.
        return flag == o.flag && shortValue == o.shortValue && intValue == o.intValue && uintValue == o.uintValue &&
               longValue == o.longValue && ulongValue == o.ulongValue && floatValue == o.floatValue &&
               doubleValue == o.doubleValue && boolValue == o.boolValue && name == o.name && ints == o.ints &&
               strings == o.strings && inners == o.inners && table == o.table && ref == o.ref && refs == o.refs &&
               blob == o.blob;
    }
};

inline TestSample MakeFilledSample(int seed)
{
    TestSample s;
    // The flag wraps at 256, so seeds 256 apart share it; other fields still tell them apart.
    s.flag = static_cast<uint8_t>(7 + seed);
    s.shortValue = static_cast<int16_t>(-1234 - seed);
    s.intValue = -100000 - seed;
    s.uintValue = 0xDEADBEEFu - static_cast<uint32_t>(seed);
    // This value and the next need the full width: one lies at or below -2^40 for seeds from 0 up,
    // the other has the top bit of 64 set.
    s.longValue = -(int64_t(1) << 40) - seed;
    s.ulongValue = (uint64_t(1) << 63) + static_cast<uint64_t>(seed);
    s.floatValue = 1.5f + static_cast<float>(seed);
    s.doubleValue = 2.25 + seed;
    s.boolValue = true;
    s.name = "sample name longer than the inline capacity " + std::to_string(seed);
    s.ints = {1, -2, 3, seed};
    s.strings = {"a", "", "abcde", "x" + std::to_string(seed)};
    s.inners = {TestInner{1, 2.0f, "one"}, TestInner{-3, 4.5f, ""}};
    s.table = {{"k1", 10}, {"k2", -20}};
    s.ref.id = 0;
    s.refs = {};
    s.blob = {1, 2, 3, 4, 5};
    return s;
}

#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

// Reads a plain (non-Object) test class out of a serialized file.
template <typename T> class TestTarget : public SerializedObjectTarget
{
  public:
    TestTarget(T& object, const char* className) : m_Object(object), m_ClassName(className) {}
    const char* GetClassName() const override { return m_ClassName; }
    // The :: picks the free function; inside the class the plain name would find this member.
    void GenerateTypeTree(TypeTree& tree, uint32_t flags) override
    {
        ::GenerateTypeTree(m_Object, m_ClassName, tree, flags);
    }
    void Read(BinaryStreamReader& r) override { r.TransferRoot(m_Object, m_ClassName); }
    void Read(SwappedBinaryStreamReader& r) override { r.TransferRoot(m_Object, m_ClassName); }
    void Read(VersionTolerantReader& r) override { r.TransferRoot(m_Object, m_ClassName); }

  private:
    // Held by reference and raw pointer, so the object and the class name must outlive the target.
    T& m_Object;
    const char* m_ClassName;
};

#include "Runtime/Serialization/SerializedFileWriter.h"

#include <gtest/gtest.h>

// The class ID the serialized-file suites store their samples under.
constexpr int32_t kTestClassID = 1001;

// A serialized file of `objects` filled samples (path IDs 10, 15, 20, ... written in reverse).
inline LabelVector<uint8_t> MakeFile(bool bigEndian, bool typeTrees, int objects = 3, const char* version = nullptr)
{
    SerializedFileWriter writer(bigEndian, typeTrees);
    if (version)
        writer.SetVersionString(version);
    for (int i = objects - 1; i >= 0; --i)
    {
        TestSample s = MakeFilledSample(i);
        // EXPECT rather than ASSERT, since gtest's fatal checks need a function that returns void.
        EXPECT_TRUE(writer.AddObject(10 + 5 * i, kTestClassID, s, "TestSample", 0));
    }
    LabelVector<uint8_t> bytes;
    EXPECT_TRUE(writer.WriteToBuffer(bytes));
    return bytes;
}

inline void SetBE32(LabelVector<uint8_t>& b, size_t at, uint32_t v)
{
    // Most significant byte first on any host: 18 becomes 0, 0, 0, 18. The four bytes starting at
    // `at` must already exist.
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}
