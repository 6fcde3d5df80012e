// The legacy emitter with a kind of the tests' own: its reserve, drawn rate and carry, bursts, the
// particle limit, start velocities, the per-frame step over the emitter list, the module's
// start-up and the emission generator's reseeding after scene loads.
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/ParticleEmitter.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/ParticleSystem/ParticleCollisionCounter.h"
#include "Tests/Runtime/ParticleSystem/PlayingTime.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace legacy_emitter_tests
{
// A kind that gives each new particle the start velocity and its energy, and records the set-up calls.
class TestLegacyEmitter : public ParticleEmitter
{
    TARVO_DECLARE_OBJECT_CLASS(TestLegacyEmitter, ParticleEmitter)
  public:
    explicit TestLegacyEmitter(MemLabel label) : ParticleEmitter(label) {}

    // An emitter added as a component is in no update list until it joins, so tests that go
    // through UpdateLegacyParticleEmitters call this, while the others call UpdateEmitter or Emit
    // directly.
    void Join() { JoinEmitterList(); }
    void Clear() { particles.clear(); }
    dynamic_array<LegacyParticle, 16>& Particles() { return particles; }

    // The arguments of one SetUpParticles call, held by value so that a test can check them after
    // later emissions have changed the array.
    struct SetUp
    {
        Vector3f velocity;
        Matrix3x3f rotation;
        // The index of the first new particle and the number of new ones after it: an array grown
        // from 2 to 3 gives first 2 and count 1.
        size_t first, count;
    };
    std::vector<SetUp> setUps;
    // When set, the emitter takes itself off the list from inside its own update, while the step
    // is still walking that list.
    bool leaveDuringUpdate = false;

  protected:
    // The array has already grown when this runs: entries below first are older particles and must
    // be left alone, and those from first to the end are the new ones.
    void SetUpParticles(dynamic_array<LegacyParticle, 16>& array, const Vector3f& velocity, const Matrix3x3f& rotation,
                        size_t first) override
    {
        setUps.push_back({velocity, rotation, first, array.size() - first});
        for (size_t i = first; i < array.size(); ++i)
        {
            array[i].velocity = velocity;
            // Both energies start equal, so a new particle has all of its life left. A test that
            // wants another fraction changes one of them.
            array[i].energy = array[i].startEnergy = maxEnergy;
        }
        if (leaveDuringUpdate)
            LeaveEmitterList();
    }
};

void RegisterLegacyTestClasses()
{
    RegisterParticleEmitterClass();
    RegisterNativeClass({&TypeContainer<LegacyParticleAnimator>::rtti, ::TypeOf<Component>(), "LegacyParticleAnimator",
                         "", 990815, sizeof(LegacyParticleAnimator), &ProduceObjectOfClass<LegacyParticleAnimator>,
                         false, false, nullptr, nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<LegacyParticleCollider>::rtti, ::TypeOf<Component>(), "LegacyParticleCollider",
                         "", 990816, sizeof(LegacyParticleCollider), &ProduceObjectOfClass<LegacyParticleCollider>,
                         false, false, nullptr, nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<TestLegacyEmitter>::rtti, ::TypeOf<ParticleEmitter>(), "TestLegacyEmitter", "",
                         990814, sizeof(TestLegacyEmitter), &ProduceObjectOfClass<TestLegacyEmitter>, false, false,
                         nullptr, nullptr, nullptr});
}
// Initialising this constant is what makes the call, before any test runs. The stored value is not
// read.
const bool s_LegacyClasses = AddSuiteClassList(&RegisterLegacyTestClasses);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Gives each test its own active object with one emitter. A test that destroys the object itself
// must set go to null, or the destructor would destroy it a second time.
struct EmitterFixture : ::testing::Test
{
    GameObject* go = MakeGameObject("Emitter", true);
    TestLegacyEmitter* emitter = AddComponent<TestLegacyEmitter>(go);

    ~EmitterFixture() override
    {
        if (go != nullptr)
            DestroyGameObjectTree(go);
    }

    // With lo equal to hi the drawn rate is the same whatever the generator returns, so tests that
    // do this need not prepare the draw.
    void Range(float lo, float hi, float energy)
    {
        emitter->minEmission = lo;
        emitter->maxEmission = hi;
        emitter->maxEnergy = energy;
    }
};

// The generator's next float is about mantissa × 2^-23 (within 1e-6): x = 0 makes the step's t vanish.
void NextDrawAbout(RandomGenerator& random, uint32_t mantissa)
{
    random.x = 0;
    random.y = random.z = 0;
    // For example, 0x200000 is 2^21, and 2^21 × 2^-23 gives a draw of 0.25.
    random.w = mantissa;
}

TEST_F(EmitterFixture, ReserveIsTheRoundedTargetWithinZeroAndTheLimit)
{
    struct Case
    {
        const char* name;
        float maxEmission, maxEnergy;
        bool singleBurst;
        size_t reserved;
    };
    // Outside burst mode the target is rate times energy, rounded up: 0.3 × 1 gives 1. A burst
    // leaves energy out and rounds to nearest, so 10.4 gives 10 even with energy 100, and 10.5
    // gives 11 even with energy 0. 1e30 × 1e30 overflows to infinity and ends at the limit, while
    // infinity times zero is NaN and, like a negative target, ends at 0.
    const Case cases[] = {
        {"rate times energy", 10, 2, false, 20},
        {"a fraction rounds up", 0.3f, 1, false, 1},
        {"burst rounds to nearest", 10.4f, 100, true, 10},
        {"burst half rounds up", 10.5f, 0, true, 11},
        {"limit", 20000, 1, false, 16250},
        {"burst limit", 1e9f, 0, true, 16250},
        {"huge product", 1e30f, 1e30f, false, 16250},
        {"infinite", kInf, 1, false, 16250},
        {"NaN", kNaN, 2, false, 0},
        {"infinity times zero", kInf, 0, false, 0},
        {"negative", -5, 2, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        emitter->maxEmission = c.maxEmission;
        emitter->maxEnergy = c.maxEnergy;
        emitter->singleBurst = c.singleBurst;
        EXPECT_EQ(c.reserved, emitter->EmissionCapacity());
    }
}

TEST_F(EmitterFixture, DrawnRateAccumulatesThroughTheCarry)
{
    Range(4, 10, 2);
    NextDrawAbout(GetLegacyEmissionRandom(), 0x200000u); // r = 0.25
    // The reserve comes from the highest rate, 10 × 2 = 20, and not from the drawn 8.5. This step
    // earns 8.5 × 0.1 = 0.85 of a particle, which is too little to emit and stays in the carry.
    emitter->UpdateEmitter(0.1f);
    EXPECT_EQ(20u, emitter->GetParticles().capacity());
    EXPECT_TRUE(emitter->GetParticles().empty());
    EXPECT_NEAR(0.85f, emitter->emissionCarry, 1e-5f); // rate 4 × 0.25 + 10 × 0.75 = 8.5

    // The first update moved the generator on, so it is set again to draw the same rate. The carry
    // then reaches 0.85 + 0.85 = 1.7: one particle is emitted and 0.7 is kept.
    NextDrawAbout(GetLegacyEmissionRandom(), 0x200000u);
    emitter->UpdateEmitter(0.1f);
    ASSERT_EQ(1u, emitter->GetParticles().size());
    EXPECT_NEAR(0.7f, emitter->emissionCarry, 1e-5f);
    // The energy is still the full 2 because this object has no animator, and it is the animator's
    // step that takes energy off.
    EXPECT_EQ(2.0f, emitter->GetParticles()[0].energy);
    EXPECT_EQ(20u, emitter->GetParticles().capacity()) << "the reserve is made once, exactly";
}

TEST_F(EmitterFixture, BurstEmitsTheRoundedRateOnlyIntoAnEmptyArray)
{
    emitter->singleBurst = true;
    Range(10.4f, 10.4f, 1);
    emitter->UpdateEmitter(0.02f);
    EXPECT_EQ(10u, emitter->GetParticles().size()) << "the rate is held to the reserve of 10";
    // The burst's particles are still in the array, so this update adds none. Only after Clear
    // does the next update burst again, with 3.4 rounded to 3.
    emitter->UpdateEmitter(0.02f);
    EXPECT_EQ(10u, emitter->GetParticles().size());
    emitter->Clear();
    Range(3.4f, 3.4f, 1);
    emitter->UpdateEmitter(0.02f);
    EXPECT_EQ(3u, emitter->GetParticles().size());
    // Rounding a burst leaves no remainder behind: neither 10.4 nor 3.4 puts its fraction into the
    // carry.
    EXPECT_EQ(0.0f, emitter->emissionCarry);
}

TEST_F(EmitterFixture, AFullEmitterEmitsNoMoreButAdvancesItsCarry)
{
    Range(20000, 20000, 1);
    emitter->UpdateEmitter(1.0f);
    EXPECT_EQ(16250u, emitter->GetParticles().size());
    // The rate is held to the reserve of 16250 here too, so the step earns 16250 × 0.50003 =
    // 8125.4875. The whole part finds no room and is dropped, and the fraction 0.4875 stays. The
    // tolerance is wide because a float near 8125 has few bits left for the fraction.
    emitter->UpdateEmitter(0.50003f);
    EXPECT_EQ(16250u, emitter->GetParticles().size());
    EXPECT_NEAR(0.4875f, emitter->emissionCarry, 0.002f);
    // A direct Emit obeys the same limit as an update.
    emitter->Emit(5, 1.0f);
    EXPECT_EQ(16250u, emitter->GetParticles().size());
    // Only the first emission reached SetUpParticles. When there is no room the call is left out,
    // not made with a count of 0.
    EXPECT_EQ(1u, emitter->setUps.size());
}

TEST_F(EmitterFixture, NoUpdateWithoutAnActiveObjectOrWhenDisabledOrStopped)
{
    Range(100, 100, 1);
    emitter->enabled = false;
    emitter->UpdateEmitter(1.0f);
    EXPECT_FALSE(emitter->frameState.hasEmitted);
    emitter->enabled = true;
    go->SetActive(false);
    emitter->UpdateEmitter(1.0f);
    EXPECT_TRUE(emitter->GetParticles().empty());
    go->SetActive(true);
    emitter->emitting = false;
    emitter->UpdateEmitter(1.0f);
    EXPECT_TRUE(emitter->GetParticles().empty());
    EXPECT_FALSE(emitter->frameState.hasEmitted);
    emitter->emitting = true;
    // Rate times energy is now NaN, which makes the reserve 0 as in the cases above, yet the
    // update still counts as one that has emitted.
    emitter->maxEnergy = kNaN;
    emitter->UpdateEmitter(1.0f);
    EXPECT_TRUE(emitter->frameState.hasEmitted);
    EXPECT_EQ(0.0f, emitter->frameState.maxLifetime) << "NaN energy lives 0";
    emitter->emitting = false;
    // Once hasEmitted is set, a stopped emitter goes on updating its frame state: maxLifetime
    // follows the new energy, held to 1e20.
    emitter->maxEnergy = 1e30f;
    emitter->UpdateEmitter(1.0f);
    EXPECT_TRUE(emitter->frameState.hasEmitted) << "stays set";
    EXPECT_EQ(1e20f, emitter->frameState.maxLifetime);
}

TEST_F(EmitterFixture, StartVelocityInWorldTurnsTheLocalPartAndInheritsTheEmittersMotion)
{
    Transform* t = go->QueryTransform();
    // A quarter turn about z takes the local x axis to the world y axis, so the local start
    // velocity (1, 0, 0) becomes (0, 1, 0). The world velocity (0, 0, 2) is added as it is.
    const Quaternionf quarterZ = EulerToQuaternion(Vector3f(0, 0, float(M_PI) / 2));
    t->SetPositionAndRotation(Vector3f(1, 0, 0), quarterZ);
    emitter->localStartVelocity = Vector3f(1, 0, 0);
    emitter->worldStartVelocity = Vector3f(0, 0, 2);
    emitter->inheritVelocityScale = 0.5f;
    emitter->Emit(2, 2.0f);
    t->SetPosition(Vector3f(2, 0, 0));
    // Inherited motion is measured from previousPosition, and no update runs here, so the test
    // carries the old position over by hand. The second argument of Emit turns the distance into a
    // speed: 1 × 2 × 0.5 = 1 along x.
    emitter->previousPosition = emitter->position;
    emitter->Emit(1, 2.0f);
    ASSERT_EQ(2u, emitter->setUps.size());
    const TestLegacyEmitter::SetUp& first = emitter->setUps[0];
    const TestLegacyEmitter::SetUp& second = emitter->setUps[1];
    EXPECT_EQ(0u, first.first);
    EXPECT_EQ(2u, first.count);
    EXPECT_NEAR(0, first.velocity.x, 1e-6f) << "the first emission inherits nothing";
    EXPECT_NEAR(1, first.velocity.y, 1e-6f);
    EXPECT_NEAR(2, first.velocity.z, 1e-6f);
    EXPECT_EQ(2u, second.first);
    EXPECT_NEAR(1, second.velocity.x, 1e-6f) << "moved 1 at 2 per second, half inherited";
    EXPECT_NEAR(1, second.velocity.y, 1e-6f);
    EXPECT_NEAR(1, second.rotation.MultiplyVector3(Vector3f(1, 0, 0)).y, 1e-6f);

    emitter->simulateInWorld = false;
    // This emission may reallocate setUps, so the references first and second must not be read
    // from here on.
    emitter->Emit(1, 2.0f);
    const TestLegacyEmitter::SetUp& local = emitter->setUps.back();
    EXPECT_NEAR(1, local.velocity.x, 1e-6f);
    EXPECT_NEAR(0, local.velocity.y, 1e-6f);
    // Undoing a turn about z leaves a vector along z unchanged, so the 2 stays. The local x
    // velocity is not turned at all, and the rotation passed on leaves x where it is.
    EXPECT_NEAR(2, local.velocity.z, 1e-6f) << "world velocity taken into local space, no inheritance";
    EXPECT_EQ(1.0f, local.rotation.MultiplyVector3(Vector3f(1, 0, 0)).x);
}

LegacyParticle Moving(float energy, const Vector3f& velocity = Vector3f())
{
    // The braces zero every field, so a particle starts at the origin unless a test moves it.
    LegacyParticle p{};
    p.energy = p.startEnergy = energy;
    p.velocity = velocity;
    p.size = 1.0f;
    return p;
}

// Runs the animator's step directly on a hand-made particle array, with no emission, so each
// result depends only on the given particles, the state and dt.
struct AnimatorFixture : EmitterFixture
{
    LegacyParticleAnimator* animator = AddComponent<LegacyParticleAnimator>(go);
    LegacyEmitterState state{};

    void Step(std::initializer_list<LegacyParticle> ps, float dt)
    {
        dynamic_array<LegacyParticle, 16>& array = emitter->Particles();
        array.clear();
        for (const LegacyParticle& p : ps)
            array.push_back(p);
        state.simulateInWorld = true;
        // Largest start size and longest life, from which the animator works out maxGrownSize:
        // with growth 3 that is 2 × (1 + 3)^2 = 32.
        state.maxParticleSize = 2.0f;
        state.maxLifetime = 2.0f;
        animator->Step(array, state, dt);
    }
    const dynamic_array<LegacyParticle, 16>& Particles() { return emitter->Particles(); }
};

TEST_F(AnimatorFixture, ParticlesOutOfEnergyLeaveInTheSameStepTheLastTakingTheirPlace)
{
    // The first falls to 0 and leaves, and the particle with 2.0 takes its place and is aged there
    // to 1.9. The second falls to 0.4. The NaN leaves and the last 0.1 takes its slot, so that
    // slot must be looked at again, or a particle with no energy would remain.
    Step({Moving(0.1f), Moving(0.5f), Moving(kNaN), Moving(0.1f), Moving(2.0f)}, 0.1f);
    ASSERT_EQ(2u, Particles().size());
    EXPECT_FLOAT_EQ(1.9f, Particles()[0].energy) << "the last, moved over the first and stepped once";
    EXPECT_FLOAT_EQ(0.4f, Particles()[1].energy);
}

TEST_F(AnimatorFixture, ForcesDampingSpinAndGrowthMoveTheParticles)
{
    animator->constantForce = Vector3f(0, -10, 0);
    animator->dampingFactor = 0.25f;
    animator->sizeGrowthRate = 3.0f;
    // Damping comes first and force second: (2, 0, 4) halves to (1, 0, 2), then -10 × 0.5 adds the
    // full -5 to y. The other order would give -2.5. The position moves by the new velocity, so y
    // becomes -5 × 0.5 = -2.5.
    Step({Moving(5, Vector3f(2, 0, 4))}, 0.5f);
    const LegacyParticle& p = Particles()[0];
    EXPECT_FLOAT_EQ(1.0f, p.velocity.x) << "damped by 0.25^0.5";
    EXPECT_FLOAT_EQ(-5.0f, p.velocity.y);
    EXPECT_FLOAT_EQ(2.0f, p.velocity.z);
    EXPECT_FLOAT_EQ(0.5f, p.position.x);
    EXPECT_FLOAT_EQ(-2.5f, p.position.y);
    EXPECT_FLOAT_EQ(2.0f, p.size) << "grown by 4^0.5";
    EXPECT_EQ(p.position, state.boundsMin);
    EXPECT_EQ(p.position, state.boundsMax);
    EXPECT_FLOAT_EQ(32.0f, state.maxGrownSize) << "2 × 4^2";

    animator->constantForce = Vector3f();
    animator->dampingFactor = 1.0f;
    animator->worldSpinAxis = Vector3f(0, 0, 1);
    // Over the lifetime of 2 this would scale the size by 0.5^2 = 0.25, which is below the start
    // size, so the largest size stays 2.
    animator->sizeGrowthRate = -0.5f;
    Step({Moving(5, Vector3f(1, 0, 0))}, 0.1f);
    EXPECT_FLOAT_EQ(1.0f, Particles()[0].velocity.x);
    EXPECT_FLOAT_EQ(0.1f, Particles()[0].velocity.y) << "turned by dt × (axis × v)";
    EXPECT_EQ(2.0f, state.maxGrownSize) << "shrinking keeps the largest start size";
}

TEST_F(AnimatorFixture, ColourFollowsTheReversedRampByRemainingEnergy)
{
    animator->colorRamp[1] = ColorRGBA32(200, 100, 50, 254);
    animator->colorRamp[2] = ColorRGBA32(0, 0, 0, 0);
    LegacyParticle halfway = Moving(4.0f);
    // The remaining share is 2.5 / 4 = 0.625. Over the four gaps between five ramp entries that is
    // 2.5, halfway between entries 2 and 3.
    halfway.energy = 2.6f; // 2.5 after the step: ramp[2] halfway to ramp[3], the colours 2 and 1
    LegacyParticle noStart = Moving(1.0f);
    // A start energy of 0 allows no division for the remaining share, so the particle takes a
    // fixed ramp entry instead.
    noStart.startEnergy = 0.0f; // the last ramp entry, colour 0
    animator->colorRamp[0] = ColorRGBA32(9, 8, 7, 6);
    Step({halfway, noStart}, 0.1f);
    EXPECT_EQ(ColorRGBA32(100, 50, 25, 127), Particles()[0].color);
    EXPECT_EQ(ColorRGBA32(9, 8, 7, 6), Particles()[1].color);
}

TEST_F(AnimatorFixture, RandomForceDrawsThreeAnimatorNumbersPerParticleAndNoEmissionOnes)
{
    animator->randomForce = Vector3f(2, 2, 2);
    // A copy of the generator, taken before the step, so it can repeat the same draws without
    // moving the real one.
    RandomGenerator expected = GetLegacyAnimatorRandom();
    const RandomGenerator emission = GetLegacyEmissionRandom();
    Step({Moving(5)}, 0.5f);
    Vector3f v;
    for (int c = 0; c < 3; ++c)
        v[c] = 2.0f * 0.5f * (1.0f - 2.0f * expected.NextFloat());
    EXPECT_EQ(v, Particles()[0].velocity);
    // Equal generator states show that the step made no draws beyond the three.
    EXPECT_EQ(expected.w, GetLegacyAnimatorRandom().w);
    EXPECT_EQ(emission.w, GetLegacyEmissionRandom().w);
}

TEST_F(AnimatorFixture, AnEmptiedBurstEmitterIsDestroyedNotRefilled)
{
    ScopedGlobal<bool> playing{&SetGamePlaying, true, IsGamePlaying()};
    auto* calls = static_cast<DelayedCallManager*>(
        Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    ScopedManager manager{kDelayedCallManager, calls};
    emitter->singleBurst = true;
    // An energy of 0.05 is less than the step of 0.1, so the three particles are emitted and die
    // within the same update.
    Range(3, 3, 0.05f);
    animator->autoDestroyState = 1;
    emitter->UpdateEmitter(0.1f);
    EXPECT_TRUE(emitter->GetParticles().empty()) << "emitted and aged out in one update";
    EXPECT_EQ(2, animator->autoDestroyState);
    // The array is empty again, which would normally let a burst emitter fire. The state of 2 must
    // hold it back until the delayed call destroys the object.
    emitter->UpdateEmitter(0.1f);
    EXPECT_TRUE(emitter->setUps.size() == 1) << "no second burst";
    // The id is read now because go may not be touched after the delayed call has run.
    const int32_t id = go->GetInstanceID();
    calls->Update(kDelayedCallDynamicFrame);
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(id)) << "destroyed at once";
    // Tells the fixture's destructor that there is nothing left to destroy.
    go = nullptr;
}

// The ground plane y = 0, seen from above.
class GroundRaycast : public IRaycast
{
  public:
    int casts = 0;
    bool Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, float maxDistance, int32_t,
                 QueryTriggerInteraction) override
    {
        ++casts;
        // Only a ray that starts above the plane and points down can hit. Written as a negated
        // test, it also turns away NaN, and it keeps the division below from dividing by zero.
        if (!(origin.y > 0.0f && direction.y < 0.0f))
            return false;
        // The number of direction lengths down to y = 0. It equals the distance only for a
        // direction of length 1, and it is compared with maxDistance as such.
        const float t = origin.y / -direction.y;
        if (t > maxDistance)
            return false;
        hit = RaycastHit{};
        hit.point = origin + direction * t;
        hit.normal = Vector3f(0, 1, 0);
        hit.distance = t;
        return true;
    }
    void RaycastAll(const Vector3f&, const Vector3f&, float, int32_t, QueryTriggerInteraction,
                    dynamic_array<RaycastHit>&) override
    {
    }
    GameObject* GetHitGameObject(const RaycastHit&) const override { return hitObject; }
    GameObject* hitObject = nullptr;
    void CollideParticleSegments(const ParticleSegmentBlock*, size_t, int32_t, dynamic_array<ParticleCollisionHit>&,
                                 int32_t, QueryTriggerInteraction, int32_t, bool, bool) override
    {
    }
    void TestParticleTriggers(TriggerQueryBlock*, size_t, Component* const*, size_t) override {}
};

struct ColliderFixture : EmitterFixture
{
    GroundRaycast ground;
    // Declared after ground so that it is destroyed first: the former interface is back in place
    // before the fake goes away.
    ScopedGlobal<IRaycast*> queries{&SetRaycastInterface, &ground, GetRaycastInterface()};
    LegacyParticleCollider* collider = AddComponent<LegacyParticleCollider>(go);
    LegacyEmitterState state{};

    LegacyParticle At(const Vector3f& position, const Vector3f& velocity, float energy = 1.0f)
    {
        LegacyParticle p = Moving(energy, velocity);
        p.position = position;
        // Half of this, 0.1, is the least height at which a particle clears the ground.
        p.size = 0.2f;
        return p;
    }
    void Step(std::initializer_list<LegacyParticle> ps, bool world)
    {
        dynamic_array<LegacyParticle, 16>& array = emitter->Particles();
        array.clear();
        for (const LegacyParticle& p : ps)
            array.push_back(p);
        state.simulateInWorld = world;
        collider->Step(array, state, 0.1f);
    }
    const dynamic_array<LegacyParticle, 16>& Particles() { return emitter->Particles(); }
};

void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(expected[c], actual[c], 1e-5f) << "axis " << c;
}

