// The particle API's natives: the particle arrays and the emission module by hand, the rest
// generated from Managed/TarvoEngine/ParticleSystem.api. Every call but the rate multiplier waits
// for the system's jobs first (the ParticleSystem::Script* entries).
#include "Managed/TarvoEngine/ParticleSystem.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/ParticleSystem/ParticleEmitter.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/ScriptingChecks.h"

#include <cstddef>

// ScriptParticlesOf reinterprets managed arrays in place, so both structs must have the same
// layout. The size and two field offsets are compared here; the remaining fields are not, so a
// change to one struct has to be made in the other too.
static_assert(sizeof(TarvoEngine::ParticleSystemParticle) == sizeof(ScriptParticle) &&
                  offsetof(TarvoEngine::ParticleSystemParticle, m_StartColor) == offsetof(ScriptParticle, color) &&
                  offsetof(TarvoEngine::ParticleSystemParticle, m_Lifetime) ==
                      offsetof(ScriptParticle, remainingLifetime),
              "managed particles cross as the engine's script particles");

namespace
{
constexpr const char* kOwnModuleMessage =
    "Do not create your own module instances, get them from a ParticleSystem instance";

// The system a module acts on: null or destroyed raises with the module message.
ParticleSystem& ModuleSystemOf(const qv::Ref<TarvoEngine::ParticleSystem>& system)
{
    ParticleSystem* native = NativeArgumentOrNull<ParticleSystem>(system);
    if (native == nullptr)
        RaiseNullReferenceExceptionFormat(kOwnModuleMessage);
    return *native;
}

// No copy is made: the engine reads and writes the managed array's own elements. The array is
// dereferenced, so callers have to reject null first.
ScriptParticle* ScriptParticlesOf(const qv::Ref<qv::Array<TarvoEngine::ParticleSystemParticle>>& particles)
{
    return reinterpret_cast<ScriptParticle*>(particles->Data());
}

// The keys of a managed curve, or the single key (time 0, value 1, flat) when it has none.
void CopyManagedCurve(AnimationCurve& into, const qv::Ref<TarvoEngine::AnimationCurve>& from)
{
    // A null curve and a curve object without native keys are treated alike; both fall through to
    // the single key.
    const TarvoEngine::AnimationCurve::Native* keys = from.IsNull() ? nullptr : from->GetNative();
    if (keys != nullptr)
    {
        into = *keys;
        return;
    }
    Keyframe one;
    one.time = 0.0f;
    one.value = 1.0f;
    one.inSlope = one.outSlope = 0.0f;
    // Assign takes a half-open range, so a start of &one and an end of &one + 1 give exactly one
    // key.
    into.Assign(&one, &one + 1);
}

// Scripts may store any mode: one outside 0..3 is the constant curve.
void ToNativeMinMaxCurve(MinMaxCurve& native, const TarvoEngine::ParticleSystemMinMaxCurve& managed)
{
    const int32_t mode = managed.m_Mode;
    // The range is tested on the 32-bit value before it is narrowed. Cast first, 65537 would
    // become mode 1; tested first, it becomes 0, as do 7 and -1.
    native.SetMode(mode >= 0 && mode <= 3 ? static_cast<uint16_t>(mode) : 0);
    switch (native.GetMode())
    {
    // Both curves share one multiplier, which goes into scalar.
    case MinMaxCurveMode::RandomBetweenCurves:
        CopyManagedCurve(native.EnsureMinCurve(), managed.m_CurveMin);
        CopyManagedCurve(native.EnsureMaxCurve(), managed.m_CurveMax);
        native.scalar = managed.m_CurveMultiplier;
        break;
    case MinMaxCurveMode::Curve:
        CopyManagedCurve(native.EnsureMaxCurve(), managed.m_CurveMax);
        native.scalar = managed.m_CurveMultiplier;
        break;
    // The upper bound goes into scalar and the lower into minScalar. Constants 2 and 5 give
    // minScalar 2 and scalar 5.
    case MinMaxCurveMode::RandomBetweenConstants:
        native.minScalar = managed.m_ConstantMin;
        native.scalar = managed.m_ConstantMax;
        break;
    // A single constant is taken from m_ConstantMax; m_ConstantMin is not read in this mode.
    case MinMaxCurveMode::Constant:
        native.scalar = managed.m_ConstantMax;
        break;
    }
    // Has to come last, once the mode, keys and scalars are all in place.
    native.Rebuild();
}
} // namespace

