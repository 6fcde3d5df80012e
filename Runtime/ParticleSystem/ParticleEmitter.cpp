/*
 * Simulates legacy particles on the main thread: emitters join one global list, and a player-loop
 * step, also run on scene-load completion, walks that list. For each emitter the order is fixed:
 * the frame state is filled, new particles are emitted, the animator ages and moves them, and the
 * collider then bounces them. The animator and collider are sibling components found on the game
 * object; they work directly on the emitter's particle array and pass bounds and flags along in
 * its frame state. Two file-wide random generators serve all emitters, so the update order affects
 * what each one draws.
 */
#include "Runtime/ParticleSystem/ParticleEmitter.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr uint32_t kEmissionSeed = 5;
constexpr uint32_t kAnimatorSeed = 2;

RandomGenerator s_EmissionRandom(kEmissionSeed);
RandomGenerator s_AnimatorRandom(kAnimatorSeed);

// A function-local static is built on first use, so an emitter that joins during static
// initialisation still finds a constructed list.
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
    // The check keeps a repeated class initialisation from registering the callback twice, which
    // would reseed twice per load.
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
    // The same function serves as frame step and as scene-load callback, so loaded emitters get an
    // update before the next regular step.
    GetPlayerLoopStepTable().steps[kStepLegacyParticleEmitters] = &UpdateLegacyParticleEmitters;
    GlobalCallbacks::Simple& integrated = GetGlobalCallbacks().sceneLoadCompleted;
    if (!integrated.IsRegistered(&UpdateLegacyParticleEmitters))
        integrated.Register(&UpdateLegacyParticleEmitters);
}

void LegacyParticlesModuleSecondary(ModuleRegistry&) {}

// Takes the step and the scene-load update back, so that a later start-up installs them afresh.
void LegacyParticlesModuleShutdown(ModuleRegistry&)
{
    // The slot is cleared only while it still holds this module's function; a step that someone
    // else installed there stays.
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
    // Only the emission sequence restarts; the animator generator runs on across scene loads.
    s_EmissionRandom.Seed(kEmissionSeed);
}

void ParticleEmitter::JoinEmitterList()
{
    // Joining twice is harmless: a node that is already linked keeps its place in the update
    // order.
    if (!m_ListNode.IsLinked())
        EmitterList().PushBack(m_ListNode);
}

void ParticleEmitter::SetUpParticles(dynamic_array<LegacyParticle, 16>&, const Vector3f&, const Matrix3x3f&, size_t) {}

void ParticleEmitter::FillFrameState()
{
    // Both sizes start at the emitter's maximum; the animator's step overwrites the grown one when
    // it gets that far. The emitted flag is or-ed in, so an emitter that has stopped still counts
    // as having emitted, which auto-destruction relies on.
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
    // Must come before the auto-destroy check and both steps, since all of them read this state.
    FillFrameState();
    LegacyParticleAnimator* animator = go->QueryComponent<LegacyParticleAnimator>();
    // An emptied one-burst emitter whose animator is about to destroy it emits nothing more.
    const bool dying =
        animator != nullptr && singleBurst && particles.empty() && animator->AutoDestroyHolds(frameState);
    if (emitting && !dying)
        TimedEmission(dt);
    if (animator != nullptr)
        animator->Step(particles, frameState, dt);
    if (LegacyParticleCollider* collider = go->QueryComponent<LegacyParticleCollider>())
        collider->Step(particles, frameState, dt);
}

