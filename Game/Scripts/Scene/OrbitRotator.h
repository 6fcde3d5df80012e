#pragma once
// Circles the point where it starts, `radius` to its world right, about the world up axis at `speed`
// degrees per second.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"

namespace Game
{
#define GAME_ORBIT_ROTATOR_FIELDS(F)                                                                                   \
    F(public, float, radius, 1.0f)                                                                                     \
    F(public, float, speed, 180.0f)                                                                                    \
    F(private_nonserialized, TarvoEngine::Vector3, centre, )
class OrbitRotator final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(OrbitRotator, TarvoEngine::GameBehaviour)
    QV_FIELDS(OrbitRotator, GAME_ORBIT_ROTATOR_FIELDS)
  public:
    void Start();
    void Update();
    TarvoEngine::Vector3 get_Centre() const { return centre; }
};
#undef GAME_ORBIT_ROTATOR_FIELDS
} // namespace Game
