// Scene bookkeeping: construction from the descriptor, the actor list and statistics. The step lives
// behind the SceneSimulation seam, the queries in PxSceneQuery.cpp.
#include "Platform/PhysX/PxScene.h"

#include "Platform/PhysX/Internal/QueryTree.h"
#include "Platform/PhysX/Internal/SceneSimulation.h"
#include "Platform/PhysX/PxPhysics.h"

#include <algorithm>
#include <cstring>

namespace physx
{
namespace
{
// Keeps the list of actors in a scene and passes each change on to the simulation and the query
// tree, which the scene creates and destroys. The list does not own its actors: they are only
// linked on adding and unlinked on removal or when the scene dies. Throughout,
// m_Actors[i]->m_SceneIndex equals i, and an actor with a null m_Scene belongs to no scene. The
// counting and listing methods walk the list afresh on each call, so they need no upkeep when
// actors come and go.
bool PxSceneMatches(const PxActor& actor, PxActorTypeSelectionFlags types)
{
    // Every type other than static counts as dynamic.
    return actor.getType() == PxActorType::eRIGID_STATIC ? (types & PxActorTypeSelectionFlag::eRIGID_STATIC) != 0
                                                         : (types & PxActorTypeSelectionFlag::eRIGID_DYNAMIC) != 0;
}

void PxSceneReport(PxErrorCode::Enum code, int line, const char* message)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->report(code, __FILE__, line, "%s", message);
}
} // namespace

PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData,
                                              PxFilterObjectAttributes attributes1, PxFilterData,
                                              PxPairFlags& pairFlags, const void*, PxU32)
{
    // One trigger is enough to make the pair report touches without being solved, so bodies pass
    // through it. Other pairs are solved but send no touch notifications.
    if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1))
        pairFlags =
            PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    else
        pairFlags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

// The limits follow the world's scale. With the default length 1 and speed 10 they are 2, 0.04,
// 0.025 and 0.01.
PxSceneDesc::PxSceneDesc(const PxTolerancesScale& scale)
    : bounceThresholdVelocity(0.2f * scale.speed), frictionOffsetThreshold(0.04f * scale.length),
      contactCorrelationDistance(0.025f * scale.length), meshContactMargin(0.01f * scale.length)
{
}

bool PxSceneDesc::isValid() const
{
    // Finiteness is tested apart from the range because infinity would pass a plain comparison. A
    // null filterShader is accepted since the scene falls back to the default one, but a non-zero
    // data size needs a pointer, because the constructor copies from it.
    return gravity.isFinite() && std::isfinite(bounceThresholdVelocity) && bounceThresholdVelocity > 0 &&
           std::isfinite(frictionOffsetThreshold) && frictionOffsetThreshold >= 0 &&
           std::isfinite(contactCorrelationDistance) && contactCorrelationDistance >= 0 &&
           std::isfinite(meshContactMargin) && meshContactMargin >= 0 &&
           (filterShaderDataSize == 0 || filterShaderData != nullptr) && solverBatchSize > 0 &&
           nbContactDataBlocks <= maxNbContactDataBlocks && std::isfinite(wakeCounterResetValue) &&
           wakeCounterResetValue > 0;
}

PxScene::PxScene(PxPhysics& physics, const PxSceneDesc& desc)
    : m_FilterShader(desc.filterShader ? desc.filterShader : &PxDefaultSimulationFilterShader),
      m_FilterShaderData(nullptr), m_FilterShaderDataSize(desc.filterShaderDataSize),
      m_BounceThreshold(desc.bounceThresholdVelocity), m_WakeCounterResetValue(desc.wakeCounterResetValue),
      m_Physics(&physics), m_TaskManager(desc.cpuDispatcher), m_Gravity(desc.gravity),
      m_EventCallback(desc.simulationEventCallback), m_Flags(desc.flags)
{
    if (m_FilterShaderDataSize > 0)
    {
        // The scene keeps its own copy, so the caller may free the data afterwards.
        // m_FilterShaderData points into this vector, so resizing it later would leave that
        // pointer dangling.
        m_FilterShaderDataCopy.resize(m_FilterShaderDataSize);
        std::memcpy(m_FilterShaderDataCopy.data(), desc.filterShaderData, m_FilterShaderDataSize);
        m_FilterShaderData = m_FilterShaderDataCopy.data();
    }
    // Created last, since the simulation is handed this scene and should find the members above
    // already set.
    m_Simulation = CreateSceneSimulation(*this);
    m_QueryTree = new SceneQueryTree();
}

