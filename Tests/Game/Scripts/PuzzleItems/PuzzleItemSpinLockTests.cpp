// The spin lock on the user's path (fixed steps of 0.02 s, touches through the receiver): a released
// dial caught by a detent, holding it (detent 0), every row of the slider table, the turn
// permission by the sliders' positions, the key and slider handlers, the restore that changes
// nothing else, a restored mode or detent out of range, and missing parts.
#include "Game/Scripts/PuzzleItems/PuzzleItemSpinLock.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace GameTest
{
namespace SpinLockTests
{
using TarvoEngine::Vector3;

// Tests put the lock into a given angle, mode and detent through Restore(), a saved record,
// instead of turning the dial there. They then read the outcome as two short lists, the sliders'
// states and what is shown.
class SpinLockTest : public RotateFixture
{
  protected:
    // The lock (not started) with detents at 30, 120 and 240, three sliders of unit travel open at
    // the given fractions, each with a visibility controller, a key item and a middle piece.
    qv::Ref<Game::PuzzleItemSpinLock> MakeLock(float a = 0.0f, float b = 0.0f, float c = 0.0f)
    {
        // Returned without being started, so a test can still take parts away before Begin looks
        // for them.
        qv::Ref<Game::PuzzleItemSpinLock> lock = Item<Game::PuzzleItemSpinLock>("Lock");
        lock->detentAngle1 = 30.0f;
        lock->detentAngle2 = 120.0f;
        lock->detentAngle3 = 240.0f;
        auto slider = [&](const char* name, float open, Vector3 at)
        {
            qv::Ref<Game::PuzzleItemSlider> s = Item<Game::PuzzleItemSlider>(name, at);
            s->slideAxis = Vector3{1, 0, 0};
            s->slideLength = 1.0f;
            // Given before the slider's Start, which places it at this fraction of its travel.
            // With a length of one unit, 0.5 is half a unit along x.
            s->startFraction = open;
            // The visibility controller is started before the slider and long before the lock,
            // which shows and hides it when it starts.
            Add<Game::VisibilityController>(s->get_gameObject())->Start();
            s->Start();
            return s;
        };
        // The sliders sit five units to the side, away from the tests' touches on the dial near
        // the origin.
        lock->sliderA = slider("SliderA", a, Vector3{5, 0, 0});
        lock->sliderB = slider("SliderB", b, Vector3{5, 3, 0});
        lock->sliderC = slider("SliderC", c, Vector3{5, -3, 0});
        lock->keyItem = Add<Game::PuzzleItem>(Make("Key"));
        lock->middleObject = Add<Game::VisibilityController>(Make("Middle"));
        lock->middleObject->Start();
        return lock;
    }
    static void Restore(const qv::Ref<Game::PuzzleItemSpinLock>& lock, float degrees, int32_t mode, int32_t detent)
    {
        // The record is first filled from the lock itself, so the fields not overwritten below
        // keep valid values and loading changes only the angle, mode and detent.
        qv::Ref<Game::PuzzleItemSpinLockState> record = qv::As<Game::PuzzleItemSpinLockState>(lock->CreateState());
        lock->SaveState(record);
        record->angle = degrees;
        // With no whole turns, the total angle equals the degrees passed in.
        record->turns = 0;
        record->mode = mode;
        record->detent = detent;
        lock->LoadState(record, 1);
    }
    static std::vector<int32_t> States(const qv::Ref<Game::PuzzleItemSpinLock>& lock)
    {
        // The order is A, B, C, and the expected lists in the tests rely on it.
        return {lock->sliderA->get_State(), lock->sliderB->get_State(), lock->sliderC->get_State()};
    }
    static std::vector<bool> Shown(const qv::Ref<Game::PuzzleItemSpinLock>& lock)
    {
        auto shown = [](const qv::Ref<Game::PuzzleItemSlider>& s)
        { return s->get_gameObject()->GetComponent<Game::VisibilityController>()->IsVisible(); };
        // The middle piece stands between sliders A and B here, and slider C is not part of the
        // list.
        return {shown(lock->sliderA), lock->middleObject->IsVisible(), shown(lock->sliderB)};
    }
};

TEST_F(SpinLockTest, StartSetsTheSlidersAndShowsOnlyTheFirst)
{
    qv::Ref<Game::PuzzleItemSpinLock> lock = Begin(MakeLock());
    // The same states as the row for detent 0 in mode 0 of the slider table.
    EXPECT_EQ(States(lock), (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(Shown(lock), (std::vector<bool>{true, false, false}));
}

TEST_F(SpinLockTest, AReleasedDialRunsOntoTheNearbyDetentAndHoldingItLeavesTheDetent)
{
    qv::Ref<Game::PuzzleItemSpinLock> lock = Begin(MakeLock());
    // 112 is 8 degrees short of the detent at 120, near enough to be caught. The record says
    // detent 0, so the catch has to come from the step.
    Restore(lock, 112.0f, 0, 0);
    Step(lock);
    EXPECT_EQ(lock->get_Detent(), 2);
    EXPECT_EQ(States(lock), (std::vector<int32_t>{2, 0, 1})) << "sliderA active in mode 0";
    // The first step only chose the detent; this one moves the dial by 360 * 0.02 = 7.2 degrees,
    // to 119.2.
    Step(lock);
    EXPECT_NEAR(lock->GetTotalAngle(), 112.0f + 360.0f * kStep, 1e-3f) << "at 360 degrees per second";
    // Only 0.8 degrees are left, less than a full step, so the dial must stop on 120 and not run
    // on to 126.4.
    Step(lock);
    EXPECT_FLOAT_EQ(lock->GetTotalAngle(), 120.0f) << "exactly on the detent";
    Step(lock, 5);
    EXPECT_FLOAT_EQ(lock->GetTotalAngle(), 120.0f);

    Grab(lock, Vector3{0.3f, 0, 0});
    // Holding the dial gives up the detent on the next step, and the sliders go back with it
    // although the dial has not been turned away.
    Step(lock);
    EXPECT_EQ(lock->get_Detent(), 0);
    EXPECT_EQ(States(lock), (std::vector<int32_t>{1, 0, 1})) << "the detent-0 row of mode 0";

    // Outside every detent a released dial is damped.
    qv::Ref<Game::PuzzleItemSpinLock> free = Begin(MakeLock());
    // 70 is 40 degrees from the detent at 30 and 50 from the one at 120, so neither catches the
    // dial.
    Restore(free, 70.0f, 0, 0);
    free->set_Velocity(100.0f);
    Step(free);
    EXPECT_EQ(free->get_Detent(), 0);
    EXPECT_LT(free->get_Velocity(), 100.0f);
}

TEST_F(SpinLockTest, EachDetentAndModeSetsItsRowOfSliderStates)
{
    // Two rows also change the mode: reaching detent 1 in mode 1 goes on to mode 2, and detent 2
    // in mode 1 goes back to mode 0. A solved key matters at detent 1, where it turns sliderB's 1
    // into 2.
    const struct
    {
        int32_t detent, mode;
        bool keySolved;
        std::vector<int32_t> states;
        int32_t modeAfter;
    } rows[] = {
        {0, 0, false, {1, 0, 1}, 0}, {0, 1, false, {0, 0, 1}, 1}, {0, 2, false, {0, 1, 1}, 2},
        {1, 0, false, {1, 0, 1}, 0}, {1, 1, false, {0, 1, 1}, 2}, {1, 1, true, {0, 2, 1}, 2},
        {1, 2, false, {0, 1, 1}, 2}, {1, 2, true, {0, 2, 1}, 2},  {2, 0, false, {2, 0, 1}, 0},
        {2, 1, false, {2, 0, 1}, 0}, {2, 2, false, {0, 1, 1}, 2}, {3, 0, false, {1, 0, 2}, 0},
        {3, 1, false, {0, 0, 1}, 1}, {3, 2, false, {0, 1, 2}, 2},
    };
    for (const auto& r : rows)
    {
        qv::Ref<Game::PuzzleItemSpinLock> lock = Begin(MakeLock());
        // From another detent, so the change applies.
        Restore(lock, 0.0f, r.mode, r.detent == 0 ? 3 : 0);
        // Solved while the lock is still at detent 0, where the key's own handler leaves sliderB
        // alone. A 2 in the result therefore comes from SetDetent.
        if (r.keySolved)
            lock->keyItem->Solve();
        // Called directly and with no step in between, so the dial's angle cannot choose another
        // detent first.
        lock->SetDetent(r.detent);
        EXPECT_EQ(States(lock), r.states) << "detent " << r.detent << " mode " << r.mode << " key " << r.keySolved;
        EXPECT_EQ(lock->get_Mode(), r.modeAfter) << "detent " << r.detent << " mode " << r.mode;
        EXPECT_EQ(lock->get_Detent(), r.detent);
    }
}

TEST_F(SpinLockTest, ATouchIsRefusedWhileTheDetentsSliderIsPartlyOpen)
{
    // Each detent asks its own slider: 3 asks C, 2 asks A in mode 0, 1 asks B in mode 2. C must be
    // shut, give or take a small margin (0.005 passes, 0.02 does not), while A and B may be at
    // either end. A fully open in mode 0 or B fully shut in mode 2 also moves the lock to mode 1.
    const struct
    {
        int32_t detent, mode;
        float a, b, c;
        bool accepted;
        int32_t modeAfter;
    } cases[] = {
        {3, 0, 0, 0, 0.0f, true, 0},  {3, 0, 0, 0, 0.005f, true, 0},     {3, 0, 0, 0, 0.02f, false, 0},
        {3, 2, 0, 0, 1.0f, false, 2}, {2, 0, 0.0f, 0, 0, true, 0},       {2, 0, 0.5f, 0, 0, false, 0},
        {2, 0, 1.0f, 0, 0, true, 1},  {1, 2, 0, 1.0f, 0, true, 2},       {1, 2, 0, 0.5f, 0, false, 2},
        {1, 2, 0, 0.0f, 0, true, 1},  {0, 0, 0.5f, 0.5f, 0.5f, true, 0}, {2, 2, 0.5f, 0, 0, true, 2},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemSpinLock> lock = Begin(MakeLock(c.a, c.b, c.c));
        // Indexed by detent; 70 stands for detent 0 because it lies outside all three.
        const float at[4] = {70.0f, 30.0f, 120.0f, 240.0f};
        Restore(lock, at[c.detent], c.mode, c.detent);
        Grab(lock, Vector3{0.3f, 0, 0});
        const std::string what = "detent " + std::to_string(c.detent) + " mode " + std::to_string(c.mode);
        // A refused touch is dropped from the receiver again, so the count tells whether the lock
        // kept it.
        EXPECT_EQ(Receiver(lock)->get_TouchCount(), c.accepted ? 1 : 0) << what;
        EXPECT_EQ(lock->get_Mode(), c.modeAfter) << what;
        if (!c.accepted)
        {
            // A refused grab must not count as holding, or the lock would go to detent 0 in these
            // steps.
            Step(lock, 3);
            EXPECT_FLOAT_EQ(lock->GetTotalAngle(), at[c.detent]) << what << ": the dial stays put";
            EXPECT_EQ(lock->get_Detent(), c.detent) << what;
        }
    }
}

TEST_F(SpinLockTest, TheKeyAndTheSlidersSolvedDriveTheLock)
{
    // The key solved at detent 1 in mode 2 activates sliderB at once; elsewhere on reaching detent 1.
    qv::Ref<Game::PuzzleItemSpinLock> lock = Begin(MakeLock());
    Restore(lock, 30.0f, 2, 1);
    // The restore leaves the sliders as Start set them, with sliderB at 0, so it is put into the
    // state that this detent and mode would give it.
    lock->sliderB->SetState(1);
    lock->keyItem->Solve();
    EXPECT_EQ(lock->sliderB->get_State(), 2);

    qv::Ref<Game::PuzzleItemSpinLock> later = Begin(MakeLock());
    Restore(later, 120.0f, 2, 2);
    later->sliderB->SetState(1);
    // At detent 2 the solved key changes nothing yet; the lock takes it into account when
    // SetDetent(1) is called.
    later->keyItem->Solve();
    EXPECT_EQ(later->sliderB->get_State(), 1);
    later->SetDetent(1);
    EXPECT_EQ(later->sliderB->get_State(), 2);

    // sliderB solved makes the key inactive; sliderC solved solves the lock only in mode 2.
    later->sliderB->Solve();
    EXPECT_EQ(later->keyItem->get_State(), 1);
    for (int32_t mode : {0, 2})
    {
        qv::Ref<Game::PuzzleItemSpinLock> l = Begin(MakeLock());
        Restore(l, 240.0f, mode, 3);
        // Start leaves sliderC at 1, so it is set to 2 first. That way the 2 expected in mode 0
        // shows that solving it there has no effect.
        l->sliderC->SetState(2);
        l->sliderC->Solve();
        EXPECT_EQ(l->get_IsSolved(), mode == 2) << mode;
        // Solving takes both the lock and sliderC from 2 to 1; in mode 0 both stay at 2.
        EXPECT_EQ(l->get_State(), mode == 2 ? 1 : 2) << mode;
        EXPECT_EQ(l->sliderC->get_State(), mode == 2 ? 1 : 2) << mode;
    }
}

TEST_F(SpinLockTest, ARestoreSetsModeAndDetentOnlyAndClampsThemIntoRange)
{
    // Modes run from 0 to 2 and detents from 0 to 3, and a value outside goes to the nearer end: 7
    // becomes 2, -4 becomes 0. With both out of range, as in -1 and 9, there is still one warning.
    const struct
    {
        int32_t mode, detent, wantMode, wantDetent;
        bool warned;
    } cases[] = {
        {2, 3, 2, 3, false}, {1, 0, 1, 0, false}, {7, 1, 2, 1, true}, {-1, 9, 0, 3, true}, {0, -4, 0, 0, true}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemSpinLock> lock = Begin(MakeLock());
        // Taken before the restore, since a mode or detent set in the usual way would also set the
        // sliders and the visibility.
        const std::vector<int32_t> states = States(lock);
        const std::vector<bool> shown = Shown(lock);
        // The warnings add up over the cases, so each one compares against the count just before
        // its restore.
        const size_t before = Warnings().size();
        Restore(lock, 10.0f, c.mode, c.detent);
        EXPECT_EQ(lock->get_Mode(), c.wantMode) << c.mode << " " << c.detent;
        EXPECT_EQ(lock->get_Detent(), c.wantDetent) << c.mode << " " << c.detent;
        EXPECT_EQ(States(lock), states) << "no slider state changes";
        EXPECT_EQ(Shown(lock), shown) << "no visibility changes";
        EXPECT_EQ(Warnings().size(), before + (c.warned ? 1 : 0)) << c.mode << " " << c.detent;
        // A new record must carry the clamped values, so a bad number does not survive the next
        // save.
        qv::Ref<Game::PuzzleItemSpinLockState> record = qv::As<Game::PuzzleItemSpinLockState>(lock->CreateState());
        lock->SaveState(record);
        EXPECT_EQ(record->mode, c.wantMode);
        EXPECT_EQ(record->detent, c.wantDetent);
    }
}

TEST_F(SpinLockTest, AMissingPartIsWarnedAboutOnceAndSwitchesTheLockOff)
{
    // Each entry clears one part from an otherwise complete lock, so the single warning can only
    // be about that part.
    const struct
    {
        const char* name;
        std::function<void(const qv::Ref<Game::PuzzleItemSpinLock>&)> drop;
    } cases[] = {
        {"sliderA", [](const qv::Ref<Game::PuzzleItemSpinLock>& l) { l->sliderA = nullptr; }},
        {"sliderB", [](const qv::Ref<Game::PuzzleItemSpinLock>& l) { l->sliderB = nullptr; }},
        {"sliderC", [](const qv::Ref<Game::PuzzleItemSpinLock>& l) { l->sliderC = nullptr; }},
        {"keyItem", [](const qv::Ref<Game::PuzzleItemSpinLock>& l) { l->keyItem = nullptr; }},
        {"middleObject", [](const qv::Ref<Game::PuzzleItemSpinLock>& l) { l->middleObject = nullptr; }},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemSpinLock> lock = MakeLock();
        c.drop(lock);
        const size_t before = Warnings().size();
        Begin(lock);
        const std::vector<std::string> warnings = Warnings();
        // Exactly one more warning, and an assert because the checks below read the last entry.
        ASSERT_EQ(warnings.size(), before + 1) << c.name;
        EXPECT_NE(warnings.back().find("is missing"), std::string::npos) << c.name;
        EXPECT_NE(warnings.back().find(" on Lock"), std::string::npos) << c.name;
        EXPECT_FALSE(lock->get_enabled()) << c.name;
        // The lock is off by now but its receiver still takes touches, so the lock has to let them
        // go or they would stay held there.
        Grab(lock, Vector3{0.3f, 0, 0});
        EXPECT_EQ(Receiver(lock)->get_TouchCount(), 0) << c.name << ": its touches are released";
        // Both calls would normally set the sliders, one of which may be null here. On a lock that
        // is switched off they must return early, without a second warning.
        lock->SetDetent(3);
        lock->SetMode(2);
        EXPECT_EQ(Warnings().size(), before + 1) << c.name;
    }
}
} // namespace SpinLockTests
} // namespace GameTest