TEST_F(ColliderFixture, AHitReflectsAndScalesTheVelocityAndPutsTheParticleOffTheSurface)
{
    collider->energyLoss = 0.25f;
    // The first particle's path meets the ground at (0.05, 0, 0). It is put 0.102 above that
    // point, just over half its size. Its velocity is mirrored to (1, 1, 0) and halved. The second
    // is too far up to reach the ground in 0.1 seconds.
    Step({At({0, 0.05f, 0}, {1, -1, 0}), At({0, 5, 0}, {1, -1, 0}), At({0, 0.05f, 0}, {0, 0, 0})}, true);
    ASSERT_EQ(3u, Particles().size());
    ExpectNear({0.5f, 0.5f, 0}, Particles()[0].velocity);
    ExpectNear({0.05f, 0.102f, 0}, Particles()[0].position);
    EXPECT_FLOAT_EQ(0.75f, Particles()[0].energy);
    ExpectNear({0, 5, 0}, Particles()[1].position);
    EXPECT_EQ(1.0f, Particles()[1].energy) << "no hit, no cost";
    EXPECT_EQ(2, ground.casts) << "a particle at rest casts nothing";
    // The collider widens the bounds only for particles it has moved: they start at zero and reach
    // y = 0.102, although an untouched particle is at y = 5.
    ExpectNear(Particles()[0].position, state.boundsMax);
}

