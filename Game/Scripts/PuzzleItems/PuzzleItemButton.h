#pragma once
// Two small touch mechanisms that react to a finger resting on them (the touch-added and
// touch-removed messages; the per-frame update is ignored). PuzzleItemButton slides in along its
// turned axis while held and springs back to its start-up position on release, which by default
// solves it. PuzzleItemButtonLevered tips over by a fixed angle while held, snaps back on release
// and then calls its Released callback; it never solves.
#include "Game/Camera/TouchInterface.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_BUTTON_FIELDS(F)                                                                              \
    F(public, TarvoEngine::Vector3, pressAxis, )                                                                       \
    F(public, float, pressDistance, 0.5f)                                                                              \
    F(public, qv::Ref<TarvoEngine::AudioClip>, pressSound, )                                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, releaseSound, )                                                         \
    F(public, bool, solveOnRelease, true)                                                                              \
    F(protected_nonserialized, TarvoEngine::Vector3, restPosition, )                                                   \
    F(private_nonserialized, qv::Ref<Handler>, Pressed, )                                                              \
    F(private_nonserialized, qv::Ref<Handler>, Released, )                                                             \
    F(protected_nonserialized, bool, isPressed, )
class PuzzleItemButton : public PuzzleItem
{
    QV_CLASS(PuzzleItemButton, PuzzleItem)
    QV_FIELDS(PuzzleItemButton, GAME_PUZZLE_ITEM_BUTTON_FIELDS)
    GAME_NODE_EVENT(Pressed)
    GAME_NODE_EVENT(Released)
  public:
    void Start();
    // In by pressDistance along the turned axis, from where the button is now.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // Back to the start-up position.
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);
    bool IsPressed() const { return isPressed; }

  protected:
    // The release's steps, solving only when asked.
    void ReleaseButton(bool solve);
};
#undef GAME_PUZZLE_ITEM_BUTTON_FIELDS

struct PuzzleItemButtonLeveredCallback final : qv::DelegateOf<void()>
{
    QV_DELEGATE(PuzzleItemButtonLeveredCallback, void())
};

#define GAME_PUZZLE_ITEM_BUTTON_LEVERED_FIELDS(F)                                                                      \
    F(public, TarvoEngine::Vector3, tiltAxis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                                \
    F(public, float, tiltAngle, 20.0f)                                                                                 \
    F(public, qv::Ref<TarvoEngine::AudioClip>, pressSound, )                                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, releaseSound, )                                                         \
    F(public_nonserialized, qv::Ref<PuzzleItemButtonLeveredCallback>, Released, )                                      \
    F(protected_nonserialized, TarvoEngine::Quaternion, restRotation, )
class PuzzleItemButtonLevered : public PuzzleItem
{
    QV_CLASS(PuzzleItemButtonLevered, PuzzleItem)
    QV_FIELDS(PuzzleItemButtonLevered, GAME_PUZZLE_ITEM_BUTTON_LEVERED_FIELDS)
  public:
    using Callback = PuzzleItemButtonLeveredCallback;
    void Start();
    void OnTouchAdded(qv::Ref<TouchInfo>) { Press(); }
    void OnTouchRemoved(qv::Ref<TouchInfo>) { Release(); }

  private:
    void Press();
    // The rotation back, the release sound, then the callback (when set).
    void Release();
};
#undef GAME_PUZZLE_ITEM_BUTTON_LEVERED_FIELDS
} // namespace Game
