#include "Runtime/ParticleSystem/ParticleEmitter.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <algorithm>

namespace
{
constexpr uint32_t kEmissionSeed = 5;
constexpr uint32_t kAnimatorSeed = 2;

RandomGenerator s_EmissionRandom(kEmissionSeed);
RandomGenerator s_AnimatorRandom(kAnimatorSeed);

IntrusiveList<ParticleEmitter>& EmitterList()
{
    static IntrusiveList<ParticleEmitter> s_List;
    return s_List;
}

// v within 0..high; NaN gives 0.
float ClampNonNegative(float v, float high)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v < high ? v : high;
}

Vector3f WorldPosition(Transform* transform)
{
    return transform != nullptr ? transform->GetPosition() : Vector3f();
}

void ParticleEmitterClassInit()
{
    GlobalCallbacks::Simple& loaded = GetGlobalCallbacks().sceneLoadCompleted;
    if (!loaded.IsRegistered(&ReseedLegacyEmission))
        loaded.Register(&ReseedLegacyEmission);
}

void ParticleEmitterClassCleanup()
{
    GetGlobalCallbacks().sceneLoadCompleted.Unregister(&ReseedLegacyEmission);
}

void LegacyParticlesModuleStartup(ModuleRegistry&)
{
    GetPlayerLoopStepTable().steps[kStepLegacyParticleEmitters] = &UpdateLegacyParticleEmitters;
    GlobalCallbacks::Simple& integrated = GetGlobalCallbacks().sceneLoadCompleted;
    if (!integrated.IsRegistered(&UpdateLegacyParticleEmitters))
        integrated.Register(&UpdateLegacyParticleEmitters);
}

void LegacyParticlesModuleSecondary(ModuleRegistry&) {}

// Takes the step and the scene-load update back, so that a later start-up installs them afresh.
void LegacyParticlesModuleShutdown(ModuleRegistry&)
{
    PlayerLoopStep& step = GetPlayerLoopStepTable().steps[kStepLegacyParticleEmitters];
    if (step == &UpdateLegacyParticleEmitters)
        step = nullptr;
    GetGlobalCallbacks().sceneLoadCompleted.Unregister(&UpdateLegacyParticleEmitters);
}
} // namespace

RandomGenerator& GetLegacyEmissionRandom()
{
    return s_EmissionRandom;
}

RandomGenerator& GetLegacyAnimatorRandom()
{
    return s_AnimatorRandom;
}

void ReseedLegacyEmission()
{
    s_EmissionRandom.Seed(kEmissionSeed);
}

void ParticleEmitter::JoinEmitterList()
{
    if (!m_ListNode.IsLinked())
        EmitterList().PushBack(m_ListNode);
}

void ParticleEmitter::SetUpParticles(dynamic_array<LegacyParticle, 16>&, const Vector3f&, const Matrix3x3f&, size_t) {}

void ParticleEmitter::FillFrameState()
{
    frameState.maxParticleSize = maxSize;
    frameState.maxGrownSize = maxSize;
    frameState.maxLifetime = ClampNonNegative(maxEnergy, 1e20f);
    frameState.simulateInWorld = simulateInWorld;
    frameState.hasEmitted |= emitting;
    frameState.emitting = emitting;
}

void ParticleEmitter::UpdateEmitter(float dt)
{
    const GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive() || !enabled)
        return;
    FillFrameState();
    if (emitting)
        TimedEmission(dt);
}

size_t ParticleEmitter::EmissionCapacity() const
{
    // In float and clamped before the cast: a huge or NaN product never becomes an overflowed size.
    const float target = ClampNonNegative(singleBurst ? maxEmission : maxEmission * maxEnergy, float(kMaxParticles));
    // The rounding in double: in float, 20 + 0.99999994 is already 21.
    const size_t capacity = static_cast<size_t>(double(target) + (singleBurst ? 0.5 : double(0.99999994f)));
    return std::min(capacity, kMaxParticles);
}

void ParticleEmitter::TimedEmission(float dt)
{
    const size_t capacity = EmissionCapacity();
    particles.reserve(capacity);
    const float rate = ClampNonNegative(s_EmissionRandom.RangeFloat(minEmission, maxEmission), float(capacity));

    size_t n = 0;
    if (singleBurst)
        n = particles.empty() ? static_cast<size_t>(rate + 0.5f) : 0;
    else
    {
        const float owed = ClampNonNegative(rate * dt + emissionCarry, float(kMaxParticles));
        n = static_cast<size_t>(owed);
        emissionCarry = owed - float(n);
    }
    n = std::min(n, particles.capacity() - particles.size());

    Transform* transform = GetGameObjectPtr()->QueryTransform();
    if (simulateInWorld)
    {
        previousPosition = position;
        position = WorldPosition(transform);
    }
    else
        position = previousPosition = Vector3f();
    if (n > 0)
        Emit(n, dt > 0.00001f ? 1.0f / dt : 1.0f);
}

void ParticleEmitter::Emit(size_t n, float invDt)
{
    if (n == 0)
        return;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryTransform() : nullptr;
    if (firstEmission)
    {
        position = simulateInWorld ? WorldPosition(transform) : Vector3f();
        previousPosition = position;
        firstEmission = false;
    }
    const size_t first = particles.size();
    const size_t newCount = std::min(first + n, kMaxParticles);
    if (newCount == first)
        return;
    particles.resize_initialized(newCount, LegacyParticle{});

    Matrix3x3f rotation = Matrix3x3f::identity;
    Vector3f velocity;
    if (simulateInWorld)
    {
        position = WorldPosition(transform);
        if (transform != nullptr)
            QuaternionToMatrix3x3(transform->GetRotation(), rotation);
        velocity = rotation.MultiplyVector3(localStartVelocity) + worldStartVelocity +
                   (position - previousPosition) * invDt * inheritVelocityScale;
    }
    else
        velocity = localStartVelocity + (transform != nullptr ? transform->InverseTransformDirection(worldStartVelocity)
                                                              : worldStartVelocity);
    SetUpParticles(particles, velocity, rotation, first);
}

void UpdateLegacyParticleEmitters()
{
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (!(dt >= 0.0001f) || !IsGamePlaying())
        return;
    IntrusiveList<ParticleEmitter>& list = EmitterList();
    // The next link is taken first: an emitter may leave the list during its own update.
    for (IntrusiveListNode<ParticleEmitter>* node = list.head.next; node != &list.head;)
    {
        IntrusiveListNode<ParticleEmitter>* next = node->next;
        node->owner->UpdateEmitter(dt);
        node = next;
    }
}

void RegisterLegacyParticlesModuleCallbacks(ModuleRegistry& registry)
{
    registry.moduleSecondary.Register(&LegacyParticlesModuleSecondary);
    registry.moduleStartup.Register(&LegacyParticlesModuleStartup);
    registry.moduleShutdown.Register(&LegacyParticlesModuleShutdown);
}

void RegisterLegacyParticlesModule()
{
    RegisterLegacyParticlesModuleCallbacks(GetModuleRegistry());
}

void RegisterParticleEmitterClass()
{
    CompleteNativeClass({&TypeContainer<ParticleEmitter>::rtti, TypeOf<Component>(), "ParticleEmitter", "", 88,
                         sizeof(ParticleEmitter), nullptr, true, false, &ParticleEmitterClassInit, nullptr,
                         &ParticleEmitterClassCleanup});
}