TEST_F(ColliderFixture, TooSlowOrOutOfEnergyAfterAHitLeaves)
{
    collider->killSpeed = 1.0f; // 0.5 × √2 after the bounce is below it
    // The second particle leaves the ground as (2, 2, 0), at a speed of about 2.8, and stays.
    Step({At({0, 0.05f, 0}, {1, -1, 0}), At({0, 0.05f, 0}, {4, -4, 0})}, true);
    ASSERT_EQ(1u, Particles().size());
    ExpectNear({2, 2, 0}, Particles()[0].velocity);
    collider->killSpeed = 0.0f;
    // One hit now costs the whole energy of 1, and a particle left with 0 is removed in the same
    // step.
    collider->energyLoss = 1.0f;
    Step({At({0, 0.05f, 0}, {4, -4, 0})}, true);
    EXPECT_TRUE(Particles().empty());
    SetRaycastInterface(nullptr); // NOLINT(scoped-global): the fixture's scope puts the fake back
    Step({At({0, 0.05f, 0}, {4, -4, 0})}, true);
    EXPECT_EQ(1u, Particles().size()) << "no physics queries, no collisions";
}

TEST_F(ColliderFixture, LocalParticlesCollideInTheWorldAndComeBackLocal)
{
    go->QueryTransform()->SetPosition(Vector3f(0, 1, 0));
    go->QueryTransform()->SetLocalScale(Vector3f(-2, 1, 1)); // mirrored x, the size ignored
    // In the world this particle is at y = 1 - 0.95 = 0.05, and the mirrored axis turns its x
    // velocity to +1, which is the first case of the reflection test. The results go back the same
    // way: x changes sign, and 0.102 - 1 = -0.898.
    Step({At({0, -0.95f, 0}, {-1, -1, 0})}, false);
    ExpectNear({-0.5f, 0.5f, 0}, Particles()[0].velocity);
    ExpectNear({-0.05f, -0.898f, 0}, Particles()[0].position);
    Matrix4x4f rigid;
    go->QueryTransform()->GetRigidLocalToWorld(rigid);
    // The scale of -2 adds only its sign: the x axis is flipped but keeps length 1.
    ExpectNear({-1, 0, 0}, rigid.MultiplyVector3(Vector3f(1, 0, 0)));
    ExpectNear({0, 1, 0}, rigid.MultiplyPoint3(Vector3f()));
}

