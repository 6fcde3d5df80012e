#pragma once
// The base of every puzzle item turned about one axis by a finger (dials, wheels, levers, keys). It
// rotates its transform about a world axis through a world pivot by its angular velocity each
// fixed step (degrees, degrees per second), counts whole turns, drags face-on (the finger's
// direction around the axis) or edge-on (the finger's travel across the axis), plays stop, loop
// and start sounds and sleeps (component disabled) while idle, so resting items cost nothing.
// Subclasses change it through the hooks below, declared in this order: constraint and impact
// velocities, the untouched step, sleep and wake, the step itself, the sleep test and the three
// touch handlers. No non-finite value reaches the transform or a record: a non-finite angle
// becomes 0 (asserted), a drag in a frame of time 0 keeps the velocity. Bad scene data (a zero or
// non-finite axis, a non-finite top speed, no Collider) is warned about once at Start, naming the
// object, and leaves the item switched off; its touches are released.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_ROTATE_STATE_FIELDS(F)                                                                        \
    F(public, float, angle, )                                                                                          \
    F(public, int32_t, turns, )
class PuzzleItemRotateState : public PuzzleItemState
{
    QV_CLASS(PuzzleItemRotateState, PuzzleItemState)
    QV_FIELDS(PuzzleItemRotateState, GAME_PUZZLE_ITEM_ROTATE_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_ROTATE_STATE_FIELDS

#define GAME_PUZZLE_ITEM_ROTATE_FIELDS(F)                                                                              \
    F(public, qv::Ref<TarvoEngine::Transform>, axisTransform, )                                                        \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                                    \
    F(public, float, maxSpeed, 360.0f)                                                                                 \
    F(public, qv::Ref<TarvoEngine::AudioClip>, loopSound, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, limitSound, )                                                           \
    F(public, float, limitSoundInterval, )                                                                             \
    F(public, qv::Ref<AudioClipList>, startSounds, qv::New<AudioClipList>())                                           \
    F(public, float, startSoundSpeed, 5.0f)                                                                            \
    F(public, float, loopVolumeSpeed, 360.0f)                                                                          \
    F(public, float, dragGain, 1.0f)                                                                                   \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, startSource, )                                       \
    F(protected_nonserialized, float, idleTime, )                                                                      \
    F(public, int32_t, dragMode, )                                                                                     \
    F(public, bool, stopWhenSolved, )                                                                                  \
    F(public, float, edgeOnThreshold, 0.4f)                                                                            \
    F(protected_nonserialized, float, velocity, )                                                                      \
    F(protected_nonserialized, float, lastVelocity, )                                                                  \
    F(protected_nonserialized, float, angle, )                                                                         \
    F(protected_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                \
    F(protected_nonserialized, TarvoEngine::Vector3, localPlaneNormal, )                                               \
    F(protected_nonserialized, TarvoEngine::Vector3, localPlanePoint, )                                                \
    F(protected_nonserialized, TarvoEngine::Vector3, planeNormal, )                                                    \
    F(protected_nonserialized, TarvoEngine::Vector3, planePoint, )                                                     \
    F(protected_nonserialized, int32_t, turns, )                                                                       \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, loopSource, )                                        \
    F(protected_nonserialized, TarvoEngine::Quaternion, restRotation, (TarvoEngine::Quaternion::get_identity()))       \
    F(protected_nonserialized, TarvoEngine::Vector3, localGrabPoint, )                                                 \
    F(protected_nonserialized, TarvoEngine::Vector3, fingerPoint, )                                                    \
    F(protected_nonserialized, float, limitSoundTimer, )                                                               \
    F(protected_nonserialized, float, frameRotation, )                                                                 \
    F(protected_nonserialized, int32_t, activeDragMode, )                                                              \
    F(private_nonserialized, TarvoEngine::Vector3, m_RestPosition, )                                                   \
    F(private_nonserialized, bool, m_SetUpFailed, )                                                                    \
    F(private_nonserialized, bool, m_StopSoundThisStep, )                                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, m_Transform, )
class PuzzleItemRotate : public PuzzleItem
{
    QV_CLASS(PuzzleItemRotate, PuzzleItem)
    QV_FIELDS(PuzzleItemRotate, GAME_PUZZLE_ITEM_ROTATE_FIELDS)
  public:
    using State = PuzzleItemRotateState;
    // Below this speed an untouched item stops; below kSleepSpeed for kSleepTime it sleeps.
    static constexpr float kStopSpeed = 0.05f;
    static constexpr float kSleepSpeed = 1.0f;
    static constexpr float kSleepTime = 1.0f;
    static constexpr float kRadToDeg = 57.29578f;

    // The hooks, in this order.
    virtual float GetConstraintVelocity();
    virtual float GetImpactVelocity();
    virtual void UpdateUntouched();
    virtual void OnSleep();
    virtual void OnWake();
    virtual void FixedUpdate();
    virtual bool CanSleep();
    virtual void OnTouchAdded(qv::Ref<TouchInfo> touch);
    virtual void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    virtual void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    // PuzzleItem::Start, the receiver, the loop source, the rest pose, asleep, the start source.
    void Start();
    // Becoming active (state 2) wakes the item.
    void OnStateChanged(int32_t newState) override;

    float GetTotalAngle() const { return angle + float(turns) * 360.0f; }
    TarvoEngine::Vector3 GetPivot();
    TarvoEngine::Vector3 GetAxis();
    float GetLowerStopVelocity(float lower);
    float GetUpperStopVelocity(float upper);
    // (1 - damping)^dt; a damping above 1 stops the item.
    float Damp(float damping);
    void AddGravityTorque(float strength, TarvoEngine::Vector3 centre);
    // Nothing on an item whose set-up failed at Start.
    void WakeUp();
    void StopLoopSound();
    void ResetRotation();
    // A zero-length direction (a point on the plane point) turns nothing.
    void RotateToward(TarvoEngine::Vector3 from, TarvoEngine::Vector3 to);
    void MeetHalfway(qv::Ref<PuzzleItemRotate> other, TarvoEngine::Vector3 pointA, TarvoEngine::Vector3 pointB);
    TarvoEngine::Vector3 GetPointVelocity(TarvoEngine::Vector3 point);
    // Separating contacts and a zero denominator change no velocity.
    void ApplyContact(qv::Ref<PuzzleItemRotate> other, TarvoEngine::Vector3 pointA, TarvoEngine::Vector3 pointB,
                      TarvoEngine::Vector3 normal);

    float get_Velocity() const { return velocity; }
    void set_Velocity(float value) { velocity = value; }
    float get_Angle() const { return angle; }
    int32_t get_Turns() const { return turns; }
    bool get_SetUpFailed() const { return m_SetUpFailed; }
    bool IsHeld() const { return qv::IsLive(touchReceiver.get()) && touchReceiver->get_TouchCount() > 0; }
    void ReleaseTouches();

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  protected:
    // The item's own transform, fetched once (every step reads it several times).
    const qv::Ref<TarvoEngine::Transform>& OwnTransform()
    {
        if (m_Transform.IsNull())
            m_Transform = get_transform();
        return m_Transform;
    }
    // Rotates the transform about the pivot and axis (both taken first) by the degrees.
    void Turn(float degrees);
    // One warning naming the object (and the context assertion), then the item stays off for good.
    void FailSetUp(const char* what);
    // "<class>: <text> on <object>".
    qv::Ref<System::String> Describe(const char* text);
    void WarnOnce(const char* what);

  private:
    float StopVelocity(float bound, bool upper);
};
#undef GAME_PUZZLE_ITEM_ROTATE_FIELDS
} // namespace Game
