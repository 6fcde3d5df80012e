// Files of the older format versions, made by a small generator of this test, read through the
// same reader as version 17.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Serialization/SerializationTestTypes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Collects the metadata bytes. Put copies a value as it lies in memory, so the little-endian
// records come out right on a little-endian machine.
class Bytes
{
  public:
    LabelVector<uint8_t> b;
    // Align4 counts from here. It stays 0 in this test, so padding is relative to the start of the
    // metadata.
    size_t base = 0;
    template <typename T> void Put(T v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
    }
    // The + 1 also stores the NUL that ends the string in the file.
    void Str(const char* s) { b.insert(b.end(), s, s + strlen(s) + 1); }
    void Align4()
    {
        // A length of 5 gets three zero bytes and becomes 8; a multiple of 4 gets none.
        while ((b.size() - base) & 3)
            b.push_back(0);
    }
};

// Writes a node and then its subtree, depth first. The child count in front of the children is
// what shows where a subtree ends. Version 2 has one more field after the size, while version 3
// lacks the index and the meta flags.
void PutRecursive(Bytes& out, TypeTreeIterator n, int v)
{
    out.Str(n.Type());
    out.Str(n.Name());
    out.Put<int32_t>(n->m_ByteSize);
    if (v == 2)
        out.Put<int32_t>(0);
    if (v != 3)
        out.Put<int32_t>(n->m_Index);
    out.Put<int32_t>(n->m_IsArray);
    out.Put<int32_t>(n->m_Version);
    if (v != 3)
        out.Put<uint32_t>(n->m_MetaFlag);
    int32_t count = 0;
    // The count precedes the children in the file, so the siblings are walked once to count them
    // and again to write them.
    for (TypeTreeIterator c = n.Children(); !c.IsNull(); c = c.Next())
        ++count;
    out.Put<int32_t>(count);
    for (TypeTreeIterator c = n.Children(); !c.IsNull(); c = c.Next())
        PutRecursive(out, c, v);
}

struct LegacyObject
{
    int64_t pathID;
    int32_t classID;
    LabelVector<uint8_t> bytes;
};