PxScene::~PxScene()
{
    // The simulation goes first, while the actors are still linked to the scene.
    DestroySceneSimulation(m_Simulation);
    m_Simulation = nullptr;
    delete m_QueryTree;
    for (PxActor* actor : m_Actors)
    {
        // The actors outlive the scene. Clearing the link lets them join another one, as addActor
        // refuses an actor whose m_Scene is set.
        actor->m_Scene = nullptr;
        actor->m_SceneIndex = 0xFFFFFFFFu;
        actor->m_QueryDirty = false;
    }
    m_Actors.clear();
}

void PxScene::release()
{
    // Must come before the delete, or the physics object would keep a dangling pointer in its
    // list.
    m_Physics->forgetScene(this);
    PxDelete(this);
}

void PxScene::addActor(PxActor& actor)
{
    if (actor.m_Scene)
    {
        PxSceneReport(PxErrorCode::eINVALID_OPERATION, __LINE__, "PxScene::addActor: the actor is in a scene already");
        return;
    }
    actor.m_Scene = this;
    // Read before the push, so it is the slot the actor is about to take: with three actors
    // present it gets 3.
    actor.m_SceneIndex = static_cast<PxU32>(m_Actors.size());
    m_Actors.push_back(&actor);
    // The tree is told once the actor is linked, so its shapes can be found by queries.
    m_QueryTree->changed(actor);
}

void PxScene::removeActor(PxActor& actor, bool wakeOnLostTouch)
{
    if (actor.m_Scene != this)
    {
        PxSceneReport(PxErrorCode::eINVALID_OPERATION, __LINE__,
                      "PxScene::removeActor: the actor is not in this scene");
        return;
    }
    // The step still sees the actor in the scene while it ends its pairs.
    OnActorRemoved(*this, actor, wakeOnLostTouch);
    const PxU32 index = actor.m_SceneIndex;
    // Erasing keeps the order of adding, which scene queries and getActors follow; moving the last
    // actor into the gap would be faster but would break it. Removing index 1 of four shifts the
    // old 2 and 3 to 1 and 2, and the loop renumbers them.
    m_Actors.erase(m_Actors.begin() + index);
    for (PxU32 i = index; i < m_Actors.size(); ++i)
        m_Actors[i]->m_SceneIndex = i;
    actor.m_Scene = nullptr;
    actor.m_SceneIndex = 0xFFFFFFFFu;
    m_QueryTree->removed(actor);
}

void OnQueryShapesChanged(const PxActor& actor)
{
    // Without a scene there is no tree to update; addActor announces the actor when it joins one.
    if (actor.getScene())
        actor.getScene()->m_QueryTree->changed(actor);
}

PxU32 PxScene::getNbActors(PxActorTypeSelectionFlags types) const
{
    return static_cast<PxU32>(std::count_if(m_Actors.begin(), m_Actors.end(),
                                            [types](const PxActor* a) { return PxSceneMatches(*a, types); }));
}

PxU32 PxScene::getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    if (!buffer)
        return 0;
    PxU32 seen = 0, written = 0;
    for (PxActor* actor : m_Actors)
    {
        if (written >= bufferSize)
            break;
        if (!PxSceneMatches(*actor, types))
            continue;
        // startIndex counts matching actors, not list positions. For static, dynamic, dynamic,
        // static, dynamic, asking for dynamic ones from index 1 skips the first dynamic and writes
        // the other two. Past the last match the result is 0.
        if (seen++ >= startIndex)
            buffer[written++] = actor;
    }
    return written;
}

void PxScene::setGravity(const PxVec3& gravity)
{
    if (!gravity.isFinite())
    {
        PxSceneReport(PxErrorCode::eINVALID_PARAMETER, __LINE__, "PxScene::setGravity: the gravity is not finite");
        return;
    }
    // Only stored: sleeping bodies are not woken by the change.
    m_Gravity = gravity;
}

void PxScene::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    // Reset first because the counters below only add, and the caller may pass in a used struct.
    stats = PxSimulationStatistics();
    for (const PxActor* actor : m_Actors)
    {
        const PxRigidDynamic* body = actor->is<PxRigidDynamic>();
        if (!body)
        {
            ++stats.nbStaticBodies;
            continue;
        }
        ++stats.nbDynamicBodies;
        // A sleeping body counts in nbDynamicBodies but in neither active total. Five dynamic
        // bodies with two asleep and one awake kinematic give 5, 1 active kinematic and 2 active
        // dynamic.
        if (body->isSleeping())
            continue;
        if (body->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC)
            ++stats.nbActiveKinematicBodies;
        else
            ++stats.nbActiveDynamicBodies;
    }
}
} // namespace physx
