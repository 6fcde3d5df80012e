#pragma once
// The process-wide kit objects: foundation, physics, cooking and the one scene. Every physics
// operation first asks GetPhysicsSDK().physics and does nothing while it is null.
namespace physx
{
class PxPhysics;
class PxFoundation;
class PxCooking;
class PxScene;
class PxMaterial;
} // namespace physx

class PhysxJobDispatcher;

struct PhysicsSDK
{
    PhysxJobDispatcher* jobDispatcher = nullptr;
    physx::PxPhysics* physics = nullptr;
    physx::PxFoundation* foundation = nullptr;
    physx::PxCooking* cooking = nullptr;
    bool initialised = false;
    physx::PxScene* scene = nullptr;
};

PhysicsSDK& GetPhysicsSDK();
inline bool IsPhysicsAvailable()
{
    return GetPhysicsSDK().physics != nullptr;
}
// The kit's first material: the one shapes without a physic material use.
physx::PxMaterial* GetDefaultKitMaterial();

// PhysicsManager class callbacks: create and release the kit, the scene and the player-loop hooks.
void InitializePhysics();
void CleanupPhysics();
void CreatePhysicsScene(bool adaptiveForce, bool enablePCM);
void ReleasePhysicsScene();

// The module's registration function: the only entry point of the physics library. Registers the
// module's callbacks with the module registry and completes the physics classes.
void RegisterPhysicsModule();