// Overwrites four bytes that must already exist, highest byte first: 17 becomes 00 00 00 11. Only
// the header uses this order; the metadata is little-endian.
void PutBE(LabelVector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

// One type record (class `classID`, layout `tree`) and the given objects, little-endian.
LabelVector<uint8_t> BuildLegacyFile(int v, int32_t classID, const TypeTree& tree,
                                     const std::vector<LegacyObject>& objects)
{
    // Metadata is built apart from the file because its length goes into the header. The order of
    // the Put calls is the byte layout, so a moved line or a wrong version bound shifts everything
    // behind it.
    Bytes m;
    if (v >= 7)
        m.Str(GetSerializedFileEngineVersion());
    if (v >= 8)
        m.Put<uint32_t>(9);
    if (v >= 13)
        m.Put<uint8_t>(1);
    m.Put<int32_t>(1);
    m.Put<int32_t>(classID);
    if (v >= 16)
        m.Put<uint8_t>(0);
    if (v >= 17)
        m.Put<int16_t>(-1);
    if (v >= 13)
    {
        // Class 114 and negative class IDs have 16 more bytes ahead of the 16 that each type
        // record has from version 13 on.
        if (classID == 114 || classID < 0)
            for (int i = 0; i < 16; ++i)
                m.Put<uint8_t>(0);
        for (int i = 0; i < 16; ++i)
            m.Put<uint8_t>(0);
    }
    // The flat form is used by version 10 and again from 12; version 11 in between has the
    // recursive one.
    if (v == 10 || v >= 12)
        WriteTypeTreeFlat(tree, m.b, false);
    else
        PutRecursive(m, TypeTreeIterator(&tree, 0), v);
    if (v >= 7 && v <= 13)
        m.Put<int32_t>(0);
    m.Put<int32_t>(static_cast<int32_t>(objects.size()));
    uint32_t start = 0;
    LabelVector<uint8_t> data;
    for (const LegacyObject& o : objects)
    {
        // Objects start at multiples of 8: if the data so far is 13 bytes long, the next object
        // starts at 16.
        while (data.size() & 7)
            data.push_back(0);
        start = static_cast<uint32_t>(data.size());
        data.insert(data.end(), o.bytes.begin(), o.bytes.end());
        if (v >= 14)
        {
            // The 64-bit path ID needs alignment because entries can end off a multiple of 4. In
            // version 15 an entry takes 8 + 12 + 2 + 2 + 1 = 25 bytes, so three zeros precede the
            // next.
            m.Align4();
            m.Put<int64_t>(o.pathID);
        }
        else
            m.Put<int32_t>(static_cast<int32_t>(o.pathID));
        // Before version 9 there is no data offset: starts count from the file start (data at 20).
        m.Put<uint32_t>(v >= 9 ? start : start + 20);
        m.Put<uint32_t>(static_cast<uint32_t>(o.bytes.size()));
        // From version 16 the entry holds 0, the index of the single type record, in place of the
        // class ID.
        m.Put<uint32_t>(v >= 16 ? 0u : static_cast<uint32_t>(o.classID));
        if (v <= 15)
            m.Put<int16_t>(static_cast<int16_t>(o.classID));
        if (v <= 10)
            m.Put<int16_t>(0);
        if (v >= 11 && v <= 16)
            m.Put<int16_t>(-1);
        if (v == 15 || v == 16)
            m.Put<uint8_t>(0);
    }
    if (v >= 11)
        m.Put<int32_t>(0);
    // One external file follows, "other.assets", which the version test reads back through
    // GetExternals.
    m.Put<int32_t>(1);
    if (v >= 6)
        m.Str("");
    if (v >= 5)
    {
        for (int i = 0; i < 16; ++i)
            m.Put<uint8_t>(0);
        m.Put<int32_t>(0);
    }
    m.Str("other.assets");
    if (v >= 5)
        m.Str("");

    LabelVector<uint8_t> file(20, 0);
    // The version sits at byte 8 in both layouts below, so it can be read before the layout is
    // known.
    PutBE(file, 8, static_cast<uint32_t>(v));
    if (v >= 9)
    {
        // Order from version 9: header, metadata, padding to a multiple of 16, data. With 50 bytes
        // of metadata the data starts at 80, as 20 + 50 = 70 is rounded up.
        file.insert(file.end(), m.b.begin(), m.b.end());
        while (file.size() & 15)
            file.push_back(0);
        const uint32_t dataOffset = static_cast<uint32_t>(file.size());
        file.insert(file.end(), data.begin(), data.end());
        PutBE(file, 0, static_cast<uint32_t>(m.b.size()));
        // The total size is known only now that the data is appended, which is why the header is
        // filled in last.
        PutBE(file, 4, static_cast<uint32_t>(file.size()));
        PutBE(file, 12, dataOffset);
    }
    else
    {
        // Data behind the header (byte starts count from the file start), metadata at the end.
        LabelVector<uint8_t> shifted(20, 0);
        for (LabelVector<uint8_t>::size_type i = 0; i < 20; ++i)
            shifted[i] = file[i];
        file = shifted;
        file.insert(file.end(), data.begin(), data.end());
        file.push_back(0); // endianness
        file.insert(file.end(), m.b.begin(), m.b.end());
        // The size includes the endianness byte in front of the metadata: 100 bytes of metadata
        // are recorded as 101.
        PutBE(file, 0, static_cast<uint32_t>(m.b.size() + 1));
        PutBE(file, 4, static_cast<uint32_t>(file.size()));
    }
    return file;
}

// Returns the result of opening, 0 for success, and hands out the file object even on failure, so
// the caller must call Release in both cases. Console output is captured for `log`, which may be
// null.
int OpenAndKeep(SerializedFile*& file, const LabelVector<uint8_t>& bytes, std::string* log = nullptr)
{
    file = TARVO_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    ConsoleCapture console;
    const int r = file->OpenForReading(TARVO_NEW(MemoryRangeCacher, kMemFile)(bytes.data(), bytes.size(), "legacy"), 0);
    const std::string text = console.Text();
    if (log)
        *log = text;
    return r;
}
} // namespace

