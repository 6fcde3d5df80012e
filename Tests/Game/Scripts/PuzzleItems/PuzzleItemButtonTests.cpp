// Push buttons and the compound item. The button moves along its own turned axis and always comes
// back to its start-up place; its events and the solve on release; a second landing presses it
// further. The levered button tips and calls back after its release sound, never solving. The
// compound passes its state on, solves when all its parts are, unsolves with any, and gathers the
// puzzle items of its own object and children (never itself).
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCombo.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

namespace GameTest
{
namespace
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Drives push buttons, a levered button and a compound item through direct touch and state calls,
// then checks the resulting poses, solved states and event order. Two fixtures build the objects:
// the button helper sets pose and settings before it calls Start, while the compound helper
// returns an unstarted compound that the test can still change and must start itself. Both note
// events by name in a vector that outlasts a helper call, so a test that builds several objects
// and compares events has to clear it in between.
class ButtonTest : public PuzzleFixture
{
  protected:
    // A button at (1, 2, 3) turned 90 degrees about Y, pressing along its own +z.
    qv::Ref<Game::PuzzleItemButton> Button(bool solveOnRelease)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Bell Push");
        go->get_transform()->set_localPosition(Vector3{1, 2, 3});
        // The turn carries the local press axis +z onto +x, so a press of 0.5 takes x from 1 to
        // 1.5 and leaves z at 3. A press that ignored the rotation would show up in z instead.
        go->get_transform()->set_localRotation(Quaternion::AngleAxis(90.0f, Vector3::get_up()));
        qv::Ref<Game::PuzzleItemButton> b = Add<Game::PuzzleItemButton>(go);
        b->pressAxis = Vector3{0, 0, 1};
        b->pressDistance = 0.5f;
        b->solveOnRelease = solveOnRelease;
        b->Start();
        for (const char* name : {"Pressed", "Released"})
        {
            // Capturing the name pointer by value is enough, since it points at a string literal
            // that outlives the loop.
            auto note = qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
                [this, name](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { events.push_back(name); });
            std::string(name) == "Pressed" ? b->add_Pressed(note) : b->add_Released(note);
        }
        return b;
    }
    static Vector3 Local(const qv::Ref<Game::PuzzleItem>& item) { return item->get_transform()->get_localPosition(); }
    static void ExpectNear(Vector3 a, Vector3 b, const char* what)
    {
        // A tolerance is needed because the pressed position comes out of a quaternion rotation in
        // floats.
        EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
        EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
        EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
    }
    std::vector<std::string> events;
};

TEST_F(ButtonTest, APressMovesAlongTheTurnedAxisAndTheReleaseRestoresTheStartPositionExactly)
{
    qv::Ref<Game::PuzzleItemButton> button = Button(true);
    qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
    button->OnTouchAdded(touch);
    ExpectNear(Local(button), Vector3{1.5f, 2, 3}, "along the turned axis");
    EXPECT_TRUE(button->IsPressed());
    button->OnTouchAdded(touch);
    ExpectNear(Local(button), Vector3{2.0f, 2, 3}, "a second landing presses further");
    // Moving the button away tells restoring from undoing: taking back the two presses would leave
    // it at (-8, 0, 9), while the stored start gives (1, 2, 3).
    button->get_transform()->set_localPosition(Vector3{-7, 0, 9});
    button->OnTouchRemoved(touch);
    // Compared exactly, because the release has to put the stored position back and not compute
    // it.
    EXPECT_EQ(Local(button).x, 1.0f);
    EXPECT_EQ(Local(button).y, 2.0f);
    EXPECT_EQ(Local(button).z, 3.0f);
    EXPECT_FALSE(button->IsPressed());
}

