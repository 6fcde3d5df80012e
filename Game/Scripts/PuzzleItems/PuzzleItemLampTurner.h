/*
 * Declares a stateless motion helper, a marker component, a saved record and the lamp component
 * built on them. Fields are listed once in a macro and handed to QV_FIELDS, which is why the class
 * bodies show no data members. Values set up in advance are public in that list, while working
 * state is marked private_nonserialized and gets filled at run time. What has to survive a save is
 * copied by hand between the component and its record, so a new persistent field needs an entry in
 * the record's list and a line in both SaveState and LoadState.
 */
#pragma once
// Two items aimed by a swiping finger about two axes within limits, sharing one motion model
// (AimedTurn): a swipe sets an angular velocity, capped, damped, stopped exactly at the limits.
// PuzzleItemLampTurner must hold its pointer on the current target for aimHoldTime while the
// eyepiece is on; three looping hum layers (one per mode) fade with the power and the eyepiece when
// all three are set, and the graph can send it home (a return rate that would never arrive goes home
// at once; a load ends a return). A target index or hum mode outside its range (call or record) is
// clamped with an assertion; a missing pivot warns once.
#include "Game/Camera/TouchInterface.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{
// A forward declaration is enough for the reference held below; the .cpp includes the full type.
class TouchReceiver;

// The motion model both aimed items step: returns the part of `step` that keeps `angle` within
// +-limit, and adds it.
struct AimedTurn
{
    // angle is both input and output: it holds the total turn so far. The caller must rotate by
    // the returned part, not by step, and must not call this for an axis it does not turn.
    static float Limited(float& angle, float step, float limit);
    // |velocity| capped at maxSpeed.
    static TarvoEngine::Vector2 Capped(TarvoEngine::Vector2 velocity, float maxSpeed);
    // (1 - damping)^dt with damping held to [0, 1].
    static float Kept(float damping, float dt);
    // The finger's movement this frame times the gain.
    static TarvoEngine::Vector2 SwipeVelocity(const qv::Ref<TouchInfo>& touch, float gain);
};

// Marks the lamp's pointer: its forward axis is the aim.
class LampPointer final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LampPointer, TarvoEngine::GameBehaviour)
};

using LampTargets = qv::Array<qv::Ref<TarvoEngine::Transform>>;

// Each entry gives access, type, name and an optional initial value. localRotation and angles
// describe the same pose and belong together: restoring one without the other would shift the
// limits. homeRotation is stored as well because SetHome can change it during play.
#define GAME_PUZZLE_ITEM_LAMP_TURNER_STATE_FIELDS(F)                                                                   \
    F(public, TarvoEngine::Quaternion, homeRotation, )                                                                 \
    F(public, TarvoEngine::Quaternion, localRotation, )                                                                \
    F(public, TarvoEngine::Vector2, angles, )                                                                          \
    F(public, int32_t, targetIndex, )                                                                                  \
    F(public, bool, powered, )                                                                                         \
    F(public, int32_t, humMode, )
// Written as "PuzzleItemLampTurner.State".
class PuzzleItemLampTurnerState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemLampTurnerState, PuzzleItemState)
    QV_FIELDS(PuzzleItemLampTurnerState, GAME_PUZZLE_ITEM_LAMP_TURNER_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_LAMP_TURNER_STATE_FIELDS

// The first and second entries of each pair match velocity.x with angles.x and velocity.y with
// angles.y. firstAxis is applied in the lamp's own space, secondAxis in the pivot's. With the
// initial values only the first axis turns, since lockSecond is true. damping is the share of
// speed lost per second, so 0.98 leaves 2 percent. maxSpeed at 200 is below moveFullVolumeSpeed at
// 360, so the move sound peaks near 0.56. powered starts without a value of its own here and is
// changed by SetPowered or a load.
#define GAME_PUZZLE_ITEM_LAMP_TURNER_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::Transform>, pivot, )                                                                \
    F(public, qv::Ref<LampTargets>, targets, )                                                                         \
    F(public, TarvoEngine::Vector3, firstAxis, (TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}))                               \
    F(public, TarvoEngine::Vector3, secondAxis, (TarvoEngine::Vector3{-1.0f, 0.0f, 0.0f}))                             \
    F(public, float, dragGain, 4.0f)                                                                                   \
    F(public, float, damping, 0.98f)                                                                                   \
    F(public, float, maxSpeed, 200.0f)                                                                                 \
    F(public, float, secondLimit, 45.0f)                                                                               \
    F(public, float, firstLimit, 45.0f)                                                                                \
    F(public, float, aimTolerance, 5.0f)                                                                               \
    F(public, float, returnSpeed, 1.0f)                                                                                \
    F(public, float, slowReturnSpeed, 0.1f)                                                                            \
    F(public, bool, lockFirst, )                                                                                       \
    F(public, bool, lockSecond, true)                                                                                  \
    F(public, bool, requireEyepiece, true)                                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, moveSound, )                                                            \
    F(public, float, moveFullVolumeSpeed, 360.0f)                                                                      \
    F(public, float, aimHoldTime, 0.5f)                                                                                \
    F(public, qv::Ref<TarvoEngine::AudioClip>, humSoundA, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, humSoundB, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, humSoundC, )                                                            \
    F(private_nonserialized, TarvoEngine::Quaternion, homeRotation, (TarvoEngine::Quaternion::get_identity()))         \
    F(private_nonserialized, TarvoEngine::Vector2, velocity, )                                                         \
    F(private_nonserialized, TarvoEngine::Vector2, angles, )                                                           \
    F(private_nonserialized, qv::Ref<LampPointer>, pointer, )                                                          \
    F(private_nonserialized, bool, returning, )                                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, moveAudio, )                                           \
    F(private_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                  \
    F(private_nonserialized, int32_t, targetIndex, )                                                                   \
    F(private_nonserialized, float, currentReturnSpeed, )                                                              \
    F(private_nonserialized, float, aimTimer, )                                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, humAudioA, )                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, humAudioB, )                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, humAudioC, )                                           \
    F(private_nonserialized, float, humVolumeA, )                                                                      \
    F(private_nonserialized, float, humVolumeB, )                                                                      \
    F(private_nonserialized, float, humVolumeC, )                                                                      \
    F(private_nonserialized, bool, powered, )                                                                          \
    F(public, float, humFadeSpeed, 1.0f)                                                                               \
    F(private_nonserialized, int32_t, humMode, )                                                                       \
    F(private_nonserialized, bool, pivotReported, )
