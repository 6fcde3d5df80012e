#pragma once
// The legacy particle emitter (class 88): abstract, no kind derives from it in the engine. A kind
// emits into a plain array of particles; every emitter in the global list takes one update per
// frame at the legacy-particles step and one right after each scene integration
// (Runtime/ParticleSystem/README.md).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"

struct ModuleRegistry;

// One particle of the legacy pipeline.
struct LegacyParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy; // remaining life in seconds
    float startEnergy;
    ColorRGBA32 color;
};
static_assert(sizeof(LegacyParticle) == 48, "eleven floats and a packed colour, no padding");

// What one emitter update shares with the animator and collider steps.
struct LegacyEmitterState
{
    Vector3f boundsMin;
    Vector3f boundsMax;
    float maxParticleSize;
    float maxGrownSize;
    float maxLifetime;
    bool simulateInWorld;
    bool hasEmitted; // once set stays set
    bool emitting;
};
static_assert(sizeof(LegacyEmitterState) == 40, "nine floats and three flags");

// The legacy animator on an emitter's game object: moves, colours, grows and ages its particles.
// Looked up by type only; the engine registers no such class (the tests do).
class LegacyParticleAnimator : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(LegacyParticleAnimator, Component)
  public:
    explicit LegacyParticleAnimator(MemLabel label) : Component(label) {}

    // Armed (1) and particles seen (2), or emitted and stopped, while the game plays.
    bool AutoDestroyHolds(const LegacyEmitterState& state) const;
    // One step of the emitter's particles: energy, colour, forces, spin, motion, growth; particles
    // out of energy leave (the last takes their place). Fills the state's bounds.
    void Step(dynamic_array<LegacyParticle, 16>& particles, LegacyEmitterState& state, float dt);

    Vector3f worldSpinAxis{0.0f, 0.0f, 0.0f};
    Vector3f localSpinAxis{0.0f, 0.0f, 0.0f};
    Vector3f randomForce{0.0f, 0.0f, 0.0f};
    Vector3f constantForce{0.0f, 0.0f, 0.0f};
    float dampingFactor = 1.0f;
    float sizeGrowthRate = 0.0f;
    ColorRGBA32 colorRamp[5] = {
        {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    int32_t autoDestroyState = 0; // 0 off, 1 armed, 2 particles seen
    bool animatesColor = true;
    bool simulationStopped = false;
};

// The legacy collider on an emitter's game object: bounces its particles off the physics scene.
// Looked up by type only, like the animator.
class LegacyParticleCollider : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(LegacyParticleCollider, Component)
  public:
    explicit LegacyParticleCollider(MemLabel label) : Component(label) {}

    // Casts each moving particle's step (plus half its size) into the scene; a hit reflects and
    // scales its velocity, puts it just off the surface and costs energy; too slow or out of
    // energy it leaves. Nothing without the physics queries.
    void Step(dynamic_array<LegacyParticle, 16>& particles, LegacyEmitterState& state, float dt);

    float killSpeed = 0.0f;
    float bounce = 0.5f;
    float energyLoss = 0.0f;
    uint32_t layerMask = ~0u;
    bool sendsCollisionMessages = false;
};

class ParticleEmitter : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(ParticleEmitter, Component)
  public:
    static constexpr size_t kMaxParticles = 16250;

    explicit ParticleEmitter(MemLabel label) : Component(label) {}

    // Each stores a negative value as 0 (NaN as it is); read at the emitter's next update.
    void SetMinSize(float value) { minSize = NonNegative(value); }
    void SetMaxSize(float value) { maxSize = NonNegative(value); }
    void SetMinEnergy(float value) { minEnergy = NonNegative(value); }
    void SetMaxEnergy(float value) { maxEnergy = NonNegative(value); }
    void SetMinEmission(float value) { minEmission = NonNegative(value); }
    void SetMaxEmission(float value) { maxEmission = NonNegative(value); }

    // One frame of this emitter: nothing without an active game object or when disabled.
    void UpdateEmitter(float dt);
    // The rate drawn between the emission range for dt, into the reserved array.
    void TimedEmission(float dt);
    // Appends n particles (at most up to the limit) set up by the kind.
    void Emit(size_t n, float invDt);
    // The particles reserved for the settings: maxEmission (one burst) or maxEmission × maxEnergy,
    // rounded, within 0..kMaxParticles (NaN gives 0).
    size_t EmissionCapacity() const;

    const dynamic_array<LegacyParticle, 16>& GetParticles() const { return particles; }

    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f previousPosition{0.0f, 0.0f, 0.0f};
    LegacyEmitterState frameState{};
    float emissionCarry = 0.0f;
    float minSize = 0.1f;
    float maxSize = 0.1f;
    float minEnergy = 3.0f;
    float maxEnergy = 3.0f;
    float minEmission = 50.0f;
    float maxEmission = 50.0f;
    float inheritVelocityScale = 0.0f;
    Vector3f worldStartVelocity{0.0f, 0.0f, 0.0f};
    Vector3f localStartVelocity{0.0f, 0.0f, 0.0f};
    bool simulateInWorld = true;
    bool enabled = true;
    bool emitting = true;
    bool singleBurst = false;
    bool firstEmission = true;

  protected:
    // The kind's set-up of the particles from first on (zeroed by Emit): start velocity and the
    // emitter's rotation (identity when not simulating in world space).
    virtual void SetUpParticles(dynamic_array<LegacyParticle, 16>& array, const Vector3f& velocity,
                                const Matrix3x3f& rotation, size_t first);
    // The global emitter list: a kind joins while it lives (the node leaves when it dies).
    void JoinEmitterList();
    void LeaveEmitterList() { m_ListNode.Unlink(); }

    dynamic_array<LegacyParticle, 16> particles{kMemParticles};

  private:
    static float NonNegative(float value) { return value < 0.0f ? 0.0f : value; }
    void FillFrameState();

    IntrusiveListNode<ParticleEmitter> m_ListNode{this};
    friend void UpdateLegacyParticleEmitters();
};

// The emission generator (seeded 5) and the animator generator (seeded 2): main thread only.
RandomGenerator& GetLegacyEmissionRandom();
RandomGenerator& GetLegacyAnimatorRandom();
// Seeds the emission generator with 5 again; runs after every finished scene load.
void ReseedLegacyEmission();
// Updates every emitter of the global list with the frame delta; nothing while the game is not
// playing or for a delta below 0.0001. Allocates nothing.
void UpdateLegacyParticleEmitters();
// The legacy-particles module's three callbacks (an empty secondary, a start-up installing the
// update step and the scene-load update, a shut-down taking them back) into a registry.
void RegisterLegacyParticlesModuleCallbacks(ModuleRegistry& registry);
void RegisterLegacyParticlesModule();

// Completes the class-88 record of the object model's list (abstract, no factory).
void RegisterParticleEmitterClass();