TEST_F(ButtonTest, TheReleaseSolvesOnlyWhenAskedAndBothEventsAreRaisedEitherWay)
{
    for (bool solveOnRelease : {false, true})
    {
        // The vector belongs to the fixture, so the first button's four entries would otherwise
        // precede the second's.
        events.clear();
        qv::Ref<Game::PuzzleItemButton> button = Button(solveOnRelease);
        int solved = 0;
        button->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [&solved](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solved; }));
        for (int press = 0; press < 2; ++press)
        {
            // The touch removed is a different object from the one added, so the release must not
            // depend on matching them.
            button->OnTouchAdded(qv::New<Game::TouchInfo>());
            button->OnTouchRemoved(qv::New<Game::TouchInfo>());
        }
        EXPECT_EQ(events, (std::vector<std::string>{"Pressed", "Released", "Pressed", "Released"}));
        EXPECT_EQ(button->get_IsSolved(), solveOnRelease);
        // Two releases but one Solved event: the second finds the button solved already.
        EXPECT_EQ(solved, solveOnRelease ? 1 : 0);
    }
}

TEST_F(ButtonTest, ALeveredButtonTipsAndCallsBackAfterItsReleaseSoundOnEveryReleaseNeverSolving)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Lever");
    const Quaternion rest = Quaternion::AngleAxis(30.0f, Vector3::get_up());
    go->get_transform()->set_localRotation(rest);
    qv::Ref<Game::PuzzleItemButtonLevered> lever = Add<Game::PuzzleItemButtonLevered>(go);
    lever->releaseSound = Clip("clunk.wav", 2.0f);
    lever->Start();
    std::vector<int> soundsAtCallback;
    // The callback counts the pooled release sounds at the moment it runs. Counts of 1 and 2 show
    // that each release plays its sound first; calling back before the sound would give 0 and 1.
    lever->Released = qv::MakeDelegateFromLambda<Game::PuzzleItemButtonLevered::Callback>(
        [&] { soundsAtCallback.push_back(PooledWith(lever->releaseSound)); });
    for (int press = 0; press < 2; ++press)
    {
        lever->OnTouchAdded(qv::New<Game::TouchInfo>());
        // With the tilt as the right-hand factor, the 20 degrees are about the lever's own x axis
        // as turned by its rest rotation, not about the parent's.
        const Quaternion tipped = rest * Quaternion::AngleAxis(20.0f, Vector3{1, 0, 0});
        EXPECT_TRUE(Game::MathUtil::ApproxEqual(go->get_transform()->get_localRotation(), tipped, 1e-5f));
        lever->OnTouchRemoved(qv::New<Game::TouchInfo>());
        EXPECT_TRUE(Game::MathUtil::ApproxEqual(go->get_transform()->get_localRotation(), rest, 1e-6f));
    }
    EXPECT_EQ(soundsAtCallback, (std::vector<int>{1, 2}));
    EXPECT_FALSE(lever->get_IsSolved());
    // With no callback set, a release must still play its sound, which brings the count to 3.
    lever->Released = nullptr;
    lever->OnTouchAdded(qv::New<Game::TouchInfo>());
    lever->OnTouchRemoved(qv::New<Game::TouchInfo>());
    EXPECT_EQ(PooledWith(lever->releaseSound), 3);
}

class ComboTest : public GameFixture
{
  protected:
    // A compound on "Combo" with `parts` children, each a plain puzzle item.
    qv::Ref<Game::PuzzleItemCombo> Combo(int parts, bool propagate)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Combo");
        combo = Add<Game::PuzzleItemCombo>(go);
        combo->propagateState = propagate;
        // The propagation test calls this helper twice, and the parts of the first compound must
        // not be checked against the second.
        children.clear();
        for (int i = 0; i < parts; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> child = Make(("Part " + std::to_string(i)).c_str());
            child->get_transform()->SetParent(go->get_transform(), false);
            qv::Ref<Game::PuzzleItem> item = Add<Game::PuzzleItem>(child);
            item->Start();
            // State 1 is one the propagation test never gives the compound, so a part still at 1
            // was not reached.
            item->SetState(1);
            children.push_back(item);
        }
        for (const char* name : {"Solved", "Unsolved"})
        {
            auto note = qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
                [this, name](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { events.push_back(name); });
            std::string(name) == "Solved" ? combo->add_Solved(note) : combo->add_Unsolved(note);
        }
        return combo;
    }
    qv::Ref<Game::PuzzleItemCombo> combo;
    std::vector<qv::Ref<Game::PuzzleItem>> children;
    std::vector<std::string> events;
};

