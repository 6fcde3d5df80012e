#pragma once
// The world's contact filter (which fixture pairs may form a contact) and the layer collision
// matrix operations it and the scripts use.
#include "Runtime/Physics2D/Solver/Dynamics/WorldCallbacks.h"

class Collider2D;
class Physics2DSettings;

class WorldContactFilter2D : public b2ContactFilter
{
  public:
    ~WorldContactFilter2D() override = default;
    // Enabled colliders; without a dynamic body only full kinematic contacts or a trigger; the
    // effectors' collider masks, else the layer matrix; then the ignored pairs.
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// Layers outside 0..31 log the error and change nothing.
void IgnoreLayerCollision(Physics2DSettings& settings, int layer1, int layer2, bool ignore);
// True when the layers do not collide; outside 0..31 the error and false.
bool GetIgnoreLayerCollision(const Physics2DSettings& settings, int layer1, int layer2);
// The scripting calls: on the settings manager; a change refilters the fixtures of the rigid
// bodies on either layer so their contacts are filtered again at the next step.
void IgnoreLayerCollisionAndRefilter(int layer1, int layer2, bool ignore);
bool GetIgnoreLayerCollisionFromSettings(int layer1, int layer2);
bool IsColliderPairIgnored(Collider2D* a, Collider2D* b);
