#pragma once
// A turning selector with three detents that decides which sliders may move: at each detent a table
// (by detent and mode) sets the item states of sliderA, sliderB and sliderC; a released dial within
// detentTolerance of a detent runs onto it at snapSpeed, elsewhere it is damped; held, it is at
// detent 0. It may only be turned away from a detent while that detent's slider is pushed back, and
// pulling sliders fully out at the right detent changes its mode, which shows sliderA (0), the
// middle piece (1) or sliderB (2). With keyItem solved and sliderC solved in mode 2 it is solved.
// A missing slider, keyItem or middleObject switches it off at Start; a restored mode or detent
// outside its range is clamped (asserted).
#include "Game/Camera/VisibilityController.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_SPIN_LOCK_STATE_FIELDS(F)                                                                     \
    F(public, int32_t, mode, )                                                                                         \
    F(public, int32_t, detent, )
// Written as "PuzzleItemSpinLock.State".
class PuzzleItemSpinLockState final : public PuzzleItemRotateState
{
    QV_CLASS(PuzzleItemSpinLockState, PuzzleItemRotateState)
    QV_FIELDS(PuzzleItemSpinLockState, GAME_PUZZLE_ITEM_SPIN_LOCK_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_SPIN_LOCK_STATE_FIELDS

#define GAME_PUZZLE_ITEM_SPIN_LOCK_FIELDS(F)                                                                           \
    F(public, qv::Ref<PuzzleItem>, keyItem, )                                                                          \
    F(public, qv::Ref<PuzzleItemSlider>, sliderA, )                                                                    \
    F(public, qv::Ref<VisibilityController>, middleObject, )                                                           \
    F(public, qv::Ref<PuzzleItemSlider>, sliderB, )                                                                    \
    F(public, qv::Ref<PuzzleItemSlider>, sliderC, )                                                                    \
    F(public, float, detentAngle1, )                                                                                   \
    F(public, float, detentAngle2, )                                                                                   \
    F(public, float, detentAngle3, )                                                                                   \
    F(public, float, detentTolerance, 10.0f)                                                                           \
    F(public, float, snapSpeed, 360.0f)                                                                                \
    F(public, float, damping, 0.99f)                                                                                   \
    F(protected_nonserialized, int32_t, detent, )                                                                      \
    F(protected_nonserialized, int32_t, mode, )                                                                        \
    F(protected_nonserialized, qv::Ref<VisibilityController>, sliderAVisibility, )                                     \
    F(protected_nonserialized, qv::Ref<VisibilityController>, sliderBVisibility, )
class PuzzleItemSpinLock : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemSpinLock, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemSpinLock, GAME_PUZZLE_ITEM_SPIN_LOCK_FIELDS)
  public:
    using State = PuzzleItemSpinLockState;

    void Start();
    void FixedUpdate() override;
    void UpdateUntouched() override;
    void OnTouchAdded(qv::Ref<TouchInfo> touch) override;
    void SetDetent(int32_t n);
    void SetMode(int32_t m);
    void OnSliderBSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnKeySolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnSliderCSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);

    int32_t get_Detent() const { return detent; }
    int32_t get_Mode() const { return mode; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Mode and detent directly: neither SetMode nor SetDetent runs.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_PUZZLE_ITEM_SPIN_LOCK_FIELDS
} // namespace Game
