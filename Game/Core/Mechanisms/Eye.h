#pragma once
// An eye that turns smoothly until its forward axis points at a target point (each frame closes the
// same fraction of the remaining angle), tells its owner once when it has come to rest on a target
// it was asked to notify about, and keeps its pose in the saved game.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_EYE_STATE_FIELDS(F)                                                                                       \
    F(public, float, x, )                                                                                              \
    F(public, float, y, )                                                                                              \
    F(public, float, z, )                                                                                              \
    F(public, float, w, )                                                                                              \
    F(public, float, targetX, )                                                                                        \
    F(public, float, targetY, )                                                                                        \
    F(public, float, targetZ, )                                                                                        \
    F(public, bool, arrived, )
// The local rotation, the target and the arrived flag.
class EyeState final : public SavedState
{
    QV_CLASS(EyeState, SavedState)
    QV_FIELDS(EyeState, GAME_EYE_STATE_FIELDS)
};
#undef GAME_EYE_STATE_FIELDS

#define GAME_EYE_FIELDS(F)                                                                                             \
    F(public, TarvoEngine::Vector3, lookOffset, (TarvoEngine::Vector3{0.0f, 0.75f, 0.0f}))                             \
    F(public, float, turnSpeed, 10.0f)                                                                                 \
    F(public_nonserialized, qv::Ref<ArrivedCallback>, arrivalCallback, )                                               \
    F(private_nonserialized, TarvoEngine::Vector3, target, )                                                           \
    F(private_nonserialized, bool, arrived, )                                                                          \
    F(private_nonserialized, bool, notify, )
class Eye final : public SaveableBehaviour
{
    QV_CLASS(Eye, SaveableBehaviour)
  public:
    struct ArrivedCallback final : qv::DelegateOf<void()>
    {
        QV_DELEGATE(ArrivedCallback, void())
    };

    QV_FIELDS(Eye, GAME_EYE_FIELDS)
  public:
    void LookAt(TarvoEngine::Vector3 point);
    void LookUp();
    void LookUpAndNotify();
    void Start();
    // Arrived once the forward axis and the direction are aligned to the last bit (dot at least
    // 1 - Mathf.Epsilon, which is 1 in single precision; the engine's slerp gets there). A target
    // at the eye's own position has no direction and counts as reached.
    void Update();
    TarvoEngine::Vector3 get_Target() const { return target; }
    bool get_Arrived() const { return arrived; }
    bool get_Notify() const { return notify; }

    qv::Ref<SavedState> CreateState() override { return qv::New<EyeState>(); }
    void SaveState(qv::Ref<SavedState> state) override;
    // A stored rotation or target that is not finite is reported and the current one kept.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void Arrive();
};
#undef GAME_EYE_FIELDS
} // namespace Game
