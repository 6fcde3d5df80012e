/*
 * Registers the particle types' fields with the runtime under their script names and carries Play,
 * Stop and Clear down a hierarchy. Each of the three wraps its internal call in an
 * IteratorDelegate and hands it to IterateParticleSystems, which runs it on the system itself and
 * then, if asked, depth first on the systems below its transform. The walk's bool result matters
 * only inside the walk; the three callers drop it.
 */
#include "Managed/TarvoEngine/ParticleSystem.h"

#include "Managed/TarvoEngine/Transform.h"

#include <cstddef>

QV_DEFINE_TYPE(TarvoEngine::ParticleSystem, "TarvoEngine", "ParticleSystem") {}
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::ParticleSystem::IteratorDelegate, "", "IteratorDelegate",
                          TarvoEngine::ParticleSystem)
QV_DEFINE_NESTED_STRUCT(TarvoEngine::ParticleSystemEmissionModule, TarvoEngine::ParticleSystem, "EmissionModule")
{
    t.Field("m_ParticleSystem", &TarvoEngine::ParticleSystemEmissionModule::m_ParticleSystem, qv::kFieldAttrPrivate);
}
QV_DEFINE_NESTED_STRUCT(TarvoEngine::ParticleSystemMinMaxCurve, TarvoEngine::ParticleSystem, "MinMaxCurve")
{
    using C = TarvoEngine::ParticleSystemMinMaxCurve;
    // The six fields fill the asserted 32 bytes: mode and multiplier (8), two curve references
    // (16), two constants (8).
    t.Field("m_Mode", &C::m_Mode, qv::kFieldAttrPrivate)
        .Field("m_CurveMultiplier", &C::m_CurveMultiplier, qv::kFieldAttrPrivate);
    t.Field("m_CurveMin", &C::m_CurveMin, qv::kFieldAttrPrivate)
        .Field("m_CurveMax", &C::m_CurveMax, qv::kFieldAttrPrivate);
    t.Field("m_ConstantMin", &C::m_ConstantMin, qv::kFieldAttrPrivate)
        .Field("m_ConstantMax", &C::m_ConstantMax, qv::kFieldAttrPrivate);
}
QV_DEFINE_NESTED_STRUCT(TarvoEngine::ParticleSystemParticle, TarvoEngine::ParticleSystem, "Particle")
{
    using P = TarvoEngine::ParticleSystemParticle;
    t.Field("m_Position", &P::m_Position, qv::kFieldAttrPrivate);
    t.Field("m_StartColor", &P::m_StartColor, qv::kFieldAttrPrivate);
}
// Eight Vector3 of 12 bytes come before the colour, 8 x 12 = 96. A field added or moved ahead of
// it fails here at compile time instead of shifting the colour in records the natives copy.
static_assert(offsetof(TarvoEngine::ParticleSystemParticle, m_StartColor) == 96);
QV_DEFINE_TYPE(TarvoEngine::ParticleEmitter, "TarvoEngine", "ParticleEmitter") {}

namespace TarvoEngine
{
void ParticleSystem::Play(bool withChildren)
{
    // Built on first use and kept. It can be shared by all systems because it holds no state: the
    // system arrives as the argument.
    if (S().s_PlayDelegate.IsNull())
        S().s_PlayDelegate = qv::MakeDelegate<IteratorDelegate, &ParticleSystem::Internal_Play>();
    IterateParticleSystems(withChildren, S().s_PlayDelegate);
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior)
{
    // A new delegate each call, its closure holding the behaviour.
    qv::Ref<IteratorDelegate> stop = qv::MakeDelegateFromLambda<IteratorDelegate>(
        [stopBehavior](qv::Ref<ParticleSystem> system) { return Internal_Stop(system, stopBehavior); });
    // Internal_Stop needs a second argument that the delegate's signature has no room for, hence
    // the capture, made by value. A cached delegate would repeat the first caller's behaviour.
    IterateParticleSystems(withChildren, stop);
}

void ParticleSystem::Clear(bool withChildren)
{
    if (S().s_ClearDelegate.IsNull())
        S().s_ClearDelegate = qv::MakeDelegate<IteratorDelegate, &ParticleSystem::Internal_Clear>();
    IterateParticleSystems(withChildren, S().s_ClearDelegate);
}

bool ParticleSystem::IterateParticleSystems(bool recursive, qv::Ref<IteratorDelegate> func)
{
    bool result = func->Invoke(qv::Ref<ParticleSystem>(this));
    // The result for this system does not hold back the descent: even after true, the children are
    // visited. Only a true from below ends the walk early.
    if (recursive)
        result |= IterateParticleSystemsRecursive(get_transform(), func);
    return result;
}

bool ParticleSystem::IterateParticleSystemsRecursive(qv::Ref<Transform> transform, qv::Ref<IteratorDelegate> func)
{
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        qv::Ref<Transform> child = transform->GetChild(i);
        qv::Ref<ParticleSystem> system = child->GetComponent<ParticleSystem>();
        // With A > B > C where B has no system, C is not reached from A even if it has one.
        if (system.IsNull() || !system->IsNativeObjectAlive())
            continue;
        if (func->Invoke(system))
            return true;
        // Parents come before their children, and a branch is finished before the next sibling:
        // children B (holding C) and D are visited as B, C, D. A true from C returns through B's
        // level, so D is left out.
        if (IterateParticleSystemsRecursive(child, func))
            return true;
    }
    return false;
}
} // namespace TarvoEngine

#include "Managed/TarvoEngine/ParticleSystem.api.inc"
