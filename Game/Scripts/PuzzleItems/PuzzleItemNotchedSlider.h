#pragma once
// A piece dragged along one straight axis of its parent's space over evenly spaced notches. Let go,
// it springs and is pulled into the nearest notch; it clicks (at most once per notchClipInterval)
// when the nearest notch changes, loops a slide sound that follows its speed, and is solved while it
// rests in its solution notch. A notch count below 2 or a length of 0 or less is reported at Start
// and the item is then disabled (it hands every touch back). A drag in a frame of time 0 keeps the
// velocity; a saved position that is not finite keeps the current one.
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Platform/ClassLibrary/System/EventArgs.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_NOTCHED_SLIDER_STATE_FIELDS(F) F(public, TarvoEngine::Vector3, localPosition, )
// Written as "PuzzleItemNotchedSlider.State".
class PuzzleItemNotchedSliderState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemNotchedSliderState, PuzzleItemState)
    QV_FIELDS(PuzzleItemNotchedSliderState, GAME_PUZZLE_ITEM_NOTCHED_SLIDER_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_NOTCHED_SLIDER_STATE_FIELDS

#define GAME_NOTCHED_SLIDER_EVENT_ARGS_FIELDS(F) F(private_nonserialized, int32_t, m_Notch, )
class NotchedSliderEventArgs final : public System::EventArgs
{
    QV_CLASS(NotchedSliderEventArgs, System::EventArgs)
    QV_FIELDS(NotchedSliderEventArgs, GAME_NOTCHED_SLIDER_EVENT_ARGS_FIELDS)
  public:
    static qv::Ref<NotchedSliderEventArgs> Make(int32_t notch);
    int32_t get_Notch() const { return m_Notch; }
};
#undef GAME_NOTCHED_SLIDER_EVENT_ARGS_FIELDS

struct PuzzleItemNotchedSliderHandler final
    : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<NotchedSliderEventArgs>)>
{
    QV_DELEGATE(PuzzleItemNotchedSliderHandler, void(qv::Ref<System::Object>, qv::Ref<NotchedSliderEventArgs>))
};

#define GAME_PUZZLE_ITEM_NOTCHED_SLIDER_FIELDS(F)                                                                      \
    F(public, int32_t, notchCount, 10)                                                                                 \
    F(public, TarvoEngine::Vector3, axis, )                                                                            \
    F(public, float, length, )                                                                                         \
    F(public, int32_t, startNotch, )                                                                                   \
    F(public, int32_t, solutionNotch, 1)                                                                               \
    F(public, qv::Ref<TarvoEngine::AudioClip>, slideClip, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, notchClip, )                                                            \
    F(public, qv::Ref<AudioClipList>, notchClips, qv::New<AudioClipList>())                                            \
    F(public, float, notchClipInterval, )                                                                              \
    F(public, float, fullVolumeSpeed, 3.0f)                                                                            \
    F(public, bool, startsAtSolution, )                                                                                \
    F(public, bool, freezeWhenSolved, true)                                                                            \
    F(public, bool, solveOnRelease, )                                                                                  \
    F(public, bool, stopWhenSolved, )                                                                                  \
    F(public, float, snapStiffness, )                                                                                  \
    F(public, float, damping, )                                                                                        \
    F(public, float, snapRate, 10.0f)                                                                                  \
    F(public, float, maxSpeed, 100.0f)                                                                                 \
    F(public, float, solveTolerance, 0.0001f)                                                                          \
    F(protected_nonserialized, TarvoEngine::Vector3, velocity, )                                                       \
    F(protected_nonserialized, TarvoEngine::Vector3, minEnd, )                                                         \
    F(protected_nonserialized, TarvoEngine::Vector3, maxEnd, )                                                         \
    F(protected_nonserialized, float, notchSpacing, )                                                                  \
    F(protected_nonserialized, TarvoEngine::Vector3, localAxis, )                                                      \
    F(protected_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, slideSource, )                                       \
    F(protected_nonserialized, TarvoEngine::Vector3, startLocalPosition, )                                             \
    F(protected_nonserialized, float, notchClipTimer, )                                                                \
    F(private_nonserialized, qv::Ref<PuzzleItemNotchedSliderHandler>, Released, )                                      \
    F(protected_nonserialized, bool, usable, )
class PuzzleItemNotchedSlider : public PuzzleItem
{
    QV_CLASS(PuzzleItemNotchedSlider, PuzzleItem)
    QV_FIELDS(PuzzleItemNotchedSlider, GAME_PUZZLE_ITEM_NOTCHED_SLIDER_FIELDS)
  public:
    using State = PuzzleItemNotchedSliderState;
    using Handler = PuzzleItemNotchedSliderHandler;
    QV_EVENT_ACCESSORS(Released, Handler)

    void Start();
    void Update();
    // Disabled (locked after solving, or a bad track): the touch is handed back at once.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    // Released with the nearest notch, before the snap.
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    // Solve, freeze and unsolve as the position, the held touch and the flags ask.
    virtual void CheckSolved();
    // (int)(d / spacing + 0.5) for the distance d from notch 0: ties go to the higher notch.
    int32_t CurrentNotch();
    float DistanceFromNotch();
    // From the start-up local position along the axis (parent space).
    float GetSlideDistance();
    // Unsolves and switches the item on again.
    void SetSolutionNotch(int32_t notch);
    TarvoEngine::Vector3 get_Velocity() const { return velocity; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  protected:
    bool IsTouchHeld() const;
    TarvoEngine::Vector3 NotchPosition(int32_t notch) const;
    int32_t NotchAt(TarvoEngine::Vector3 localPosition) const;
};
#undef GAME_PUZZLE_ITEM_NOTCHED_SLIDER_FIELDS
} // namespace Game
