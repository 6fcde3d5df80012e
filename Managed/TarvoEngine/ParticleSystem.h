#pragma once
// The managed particle system and legacy emitter (members from ParticleSystem.api): play, stop and
// clear a system with the systems below it, its emission switch and rate, its start colour, and
// its living particles read and written as 120-byte records. The natives wait for the system's
// update job first (Runtime/Bindings/ParticleSystemBindings.cpp).
#include "Managed/TarvoEngine/AnimationCurve.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"

#include <cstdint>

namespace TarvoEngine
{
class ParticleSystem;
class Transform;

// ParticleSystem/MinMaxCurve (32 bytes), as the rate natives read it: mode 0 constant
// (m_ConstantMax), 1 curve (m_CurveMax x m_CurveMultiplier), 2 between two curves, 3 between two
// constants.
struct ParticleSystemMinMaxCurve;
// ParticleSystem/EmissionModule: a handle on one system's emission.
struct ParticleSystemEmissionModule;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/ParticleSystemParticle.api.h"

namespace TarvoEngine
{
// ParticleSystem/Particle: the engine's script particle as the natives copy it; the position first,
// the start colour after 96 bytes.
struct ParticleSystemParticle
{
    QV_POINTER_FREE_STRUCT(ParticleSystemParticle)
    Vector3 m_Position;
    Vector3 m_Velocity;
    Vector3 m_AnimatedVelocity;
    Vector3 m_InitialVelocity;
    Vector3 m_AxisOfRotation;
    Vector3 m_Rotation;
    Vector3 m_AngularVelocity;
    Vector3 m_StartSize;
    Color32 m_StartColor;
    uint32_t m_RandomSeed;
    float m_Lifetime;
    float m_StartLifetime;
    float m_EmitAccumulator0;
    float m_EmitAccumulator1;
    QV_API_TarvoEngine_ParticleSystemParticle
};
static_assert(sizeof(ParticleSystemParticle) == 120, "the internal calls copy 120-byte records");
} // namespace TarvoEngine

#include "Managed/TarvoEngine/ParticleSystem.api.h"

namespace TarvoEngine
{
struct ParticleSystemMinMaxCurve
{
    QV_STRUCT(ParticleSystemMinMaxCurve)
    int32_t m_Mode = 0;
    float m_CurveMultiplier = 0.0f;
    qv::Ref<AnimationCurve> m_CurveMin;
    qv::Ref<AnimationCurve> m_CurveMax;
    float m_ConstantMin = 0.0f;
    float m_ConstantMax = 0.0f;

    ParticleSystemMinMaxCurve() = default;
    // The constant curve of a value: mode 0, both curves null, every other number 0.
    explicit ParticleSystemMinMaxCurve(float constant) : m_ConstantMax(constant) {}
    QV_API_TarvoEngine_ParticleSystemMinMaxCurve
};
static_assert(sizeof(ParticleSystemMinMaxCurve) == 32);

struct ParticleSystemEmissionModule
{
    QV_STRUCT(ParticleSystemEmissionModule)
    qv::Ref<ParticleSystem> m_ParticleSystem;

    ParticleSystemEmissionModule() = default;
    explicit ParticleSystemEmissionModule(qv::Ref<ParticleSystem> system) : m_ParticleSystem(system) {}
    // Its properties forward to the module's internal calls.
    friend class ParticleSystem;
    // A module whose system is null or destroyed raises "Do not create your own module instances,
    // get them from a ParticleSystem instance" from the setters; its multiplier reads 0.
    QV_API_TarvoEngine_ParticleSystemEmissionModule
};

class ParticleSystem : public Component
{
    QV_CLASS(ParticleSystem, Component)
  public:
    using MinMaxCurve = ParticleSystemMinMaxCurve;
    using Particle = ParticleSystemParticle;
    using EmissionModule = ParticleSystemEmissionModule;
    // Acts on one system; true stops the walk.
    class IteratorDelegate : public qv::DelegateOf<bool(qv::Ref<ParticleSystem>)>
    {
        QV_DELEGATE(IteratorDelegate, bool(qv::Ref<ParticleSystem>))
    };

    ParticleSystem() = default;
    QV_API_TarvoEngine_ParticleSystem

        // This system, then (withChildren) the systems below it: Play and Clear through one cached
        // delegate each, Stop through one bound to its behaviour; Stop() keeps the living particles.
        void
        Play()
    {
        Play(true);
    }
    void Play(bool withChildren);
    void Stop() { Stop(true, ParticleSystemStopBehavior::StopEmitting); }
    void Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior);
    void Clear() { Clear(true); }
    void Clear(bool withChildren);
    // The delegate on this system, OR (recursive) the walk below its transform.
    bool IterateParticleSystems(bool recursive, qv::Ref<IteratorDelegate> func);
    // Children in index order (the count read again each pass): a child with a living system gets
    // the delegate (true ends the walk with true), then its own children; a child without one is
    // skipped with everything below it.
    static bool IterateParticleSystemsRecursive(qv::Ref<Transform> transform, qv::Ref<IteratorDelegate> func);
};
using ParticleSystemIteratorDelegate = ParticleSystem::IteratorDelegate;

// The legacy emitter: six range setters (a negative value stores 0).
class ParticleEmitter : public Component
{
    QV_CLASS(ParticleEmitter, Component)
  public:
    ParticleEmitter() = default;
    QV_API_TarvoEngine_ParticleEmitter
};
} // namespace TarvoEngine
