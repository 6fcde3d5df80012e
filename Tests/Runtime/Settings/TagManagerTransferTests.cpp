/*
 * Sends TagManager data through the binary writer and back, and reads data in an older layout with
 * the version-tolerant reader. The fixture's Write and Read go through TransferRoot, while the
 * last test calls the object's own transfer operations and expects the same size and content.
 * Objects come from Make, which records them for TearDown, so a test can use a source and several
 * targets.
 */
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/Settings/TagManager.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The version 1 layout: layers as 32 separate string fields.
struct TagManagerV1
{
    std::vector<std::string> tags;
    std::string layers[32];
    std::vector<SortingLayerEntry> sortingLayers;

    // Reports the real class's name instead of this struct's, so the struct stands in for
    // TagManager in the transfer code.
    static const char* GetTypeString() { return "TagManager"; }
    // The writer and the type tree generator both run this routine, so the bytes and their
    // description agree. Field order and field names are the stored format and must not change.
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(tags, "tags");
        for (int i = 0; i < 32; ++i)
        {
            char name[64];
            // The number continues across the two prefixes: "Builtin Layer 7" is followed by "User
            // Layer 8", and the last field is "User Layer 31".
            snprintf(name, sizeof name, i < 8 ? "Builtin Layer %d" : "User Layer %d", i);
            t.Transfer(layers[i], name);
        }
        t.Transfer(sortingLayers, "m_SortingLayers");
    }
};

class TagManagerTransfer : public ::testing::Test
{
  protected:
    // The fixture owns the result. Callers must not destroy it, and it is released even when a
    // failed ASSERT leaves the test early.
    TagManager* Make()
    {
        made.push_back(
            static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault)));
        return made.back();
    }
    void TearDown() override
    {
        for (TagManager* t : made)
            DestroySingleObject(t);
    }
    static LabelVector<uint8_t> Write(TagManager& tags, uint32_t flags = 0)
    {
        LabelVector<uint8_t> bytes;
        BinaryStreamWriter writer(flags, bytes);
        writer.TransferRoot(tags, "TagManager");
        return bytes;
    }
    static void Read(const LabelVector<uint8_t>& bytes, TagManager& tags)
    {
        BinaryStreamReader reader(0);
        MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
        // The cursor has to be set on the source before the transfer starts; the range is the
        // whole buffer.
        reader.GetCursor().Begin(readerSource, 0, bytes.size());
        reader.TransferRoot(tags, "TagManager");
        // Bytes left over would mean that the reading and writing sides disagree about the layout.
        EXPECT_EQ(bytes.size(), reader.GetCursor().GetPosition());
    }
    std::vector<TagManager*> made;
};
} // namespace

TEST_F(TagManagerTransfer, ProjectNamesSurviveAStreamRoundTrip)
{
    TagManager* source = Make();
    dynamic_array<core::string> tags;
    tags.push_back(core::string("Enemy"));
    // The empty name keeps its place in the list and uses up number 20001, so Pickup becomes
    // 20002.
    tags.push_back(core::string(""));
    tags.push_back(core::string("Pickup"));
    source->RegisterProjectTags(tags);
    source->RegisterLayer(9, core::string("Terrain"));
    dynamic_array<SortingLayerEntry>& sorting = source->GetSortingLayersInternal();
    sorting.clear();
    sorting.push_back(SortingLayerEntry{core::string("back"), 7});
    sorting.push_back(SortingLayerEntry{core::string("Default"), 0});
    source->FinishReadingSortingLayers();

    TagManager* target = Make();
    Read(Write(*source), *target);
    EXPECT_EQ(20000, target->StringToTag(core::string("Enemy")));
    EXPECT_EQ(20002, target->StringToTag(core::string("Pickup")));
    EXPECT_EQ(9, target->NameToLayer(core::string("Terrain")));
    EXPECT_EQ(6, target->StringToTag(core::string("Player"))); // built-ins come from the reset
    // The order back, Default survives the trip, so back is still one place before Default: 0 - 1
    // = -1.
    EXPECT_EQ(-1, target->GetSortingLayerValueFromUniqueID(7));

    // Flag bit 0 leaves empty tag names out of the written list.
    TagManager* compact = Make();
    Read(Write(*source, 1), *compact);
    // With the empty name gone, Pickup moves from third to second place and its number drops from
    // 20002 to 20001.
    EXPECT_EQ(20001, compact->StringToTag(core::string("Pickup")));
}

TEST_F(TagManagerTransfer, VersionOneLayersAreReadFromTheirOwnFields)
{
    TagManagerV1 old;
    old.tags = {"Legacy"};
    old.layers[3] = "NotMine"; // the built-in range is never taken from data
    old.layers[12] = "Water2";
    old.sortingLayers.push_back(SortingLayerEntry{core::string("front"), 4});
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(old, "TagManager");
    TypeTree stored;
    // Describes the bytes just written. The reader finds the old fields through this tree, since
    // their layout differs from the current one.
    GenerateTypeTree(old, "TagManager", stored, 0);

    TagManager* tags = Make();
    MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(0, TypeTreeIterator(&stored, 0), readerSource, 0, bytes.size());
    reader.TransferRoot(*tags, "TagManager");
    EXPECT_EQ(20000, tags->StringToTag(core::string("Legacy")));
    // The value from field "User Layer 12" lands on layer 12: the number in the field name is the
    // layer's index.
    EXPECT_EQ(12, tags->NameToLayer(core::string("Water2")));
    EXPECT_EQ(-1, tags->NameToLayer(core::string("NotMine")));
    EXPECT_TRUE(tags->LayerToString(3).empty());
    // No "Default" in the data: it is put in front.
    ASSERT_EQ(2u, tags->GetSortingLayers().size());
    EXPECT_EQ(0u, tags->GetSortingLayers()[0].uniqueID);
    EXPECT_EQ(1, tags->GetSortingLayerValueFromUniqueID(4));
}

TEST_F(TagManagerTransfer, ObjectTransferOperationsRunTheRoutine)
{
    TagManager* source = Make();
    source->RegisterLayer(10, core::string("Glass"));
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    // Goes through the object's own operation instead of TransferRoot, which Write uses. Both must
    // produce the same number of bytes.
    source->TransferBinaryStreamWriter(writer);
    EXPECT_EQ(Write(*source).size(), bytes.size());

    TagManager* target = Make();
    BinaryStreamReader reader(0);
    MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(readerSource, 0, bytes.size());
    target->TransferBinaryStreamReader(reader);
    EXPECT_EQ(10, target->NameToLayer(core::string("Glass")));

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    source->TransferTypeTreeBuilder(builder);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ("TagManager", root.Type());
    // The current layout is version 2, one above the layout that TagManagerV1 writes.
    EXPECT_EQ(2, root->m_Version);
    EXPECT_FALSE(root.FindByPath("m_SortingLayers").IsNull());
}
