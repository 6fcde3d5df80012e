/*
 * Checks the name of a named asset: how it is stored in memory, written to bytes, read back and
 * described by a type tree. Assets come from Make and are destroyed in TearDown. The bytes from
 * Write feed the plain, the byte-swapping and the version-tolerant reader in turn, and the last of
 * these also needs a type tree that describes the bytes.
 */
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
using Bytes = LabelVector<uint8_t>;

class NamedObjectTest : public ::testing::Test
{
  protected:
    // The fixture owns the asset from here on and TearDown destroys it, so a test must not destroy
    // it as well.
    TestAsset* Make()
    {
        made.push_back(
            static_cast<TestAsset*>(Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault)));
        return made.back();
    }
    void TearDown() override
    {
        for (TestAsset* a : made)
            DestroySingleObject(a);
    }
    static Bytes Write(Object& o)
    {
        Bytes bytes;
        BinaryStreamWriter writer(0, bytes);
        o.TransferBinaryStreamWriter(writer);
        return bytes;
    }
    std::vector<TestAsset*> made;
};

// A stored asset whose name field is missing and another field is present.
struct NamelessAsset
{
    int32_t other = 17;
    // Reports the type name of the real asset, so the stored data passes for an older or different
    // layout of that class.
    static const char* GetTypeString() { return "TestAsset"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(other, "m_Other"); }
};

// Counts the references a remapping pass visits and hands each ID back unchanged.
class CountingFunctor : public GenerateIDFunctor
{
  public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        ++calls;
        return id;
    }
    int calls = 0;
};
} // namespace

TEST_F(NamedObjectTest, NewAssetHasTheEmptyNameAndSameNameIsNotReinterned)
{
    TestAsset* a = Make();
    ASSERT_NE(nullptr, a->GetName());
    EXPECT_STREQ("", a->GetName());
    EXPECT_TRUE(a->IsDerivedFrom<NamedObject>());
    EXPECT_TRUE(TypeOf<NamedObject>()->isAbstract);
    EXPECT_EQ(130, TypeOf<NamedObject>()->persistentTypeID);

    a->SetName("Brick wall texture");
    const char* first = a->GetName();
    // Setting an equal name must keep the stored string, so the pointer taken before stays the
    // same.
    a->SetName("Brick wall texture");
    EXPECT_EQ(first, a->GetName());
    a->SetName("Other");
    EXPECT_STREQ("Other", a->GetName());
}

TEST_F(NamedObjectTest, NameRoundTripsThroughEveryReader)
{
    const std::string longName(300, 'n');
    for (const std::string& name : {std::string("abc"), std::string(""), longName})
    {
        SCOPED_TRACE(name.size());
        TestAsset* source = Make();
        source->SetName(name.c_str());
        const Bytes bytes = Write(*source);
        // A name is stored as a 4-byte length followed by its characters, padded to a multiple of
        // 4. "abc" takes 4 + 4 = 8 bytes, the empty name 4, and 300 characters take 304.
        ASSERT_EQ(4 + ((name.size() + 3) & ~size_t(3)), bytes.size());
        int32_t length;
        memcpy(&length, bytes.data(), 4);
        EXPECT_EQ(static_cast<int32_t>(name.size()), length);

        TestAsset* plain = Make();
        BinaryStreamReader reader(0);
        MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
        reader.GetCursor().Begin(readerSource, 0, bytes.size());
        plain->TransferBinaryStreamReader(reader);
        EXPECT_EQ(name, plain->GetName());
        EXPECT_EQ(bytes.size(), reader.GetCursor().GetPosition());

        Bytes big = bytes;
        // Only the length is wider than one byte, so reversing its four bytes gives the data in
        // the other byte order. The characters stay as they are.
        std::swap(big[0], big[3]);
        std::swap(big[1], big[2]);
        TestAsset* swapped = Make();
        SwappedBinaryStreamReader swappedReader(0);
        MemoryRangeCacher swappedReaderSource(big.data(), big.size(), "test");
        swappedReader.GetCursor().Begin(swappedReaderSource, 0, big.size());
        swapped->TransferSwappedBinaryStreamReader(swappedReader);
        EXPECT_EQ(name, swapped->GetName());

        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        source->TransferTypeTreeBuilder(builder);
        TestAsset* tolerant = Make();
        // A name other than the expected one shows that the reader really writes. With a fresh
        // asset the empty name would match even if nothing had been read.
        tolerant->SetName("before");
        MemoryRangeCacher tolerantReaderSource(bytes.data(), bytes.size(), "test");
        VersionTolerantReader tolerantReader(0, TypeTreeIterator(&tree, 0), tolerantReaderSource, 0, bytes.size());
        tolerant->TransferVersionTolerantReader(tolerantReader);
        EXPECT_EQ(name, tolerant->GetName());
    }
}

TEST_F(NamedObjectTest, TypeTreeHasTheNameUnderTheClassRoot)
{
    TestAsset* a = Make();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    a->TransferTypeTreeBuilder(builder);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("TestAsset", root.Type());
    TypeTreeIterator name = root.Children();
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ("m_Name", name.Name());
    EXPECT_STREQ("string", name.Type());
    EXPECT_NE(0u, name->m_MetaFlag & kNotEditableMetaFlag);
    EXPECT_TRUE(name.Next().IsNull());
    EXPECT_STREQ("char", root.FindByPath("m_Name.Array.data").Type());
}

// The stored data and its tree hold only m_Other, so the reader finds no m_Name and must leave the
// current name alone.
TEST_F(NamedObjectTest, AbsentNameKeepsTheNameAndRemappingSeesNoReference)
{
    NamelessAsset stored;
    TypeTree tree;
    GenerateTypeTree(stored, "TestAsset", tree, 0);
    Bytes bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(stored, "TestAsset");

    TestAsset* a = Make();
    a->SetName("kept");
    MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), readerSource, 0, bytes.size());
    a->TransferVersionTolerantReader(reader);
    EXPECT_STREQ("kept", a->GetName());

    // A name is no object reference, so the remapper must not call the functor even once.
    CountingFunctor functor;
    PPtrRemapper remapper(functor, 0, true);
    a->TransferPPtrRemapper(remapper);
    EXPECT_EQ(0, functor.calls);
    EXPECT_STREQ("kept", a->GetName());
}