// A receiver destroying the emitter at once would free the particles the step walks.
TEST_F(ColliderFixture, CollisionMessagesGoBothWaysWithImmediateDestructionRefused)
{
    GameObject* other = MakeGameObject("Hit", true);
    auto* atSelf = AddComponent<ParticleCollisionCounter>(go);
    auto* atOther = AddComponent<ParticleCollisionCounter>(other);
    ground.hitObject = other;
    collider->sendsCollisionMessages = true;
    // Both receivers must see the refusal flag while the messages are being sent, and the step
    // must then restore the flags exactly as it found them.
    const uint32_t before = GetDisallowedOperationFlags();
    Step({At({0, 0.05f, 0}, {1, -1, 0})}, true);
    EXPECT_EQ(atSelf->others, std::vector<GameObject*>{other});
    EXPECT_EQ(atOther->others, std::vector<GameObject*>{go});
    EXPECT_NE(atSelf->flagsSeen & kDisallowDestroyImmediate, 0u);
    EXPECT_NE(atOther->flagsSeen & kDisallowDestroyImmediate, 0u);
    EXPECT_EQ(GetDisallowedOperationFlags(), before);
    // The fixture owns only go, so the second object has to be destroyed here.
    DestroyGameObjectTree(other);
}

// Sums the live allocations of all allocators, so a block left behind shows up whichever allocator
// it came from.
int LiveAllocations()
{
    int count = 0;
    MemoryManager& memory = GetMemoryManager();
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        count += memory.GetAllocator(i)->GetAllocationCount();
    return count;
}

