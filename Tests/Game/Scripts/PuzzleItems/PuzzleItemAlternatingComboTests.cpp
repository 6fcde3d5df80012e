// The compound items over turning sub-items: the alternating dial combination (switching only on
// released dials, one solve and unsolve per switch, its record) and the meshed gears (the
// narrowed stop, teeth pushing each other, solving and stopping both gears, bad counts).
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemAlternatingCombo.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemMeshedGears.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <string>
#include <vector>

namespace GameTest
{
namespace AlternatingComboTests
{
using Game::PuzzleItemAlternatingCombo;
using Game::PuzzleItemFreeRotateBetweenPoints;
using Game::PuzzleItemMeshedGears;
using Game::PuzzleItemRotateSegments;
using TarvoEngine::Vector3;

// Builds small scenes of turning sub-items under one compound item and checks what that item does
// on Update, SaveState and LoadState. The helpers begin the dials or gears first and start the
// compound item last, so its Start already finds them in place. Angles are then set directly with
// Place or Show, and one explicit Update lets the compound item react, so no test depends on frame
// timing. The members dials and heard are shared by all combinations a test builds, and a test
// that builds another one must clear them before relying on their contents.
class CompoundRotateTest : public RotateFixture
{
  protected:
    // Two four-segment dials (90 degrees each) under the combination, asking for (1, 2) first.
    qv::Ref<PuzzleItemAlternatingCombo> Dials(std::vector<int32_t> first = {1, 2}, std::vector<int32_t> second = {3, 0})
    {
        // Expects both vectors to be filled in before Start, because Start is where a combination
        // whose length differs from the dial count is reported.
        qv::Ref<TarvoEngine::GameObject> go = Make("Combination");
        qv::Ref<PuzzleItemAlternatingCombo> combo = Add<PuzzleItemAlternatingCombo>(go);
        for (int i = 0; i < 2; ++i)
        {
            // The dials stand 3 units apart on x, so a touch at (3, 0, 0) lands on DialB and
            // leaves DialA alone.
            qv::Ref<PuzzleItemRotateSegments> dial =
                Item<PuzzleItemRotateSegments>(i == 0 ? "DialA" : "DialB", Vector3{float(i) * 3, 0, 0});
            dial->segmentCount = 4;
            // Parenting has to come before combo->Start(): the combination is given no list of
            // dials and takes the ones in its hierarchy.
            dial->get_transform()->SetParent(go->get_transform());
            dials.push_back(Begin(dial));
        }
        for (int32_t v : first)
            combo->combination->Add(v);
        for (int32_t v : second)
            combo->otherCombination->Add(v);
        combo->Start();
        // Subscribed after Start, so heard holds only what later calls raise.
        combo->add_Solved(Note("solved"));
        combo->add_Unsolved(Note("unsolved"));
        return combo;
    }
    // A gear between 0 and 90 at `at` with one tooth (a sphere of radius 0.5) at `tooth` from it.
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> Gear(const char* name, Vector3 at, Vector3 tooth)
    {
        qv::Ref<PuzzleItemFreeRotateBetweenPoints> gear = Item<PuzzleItemFreeRotateBetweenPoints>(name, at);
        // The tooth's world position is set after parenting, so `at + tooth` holds whatever the
        // parent's transform is. From then on the tooth is carried round by the gear's turning.
        qv::Ref<TarvoEngine::GameObject> t = Make((std::string(name) + "Tooth").c_str());
        t->get_transform()->SetParent(gear->get_transform());
        t->get_transform()->set_position(at + tooth);
        t->AddComponent<TarvoEngine::SphereCollider>();
        return Begin(gear);
    }
    qv::Ref<PuzzleItemMeshedGears> Gears(std::vector<qv::Ref<PuzzleItemFreeRotateBetweenPoints>> gears)
    {
        qv::Ref<PuzzleItemMeshedGears> item = Add<PuzzleItemMeshedGears>(Make("Gears"));
        // With children left out, the item works on exactly the gears added below, in that order.
        // The first one added becomes the leading gear.
        item->includeChildren = false;
        for (const auto& g : gears)
            item->items->Add(g);
        item->Start();
        item->SetState(2);
        return item;
    }
    qv::Ref<Game::PuzzleItem::Handler> Note(const char* what)
    {
        // The lambda keeps the pointer and not the text, so `what` must outlive the delegate; the
        // string literals passed in do. Names are appended in the order the events are raised,
        // which lets a test compare the whole sequence.
        return qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [this, what](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { heard.push_back(what); });
    }
    // Both dials placed at rest on their segments' centres.
    void Show(int32_t a, int32_t b)
    {
        // A segment index times 90 gives its centre, so Show(3, 0) puts the dials at 270 and 0
        // degrees. Only dials[0] and dials[1] are moved, whichever combination they belong to.
        Place(dials[0], float(a) * 90.0f);
        Place(dials[1], float(b) * 90.0f);
    }
    // Filled by Dials() in creation order and never emptied by it, so a second call appends
    // entries 2 and 3.
    std::vector<qv::Ref<PuzzleItemRotateSegments>> dials;
    std::vector<std::string> heard;
};

TEST_F(CompoundRotateTest, TheCombinationAskedForSwitchesOnlyOnReleasedDialsAndPulsesASolve)
{
    qv::Ref<PuzzleItemAlternatingCombo> combo = Dials();
    ASSERT_EQ(combo->get_Dials()->get_Count(), 2) << "the dials in its hierarchy";
    // (3, 0) is the second combination while (1, 2) is still asked for, so matching either list
    // would wrongly solve here.
    Show(3, 0);
    combo->Update();
    EXPECT_TRUE(heard.empty()) << "the other combination is not asked for yet";

    Show(1, 2);
    qv::Ref<Game::TouchInfo> finger = Grab(dials[1], Vector3{3, 0, 0});
    combo->Update();
    EXPECT_TRUE(heard.empty()) << "a finger on a dial holds the switch";
    Lift(dials[1], finger);
    // Placed again after the release, so the match below does not depend on where the touch left
    // DialB.
    Show(1, 2);
    combo->Update();
    // One Update raises both events, in this order, so the item ends up unsolved and ready for the
    // next switch.
    EXPECT_EQ(heard, (std::vector<std::string>{"solved", "unsolved"}));
    EXPECT_TRUE(combo->get_IsSwitched());
    EXPECT_FALSE(combo->get_IsSolved());
    combo->Update();
    EXPECT_EQ(heard.size(), 2u) << "the shown combination is no longer the one asked for";

    Show(3, 0);
    combo->Update();
    EXPECT_EQ(heard.size(), 4u) << "the second combination right after switches back";
    EXPECT_FALSE(combo->get_IsSwitched());
    // Two switches bring the first list back: `combination` holds the side asked for at the
    // moment, so its first entry goes 1, 3, 1.
    EXPECT_EQ(combo->combination->get_Item(0), 1);
}

TEST_F(CompoundRotateTest, ARecordBringsBackTheSideOnlyAndAShortCombinationNeverMatches)
{
    qv::Ref<PuzzleItemAlternatingCombo> combo = Dials();
    combo->Switch();
    qv::Ref<Game::SavedState> record = combo->CreateState();
    EXPECT_EQ(System::Xml::Serialization::XmlSerializer::XmlTypeName(record->GetClass()),
              "PuzzleItemAlternatingCombo.State")
        << "the name a save writes";
    // Solved before saving, so that a solved flag carried by the record would show up in the items
    // loaded below.
    combo->Solve();
    combo->SaveState(record);

    const struct
    {
        const char* name;
        bool switchedBefore;
        int32_t asked; // the first dial's segment asked for after the load
    } cases[] = {{"fresh item", false, 3}, {"already switched", true, 3}};
    // The second case starts on the side the record names. Its first entry is already 3, and a
    // load that merely toggled would turn it back to 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dials.clear();
        qv::Ref<PuzzleItemAlternatingCombo> other = Dials();
        if (c.switchedBefore)
            other->Switch();
        other->LoadState(record, 1);
        EXPECT_TRUE(other->get_IsSwitched());
        EXPECT_EQ(other->combination->get_Item(0), c.asked);
        EXPECT_FALSE(other->get_IsSolved()) << "the puzzle item's own state is not in the record";
    }