void LegacyParticleCollider::Step(dynamic_array<LegacyParticle, 16>& particles, LegacyEmitterState& state, float dt)
{
    // Expects the animator to have moved the particles already: a particle's position is taken as
    // the end of its step, and the start is found by going back along the velocity.
    IRaycast* raycast = GetRaycastInterface();
    GameObject* self = GetGameObjectPtr();
    if (raycast == nullptr || self == nullptr)
        return;
    // Stays identity when the particles live in world space or there is no transform, so the local
    // branches then change nothing.
    Matrix4x4f toWorld;
    toWorld.SetIdentity();
    const bool world = state.simulateInWorld;
    if (!world)
        if (Transform* transform = self->QueryTransform())
            transform->GetRigidLocalToWorld(toWorld);
    // The transpose of a pure rotation is its inverse. The translation is cleared first because it
    // has no place in that transpose; it is kept in the offset and subtracted from positions
    // before they are rotated back.
    Matrix4x4f toLocal = toWorld;
    toLocal.Get(0, 3) = toLocal.Get(1, 3) = toLocal.Get(2, 3) = 0.0f;
    toLocal.Transpose();
    const Vector3f offset(toWorld.Get(0, 3), toWorld.Get(1, 3), toWorld.Get(2, 3));

    for (size_t i = 0; i < particles.size();)
    {
        LegacyParticle& p = particles[i];
        const Vector3f end = world ? p.position : toWorld.MultiplyPoint3(p.position);
        const Vector3f d = world ? p.velocity * dt : toWorld.MultiplyVector3(p.velocity * dt);
        // The comparison is written so that a NaN length also skips the cast; a particle at rest
        // is skipped too, which keeps the division by the length from dividing by zero. With size
        // 0.2 and a step of 0.5 the ray reaches 0.6.
        const float length = Magnitude(d);
        RaycastHit hit{};
        if (!(length >= 0.00001f) || !raycast->Raycast(end - d, d / length, hit, p.size * 0.5f + length,
                                                       int32_t(layerMask), kQueryTriggerUseGlobal))
        {
            ++i;
            continue;
        }
        Vector3f v = world ? p.velocity : toWorld.MultiplyVector3(p.velocity);
        // Mirrors the velocity at the surface and then scales all of it. For v = (3, -4, 0),
        // normal (0, 1, 0) and bounce 0.5 the dot product is -4, the reflection (3, 4, 0) and the
        // result (1.5, 2, 0).
        v = (v - hit.normal * (2.0f * Dot(v, hit.normal))) * bounce;
        // Slightly more than half the size, so the particle's edge clears the surface: at size 1
        // the centre sits 0.51 away and leaves a gap of 0.01.
        const Vector3f at = hit.point + hit.normal * (0.51f * p.size);
        p.velocity = world ? v : toLocal.MultiplyVector3(v);
        p.position = world ? at : toLocal.MultiplyVector3(at - offset);
        if (sendsCollisionMessages)
            if (GameObject* other = raycast->GetHitGameObject(hit))
            {
                // A receiver destroying this emitter at once would free the particles walked here.
                const uint32_t previousFlags =
                    SetDisallowedOperationFlags(GetDisallowedOperationFlags() | kDisallowDestroyImmediate);
                MessageData toSelf = MessageData::FromObject(TypeOf<GameObject>(), other);
                self->SendMessage(kOnParticleCollision, toSelf);
                MessageData toOther = MessageData::FromObject(TypeOf<GameObject>(), self);
                other->SendMessage(kOnParticleCollision, toOther);
                SetDisallowedOperationFlags(previousFlags);
            }
        p.energy -= energyLoss;
        // Squares are compared to spare a root. With a kill speed of 0 the speed test removes
        // nothing, and a NaN energy counts as spent.
        if (!(p.energy > 0.0f) || SqrMagnitude(p.velocity) < killSpeed * killSpeed)
        {
            // The last particle fills the gap and the index stays, so the moved particle gets its
            // own test next. Particle order is therefore not kept.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        // Only widens the box the animator reset this frame, because a bounce can put a particle
        // outside it.
        state.boundsMin = Min(state.boundsMin, p.position);
        state.boundsMax = Max(state.boundsMax, p.position);
        ++i;
    }
}

bool LegacyParticleAnimator::AutoDestroyHolds(const LegacyEmitterState& state) const
{
    // State 2 is enough by itself; state 1 also needs an emitter that has emitted and then
    // stopped, which covers one whose particles were never seen by the animator. Callers check
    // separately that the array is empty.
    return autoDestroyState != 0 && IsGamePlaying() && (autoDestroyState == 2 || (state.hasEmitted && !state.emitting));
}

namespace
{
// a towards b by f / 256 per channel, two channels per product.
uint32_t BlendPacked(uint32_t a, uint32_t b, uint32_t f)
{
    // Each channel has eight free bits above it, so a product of at most 255 * 256 = 65280 cannot
    // spill into its neighbour. The second pair is shifted down before multiplying, which leaves
    // its result in the right place without a shift back. From 0 to 255 with f = 128 gives 32640
    // >> 8 = 127.
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const uint32_t ga = (((a & 0xFF00FF00u) >> 8) * g + ((b & 0xFF00FF00u) >> 8) * f) & 0xFF00FF00u;
    return rb | ga;
}

ColorRGBA32 FromPacked(uint32_t v)
{
    return ColorRGBA32(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24));
}
} // namespace