TEST(LegacyParticleEmitters, TheStepUpdatesListedEmittersWhilePlayingWithAUsefulDelta)
{
    GameObject* go = MakeGameObject("Listed", true);
    auto* listed = AddComponent<TestLegacyEmitter>(go);
    auto* leaving = AddComponent<TestLegacyEmitter>(go);
    auto* unlisted = AddComponent<TestLegacyEmitter>(go);
    for (TestLegacyEmitter* e : {listed, leaving, unlisted})
        e->minEmission = e->maxEmission = 100;
    listed->Join();
    leaving->Join();
    // This emitter is removed during the walk, after its new particles are set up. It therefore
    // still gets its 10, and the walk has to survive the removal.
    leaving->leaveDuringUpdate = true;
    {
        particle_test_time::PlayingTime time;
        time.Advance(0.1); // the first frames after a reset take the nominal step
        time.Advance(0.1);
        time.Advance(0.00005);
        UpdateLegacyParticleEmitters();
        EXPECT_TRUE(listed->GetParticles().empty()) << "a delta below 0.0001 skips the step";
        time.Advance(0.1);
        // 100 per second over 0.1 seconds gives 10. The step that was skipped added nothing.
        UpdateLegacyParticleEmitters();
        EXPECT_EQ(10u, listed->GetParticles().size());
        EXPECT_EQ(10u, leaving->GetParticles().size());
        EXPECT_TRUE(unlisted->GetParticles().empty());
        time.Advance(0.1);
        UpdateLegacyParticleEmitters();
        EXPECT_EQ(20u, listed->GetParticles().size());
        EXPECT_EQ(10u, leaving->GetParticles().size()) << "left the list in its own update";
        {
            // Playing is switched off for this block only and is true again at its end. The time
            // still advances, so the unchanged count comes from the stopped game and not from a
            // small delta.
            ScopedGlobal<bool> stopped{&SetGamePlaying, false, true};
            time.Advance(0.1);
            UpdateLegacyParticleEmitters();
            EXPECT_EQ(20u, listed->GetParticles().size());
        }
    }
    DestroyGameObjectTree(go);

    particle_test_time::PlayingTime time;
    for (int i = 0; i < 3; ++i)
        time.Advance(0.1);
    // With a smaller delta the loop below would return early and prove nothing about the list.
    ASSERT_GE(GetTimeManager().GetDeltaTime(), 0.0001f);
    const int before = LiveAllocations();
    for (int i = 0; i < 100; ++i)
        UpdateLegacyParticleEmitters();
    EXPECT_EQ(before, LiveAllocations()) << "destroyed emitters left the list; an empty step holds nothing";
}

