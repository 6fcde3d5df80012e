#pragma once
// Moves its object to a target position with a spring (local or world space, game or real time).
// Least form: Begin starts or retargets it and disabling stops it; the motion and the arrival
// report come with the tween family.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"

namespace Game
{
#define GAME_SPRING_POSITION_FIELDS(F)                                                                                 \
    F(public, TarvoEngine::Vector3, target, )                                                                          \
    F(public, float, strength, 10.0f)                                                                                  \
    F(public, bool, worldSpace, )                                                                                      \
    F(public, bool, ignoreTimeScale, )                                                                                 \
    F(public, qv::Ref<TarvoEngine::GameObject>, eventReceiver, )                                                       \
    F(public, qv::Ref<System::String>, callWhenFinished, )                                                             \
    F(private_nonserialized, float, threshold, )
class SpringPosition final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SpringPosition, TarvoEngine::GameBehaviour)
    QV_FIELDS(SpringPosition, GAME_SPRING_POSITION_FIELDS)
  public:
    // The object's spring (added when it has none) aimed at the position with the strength; a
    // disabled one starts a new run (threshold 0) and is enabled, an enabled one just retargets.
    static qv::Ref<SpringPosition> Begin(qv::Ref<TarvoEngine::GameObject> go, TarvoEngine::Vector3 position,
                                         float strength);
    float get_Threshold() const { return threshold; }
};
#undef GAME_SPRING_POSITION_FIELDS
} // namespace Game
