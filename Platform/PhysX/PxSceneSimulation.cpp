// Placeholder step: replaced by the simulation.
#include "Platform/PhysX/Internal/SceneSimulation.h"
#include "Platform/PhysX/PxScene.h"

namespace physx
{
SceneSimulation* CreateSceneSimulation(PxScene&)
{
    return nullptr;
}
void DestroySceneSimulation(SceneSimulation*) {}
void OnActorAdded(PxScene&, PxActor&) {}
void OnActorRemoved(PxScene&, PxActor&, bool) {}
void OnShapeRemoved(PxScene&, PxShape&, bool) {}
void OnShapeFilteringChanged(PxScene&, PxShape&) {}

void PxScene::simulate(PxReal, PxBaseTask* completionTask, void*, PxU32, bool)
{
    (void)completionTask;
}
bool PxScene::checkResults(bool)
{
    return true;
}
bool PxScene::fetchResults(bool)
{
    return true;
}
} // namespace physx
