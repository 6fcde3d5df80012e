#pragma once
// Trigger volumes: particles are tested, as spheres swept over the step, against up to six chosen
// 3D or 2D colliders, and each of four situations (inside a shape, outside all, just entered,
// just left) is ignored, kills the particle or lists it for the "OnParticleTrigger" message.
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstddef>
#include <cstdint>

class Collider2D;
class ParticleArrays;
struct ParticleUpdateJobData;

enum class ParticleTriggerAction : int32_t
{
    Ignore = 0,
    Kill = 1,
    Callback = 2,
};

// The trigger shapes of one update, resolved on the main thread (the update waits for the job
// before the frame goes on, so the colliders outlive it).
struct TriggerShapes
{
    Component* colliders[6] = {}; // each a Collider
    Collider2D* colliders2D[6] = {};
    int32_t count = 0, count2D = 0;
};

class TriggerModule : public ParticleSystemModule
{
  public:
    static constexpr int kMaxShapes = 6;

    TriggerModule();
    static const char* GetTypeString() { return "TriggerModule"; }

    int32_t inside, outside, enter, exit;
    float radiusScale;
    PPtr<Component> collisionShapes[kMaxShapes];

    void Reset();
    template <typename TF> void Transfer(TF& transfer);
    // radiusScale at least 0.01.
    void Validate();

    // Main thread, before the update job: the shapes that resolve to a Collider or Collider2D
    // component (through its game object's colliders); any other object is left out, with one
    // warning per system naming `ownerInstanceID`.
    void PrepareUpdate(TriggerShapes& out, int32_t ownerInstanceID);
    // The update job, after the collision module, for [first, count) with one step per lane.
    void Update(ParticleUpdateJobData& data, ParticleArrays& p, size_t first, float deltaTime) const;

  private:
    bool m_WarnedBadShape = false;
};

template <typename TF> void TriggerModule::Transfer(TF& transfer)
{
    TransferEnabled(transfer);
    static const char* const kShapeNames[kMaxShapes] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                        "collisionShape3", "collisionShape4", "collisionShape5"};
    for (int i = 0; i < kMaxShapes; ++i)
        transfer.Transfer(collisionShapes[i], kShapeNames[i]);
    transfer.Transfer(inside, "inside");
    transfer.Transfer(outside, "outside");
    transfer.Transfer(enter, "enter");
    transfer.Transfer(exit, "exit");
    transfer.Transfer(radiusScale, "radiusScale");
}
