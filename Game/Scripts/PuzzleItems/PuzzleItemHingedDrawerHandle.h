#pragma once
// A drop handle on a drawer. Flipped up about its hinge and let go, it swings back towards its
// anchor and bounces off its limits (0 down, minHandleAngle up). Once the graph unlocks the drawer,
// pulling on the handle slides the drawer along its track; opened to solveOpen it is solved, pushed
// back below it unsolved (unless keepSolved). Released while locked, it shows lockedMessage. Close
// slides the drawer home by itself with input blocked, then raises Closed. The item holds at most
// one input block, given back when the drawer is home, on disable and on destroy. A drag frame of
// no time keeps the velocities; a grab on the hinge line turns nothing. Missing drawer or anchor is
// reported at Start and the steps needing them are skipped.
#include "Game/Camera/TouchInterface.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/Physics.h"

namespace Game
{
class TouchReceiver;

#define GAME_PUZZLE_ITEM_HINGED_DRAWER_HANDLE_STATE_FIELDS(F)                                                          \
    F(public, float, drawerOpen, )                                                                                     \
    F(public, bool, drawerUnlocked, )
// Written as "PuzzleItemHingedDrawerHandle.State".
class PuzzleItemHingedDrawerHandleState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemHingedDrawerHandleState, PuzzleItemState)
    QV_FIELDS(PuzzleItemHingedDrawerHandleState, GAME_PUZZLE_ITEM_HINGED_DRAWER_HANDLE_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_HINGED_DRAWER_HANDLE_STATE_FIELDS

#define GAME_PUZZLE_ITEM_HINGED_DRAWER_HANDLE_FIELDS(F)                                                                \
    F(public, qv::Ref<TarvoEngine::Transform>, drawer, )                                                               \
    F(public, qv::Ref<TarvoEngine::Component>, anchor, )                                                               \
    F(public, TarvoEngine::Vector3, hingeAxis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                               \
    F(public, TarvoEngine::Vector3, slideAxis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                               \
    F(public, float, maxOpen, 1.0f)                                                                                    \
    F(public, float, solveOpen, 0.8f)                                                                                  \
    F(public, bool, drawerUnlocked, )                                                                                  \
    F(public, float, handleDamping, 0.99f)                                                                             \
    F(public, float, drawerDamping, 0.99f)                                                                             \
    F(public, float, maxHandleSpeed, 720.0f)                                                                           \
    F(public, float, minHandleAngle, -180.0f)                                                                          \
    F(public, float, bounceSpeed, 20.0f)                                                                               \
    F(public, float, bounceFactor, 0.5f)                                                                               \
    F(public, qv::Ref<TarvoEngine::AudioClip>, handleSound, )                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, drawerSound, )                                                          \
    F(public, float, handleFullVolumeSpeed, 180.0f)                                                                    \
    F(public, float, drawerFullVolumeSpeed, 0.5f)                                                                      \
    F(public, float, closeMaxSpeed, 1.0f)                                                                              \
    F(public, float, closeAcceleration, 1.0f)                                                                          \
    F(public, qv::Ref<System::String>, lockedMessage, )                                                                \
    F(public, bool, keepSolved, )                                                                                      \
    F(private_nonserialized, float, idleTime, )                                                                        \
    F(private_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                  \
    F(private_nonserialized, float, handleAngle, )                                                                     \
    F(private_nonserialized, float, handleVelocity, )                                                                  \
    F(private_nonserialized, float, drawerVelocity, )                                                                  \
    F(private_nonserialized, TarvoEngine::Vector3, grabPoint, )                                                        \
    F(private_nonserialized, TarvoEngine::Plane, dragPlane, )                                                          \
    F(private_nonserialized, TarvoEngine::Vector3, pivot, )                                                            \
    F(private_nonserialized, float, drawerOpen, )                                                                      \
    F(private_nonserialized, TarvoEngine::Vector3, drawerStart, )                                                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, handleAudio, )                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, drawerAudio, )                                         \
    F(private_nonserialized, bool, closing, )                                                                          \
    F(private_nonserialized, bool, blocking, )                                                                         \
    F(private_nonserialized, qv::Ref<Handler>, Closed, )
class PuzzleItemHingedDrawerHandle : public PuzzleItem
{
    QV_CLASS(PuzzleItemHingedDrawerHandle, PuzzleItem)
    QV_FIELDS(PuzzleItemHingedDrawerHandle, GAME_PUZZLE_ITEM_HINGED_DRAWER_HANDLE_FIELDS)
    GAME_NODE_EVENT(Closed)
  public:
    using State = PuzzleItemHingedDrawerHandleState;
    // Idle time after which a resting handle disables itself; the anchor pull's fixed factor.
    static constexpr float kIdleSeconds = 1.0f;
    static constexpr float kAnchorPull = 20.0f * 1000.0f;

    void SetDrawerUnlocked(bool unlocked) { drawerUnlocked = unlocked; }
    // Blocks input only when not already closing.
    void Close();
    void Start();
    void Update();
    void OnDisable();
    void OnDestroy();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    float get_HandleAngle() const { return handleAngle; }
    float get_HandleVelocity() const { return handleVelocity; }
    void set_HandleVelocity(float v) { handleVelocity = v; }
    float get_DrawerVelocity() const { return drawerVelocity; }
    void set_DrawerVelocity(float v) { drawerVelocity = v; }
    float get_DrawerOpen() const { return drawerOpen; }
    bool get_IsClosing() const { return closing; }
    bool get_IsBlockingInput() const { return blocking; }
    qv::Ref<TarvoEngine::AudioSource> get_HandleAudio() const { return handleAudio; }
    qv::Ref<TarvoEngine::AudioSource> get_DrawerAudio() const { return drawerAudio; }

    TarvoEngine::Vector3 WorldHingeAxis();
    TarvoEngine::Vector3 WorldSlideAxis();
    // The two limits for a step of dt: a handle step past a limit lands on it (bouncing when
    // released and fast), a drawer step past either end stops on it (home ends a close).
    void ApplyLimits(float dt);

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // The drawer placed at its saved opening; a non-finite opening keeps the current one.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    bool IsHeld();
    void TurnHandle(float degrees);
    void MoveDrawer(float amount);
    void PullTowardsAnchor(float dt);
};
#undef GAME_PUZZLE_ITEM_HINGED_DRAWER_HANDLE_FIELDS
} // namespace Game
