#pragma once
// Moves its object to a target position with a spring (local or world space, game or real time)
// and reports the arrival: the position is set to the target exactly, onFinished runs with the
// component, the receiver gets the message (none needed), and the component disables itself.
// Arrival is within 0.001 of the run's starting distance, so a spring already at its target
// arrives on its first frame; a strength of 0 or less (which would never move) arrives at once.
#include "Game/Objects/RealTimeBehaviour.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
class SpringPosition;
struct SpringPositionFinished final : qv::DelegateOf<void(qv::Ref<SpringPosition>)>
{
    QV_DELEGATE(SpringPositionFinished, void(qv::Ref<SpringPosition>))
};

#define GAME_SPRING_POSITION_FIELDS(F)                                                                                 \
    F(public, TarvoEngine::Vector3, target, )                                                                          \
    F(public, float, strength, 10.0f)                                                                                  \
    F(public, bool, worldSpace, )                                                                                      \
    F(public, bool, ignoreTimeScale, )                                                                                 \
    F(public, qv::Ref<TarvoEngine::GameObject>, eventReceiver, )                                                       \
    F(public, qv::Ref<System::String>, callWhenFinished, )                                                             \
    F(public_nonserialized, qv::Ref<SpringPositionFinished>, onFinished, )                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, float, threshold, )
class SpringPosition final : public RealTimeBehaviour
{
    QV_CLASS(SpringPosition, RealTimeBehaviour)
    QV_FIELDS(SpringPosition, GAME_SPRING_POSITION_FIELDS)
  public:
    using FinishedCallback = SpringPositionFinished;

    // The object's spring (added when it has none) aimed at the position with the strength; the
    // callback is cleared; a disabled one starts a new run (threshold 0) and is enabled, an enabled
    // one just retargets.
    static qv::Ref<SpringPosition> Begin(qv::Ref<TarvoEngine::GameObject> go, TarvoEngine::Vector3 position,
                                         float strength);
    void Start();
    void Update();
    float get_Threshold() const { return threshold; }

  private:
    friend class WidgetMath; // its BeginSpring starts a run
};
#undef GAME_SPRING_POSITION_FIELDS
} // namespace Game
