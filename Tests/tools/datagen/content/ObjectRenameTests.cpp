// The generator's --rename-object names, resolved through the rooms' real graph literal tables.
#include "tools/datagen/content/ObjectRename.h"

#include <gtest/gtest.h>

namespace ObjectRenameTests
{
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role},
const std::vector<ObjectRename::Literal> kBench = {
#include "Game/Graphs/Lab/LAB_Bench.literals.inc"
};
const std::vector<ObjectRename::Literal> kFerroFluid = {
#include "Game/Graphs/Lab/Lab_FerroFluid.literals.inc"
};
#undef GRAPH_LITERAL

TEST(ObjectRenameTest, ANameResolvesToTheObjectItsReferenceLooksUp)
{
    const struct
    {
        const std::vector<ObjectRename::Literal>* table;
        const char* name;
        const char* text;
    } cases[] = {
        {&kBench, "benchSpringSound", "LabBench.SpringSound"},     // a reference name: the stem at a word start
        {&kBench, "SpringSoundObject", "LabBench.SpringSound"},    // the literal's id
        {&kBench, "benchRunningSound2", "LabBench.RunningSound2"}, // not RunningSound1 nor SpringSound
        {&kBench, "receiver1Shown", "LabBench.Receiver1Shown"},    // the stem, its first letter in either case
        {&kFerroFluid, "ferroFluidObject", "Lab.FerroFluid.Pool"},
        {&kFerroFluid, "fixedDial", "Lab.FerroFluid.FixedDial"},
        {&kFerroFluid, "DialPieceItem", "Lab.FerroFluid.DialPiece"}, // an id without the "Object" ending
    };
    for (const auto& c : cases)
    {
        std::string text, error;
        EXPECT_TRUE(ObjectRename::Resolve(*c.table, c.name, text, error)) << c.name << ": " << error;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(ObjectRenameTest, AnUnknownOrAmbiguousNameIsRefused)
{
    const struct
    {
        const std::vector<ObjectRename::Literal>* table;
        const char* name;
        const char* reason;
    } cases[] = {
        {&kBench, "benchSpeaker", "no object of the graph is named 'benchSpeaker'"},
        {&kBench, "Clip1", "no object of the graph is named 'Clip1'"},         // a clip, not an object
        {&kBench, "ControlAudio2Node", "no object of the graph is named"},     // a node's name
        {&kBench, "benchspringsound", "no object of the graph is named"},      // the stem not at a word start
        {&kFerroFluid, "benchSpringSound", "no object of the graph is named"}, // another room's name
        {&kBench, "", "no object of the graph is named ''"},
    };
    for (const auto& c : cases)
    {
        std::string text = "unchanged", error;
        EXPECT_FALSE(ObjectRename::Resolve(*c.table, c.name, text, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(text, "unchanged") << c.name;
    }
    // Two stems end the name: refused, both named; an exact stem wins over an ending.
    const std::vector<ObjectRename::Literal> lids = {{"LidObject", "Box.Lid", "object"},
                                                     {"BoxLidObject", "Box.BoxLid", "object"}};
    std::string text, error;
    EXPECT_FALSE(ObjectRename::Resolve(lids, "redBoxLid", text, error));
    EXPECT_EQ(error, "'redBoxLid' names 2 objects of the graph: LidObject BoxLidObject");
    EXPECT_TRUE(ObjectRename::Resolve(lids, "boxLid", text, error)) << error;
    EXPECT_EQ(text, "Box.BoxLid");
}
} // namespace ObjectRenameTests
