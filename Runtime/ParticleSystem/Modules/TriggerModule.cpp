/*
 * Tests each particle's path over the step against the chosen colliders and applies the inside,
 * outside, enter and exit actions. PrepareUpdate resolves the shapes on the main thread, and
 * Update reads them from the job data. Update packs particles into blocks of four, runs the 3D and
 * then the 2D query, and merges both answers into bit 0 of each lane's result. Enter and exit come
 * from comparing that bit with triggerInsideBits, which carries the previous test's answer from
 * one step to the next.
 */
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/Physics2DInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>

namespace
{
// Killing only sets the age to its end value. The particle keeps its slot here, so indices already
// put in the lists still point at it.
constexpr float kKilledAgePercent = 100.0f;

// Shrinking to 0 and growing back relies on resize bringing new bits in as zero.
void ClearBits(ParticleBitSet& bits)
{
    const size_t n = bits.size();
    bits.resize(0);
    bits.resize(n);
}

// Both the segment start and end in world space (the system's space otherwise).
void FillBlocks(const ParticleArrays& p, size_t first, float deltaTime, float radiusFactor, const Matrix4x4f* toWorld,
                TriggerQueryBlock* blocks, size_t blockCount)
{
    const size_t count = p.Count();
    for (size_t b = 0; b < blockCount; ++b)
    {
        TriggerQueryBlock& block = blocks[b];
        for (int k = 0; k < 4; ++k)
        {
            const size_t lane = first + b * 4 + static_cast<size_t>(k);
            // Spare lanes of the last block repeat its first particle so that the query reads
            // valid numbers. With first 0 and count 6, lanes 6 and 7 copy particle 4 and get index
            // 6, which is the count.
            const size_t i = lane < count ? lane : first + b * 4;
            Vector3f end(p.position[0][i], p.position[1][i], p.position[2][i]);
            const Vector3f motion(p.velocity[0][i] + p.animatedVelocity[0][i],
                                  p.velocity[1][i] + p.animatedVelocity[1][i],
                                  p.velocity[2][i] + p.animatedVelocity[2][i]);
            // The position is already the one at the end of the step, so the start is found by
            // going back along the total velocity. This comes before the transform because the
            // velocity is in the system's own space.
            Vector3f start = end - motion * deltaTime;
            float size = p.size[0][i];
            if (p.has3DSize)
                size = std::max(size, std::max(p.size[1][i], p.size[2][i]));
            if (toWorld != nullptr)
            {
                start = toWorld->MultiplyPoint3(start);
                end = toWorld->MultiplyPoint3(end);
            }
            block.index[k] = static_cast<uint32_t>(lane < count ? lane : count);
            block.startX[k] = start.x;
            block.startY[k] = start.y;
            block.startZ[k] = start.z;
            block.endX[k] = end.x;
            block.endY[k] = end.y;
            block.endZ[k] = end.z;
            block.radius[k] = size * radiusFactor;
            // The block memory is uninitialized and Test2D merges with OR, so without this a run
            // with only 2D shapes would read garbage.
            block.result[k] = 0;
        }
    }
}

// The 2D test reads only the segments' x and y; its flags join the 3D results.
void Test2D(IPhysics2D& physics, TriggerQueryBlock* blocks, size_t blockCount, Collider2D* const* colliders,
            int32_t colliderCount)
{
    dynamic_array<ParticleSegmentBatch2D> batches(kMemTempAlloc);
    batches.resize_uninitialized(blockCount);
    for (size_t b = 0; b < blockCount; ++b)
        for (int k = 0; k < 4; ++k)
        {
            batches[b].startX[k] = blocks[b].startX[k];
            batches[b].startY[k] = blocks[b].startY[k];
            batches[b].endX[k] = blocks[b].endX[k];
            batches[b].endY[k] = blocks[b].endY[k];
            batches[b].hit[k] = 0;
        }
    physics.TestParticleSegments(batches.data(), static_cast<int32_t>(blockCount), colliders, colliderCount);
    // OR keeps a 3D hit when the 2D test misses.
    for (size_t b = 0; b < blockCount; ++b)
        for (int k = 0; k < 4; ++k)
            blocks[b].result[k] |= batches[b].hit[k] != 0 ? 1u : 0u;
}
} // namespace

