#pragma once
// A type bar: swings about its axis out to a stop angle and back. Reaching the stop raises
// onReachedEnd; a return asked for during the swing begins in that same frame with onReturnStarted.
// A speed that is not above 0 is reported at Start and every move then takes one frame, so its
// callbacks still come.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Delegate.h"

namespace Game
{
struct SwingArmReachedEnd final : qv::DelegateOf<void()>
{
    QV_DELEGATE(SwingArmReachedEnd, void())
};
struct SwingArmReturnStarted final : qv::DelegateOf<void()>
{
    QV_DELEGATE(SwingArmReturnStarted, void())
};

#define GAME_SWING_ARM_FIELDS(F)                                                                                       \
    F(public, TarvoEngine::Vector3, axis, )                                                                            \
    F(public, float, maxAngle, )                                                                                       \
    F(public, float, speed, )                                                                                          \
    F(public_nonserialized, qv::Ref<SwingArmReachedEnd>, onReachedEnd, )                                               \
    F(public_nonserialized, qv::Ref<SwingArmReturnStarted>, onReturnStarted, )                                         \
    F(private_nonserialized, TarvoEngine::Quaternion, baseRotation, TarvoEngine::Quaternion::get_identity())           \
    F(private_nonserialized, float, angle, )                                                                           \
    F(private_nonserialized, bool, returnRequested, )                                                                  \
    F(private_nonserialized, int32_t, swingState, )
class SwingArm final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SwingArm, TarvoEngine::GameBehaviour)
    QV_FIELDS(SwingArm, GAME_SWING_ARM_FIELDS)
  public:
    using ReachedEndHandler = SwingArmReachedEnd;
    using ReturnStartedHandler = SwingArmReturnStarted;
    static constexpr int32_t kAtRest = 0, kSwingingOut = 1, kSwingingBack = 2;

    // The rest pose, before anyone drives the arm.
    void Awake();
    void Start();
    void Swing();
    // Swinging: back once the stop is reached. At rest: back at once, onReturnStarted now.
    void Return();
    void Update();
    float get_Angle() const { return angle; }
    int32_t get_SwingState() const { return swingState; }

  private:
    bool SpeedUsable() const;
};
#undef GAME_SWING_ARM_FIELDS
} // namespace Game