TEST(LegacyParticleEmitters, ModuleInstallsTheStepAndTheSceneLoadUpdateAndTakesThemBack)
{
    // A reference into the table, so each later check sees what the module has just written there.
    PlayerLoopStep& step = GetPlayerLoopStepTable().steps[kStepLegacyParticleEmitters];
    GlobalCallbacks::Simple& loaded = GetGlobalCallbacks().sceneLoadCompleted;
    ASSERT_EQ(nullptr, step);
    ModuleRegistry registry;
    RegisterLegacyParticlesModuleCallbacks(registry);
    // The secondary phase must leave the slot empty: only start-up installs the step.
    registry.moduleSecondary.Invoke(registry);
    EXPECT_EQ(nullptr, step);
    registry.moduleStartup.Invoke(registry);
    EXPECT_EQ(&UpdateLegacyParticleEmitters, step);
    EXPECT_TRUE(loaded.IsRegistered(&UpdateLegacyParticleEmitters));
    registry.moduleShutdown.Invoke(registry);
    EXPECT_EQ(nullptr, step);
    EXPECT_FALSE(loaded.IsRegistered(&UpdateLegacyParticleEmitters));
}

TEST(LegacyParticleEmitters, EverySceneLoadReseedsTheEmissionDraws)
{
    ASSERT_TRUE(GetGlobalCallbacks().sceneLoadCompleted.IsRegistered(&ReseedLegacyEmission))
        << "the class's init registers the reseed";
    // A separate generator with the seed expected after a load supplies the number to compare
    // with.
    RandomGenerator seeded(5);
    const float first = seeded.NextFloat();
    for (int load = 0; load < 3; ++load)
    {
        // Two draws move the generator off its seeded state, so a match after the load can only
        // come from reseeding.
        GetLegacyEmissionRandom().NextFloat();
        GetLegacyEmissionRandom().NextFloat();
        GetGlobalCallbacks().sceneLoadCompleted.Invoke();
        EXPECT_EQ(first, GetLegacyEmissionRandom().NextFloat());
    }
}
} // namespace legacy_emitter_tests