    LogLines().clear();
    // Dials() appends, so without this Show would place the dials of the loop's last item and
    // leave those of the short combination where they began.
    dials.clear();
    heard.clear();
    qv::Ref<PuzzleItemAlternatingCombo> shorter = Dials({1}, {3, 0});
    EXPECT_EQ(Warnings().size(), 1u) << "reported once at Start";
    // The first dial does show the single entry 1, so comparing only the entries given would count
    // as a match. The differing lengths have to rule it out.
    Show(1, 2);
    shorter->Update();
    shorter->Update();
    EXPECT_TRUE(heard.empty()) << "one entry for two dials never matches";
    EXPECT_EQ(Warnings().size(), 1u);
}

TEST_F(CompoundRotateTest, TheSecondGearsStopNarrowsWhileTheFirstLeadsAndBothFarEnoughSolve)
{
    // The gears are 5 apart and each tooth circles at radius 1, so the teeth stay at least 3
    // apart, more than their two radii of 0.5. Only the angle rules act in this test.
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> first = Gear("First", Vector3{0, 0, 0}, Vector3{1, 0, 0});
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> second = Gear("Second", Vector3{0, 5, 0}, Vector3{1, 0, 0});
    qv::Ref<PuzzleItemMeshedGears> gears = Gears({first, second});
    const struct
    {
        float first, second, stop;
    } rule[] = {{75, 50, 60}, {75, 60, 60}, {75, 65, 90}, {70, 50, 90}, {20, 50, 90}};
    // All rows use the same two gears, so the third also shows the stop going back from 60 to 90.
    // The stop is narrowed with the first gear at 75 but not at 70, and only while the second is
    // no further than 60.
    for (const auto& r : rule)
    {
        Place(first, r.first);
        Place(second, r.second);
        gears->Update();
        EXPECT_FLOAT_EQ(second->upperAngle, r.stop) << r.first << " / " << r.second;
    }
    EXPECT_FALSE(gears->get_IsSolved());
    Place(first, 86);
    Place(second, 84);
    gears->Update();
    EXPECT_FALSE(gears->get_IsSolved()) << "both must reach 85";
    // 85 itself counts as reached, and the first gear is still at 86 from before.
    Place(second, 85);
    gears->Update();
    EXPECT_TRUE(gears->get_IsSolved());
    EXPECT_FALSE(first->get_enabled());
    EXPECT_FALSE(second->get_enabled()) << "the gears stop stepping";
}

TEST_F(CompoundRotateTest, TouchingTeethTurnBothGearsApartAndCoincidentTeethAreSkipped)
{
    // Teeth 0.4 apart along x, radii 0.5 each: they overlap and meet halfway.
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> first = Gear("First", Vector3{0, 0, 0}, Vector3{1, 0.2f, 0});
    // The second tooth lies at (1.4, 0.2, 0) and the first at (1, 0.2, 0). The 0.2 in y gives the
    // push along x a lever arm; at y 0 it would run straight through both axes and turn neither
    // gear.
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> second = Gear("Second", Vector3{2.4f, 0, 0}, Vector3{-1, 0.2f, 0});
    qv::Ref<PuzzleItemMeshedGears> gears = Gears({first, second});
    gears->Update();
    EXPECT_GT(first->GetTotalAngle(), 0.1f) << "turned up, away from the other tooth";
    // The second gear starts at 0, its lower stop, and is expected below it, so the push is not
    // held back by the stop within this Update.
    EXPECT_LT(second->GetTotalAngle(), -0.1f) << "turned the other way";
    EXPECT_TRUE(first->get_enabled() && second->get_enabled()) << "both woken";

    // Both teeth fall on (1, 10, 0), a distance of 0 that cannot be normalised into a direction.
    // The exact comparisons with 0 below would also fail on a NaN angle.
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> a = Gear("A", Vector3{0, 10, 0}, Vector3{1, 0, 0});
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> b = Gear("B", Vector3{2, 10, 0}, Vector3{-1, 0, 0});
    qv::Ref<PuzzleItemMeshedGears> stacked = Gears({a, b});
    stacked->Update();
    EXPECT_EQ(a->GetTotalAngle(), 0.0f) << "one point gives no direction";
    EXPECT_EQ(b->GetTotalAngle(), 0.0f);
}

TEST_F(CompoundRotateTest, AnyCountButTwoIsReportedWithTheCountAndFewerLeaveTheItemIdle)
{
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> first = Gear("First", Vector3{0, 0, 0}, Vector3{1, 0, 0});
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> second = Gear("Second", Vector3{0, 5, 0}, Vector3{1, 0, 0});
    qv::Ref<PuzzleItemFreeRotateBetweenPoints> third = Gear("Third", Vector3{0, -5, 0}, Vector3{1, 0, 0});
    LogLines().clear();
    qv::Ref<PuzzleItemMeshedGears> three = Gears({first, second, third});
    ASSERT_EQ(Warnings().size(), 1u);
    // The message is the constant, then the count, then the object's name, which is "Gears"
    // because the helper calls it that.
    EXPECT_NE(Warnings()[0].find(std::string(Game::Names::kMeshedGearsCount) + "3 on Gears"), std::string::npos)
        << Warnings()[0];
    EXPECT_EQ(three->get_FirstGear(), first);
    EXPECT_EQ(three->get_SecondGear(), second) << "the first two are used";

    LogLines().clear();
    qv::Ref<PuzzleItemMeshedGears> one = Gears({first});
    EXPECT_EQ(Warnings().size(), 1u);
    // 89 is past the 85 that solves a pair, so a rule looking at the one gear alone would solve
    // and disable it here.
    Place(first, 89);
    one->Update();
    EXPECT_FALSE(one->get_IsSolved());
    EXPECT_TRUE(first->get_enabled()) << "an idle item touches no gear";

    // A sub-item that is no gear is named.
    LogLines().clear();
    qv::Ref<Game::PuzzleItem> plain = Add<Game::PuzzleItem>(Make("Plain"));
    qv::Ref<PuzzleItemMeshedGears> mixed = Add<PuzzleItemMeshedGears>(Make("Mixed"));
    mixed->includeChildren = false;
    mixed->items->Add(first);
    mixed->items->Add(plain);
    mixed->Start();
    // The list does hold two entries, and the one warning is about the entry that is no gear; no
    // count warning comes with it.
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find(std::string(Game::Names::kMeshedGearsNoGear) + "Plain"), std::string::npos)
        << Warnings()[0];
    mixed->Update();
    EXPECT_EQ(mixed->get_SecondGear(), nullptr);
}
} // namespace AlternatingComboTests
} // namespace GameTest