void ParticleSystem_SetParticles(qv::Ref<TarvoEngine::ParticleSystem> self,
                                 qv::Ref<qv::Array<TarvoEngine::ParticleSystemParticle>> particles, int32_t size)
{
    ParticleSystem& system = NativeReceiverOf<ParticleSystem>(self);
    // Tested before ScriptParticlesOf, which would dereference the null array.
    if (particles.IsNull())
        RaiseNullReferenceException(nullptr);
    // The array's real length travels beside the script's size, which is not clamped here;
    // ScriptSetParticles receives both.
    system.ScriptSetParticles(ScriptParticlesOf(particles), static_cast<size_t>(particles->Length()), size);
}

int32_t ParticleSystem_GetParticles(qv::Ref<TarvoEngine::ParticleSystem> self,
                                    qv::Ref<qv::Array<TarvoEngine::ParticleSystemParticle>> particles)
{
    ParticleSystem& system = NativeReceiverOf<ParticleSystem>(self);
    if (particles.IsNull())
        RaiseNullReferenceException(nullptr);
    // The array length is passed as the capacity to fill. The managed array keeps its size, so the
    // script relies on the returned number.
    return system.ScriptGetParticles(ScriptParticlesOf(particles), static_cast<size_t>(particles->Length()));
}

int32_t ParticleSystem_GetTriggerParticles(qv::Ref<TarvoEngine::ParticleSystem> self,
                                           TarvoEngine::ParticleSystemTriggerEventType type,
                                           qv::Ref<qv::Array<TarvoEngine::ParticleSystemParticle>> particles)
{
    ParticleSystem& system = NativeReceiverOf<ParticleSystem>(self);
    if (particles.IsNull())
        RaiseNullReferenceException(nullptr);
    // The event type crosses as a plain integer without a range check here.
    return system.ScriptGetTriggerParticles(static_cast<int32_t>(type), ScriptParticlesOf(particles),
                                            static_cast<size_t>(particles->Length()));
}

void ParticleSystemEmissionModule_SetEnabled(qv::Ref<TarvoEngine::ParticleSystem> system, bool value)
{
    // Module natives receive the owning system instead of a module object, so a module that was
    // not obtained from a system fails in ModuleSystemOf.
    ModuleSystemOf(system).ScriptSetEmissionEnabled(value);
}

void ParticleSystemEmissionModule_SetRateOverTime(qv::Ref<TarvoEngine::ParticleSystem> system,
                                                  TarvoEngine::ParticleSystemMinMaxCurve& curve)
{
    ParticleSystem& native = ModuleSystemOf(system);
    // The curve is built in a local, so the live module stays untouched until
    // ScriptSetRateOverTime has waited for the jobs.
    MinMaxCurve rate;
    ToNativeMinMaxCurve(rate, curve);
    native.ScriptSetRateOverTime(rate);
}

float ParticleSystemEmissionModule_GetRateOverTimeMultiplier(qv::Ref<TarvoEngine::ParticleSystem> system)
{
    // Differs from the setters: a null or destroyed system gives 0 instead of raising, and the
    // field is read directly without waiting for jobs. ToNativeMinMaxCurve fills that scalar from
    // the curve multiplier or the upper constant, depending on the mode.
    ParticleSystem* native = NativeArgumentOrNull<ParticleSystem>(system);
    return native != nullptr ? native->GetModules().emissionModule.rateOverTime.scalar : 0.0f;
}

#include "Managed/TarvoEngine/ParticleSystem.natives.inc"
