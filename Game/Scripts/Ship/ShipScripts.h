#pragma once
// The Ship room's small scripts: a data-less marker, a mechanism flag, and a rail slider with its
// own motion and contact settings, a start-up check that its rail is longer than its radius, and a
// move under the parent of its nearer rail end.
#include "Game/Scripts/Scene/MechanismFlag.h"
#include "Game/Scripts/Scene/RailSlider.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
// No fields of their own: the declared constructors run their bases' (the flag's on).
class ShipMarker final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ShipMarker, TarvoEngine::GameBehaviour)
  public:
    ShipMarker() = default;
};

class ShipFlag final : public MechanismFlag
{
    QV_CLASS(ShipFlag, MechanismFlag)
  public:
    ShipFlag() = default;
};

#define GAME_SHIP_RAIL_SLIDER_FIELDS(F)                                                                                \
    F(public, float, maxSpeed, 100.0f)                                                                                 \
    F(public, TarvoEngine::Vector3, velocity, )                                                                        \
    F(public, float, radius, 0.4f)                                                                                     \
    F(public, float, contactAllowance, 0.033f)                                                                         \
    F(public, float, contactAlignment, 0.95f)
class ShipRailSlider final : public RailSlider
{
    QV_CLASS(ShipRailSlider, RailSlider)
    QV_FIELDS(ShipRailSlider, GAME_SHIP_RAIL_SLIDER_FIELDS)
  public:
    // Setup, then the rail-length check (a report only).
    void Start();
    // Under the parent of the nearer end (end A on a tie), keeping the world pose.
    void AttachToNearerEnd();
};
#undef GAME_SHIP_RAIL_SLIDER_FIELDS
} // namespace Game