TriggerModule::TriggerModule() : ParticleSystemModule(false)
{
    Reset();
}

void TriggerModule::Reset()
{
    enabled = false;
    inside = static_cast<int32_t>(ParticleTriggerAction::Kill);
    outside = enter = exit = static_cast<int32_t>(ParticleTriggerAction::Ignore);
    radiusScale = 1.0f;
    for (PPtr<Component>& shape : collisionShapes)
        shape = PPtr<Component>();
}

void TriggerModule::Validate()
{
    // NaN becomes the floor as well.
    radiusScale = radiusScale >= 0.01f ? radiusScale : 0.01f;
}

void TriggerModule::PrepareUpdate(TriggerShapes& out, int32_t ownerInstanceID)
{
    // Starts from empty lists, so shapes of an earlier update do not remain in the output.
    out = TriggerShapes();
    const TypeRecord* colliderType = FindTypeByName("Collider");
    const TypeRecord* collider2DType = FindTypeByName("Collider2D");
    int32_t ids2D[kMaxShapes];
    int32_t idCount = 0;
    for (const PPtr<Component>& shape : collisionShapes)
    {
        if (shape.GetInstanceID() == 0)
            continue;
        // A shape whose object is not in memory is left out for this update, as nothing is loaded
        // here.
        Object* object = InstanceIDToObjectNoLoad(shape.GetInstanceID());
        if (object == nullptr)
            continue;
        const bool is3D = colliderType != nullptr && object->IsDerivedFrom(colliderType);
        const bool is2D = collider2DType != nullptr && object->IsDerivedFrom(collider2DType);
        if (!is3D && !is2D)
        {
            // Stored data naming any other object: left out rather than used as a collider.
            if (!m_WarnedBadShape)
            {
                const Component* component =
                    object->IsDerivedFrom<Component>() ? static_cast<Component*>(object) : nullptr;
                const GameObject* holder = component != nullptr ? component->GetGameObjectPtr() : nullptr;
                WarningFormatObject(ownerInstanceID,
                                    "Particle trigger shape '%s' is not a 3D or 2D collider and is ignored",
                                    holder != nullptr ? holder->GetName() : object->GetName());
            }
            m_WarnedBadShape = true;
            continue;
        }
        GameObject* go = static_cast<Component*>(object)->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        // Both lookups are made for every accepted shape, whichever kind it is, because its game
        // object is what is searched for a 3D collider. Each shape adds at most one entry to each
        // list, so six slots are enough.
        if (colliderType != nullptr)
            if (Component* collider = go->QueryComponentByType(colliderType))
                out.colliders[out.count++] = collider;
        ids2D[idCount++] = shape.GetInstanceID();
    }
    if (IPhysics2D* physics2D = idCount > 0 ? GetPhysics2DModule() : nullptr)
        out.count2D = physics2D->GetCollidersFromInstanceIDs(ids2D, idCount, out.colliders2D);
}