void LegacyParticleAnimator::Step(dynamic_array<LegacyParticle, 16>& particles, LegacyEmitterState& state, float dt)
{
    // The bounds and the auto-destroy state stay untouched on this path, and no random numbers are
    // drawn.
    if (particles.empty())
    {
        if (AutoDestroyHolds(state))
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
        return;
    }
    // Done ahead of the stopped check, so even a halted animator notes that it has seen particles
    // and can destroy the object once they are gone.
    if (autoDestroyState == 1)
        autoDestroyState = 2;
    if (simulationStopped)
        return;

    const float inf = std::numeric_limits<float>::infinity();
    // An inverted box: the first surviving particle sets both corners. If every particle dies in
    // this step the box stays inverted, so readers of the bounds must allow for infinities.
    state.boundsMin = Vector3f(inf, inf, inf);
    state.boundsMax = Vector3f(-inf, -inf, -inf);
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryTransform() : nullptr;
    // The spin axis is brought into the space the particles are simulated in: the local part is
    // turned to world space, or the world part to local space. Without a transform both are added
    // as they are.
    Vector3f axis = worldSpinAxis + localSpinAxis;
    if (transform != nullptr)
        axis = state.simulateInWorld ? worldSpinAxis + transform->TransformDirection(localSpinAxis)
                                     : transform->InverseTransformDirection(worldSpinAxis) + localSpinAxis;
    // Damping and growth are factors per second, so the power makes them independent of the frame
    // rate: a damping of 0.25 over two steps of 0.5 s gives 0.5 * 0.5 = 0.25.
    const float damp = std::pow(dampingFactor, dt);
    const float grow = std::pow(1.0f + sizeGrowthRate, dt);
    // Reversed, because the index below is derived from remaining energy, which counts down: entry
    // 4 is the colour at birth and entry 0 the one at death.
    uint32_t ramp[5];
    for (int k = 0; k < 5; ++k)
        ramp[k] = colorRamp[4 - k].AsUInt32();

    for (size_t i = 0; i < particles.size();)
    {
        LegacyParticle& p = particles[i];
        p.energy -= dt;
        // Out of energy (a NaN energy too, which would otherwise never die): the last takes its place.
        if (!(p.energy > 0.0f))
        {
            p = particles.back();
            particles.pop_back();
            continue;
        }
        if (animatesColor)
        {
            // With 2.5 of 4 seconds left t is 2.5, so k = 2 and f = 128, about halfway between
            // entries 2 and 3.
            float t = p.energy * 4.0f / p.startEnergy;
            // Keeps k at 3 or less, so that k + 1 stays inside the five entries. A NaN or infinite
            // quotient, as from a start energy of 0, also ends up here.
            t = t < 3.99999f ? t : 3.99999f;
            if (!(t > 0.0f))
                t = 0.0f;
            const int k = int(t);
            const uint32_t f = uint32_t((t - float(k)) * 255.0f + 0.5f);
            p.color = FromPacked(BlendPacked(ramp[k], ramp[k + 1], f));
        }
        // Drawn for every surviving particle even when the random force is zero, so changing that
        // force does not shift the sequence for the others. A draw of 0.25 applies 1 - 0.5 = half
        // the force.
        const float r[3] = {s_AnimatorRandom.NextFloat(), s_AnimatorRandom.NextFloat(), s_AnimatorRandom.NextFloat()};
        Vector3f v;
        for (int c = 0; c < 3; ++c)
            v[c] = constantForce[c] * dt + damp * p.velocity[c] + randomForce[c] * dt * (1.0f - 2.0f * r[c]);
        // The spin acts on the velocity that already holds forces and damping, and the position
        // then moves by the final value. The collider depends on that when it steps back along the
        // velocity.
        p.velocity = v + Cross(axis, v) * dt;
        p.position += p.velocity * dt;
        p.size *= grow;
        state.boundsMin = Min(state.boundsMin, p.position);
        state.boundsMax = Max(state.boundsMax, p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
    // An upper limit for any particle's size: shrinking particles are largest at birth, growing
    // ones after the longest life. Size 0.1, growth 1 and a lifetime of 3 give 0.1 * 2^3 = 0.8.
    state.maxGrownSize = sizeGrowthRate < 0.0f
                             ? state.maxParticleSize
                             : state.maxParticleSize * std::pow(1.0f + sizeGrowthRate, state.maxLifetime);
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
    // Needs a game object, which the caller has checked. Reserving first means the emission below
    // fits into the array without growing it.
    const size_t capacity = EmissionCapacity();
    particles.reserve(capacity);
    const float rate = ClampNonNegative(s_EmissionRandom.RangeFloat(minEmission, maxEmission), float(capacity));

    size_t n = 0;
    // A burst fires only into an empty array, so it repeats once all its particles are gone.
    if (singleBurst)
        n = particles.empty() ? static_cast<size_t>(rate + 0.5f) : 0;
    else
    {
        // The fraction is carried over so that slow rates still emit. At 10 per second and dt
        // 0.25, 2.5 are owed: 2 are emitted and 0.5 is kept, so the next step owes 3.
        const float owed = ClampNonNegative(rate * dt + emissionCarry, float(kMaxParticles));
        n = static_cast<size_t>(owed);
        emissionCarry = owed - float(n);
    }
    // Applied after the carry is stored, so particles refused for lack of room are dropped and not
    // owed later.
    n = std::min(n, particles.capacity() - particles.size());

    Transform* transform = GetGameObjectPtr()->QueryTransform();
    if (simulateInWorld)
    {
        // Updated even when nothing is emitted, so the inherited velocity covers the movement
        // since the last call and not a longer stretch.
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
    // Both positions start equal; otherwise the first particles would inherit a huge velocity from
    // the jump between the origin and the emitter.
    if (firstEmission)
    {
        position = simulateInWorld ? WorldPosition(transform) : Vector3f();
        previousPosition = position;
        firstEmission = false;
    }
    const size_t first = particles.size();
    // Requests beyond the limit are cut: with 16240 alive, asking for 50 adds 10. A full array
    // returns before any set-up.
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
        // The movement since the previous position, turned into a speed: 0.5 units at invDt 50
        // with a scale of 0.1 adds 2.5. Particles simulated in local space inherit nothing here.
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
    // Written as a negated comparison so that a NaN delta is refused as well.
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