TEST_F(ComboTest, ItsStateChangesReachEveryPartOnlyWhenPropagated)
{
    for (bool propagate : {true, false})
    {
        Combo(3, propagate)->Start();
        // Two changes in a row: a compound that passed on only the first would leave its parts at
        // 2 instead of 0.
        combo->SetState(2);
        combo->SetState(0);
        for (const auto& part : children)
            EXPECT_EQ(part->get_State(), propagate ? 0 : 1) << propagate;
    }
}

TEST_F(ComboTest, SolvedWhenAllThreePartsAreAndUnsolvedOnceWhenOneIsNot)
{
    Combo(3, true)->Start();
    // Solved out of order, first and last, so that a compound looking only at either end would be
    // solved too early.
    children[0]->Solve();
    children[2]->Solve();
    EXPECT_FALSE(combo->get_IsSolved());
    EXPECT_TRUE(events.empty());
    children[1]->Solve();
    EXPECT_TRUE(combo->get_IsSolved());
    EXPECT_EQ(events, std::vector<std::string>{"Solved"});
    children[1]->Unsolve();
    // A second part turns unsolved while the compound already is, which must not raise Unsolved
    // again.
    children[2]->Unsolve();
    EXPECT_FALSE(combo->get_IsSolved());
    EXPECT_EQ(events, (std::vector<std::string>{"Solved", "Unsolved"}));
}

TEST_F(ComboTest, ASecondItemOnItsOwnObjectAndExplicitItemsAreWatchedButNeverTheCompoundItself)
{
    Combo(1, true);
    qv::Ref<Game::PuzzleItem> beside = Add<Game::PuzzleItem>(combo->get_gameObject());
    qv::Ref<Game::PuzzleItem> elsewhere = Add<Game::PuzzleItem>(Make("Elsewhere"));
    combo->items->Add(elsewhere);
    combo->items->Add(nullptr);
    std::vector<std::string> asserted;
    using Callback = qv::Ref<Game::GameAssertCallback>;
    // In place before Start so that reports made there are caught. The vector is declared earlier
    // and thus outlives this object, as the lambda writes to it by reference.
    ScopedGlobal<Callback> capture([](Callback c) { Game::GameDebug::S().AssertHandler = c; },
                                   qv::MakeDelegateFromLambda<Game::GameAssertCallback>(
                                       [&](bool ok, qv::Ref<System::String> text)
                                       {
                                           if (!ok)
                                               asserted.push_back(text->ToUtf8());
                                       }),
                                   Game::GameDebug::S().AssertHandler);
    combo->Start();
    qv::Ref<Game::PuzzleItemList> watched = combo->get_SubItems();
    // Five candidates give three entries: the null one is skipped and the compound, though on the
    // searched object, is left out. The assertion is fatal because the lines below index the list.
    ASSERT_EQ(watched->get_Count(), 3);
    EXPECT_EQ(watched->get_Item(0).get(), beside.get()) << "its own object first, in hierarchy order";
    EXPECT_EQ(watched->get_Item(1).get(), children[0].get());
    EXPECT_EQ(watched->get_Item(2).get(), elsewhere.get()) << "the explicit items after the gathered ones";
    ASSERT_EQ(asserted.size(), 1u) << "the empty entry";
    EXPECT_NE(asserted[0].find("Combo"), std::string::npos);
    for (const auto& item : {beside, children[0], elsewhere})
        item->Solve();
    // Had the compound counted itself as a part, it would be waiting for its own solve here.
    EXPECT_TRUE(combo->get_IsSolved());
}

TEST_F(ComboTest, WithNothingToWatchOnlyOutsideCallsSolveIt)
{
    Combo(2, true);
    // Set before Start, which gathers the parts; the compound's own object holds no other item, so
    // the list stays empty.
    combo->includeChildren = false;
    combo->Start();
    EXPECT_EQ(combo->get_SubItems()->get_Count(), 0);
    for (const auto& part : children)
        part->Solve();
    // "All parts solved" holds trivially for an empty list, and that must not count as a solve.
    EXPECT_FALSE(combo->get_IsSolved());
    combo->Solve();
    EXPECT_TRUE(combo->get_IsSolved());
}
} // namespace
} // namespace GameTest
