#pragma once
// Turns a part about one of its local axes in eased notch steps towards a programmed angle (the
// safe lock's wheels). Each frame it advances (the nearest notch, then a blend back to the rest
// angle restTurns x 360 while `returning`, or a move to the nearest notch at snapSpeed while
// `snapping`, the angle then wrapped into [0, 360)) and applies the eased pose. A notchCount below
// 1, an axisIndex outside 0-2 or a speed that is not finite is reported at Start and disables it.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"

namespace Game
{
#define GAME_NOTCHED_ROTATOR_FIELDS(F)                                                                                 \
    F(public, int32_t, axisIndex, )                                                                                    \
    F(public, int32_t, notchCount, 8)                                                                                  \
    F(public, float, returnSpeed, 10.0f)                                                                               \
    F(public, float, snapSpeed, 15.0f)                                                                                 \
    F(public, bool, returning, )                                                                                       \
    F(public, bool, snapping, )                                                                                        \
    F(public, int32_t, targetNotch, -1)                                                                                \
    F(public, float, easing, 0.5f)                                                                                     \
    F(public, int32_t, restTurns, 10)                                                                                  \
    F(private_nonserialized, TarvoEngine::Quaternion, startRotation, (TarvoEngine::Quaternion::get_identity()))        \
    F(private_nonserialized, float, angle, )                                                                           \
    F(private_nonserialized, int32_t, currentNotch, )
class NotchedRotator final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(NotchedRotator, TarvoEngine::GameBehaviour)
    QV_FIELDS(NotchedRotator, GAME_NOTCHED_ROTATOR_FIELDS)
  public:
    void Start();
    void Update();
    // The two per-frame steps (Update runs them in this order).
    void Advance(float dt);
    void ApplyRotation();
    void SetAngle(float value);
    void AddAngle(float degrees);
    bool IsAtTarget() const { return targetNotch == currentNotch; }
    float get_Angle() const { return angle; }
    int32_t get_CurrentNotch() const { return currentNotch; }
};
#undef GAME_NOTCHED_ROTATOR_FIELDS
} // namespace Game