// Two things can drive the rotation, swipes or a return home, and the returning flag decides which
// one Update obeys. Setters change state only; the visible or audible result follows in a later
// Update.
class PuzzleItemLampTurner : public PuzzleItem
{
    QV_CLASS(PuzzleItemLampTurner, PuzzleItem)
    QV_FIELDS(PuzzleItemLampTurner, GAME_PUZZLE_ITEM_LAMP_TURNER_FIELDS)
  public:
    using State = PuzzleItemLampTurnerState;

    // Takes the placed rotation as home, so the lamp should stand in its rest pose when this runs.
    void Start();
    // Fades the hums, then either continues a return or moves the lamp and tests its aim.
    void Update();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // Replaces the velocity instead of adding to it, so a finger held still brings the lamp to
    // rest.
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    // Empty on purpose of the motion model: the last velocity stays, and the lamp coasts until
    // damping or a limit ends the movement.
    void OnTouchRemoved(qv::Ref<TouchInfo>) {}
    void SetCurrentTarget(int32_t index);
    // Only sets the flag and the rate. The turn is spread over later Updates, and angles is not
    // reset until arrival.
    void ReturnHome();
    void ReturnHomeSlowly();
    // Changes only where a return leads. angles keeps its count, so the limits do not move until a
    // return has finished.
    void SetHome() { homeRotation = get_transform()->get_localRotation(); }
    // Switches the hum target only; movement and aim checking do not depend on it.
    void SetPowered(bool on) { powered = on; }
    void SetHumMode(int32_t mode);

    // Caps the velocity, turns the unlocked axes, then damps, so the cap also covers values given
    // through set_Velocity.
    void UpdateMovement(float dt);
    // Measures the angle between the pointer's forward axis and the line to the target, and needs
    // it under aimTolerance for longer than aimHoldTime.
    void CheckAim(float dt);
    // Does nothing unless all three sources are live.
    void UpdateSounds(float dt);

    TarvoEngine::Vector2 get_Velocity() const { return velocity; }
    void set_Velocity(TarvoEngine::Vector2 v) { velocity = v; }
    TarvoEngine::Vector2 get_Angles() const { return angles; }
    int32_t get_TargetIndex() const { return targetIndex; }
    int32_t get_HumMode() const { return humMode; }
    float get_AimTimer() const { return aimTimer; }
    bool get_IsReturning() const { return returning; }
    // Any mode other than 0 or 1 gives the third layer. The result is null when that layer had no
    // clip.
    qv::Ref<TarvoEngine::AudioSource> HumSource(int32_t mode) const
    {
        return mode == 0 ? humAudioA : (mode == 1 ? humAudioB : humAudioC);
    }

    qv::Ref<SavedState> CreateState() override;
    // Fills a record made by CreateState; the base class writes its share first.
    void SaveState(qv::Ref<SavedState> state) override;
    // Sets the pose and its angles together and clears the velocity, so the lamp rests exactly
    // where it was saved.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    // Not const, because a bad index is reported with the lamp's game object.
    int32_t ClampedTarget(int32_t index);
    int32_t ClampedHumMode(int32_t mode);
    // Returns the source the caller must store back in its field; existing comes back unchanged
    // when clip is null.
    qv::Ref<TarvoEngine::AudioSource> MakeHum(const qv::Ref<TarvoEngine::AudioClip>& clip,
                                              const qv::Ref<TarvoEngine::AudioSource>& existing);
};
#undef GAME_PUZZLE_ITEM_LAMP_TURNER_FIELDS
} // namespace Game
