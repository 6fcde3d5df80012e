#pragma once
// The platen: each Advance adds one step to its target angle and it turns there about its axis at
// its speed. A speed that is not above 0 is reported at Start and each turn then takes one frame.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_PLATEN_ROTATOR_FIELDS(F)                                                                                  \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                                    \
    F(public, float, step, 20.0f)                                                                                      \
    F(public, float, speed, 10.0f)                                                                                     \
    F(private_nonserialized, TarvoEngine::Quaternion, baseRotation, TarvoEngine::Quaternion::get_identity())           \
    F(public_nonserialized, bool, moving, )                                                                            \
    F(private_nonserialized, float, angle, )                                                                           \
    F(private_nonserialized, float, targetAngle, )
class PlatenRotator final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PlatenRotator, TarvoEngine::GameBehaviour)
    QV_FIELDS(PlatenRotator, GAME_PLATEN_ROTATOR_FIELDS)
  public:
    // The rest pose, before anyone drives the platen.
    void Awake();
    void Start();
    void Advance();
    void Update();
    float get_Angle() const { return angle; }
    float get_RemainingAngle() const { return targetAngle - angle; }
};
#undef GAME_PLATEN_ROTATOR_FIELDS
} // namespace Game
