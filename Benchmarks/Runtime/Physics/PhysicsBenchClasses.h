#pragma once
// The classes of the physics benchmarks, registered once for the whole program (the first
// benchmark to start the engine decides them all).
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics/PhysicsClassRegistration.h"

inline void RegisterPhysicsBenchClasses()
{
    RegisterMeshClasses();
    RegisterPhysicsClasses();
    RegisterParticleSystemClass();
}
