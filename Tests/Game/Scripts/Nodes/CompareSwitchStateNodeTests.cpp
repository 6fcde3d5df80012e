// "Compare Switch State": the switch's side through its restored angle, the last value kept for an
// object without a switch, and a null switch object ending the chain with one warning naming the node.
#include "Game/Scripts/Nodes/CompareSwitchStateNode.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwitch.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <algorithm>
#include <string>

namespace GameTest::CompareSwitchState
{
// Fixture that puts real switches at a chosen angle through their save record, and counts the
// warnings that mention a given text.
class CompareSwitchStateTest : public RotateFixture
{
  protected:
    // A switch resting at `degrees` (its side taken from the restored angle).
    qv::Ref<Game::PuzzleItemSwitch> SwitchAt(const char* name, float degrees)
    {
        qv::Ref<Game::PuzzleItemSwitch> lever = Item<Game::PuzzleItemSwitch>(name);
        Begin(lever);
        // The record is created and saved by the switch itself, and angle and turns are
        // overwritten only afterwards, so LoadState reads the values set here.
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(lever->CreateState());
        lever->SaveState(record);
        record->angle = degrees;
        record->turns = 0;
        lever->LoadState(record, 1);
        return lever;
    }
    // Counts warnings that contain the text anywhere in the line, so a node's name is found
    // whatever surrounds it.
    static size_t Naming(const std::string& what)
    {
        const std::vector<std::string> warnings = WarningLines();
        return size_t(std::count_if(warnings.begin(), warnings.end(),
                                    [&](const std::string& l) { return l.find(what) != std::string::npos; }));
    }
};

TEST_F(CompareSwitchStateTest, OnAndOffFollowTheSwitchAndAnObjectWithoutOneKeepsTheLastValue)
{
    qv::Ref<Game::CompareSwitchStateNode> node = qv::New<Game::CompareSwitchStateNode>();
    EXPECT_FALSE(node->get_On()) << "nothing read yet";
    qv::Ref<Game::PuzzleItemSwitch> on = SwitchAt("On", 90.0f);
    qv::Ref<Game::PuzzleItemSwitch> off = SwitchAt("Off", 0.0f);
    // Checks the helper first: 90 degrees must restore as on and 0 as off, or the rows below would
    // prove nothing.
    ASSERT_TRUE(on->get_IsOn());
    ASSERT_FALSE(off->get_IsOn());
    qv::Ref<TarvoEngine::GameObject> plain = Make("Plain");
    // The plain object comes once after the switch that is on and once after the one that is off,
    // so the kept value is seen as true and as false.
    const struct
    {
        qv::Ref<TarvoEngine::GameObject> object;
        bool on;
    } cases[] = {{on->get_gameObject(), true}, {plain, true}, {off->get_gameObject(), false}, {plain, false}};
    for (const auto& c : cases)
    {
        node->In(c.object, QV_STR(u"D48"));
        EXPECT_EQ(node->get_On(), c.on) << c.object->get_name()->ToUtf8();
        EXPECT_EQ(node->get_Off(), !c.on) << c.object->get_name()->ToUtf8();
    }
    EXPECT_EQ(Naming("Compare Switch State"), 0u) << "an object without a switch is tested silently";
}

TEST_F(CompareSwitchStateTest, ANullSwitchEndsTheChainWithOneWarningNamingTheNodeAndTheNextCallReadsAgain)
{
    qv::Ref<Game::CompareSwitchStateNode> node = qv::New<Game::CompareSwitchStateNode>();
    qv::Ref<Game::PuzzleItemSwitch> on = SwitchAt("On", 90.0f);
    node->In(on->get_gameObject(), QV_STR(u"D52"));
    ASSERT_TRUE(node->get_On());
    // Two null calls in a row: both leave On and Off false, yet together they log one warning.
    for (int turn = 0; turn < 2; ++turn)
    {
        EXPECT_TRUE(qv::Catch([&] { node->In(nullptr, QV_STR(u"D52")); }).IsNull()) << "no exception";
        // On was true just before, so a null object clears the outputs, unlike an object without a
        // switch, which keeps them.
        EXPECT_FALSE(node->get_On()) << turn << ": neither output runs on";
        EXPECT_FALSE(node->get_Off()) << turn;
    }
    EXPECT_EQ(Naming("D52"), 1u) << "warned once, naming the node";
    // The null calls leave no lasting block: a valid switch sets On again on the same node.
    node->In(on->get_gameObject(), QV_STR(u"D52"));
    EXPECT_TRUE(node->get_On()) << "the next turn reads the switch again";
}
} // namespace GameTest::CompareSwitchState
