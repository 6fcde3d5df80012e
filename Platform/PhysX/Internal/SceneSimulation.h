#pragma once
// Kit-internal seam between a scene's object bookkeeping (actors, shapes, queries) and its step
// (pairs, contacts, triggers, integration, events).
namespace physx
{
class PxScene;
class PxActor;
class PxShape;
class SceneSimulation;

SceneSimulation* CreateSceneSimulation(PxScene& scene);
void DestroySceneSimulation(SceneSimulation* simulation);
// Bookkeeping tells the step what changed between steps; each may end pairs (touch lost).
void OnActorRemoved(PxScene& scene, PxActor& actor, bool wakeOnLostTouch);
void OnShapeRemoved(PxScene& scene, PxShape& shape, bool wakeOnLostTouch);
// An actor's query shapes moved, came or went: the next query updates its leaves in the scene's trees.
void OnQueryShapesChanged(const PxActor& actor);
} // namespace physx
