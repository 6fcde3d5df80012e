#pragma once
// The particle system module as the rest of the engine reaches it (GetParticleSystemModule): the
// renderer scene makes every system finish its update before it processes renderer transforms.

class IParticleSystem
{
  public:
    IParticleSystem() = default;
    IParticleSystem(const IParticleSystem&) = delete;
    IParticleSystem& operator=(const IParticleSystem&) = delete;
    virtual ~IParticleSystem() = default;

    // Main thread: waits for every listed system's update job and applies its results.
    virtual void SyncAllParticleSystems() = 0;
};
