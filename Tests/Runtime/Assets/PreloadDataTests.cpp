/*
 * Tests how the PreloadData class is registered and how its fields are serialized. The fixture
 * turns the class's stub record into a complete one before each test and restores the stub
 * afterwards, because that record is shared by the whole process. The registration tests check
 * that completion keeps the type index and that a mismatching request is refused. The
 * serialization test sends one object through the type tree builder and the binary writer, then
 * reads the bytes back with the plain and the version-tolerant reader.
 */
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Completes the class as start-up does and puts the stub record back afterwards.
class PreloadDataTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Copies the whole record, which both restores the stub later and provides the earlier
        // type index to compare with.
        m_Saved = TypeContainer<PreloadData>::rtti;
        RegisterClass_PreloadData();
    }
    void TearDown() override
    {
        // Objects are destroyed first, while the record of their class is still the complete one.
        for (Object* o : m_Made)
            DestroySingleObject(o);
        TypeContainer<PreloadData>::rtti = m_Saved;
    }
    PreloadData* Make()
    {
        Object* o = Object::Produce(TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Made.push_back(o);
        return static_cast<PreloadData*>(o);
    }
    TypeRecord m_Saved;
    // Objects made by the test; the fixture destroys them, so tests must not do so themselves.
    std::vector<Object*> m_Made;
};
} // namespace

TEST_F(PreloadDataTest, CompletingTheClassKeepsItsPlaceInTheClassTree)
{
    const TypeRecord* type = TypeOf<PreloadData>();
    EXPECT_EQ(type->persistentTypeID, 150);
    EXPECT_NE(type->factory, nullptr);
    EXPECT_EQ(type->size, sizeof(PreloadData));
    EXPECT_TRUE(type->IsDerivedFrom<NamedObject>());
    const auto& engine = GetEngineClassTableSnapshot().indices;
    ASSERT_EQ(engine.count("PreloadData"), 1u);
    // A changed index would misplace the class in the tree, where other records refer to
    // positions.
    EXPECT_EQ(type->runtimeTypeIndex, m_Saved.runtimeTypeIndex) << "no index moved";
    EXPECT_EQ(FindTypeByPersistentClassID(150), type);

    PreloadData* data = Make();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsDerivedFrom<PreloadData>());
}

TEST_F(PreloadDataTest, ACompletionWithoutItsStubIsRefused)
{
    struct Unlisted
    {
    };
    ConsoleCapture console;
    // A class that was not listed before has a record of its own that holds the unregistered
    // defaults.
    TypeRecord& live = TypeContainer<Unlisted>::rtti;
    EXPECT_FALSE(CompleteNativeClass(
        {&live, TypeOf<NamedObject>(), "Unlisted", "", 990150, 8, nullptr, false, false, nullptr, nullptr, nullptr}));
    EXPECT_TRUE(console.Contains("Unlisted"));
    // The refused call passed a size of 8, so an unchanged size shows that it left this field of
    // the record alone.
    EXPECT_EQ(live.size, kUnregisteredTypeRecord.size);
    // A wrong base is refused too.
    EXPECT_FALSE(CompleteNativeClass({&TypeContainer<PreloadData>::rtti, TypeOf<Component>(), "PreloadData", "", 150, 8,
                                      nullptr, false, false, nullptr, nullptr, nullptr}));
    // PreloadData derives from NamedObject, not Component. Here too the 8 passed in must not have
    // replaced the real size.
    EXPECT_EQ(TypeOf<PreloadData>()->size, sizeof(PreloadData));
}

TEST_F(PreloadDataTest, FieldsFollowTheNameAndSurviveEveryReader)
{
    PreloadData* source = Make();
    source->SetName("shared");
    // One reference to an existing object, here the source itself, and one null reference, so both
    // forms go through the readers.
    source->GetAssets().push_back(PPtr<Object>(source->GetInstanceID()));
    source->GetAssets().push_back(PPtr<Object>());
    source->GetDependencies().push_back(core::string("level0"));
    source->GetDependencies().push_back(core::string("sharedassets0.assets"));

    // Serves twice: its nodes are checked for names and order, and later it describes the written
    // layout to the version-tolerant reader.
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    source->TransferTypeTreeBuilder(builder);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "PreloadData");
    TypeTreeIterator field = root.Children();
    EXPECT_STREQ(field.Name(), "m_Name");
    field = field.Next();
    EXPECT_STREQ(field.Name(), "m_Assets");
    EXPECT_STREQ(root.FindByPath("m_Assets.Array.data").Type(), "PPtr<Object>");
    field = field.Next();
    EXPECT_STREQ(field.Name(), "m_Dependencies");
    EXPECT_STREQ(root.FindByPath("m_Dependencies.Array.data").Type(), "string");
    // Nothing follows the third field, so a field added to the class shows up here.
    EXPECT_TRUE(field.Next().IsNull());

    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    source->TransferBinaryStreamWriter(writer);

    PreloadData* plain = Make();
    // The plain reader gets no description of the layout: it relies on the fields being read in
    // the order in which they were written.
    BinaryStreamReader reader(0);
    MemoryRangeCacher plainSource(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(plainSource, 0, bytes.size());
    plain->TransferBinaryStreamReader(reader);
    PreloadData* tolerant = Make();
    MemoryRangeCacher tolerantSource(bytes.data(), bytes.size(), "test");
    // This reader is given the tree as well as the bytes. The tree must match the data, which
    // holds because both came from the same object.
    VersionTolerantReader tolerantReader(0, TypeTreeIterator(&tree, 0), tolerantSource, 0, bytes.size());
    tolerant->TransferVersionTolerantReader(tolerantReader);
    for (PreloadData* read : {plain, tolerant})
    {
        EXPECT_STREQ(read->GetName(), "shared");
        ASSERT_EQ(read->GetAssets().size(), 2u);
        EXPECT_EQ(read->GetAssets()[0].GetInstanceID(), source->GetInstanceID());
        EXPECT_TRUE(read->GetAssets()[1].IsNull());
        ASSERT_EQ(read->GetDependencies().size(), 2u);
        EXPECT_EQ(read->GetDependencies()[1], core::string("sharedassets0.assets"));
    }
}