void TriggerModule::Update(ParticleUpdateJobData& d, ParticleArrays& p, size_t first, float deltaTime) const
{
    // Inside and outside lists start afresh on each call, while the enter and exit lists are only
    // appended to.
    p.triggerInside.resize_uninitialized(0);
    p.triggerOutside.resize_uninitialized(0);
    const size_t count = p.Count();
    // Also keeps the unsigned count - first below from wrapping round.
    if (first >= count)
        return;
    const auto is = [](int32_t action, ParticleTriggerAction a) { return action == static_cast<int32_t>(a); };
    const ParticleTriggerAction kIgnore = ParticleTriggerAction::Ignore, kKill = ParticleTriggerAction::Kill,
                                kCallback = ParticleTriggerAction::Callback;
    if (is(inside, kIgnore) && is(outside, kIgnore) && is(enter, kIgnore) && is(exit, kIgnore))
        return;
    // A kill on enter needs no history: a particle found inside dies whether or not it was inside
    // before. The other enter and exit actions have to know the previous answer.
    const bool keepBits = is(enter, kCallback) || is(exit, kKill) || is(exit, kCallback);
    p.SetTriggerInsideBits(keepBits);

    const TriggerShapes& shapes = d.triggerShapes;
    IRaycast* raycast = shapes.count > 0 ? GetRaycastInterface() : nullptr;
    IPhysics2D* physics2D = shapes.count2D > 0 ? GetPhysics2DModule() : nullptr;
    // Reached both when there are no shapes and when the physics interfaces are not available.
    if (raycast == nullptr && physics2D == nullptr)
    {
        // No shape: every particle inside at the last test has left.
        if (p.hasTriggerInsideBits)
        {
            for (size_t j = 0; j < count; ++j)
            {
                if (!p.triggerInsideBits.test(j))
                    continue;
                if (is(exit, kCallback))
                    p.triggerExit.push_back(static_cast<uint32_t>(j));
                if (is(exit, kKill))
                    p.agePercent[j] = kKilledAgePercent;
            }
            // Cleared only after the loop has read the bits, so each exit is reported once and not
            // again on the next step.
            ClearBits(p.triggerInsideBits);
        }
        return;
    }

    // Rounds up to whole blocks: 6 particles give (6 + 3) / 4 = 2.
    const size_t blockCount = (count - first + 3) / 4;
    dynamic_array<TriggerQueryBlock, 16> blockArray(kMemTempAlloc);
    blockArray.resize_uninitialized(blockCount);
    TriggerQueryBlock* const blocks = blockArray.data();
    const Matrix4x4f* toWorld = d.settings->moveWithTransform != 1 ? &d.state->localToWorld : nullptr;
    // Half the scaled size is the radius, so size 2 at scale 1 is tested with radius 1.
    FillBlocks(p, first, deltaTime, radiusScale * 0.5f, toWorld, blocks, blockCount);
    if (raycast != nullptr)
        raycast->TestParticleTriggers(blocks, blockCount, shapes.colliders, static_cast<size_t>(shapes.count));
    if (physics2D != nullptr)
        Test2D(*physics2D, blocks, blockCount, shapes.colliders2D, shapes.count2D);

    // The actions in their order: lists first, then the exit kill, the new bits, the other kills.
    const size_t n = count - first;
    // Here e counts from first and is not a particle index: e = 5 is lane 1 of block 1.
    const auto insideAt = [blocks](size_t e) { return (blocks[e >> 2].result[e & 3] & 1u) != 0; };
    const auto wasInside = [&p, keepBits](size_t i) { return keepBits && p.triggerInsideBits.test(i); };
    // This pass only reads the old bits. A particle may join two lists, for example outside and
    // exit when it has just left and both are callbacks.
    for (size_t e = 0; e < n; ++e)
    {
        const size_t i = first + e;
        const bool in = insideAt(e), was = wasInside(i);
        const uint32_t index = static_cast<uint32_t>(i);
        if (in && is(inside, kCallback))
            p.triggerInside.push_back(index);
        if (!in && is(outside, kCallback))
            p.triggerOutside.push_back(index);
        if (in && !was && is(enter, kCallback))
            p.triggerEnter.push_back(index);
        if (!in && was && is(exit, kCallback))
            p.triggerExit.push_back(index);
    }
    // Enter joins inside here because any particle that has just entered is also inside.
    const bool killInside = is(inside, kKill) || is(enter, kKill), killOutside = is(outside, kKill);
    for (size_t e = 0; e < n; ++e)
    {
        const size_t i = first + e;
        const bool in = insideAt(e);
        // The old bit has to be read before the line below replaces it with this step's answer, or
        // no exit would ever be seen.
        if (!in && wasInside(i) && is(exit, kKill))
            p.agePercent[i] = kKilledAgePercent;
        if (keepBits)
            p.triggerInsideBits.set(i, in);
        if ((in && killInside) || (!in && killOutside))
            p.agePercent[i] = kKilledAgePercent;
    }
}