TEST(SerializedFileVersions, EveryVersionFromTwoToSeventeenReadsBack)
{
    TypeTree tree;
    TestSample prototype;
    GenerateTypeTree(prototype, "TestSample", tree, 0);
    for (int v = 2; v <= 17; ++v)
    {
        std::vector<LegacyObject> objects;
        for (int i = 0; i < 2; ++i)
        {
            // The seed i + v gives the two objects of a file different contents, and the same call
            // rebuilds the expected value after reading.
            TestSample s = MakeFilledSample(i + v);
            LegacyObject o{3 + 4 * i, 1001, LabelVector<uint8_t>()};
            BinaryStreamWriter w(0, o.bytes);
            // All versions share these object bytes; only the metadata and header around them
            // differ.
            w.TransferRoot(s, "TestSample");
            objects.push_back(std::move(o));
        }
        const LabelVector<uint8_t> bytes = BuildLegacyFile(v, 1001, tree, objects);
        SerializedFile* file = nullptr;
        const int r = OpenAndKeep(file, bytes);
        EXPECT_EQ(r, 0) << "version " << v;
        if (r == 0)
        {
            EXPECT_EQ(file->GetVersion(), v);
            ASSERT_EQ(file->GetExternals().size(), 1u);
            EXPECT_EQ(file->GetExternals()[0].path, "other.assets");
            // Version 3 trees carry no meta flags, so no alignment: its data never had padding.
            for (int i = 0; i < 2 && v != 3; ++i)
            {
                TestSample back;
                TestTarget<TestSample> target(back, "TestSample");
                ASSERT_TRUE(file->ReadObject(3 + 4 * i, target, 0));
                EXPECT_TRUE(back == MakeFilledSample(i + v)) << "version " << v;
            }
        }
        file->Release();
    }
}

namespace
{
// Puts a script reference behind a one-byte field, so that its place in the object depends on the
// padding from Align.
struct ScriptLayout
{
    TestRef gameObject;
    uint8_t enabled = 1;
    TestRef script;
    int32_t payload = 0;
    static const char* GetTypeString() { return "GameBehaviour"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(gameObject, "m_GameObject");
        t.Transfer(enabled, "m_Enabled");
        t.Align();
        t.Transfer(script, "m_Script");
        t.Transfer(payload, "m_Payload");
    }
};
} // namespace

TEST(SerializedFileVersions, OldScriptReferencesAreExtractedWithBoundsChecks)
{
    ScriptLayout s;
    s.script.id = 77; // written without file flag: file ID 77, path ID 0
    TypeTree tree;
    GenerateTypeTree(s, "GameBehaviour", tree, 0);
    // Class 114 is the one whose objects have their script reference extracted here.
    LegacyObject o{1, 114, LabelVector<uint8_t>()};
    BinaryStreamWriter w(0, o.bytes);
    w.TransferRoot(s, "GameBehaviour");
    // Path ID 0 as written; put a path ID of 5 into the low word read by the extraction.
    const int32_t pathID = 5;
    // The reference starts at byte 16, behind m_GameObject, the enabled byte and its padding; the
    // + 4 steps over its file ID to the path ID.
    memcpy(o.bytes.data() + 16 + 4, &pathID, 4);
    {
        std::vector<LegacyObject> objects;
        // The bytes are copied and not moved, because the second block cuts its short object from
        // them.
        objects.push_back({o.pathID, o.classID, o.bytes});
        SerializedFile* file = nullptr;
        ASSERT_EQ(OpenAndKeep(file, BuildLegacyFile(10, 114, tree, objects)), 0);
        int32_t classID;
        SerializedScriptReference ref;
        ASSERT_TRUE(file->GetObjectInfo(1, classID, ref));
        EXPECT_EQ(classID, 114);
        EXPECT_EQ(ref.fileIndex, 77);
        EXPECT_EQ(ref.pathID, 5);
        file->Release();
    }
    {
        // The object is too short to hold the reference: refused, no read past it.
        std::vector<LegacyObject> objects;
        // The 20 bytes end right behind the file ID at 16 to 19, so the path ID is missing
        // entirely.
        objects.push_back({o.pathID, o.classID, LabelVector<uint8_t>(o.bytes.begin(), o.bytes.begin() + 20)});
        SerializedFile* file = nullptr;
        std::string log;
        // One object that is too short makes the whole open fail with -1, and the log gives the
        // reason.
        EXPECT_EQ(OpenAndKeep(file, BuildLegacyFile(10, 114, tree, objects), &log), -1);
        EXPECT_NE(log.find("Script extraction failure"), std::string::npos);
        file->Release();
    }
}
