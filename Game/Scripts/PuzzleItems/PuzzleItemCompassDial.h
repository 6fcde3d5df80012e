#pragma once
// A dial of the rotating family that, while dragged, reports which of its evenly spaced notches it
// points at (each zone once on entry) and turns back to zero by itself when let go, faster the
// further it has to go. It never solves: its owner adds handlers to the three public callbacks and
// reads the finger's point. A catch zone as wide as the spacing (or no notches) is reported once.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

namespace Game
{
struct PuzzleItemCompassDialCallback final : qv::DelegateOf<void()>
{
    QV_DELEGATE(PuzzleItemCompassDialCallback, void())
};
struct PuzzleItemCompassDialNotchCallback final : qv::DelegateOf<void(int32_t)>
{
    QV_DELEGATE(PuzzleItemCompassDialNotchCallback, void(int32_t))
};

#define GAME_PUZZLE_ITEM_COMPASS_DIAL_FIELDS(F)                                                                        \
    F(public, int32_t, notchCount, 4)                                                                                  \
    F(public, float, notchOffset, 135.0f)                                                                              \
    F(public, float, notchTolerance, 20.0f)                                                                            \
    F(public, float, returnSpeed, 100.0f)                                                                              \
    F(public_nonserialized, qv::Ref<PuzzleItemCompassDialCallback>, Moved, )                                           \
    F(public_nonserialized, qv::Ref<PuzzleItemCompassDialCallback>, Released, )                                        \
    F(public_nonserialized, qv::Ref<PuzzleItemCompassDialNotchCallback>, NotchReached, )                               \
    F(protected_nonserialized, int32_t, currentNotch, -1)                                                              \
    F(protected_nonserialized, bool, atNotch, )                                                                        \
    F(protected_nonserialized, bool, returning, )                                                                      \
    F(private_nonserialized, bool, m_NotchesReported, )
class PuzzleItemCompassDial final : public PuzzleItemRotate
{
    QV_CLASS(PuzzleItemCompassDial, PuzzleItemRotate)
    QV_FIELDS(PuzzleItemCompassDial, GAME_PUZZLE_ITEM_COMPASS_DIAL_FIELDS)
  public:
    using Callback = PuzzleItemCompassDialCallback;
    using NotchCallback = PuzzleItemCompassDialNotchCallback;
    // Within this many degrees of zero the return ends.
    static constexpr float kRestTolerance = 0.5f;

    // The base's drag, the notch test, then Moved.
    void OnTouchUpdate(qv::Ref<TouchInfo> touch) override;
    // The base's, then the return and Released.
    void OnTouchRemoved(qv::Ref<TouchInfo> touch) override;
    // The return to zero, the shorter way.
    void UpdateUntouched() override;
    TarvoEngine::Vector3 FingerPoint() const { return fingerPoint; }
    int32_t get_CurrentNotch() const { return currentNotch; }
    bool get_AtNotch() const { return atNotch; }
    bool get_Returning() const { return returning; }

  private:
    void TestNotches();
};
#undef GAME_PUZZLE_ITEM_COMPASS_DIAL_FIELDS
} // namespace Game
