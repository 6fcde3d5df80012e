#pragma once
// Registration steps of the physics classes: each completes its class's stub record (factory,
// size, callbacks) with CompleteNativeClass. RegisterPhysicsClasses runs them all.
void RegisterPhysicsManagerClass();
void RegisterPhysicMaterialClass();
void RegisterRigidbodyClass();
void RegisterColliderClass();
void RegisterBoxColliderClass();
void RegisterSphereColliderClass();
void RegisterCapsuleColliderClass();
void RegisterMeshColliderClass();

// Completes every physics class: PhysicsManager, PhysicMaterial and the components above.
void RegisterPhysicsClasses();
