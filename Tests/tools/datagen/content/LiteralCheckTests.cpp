// A room's checks of its graphs' literal table, on the kinetic corner's real table: every object and
// clip literal must name exactly one object or clip of the room (other roles are not looked up), and
// no two checkpoints may share the saves' hash.
#include "tools/datagen/content/LiteralCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace LiteralCheckTests
{
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
const std::vector<ObjectRename::Literal> kKinet = {
#include "Game/Graphs/Lab/LAB_Kinet.literals.inc"
};
#undef GRAPH_LITERAL

std::vector<std::string> Named(const char* role)
{
    std::vector<std::string> names;
    for (const ObjectRename::Literal& l : kKinet)
        if (std::strcmp(l.role, role) == 0)
            names.emplace_back(l.text);
    return names;
}

TEST(LiteralCheckTest, EachObjectAndClipMustBeNamedOnceAndTheFirstFaultIsTheReason)
{
    const std::vector<std::string> objects = Named("object"), clips = Named("clip");
    ASSERT_EQ(objects.size(), 24u);
    ASSERT_EQ(clips.size(), 3u);
    auto without = [](std::vector<std::string> names, const char* name)
    {
        names.erase(std::find(names.begin(), names.end(), name));
        return names;
    };
    auto with = [](std::vector<std::string> names, const char* name)
    {
        names.emplace_back(name);
        return names;
    };
    const struct
    {
        const char* what;
        std::vector<std::string> objects, clips;
        const char* error; // null: the room passes
    } cases[] = {
        {"every name once, and objects no literal names", with(objects, "Lab.Kinet.Face"), clips, nullptr},
        {"an object missing", without(objects, "Lab.Kinet.Prism"), clips, "no object is named Lab.Kinet.Prism"},
        {"an object twice", with(objects, "Lab.Kinet.Gauge"), clips, "two objects are named Lab.Kinet.Gauge"},
        {"a clip missing", objects, without(clips, "KinetCoilHum"), "no clip is named KinetCoilHum"},
        {"a clip twice (one asset found by name)", objects, with(clips, "KinetArmSwing"), nullptr},
        {"no objects: the first object literal", {}, clips, "no object is named Lab.ChargedCell"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_EQ(LiteralCheck::EachNamedOnce(kKinet, c.objects, c.clips, error), c.error == nullptr) << c.what;
        EXPECT_EQ(error, c.error != nullptr ? c.error : "") << c.what;
    }
}
// The saves' checkpoint hash: h = h * 31 + unit over the name's UTF-16 units (ASCII here), 32 bits.
int32_t SavedHash(const std::string& name)
{
    uint32_t h = 0;
    for (unsigned char c : name)
        h = h * 31u + c;
    return int32_t(h);
}

TEST(LiteralCheckTest, TwoCheckpointsOfOneHashAreRefusedNamingBoth)
{
    std::vector<ObjectRename::Literal> table = kKinet;
    std::string error;
    // The corner's five, and one name listed by two graphs: distinct.
    table.push_back({"SharedAgain", "Lab.Kinet.BeamOn", "checkpoint"});
    EXPECT_TRUE(LiteralCheck::DistinctCheckpoints(table, &SavedHash, error)) << error;
    EXPECT_EQ(error, "");
    // A twin of the first: another name, one hash; the refusal names both and the hash.
    const std::string twin = LiteralCheck::SameHashName("Lab.Kinet.BeamOn");
    EXPECT_EQ(twin, "Lab.Kinet.BeamPO");
    EXPECT_EQ(SavedHash(twin), SavedHash("Lab.Kinet.BeamOn"));
    // A name ending in a digit has a twin too: one fewer before it, the digit 31 higher.
    EXPECT_EQ(LiteralCheck::SameHashName("chestCheckpoint1"), "chestCheckpoinsP");
    EXPECT_EQ(SavedHash("chestCheckpoinsP"), SavedHash("chestCheckpoint1"));
    // A twin text that is no checkpoint is not hashed.
    std::vector<ObjectRename::Literal> objects = kKinet;
    objects.push_back({"Twin", twin.c_str(), "object"});
    EXPECT_TRUE(LiteralCheck::DistinctCheckpoints(objects, &SavedHash, error));
    // The refusal names both, each with its graph where the table knows it, and the hash.
    const std::string hash = " have one hash (" + std::to_string(SavedHash(twin)) + ")";
    for (const auto& [graph, named] :
         {std::pair<const char*, std::string>{"LAB_Hub", "Lab.Kinet.BeamPO (LAB_Hub)"}, {nullptr, "Lab.Kinet.BeamPO"}})
    {
        std::vector<ObjectRename::Literal> twins = table;
        twins.push_back({"Twin", twin.c_str(), "checkpoint", graph});
        EXPECT_FALSE(LiteralCheck::DistinctCheckpoints(twins, &SavedHash, error));
        EXPECT_EQ(error, "the checkpoints Lab.Kinet.BeamOn (LAB_Kinet) and " + named + hash);
    }
}
TEST(LiteralCheckTest, LayersOfSeveralCornersMergeOnceAndAClashNamesBoth)
{
    using LiteralCheck::NamedLayer;
    const NamedLayer builtIn{5, "UI", "the tag manager"}, kinet{12, "LaserTarget", "LabKinet"},
        bench{12, "LaserTarget", "LabBench"}, hatch{13, "CabHatchSwinging", "LabCabinet"};
    const struct
    {
        const char* what;
        std::vector<NamedLayer> layers;
        size_t merged;     // the layers once each, when they merge
        const char* error; // null: they merge
    } cases[] = {
        {"one name at one index from two corners", {builtIn, kinet, bench, hatch}, 3, nullptr},
        {"one index, two names",
         {kinet, {12, "Other", "LabCabinet"}},
         0,
         "the layer 12 is named both LaserTarget (LabKinet) and Other (LabCabinet)"},
        {"a corner against the tag manager",
         {builtIn, {5, "Goggles", "LabTable"}},
         0,
         "the layer 5 is named both UI (the tag manager) and Goggles (LabTable)"},
        {"one name, two indices",
         {kinet, hatch, {14, "LaserTarget", "LabHub"}},
         0,
         "the layer name LaserTarget is given to the layers 12 (LabKinet) and 14 (LabHub)"},
    };
    for (const auto& c : cases)
    {
        std::vector<NamedLayer> merged;
        std::string error;
        EXPECT_EQ(LiteralCheck::MergeLayers(c.layers, merged, error), c.error == nullptr) << c.what;
        EXPECT_EQ(error, c.error != nullptr ? c.error : "") << c.what;
        if (c.error == nullptr)
        {
            EXPECT_EQ(merged.size(), c.merged) << c.what;
        }
    }
}
} // namespace LiteralCheckTests
