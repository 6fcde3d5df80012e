/*
 * Links a three-detent dial to three sliders and a key item, with mode and detent as the shared
 * state. While the dial is untouched, UpdateUntouched picks the detent and SetDetent hands out
 * slider states from a table; a new touch may first change the mode or be refused. The route to
 * the solution runs from mode 0 at detent 2, where sliderA is pulled out, through mode 1 to detent
 * 1, which brings mode 2, and ends with sliderC solved in mode 2. Start must set the first states
 * itself, since SetDetent and SetMode do nothing when the value is unchanged.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSpinLock.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemSpinLockState, Game::PuzzleItemSpinLock,
                      Game::Names::kPuzzleItemSpinLockStateRecord)
{
}
QV_DEFINE_TYPE(Game::PuzzleItemSpinLock, "", Game::Names::kPuzzleItemSpinLockClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Spin Lock");
    t.Method<&PuzzleItemSpinLock::Start>("Start");
    t.Method<&PuzzleItemSpinLock::SetDetent>("SetDetent");
    t.Method<&PuzzleItemSpinLock::SetMode>("SetMode");
    t.Method<&PuzzleItemSpinLock::OnSliderBSolved>("OnSliderBSolved");
    t.Method<&PuzzleItemSpinLock::OnKeySolved>("OnKeySolved");
    t.Method<&PuzzleItemSpinLock::OnSliderCSolved>("OnSliderCSolved");
}

namespace Game
{
namespace
{
// Accepts a reference that is not live, as when a slider's object has no VisibilityController.
void SpinLockShow(const qv::Ref<VisibilityController>& v, bool shown)
{
    if (qv::IsLive(v.get()))
        v->SetVisible(shown);
}

void SpinLockSetState(const qv::Ref<PuzzleItemSlider>& slider, int32_t state)
{
    if (qv::IsLive(slider.get()))
        slider->SetState(state);
}
} // namespace

void PuzzleItemSpinLock::Start()
{
    PuzzleItemRotate::Start();
    // The start-up and the detent table use every one of them.
    if (!qv::IsLive(sliderA.get()) || !qv::IsLive(sliderB.get()) || !qv::IsLive(sliderC.get()) ||
        !qv::IsLive(keyItem.get()) || !qv::IsLive(middleObject.get()))
    {
        // Leaves before any slider is touched or any handler is attached.
        FailSetUp(Names::kSpinLockMissingPart);
        return;
    }
    sliderAVisibility = sliderA->get_gameObject()->GetComponent<VisibilityController>();
    sliderBVisibility = sliderB->get_gameObject()->GetComponent<VisibilityController>();
    // These three states equal the table's entry for detent 0 and mode 0: 1, 0 and 1 for sliderA,
    // sliderB and sliderC.
    sliderA->SetState(1);
    sliderC->SetState(1);
    sliderB->SetState(0);
    SpinLockShow(middleObject, false);
    SpinLockShow(sliderBVisibility, false);
    sliderB->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &PuzzleItemSpinLock::OnSliderBSolved>(this));
    keyItem->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &PuzzleItemSpinLock::OnKeySolved>(this));
    sliderC->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &PuzzleItemSpinLock::OnSliderCSolved>(this));
}

void PuzzleItemSpinLock::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    // Holding the dial counts as leaving the detent, so the sliders take the states of row 0 until
    // it is let go.
    if (IsHeld())
        SetDetent(0);
}

void PuzzleItemSpinLock::UpdateUntouched()
{
    const float angles[3] = {detentAngle1, detentAngle2, detentAngle3};
    int32_t caught = -1;
    float d = 0.0f;
    // The first detent in order that lies within the tolerance wins, even if a later one is
    // nearer.
    for (int32_t k = 0; k < 3 && caught < 0; ++k)
    {
        const float difference = angles[k] - angle;
        if (std::fabs(difference) < detentTolerance)
        {
            caught = k;
            d = difference;
        }
    }
    if (caught < 0)
    {
        SetDetent(0);
        Damp(damping);
        return;
    }
    // Two detents of one angle both count as the first.
    int32_t n = caught;
    for (int32_t k = 0; k < 3; ++k)
        if (angles[k] == angles[caught])
        {
            n = k;
            break;
        }
    SetDetent(n + 1);
    const float dt = TarvoEngine::Time::get_deltaTime();
    velocity = (d >= 0.0f ? 1.0f : -1.0f) * snapSpeed;
    // The last step is shortened to land exactly on the detent: at 360 and a time step of 0.02 the
    // dial would move 7.2 degrees, so with 3 left the velocity becomes 3 / 0.02 = 150.
    if (dt > 0.0f && std::fabs(d) < std::fabs(velocity) * dt)
        velocity = d / dt;
}

void PuzzleItemSpinLock::SetDetent(int32_t n)
{
    // Makes the call cheap to repeat every step. It also means that a mode change alone does not
    // hand out new slider states; the detent has to change too.
    if (n == detent)
        return;
    const bool keySolved = qv::IsLive(keyItem.get()) && keyItem->get_IsSolved();
    // Such a mode cannot index the table's columns, so sliderC alone is set, and detent 3 leaves
    // even that one as it is.
    if (mode < 0 || mode > 2)
    {
        if (n != 3)
            SpinLockSetState(sliderC, 1);
        detent = n;
        return;
    }
    // Arriving with the middle piece shown settles the mode, and this must come before the lookup.
    // Detent 1 in mode 1 switches to mode 2 and so reads 0, -1, 1: sliderB gets 2 if keyItem is
    // solved, else 1.
    if (n == 1 && mode == 1)
        SetMode(2);
    else if (n == 2 && mode == 1)
        SetMode(0);
    // The states of sliderA, sliderB and sliderC by detent (rows) and mode (columns), after the
    // mode change; -1 stands for "2 once keyItem is solved, else 1".
    static constexpr int32_t kTable[4][3][3] = {
        {{1, 0, 1}, {0, 0, 1}, {0, 1, 1}},
        {{1, 0, 1}, {0, -1, 1}, {0, -1, 1}},
        {{2, 0, 1}, {2, 0, 1}, {0, 1, 1}},
        {{1, 0, 2}, {0, 0, 1}, {0, 1, 2}},
    };
    if (n >= 0 && n <= 3)
    {
        const int32_t* row = kTable[n][mode];
        SpinLockSetState(sliderA, row[0]);
        SpinLockSetState(sliderB, row[1] < 0 ? (keySolved ? 2 : 1) : row[1]);
        SpinLockSetState(sliderC, row[2]);
    }
    detent = n;
}

// Changes what is shown and which column the next SetDetent reads; the slider states stay as they
// are.
void PuzzleItemSpinLock::SetMode(int32_t m)
{
    if (m == mode)
        return;
    if (m == 0)
    {
        SpinLockShow(sliderAVisibility, true);
        SpinLockShow(sliderBVisibility, false);
        SpinLockShow(middleObject, false);
    }
    else if (m == 1)
    {
        SpinLockShow(sliderAVisibility, false);
        SpinLockShow(sliderBVisibility, false);
        SpinLockShow(middleObject, true);
    }
    else if (m == 2)
    {
        SpinLockShow(sliderAVisibility, false);
        SpinLockShow(sliderBVisibility, true);
        SpinLockShow(middleObject, false);
    }
    mode = m;
}

// Decides whether the dial may turn before the inherited code sees the touch. At detent 1 in mode
// 2, sliderB at 0.005 switches to mode 1, at 0.5 it refuses the touch, and at 1 it lets the dial
// turn with the mode kept. At detent 2 in mode 0 the ends swap roles: sliderA beyond 0.99 switches
// to mode 1. At detent 3, sliderC must be at 0.01 or less.
void PuzzleItemSpinLock::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    bool refused = false;
    if (detent == 1 && mode == 2 && qv::IsLive(sliderB.get()))
    {
        const float p = sliderB->GetPosition();
        if (p <= 0.01f)
            SetMode(1);
        else if (p <= 0.99f)
            refused = true;
    }
    else if (detent == 2 && mode == 0 && qv::IsLive(sliderA.get()))
    {
        const float p = sliderA->GetPosition();
        if (p > 0.99f)
            SetMode(1);
        else if (p > 0.01f)
            refused = true;
    }
    else if (detent == 3 && qv::IsLive(sliderC.get()))
        refused = sliderC->GetPosition() > 0.01f;
    if (refused)
    {
        if (qv::IsLive(touchReceiver.get()))
            touchReceiver->ReleaseTouch(touch);
        return;
    }
    PuzzleItemRotate::OnTouchAdded(touch);
}

void PuzzleItemSpinLock::OnSliderBSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    if (qv::IsLive(keyItem.get()))
        keyItem->SetState(1);
}

void PuzzleItemSpinLock::OnKeySolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // The table's -1 is resolved on arrival at a detent, so a key solved while the dial already
    // rests at detent 1 has to raise sliderB here.
    if (mode == 2 && detent == 1)
        SpinLockSetState(sliderB, 2);
}

void PuzzleItemSpinLock::OnSliderCSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // The table gives sliderC state 2 at detent 3 in mode 0 as well, so its solve has to be
    // ignored there.
    if (mode != 2)
        return;
    Solve();
    SetState(1);
    SpinLockSetState(sliderC, 1);
}

qv::Ref<SavedState> PuzzleItemSpinLock::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemSpinLock::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemRotate::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->mode = mode;
        s->detent = detent;
    }
}

void PuzzleItemSpinLock::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    // Without a record of this type, mode and detent keep their values.
    if (s.IsNull())
        return;
    // Both index the detent table.
    const int32_t m = s->mode < 0 ? 0 : (s->mode > 2 ? 2 : s->mode);
    const int32_t n = s->detent < 0 ? 0 : (s->detent > 3 ? 3 : s->detent);
    // A saved mode of 5 becomes 2 and a saved detent of -1 becomes 0, with a warning.
    if (m != s->mode || n != s->detent)
        GameDebug::AssertAndWarn(Names::kSpinLockBadRecord, get_gameObject());
    mode = m;
    detent = n;
}
} // namespace Game
