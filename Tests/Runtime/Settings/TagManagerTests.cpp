/*
 * Checks the lookups between names and numbers for tags, layers and sorting layers. The fixture
 * produces a new object before each test and destroys it afterwards, so names registered in one
 * test cannot reach the next. Tags and layers go in through the registration calls. Sorting layers
 * are edited in place in the object's own array, and FinishReadingSortingLayers must then run
 * before their values are asked for.
 */
#include "Runtime/Settings/TagManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class TagManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    void TearDown() override { DestroySingleObject(tags); }
    // Converts the literals to the array and string types the registration calls take. The order
    // is kept because a tag's position in the list decides its number.
    static dynamic_array<core::string> Names(std::initializer_list<const char*> names)
    {
        dynamic_array<core::string> out;
        for (const char* n : names)
            out.push_back(core::string(n));
        return out;
    }
    TagManager* tags = nullptr;
};

TEST_F(TagManagerTest, BuiltInNamesLookUpBothWays)
{
    struct TagRow
    {
        const char* name;
        int32_t tag;
    };
    for (TagRow r : {TagRow{"Untagged", 0},
                     {"Respawn", 1},
                     {"Finish", 2},
                     {"EditorOnly", 3},
                     {"MainCamera", 5},
                     {"Player", 6},
                     {"GameController", 7},
                     {"NoSuchTag", -1}})
    {
        EXPECT_EQ(r.tag, tags->StringToTag(core::string(r.name))) << r.name;
        // The unknown name has no way back: -1 cast to uint32_t would ask for tag 4294967295.
        if (r.tag >= 0)
        {
            EXPECT_STREQ(r.name, tags->TagToString(static_cast<uint32_t>(r.tag)).c_str());
        }
    }
    // Number 4 is a gap between EditorOnly (3) and MainCamera (5); a number without a name gives
    // an empty string.
    EXPECT_TRUE(tags->TagToString(4).empty());
    EXPECT_EQ(2, tags->NameToLayer(core::string("Ignore Raycast")));
    EXPECT_EQ(5, tags->NameToLayer(core::string("UI")));
    EXPECT_EQ(-1, tags->NameToLayer(core::string("Nope")));
    EXPECT_STREQ("Water", tags->LayerToString(4).c_str());
    EXPECT_TRUE(tags->LayerToString(3).empty());
    // Layer 3 is unnamed but in range. 32 is the first index past 0..31, and that call must log
    // exactly one message.
    ConsoleCapture log;
    EXPECT_TRUE(tags->LayerToString(32).empty());
    EXPECT_EQ(1, log.Count("Layer index out of bounds"));
    EXPECT_STREQ("TagManager", tags->GetName());
    EXPECT_TRUE(tags->ClassFlag());
}

TEST_F(TagManagerTest, ProjectTagsAreNumberedFrom20000AndWrittenBack)
{
    // A project tag's number is 20000 plus its position in the list.
    tags->RegisterProjectTags(Names({"Enemy", "Pickup"}));
    EXPECT_EQ(20000, tags->StringToTag(core::string("Enemy")));
    EXPECT_EQ(20001, tags->StringToTag(core::string("Pickup")));
    dynamic_array<core::string> written;
    // The list holds the two project tags in number order and none of the built-in ones.
    tags->GetProjectTagNames(written, false);
    ASSERT_EQ(2u, written.size());
    EXPECT_STREQ("Enemy", written[0].c_str());
    EXPECT_STREQ("Pickup", written[1].c_str());
}

TEST_F(TagManagerTest, DuplicateProjectTagKeepsTheFirstValue)
{
    ConsoleCapture log;
    // The second Twin still takes a number of its own. 20000 and 20001 both give the name, while
    // the name gives 20000.
    tags->RegisterProjectTags(Names({"Twin", "Twin"}));
    EXPECT_EQ(1, log.Count("Default GameObject Tag: Twin already registered"));
    EXPECT_EQ(20000, tags->StringToTag(core::string("Twin")));
    EXPECT_STREQ("Twin", tags->TagToString(20001).c_str());
}

TEST_F(TagManagerTest, ProjectLayersNeverRenameTheBuiltInRange)
{
    dynamic_array<core::string> layers;
    // The list is longer than the 32 layers: index 3 falls in the built-in range 0..7, 8 is the
    // first project layer and 35 lies past the end.
    for (int i = 0; i < 40; ++i)
        layers.push_back(core::string(i == 3 ? "Three" : i == 8 ? "Eight" : i == 35 ? "Beyond" : ""));
    tags->RegisterProjectLayers(layers);
    EXPECT_TRUE(tags->LayerToString(3).empty());
    EXPECT_EQ(-1, tags->NameToLayer(core::string("Three")));
    EXPECT_EQ(8, tags->NameToLayer(core::string("Eight")));
    EXPECT_EQ(-1, tags->NameToLayer(core::string("Beyond")));
    EXPECT_EQ(9, tags->NameToLayer(core::string(""))); // the first unnamed project layer listed
}

TEST_F(TagManagerTest, SortingLayerValuesAreRelativeToDefault)
{
    dynamic_array<SortingLayerEntry>& layers = tags->GetSortingLayersInternal();
    layers.clear();
    layers.push_back(SortingLayerEntry{core::string("back"), 7});
    layers.push_back(SortingLayerEntry{core::string("Default"), 0});
    layers.push_back(SortingLayerEntry{core::string("front"), 9});
    // Finds where Default stands, here index 1. A layer's value is its index minus that one: 0 - 1
    // = -1 for back and 2 - 1 = 1 for front.
    tags->FinishReadingSortingLayers();
    EXPECT_EQ(1, tags->GetDefaultSortingLayerIndex());
    EXPECT_EQ(-1, tags->GetSortingLayerValueFromUniqueID(7));
    EXPECT_EQ(0, tags->GetSortingLayerValueFromUniqueID(0));
    EXPECT_EQ(1, tags->GetSortingLayerValueFromUniqueID(9));
    // An unknown ID gets value 0, the same as Default; IsSortingLayerUniqueIDValid tells the two
    // apart.
    EXPECT_EQ(0, tags->GetSortingLayerValueFromUniqueID(12345));
    EXPECT_EQ(7u, tags->GetSortingLayerUniqueIDFromValue(-1));
    // Value 5 would mean index 6 of three entries. A value outside the list falls back to ID 0,
    // that of Default.
    EXPECT_EQ(0u, tags->GetSortingLayerUniqueIDFromValue(5));
    EXPECT_EQ(0u, tags->GetSortingLayerUniqueIDFromValue(-2000000000));
    EXPECT_TRUE(tags->IsSortingLayerUniqueIDValid(9));
    EXPECT_FALSE(tags->IsSortingLayerUniqueIDValid(8));
}

TEST_F(TagManagerTest, DataWithoutDefaultGetsItInFront)
{
    dynamic_array<SortingLayerEntry>& layers = tags->GetSortingLayersInternal();
    layers.clear();
    layers.push_back(SortingLayerEntry{core::string("only"), 3});
    // Default goes in at index 0 and pushes the stored layer to index 1, so that layer's value is
    // 1 - 0 = 1.
    tags->FinishReadingSortingLayers();
    ASSERT_EQ(2u, tags->GetSortingLayers().size());
    EXPECT_STREQ("Default", tags->GetSortingLayers()[0].name.c_str());
    EXPECT_EQ(1, tags->GetSortingLayerValueFromUniqueID(3));
}
} // namespace
