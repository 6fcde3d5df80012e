// The particle API as scripts use it: play, stop and clear with the walk over child systems, the
// particle arrays, the emission module and its curves, the start colour, destroyed systems and
// modules of none, and the legacy emitter's setters on a kind only the tests have.
#include "Managed/TarvoEngine/ParticleSystem.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/ParticleSystem/ParticleEmitter.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// A concrete legacy emitter: the engine has none yet.
class BindingParticleEmitter : public ParticleEmitter
{
    // The class adds only its own identity, so the fields and setters tested through it are those
    // of ParticleEmitter.
    TARVO_DECLARE_OBJECT_CLASS(BindingParticleEmitter, ParticleEmitter)
  public:
    explicit BindingParticleEmitter(MemLabel label) : ParticleEmitter(label) {}
};

// The base classes are registered first because the test class names ParticleEmitter as its
// parent.
void RegisterBindingParticleClasses()
{
    RegisterParticleSystemClass();
    RegisterParticleEmitterClass();
    RegisterNativeClass({&TypeContainer<BindingParticleEmitter>::rtti, ::TypeOf<ParticleEmitter>(),
                         "BindingParticleEmitter", "", 990812, sizeof(BindingParticleEmitter),
                         &ProduceObjectOfClass<BindingParticleEmitter>, false, false, nullptr, nullptr, nullptr});
}
// The constant exists for its initializer, which runs during static initialisation and so hands
// the registration function over before any test starts.
const bool s_ParticleBindingClasses = AddSuiteClassList(&RegisterBindingParticleClasses);

using ManagedParticle = TarvoEngine::ParticleSystemParticle;
using ManagedCurve = TarvoEngine::ParticleSystemMinMaxCurve;
using TarvoEngine::ParticleSystemStopBehavior;

// The full text for a module without a live system. A destroyed component gives the same exception
// type with nothing after the colon, so comparing whole texts tells the two failures apart.
constexpr const char* kOwnModuleText = "NullReferenceException: Do not create your own module instances, get them "
                                       "from a ParticleSystem instance";

// Fixture that gives each system both as the managed object a script would hold and, on request,
// as the native one. Calls go in through the first and their effect is read from the second. Since
// the systems emit nothing, particle counts depend only on SetParticles, Stop and Clear.
class ManagedParticleSystems : public QueryFixture
{
  protected:
    // A stopped system that emits nothing by itself.
    qv::Ref<TarvoEngine::ParticleSystem> MakeSystem(GameObject* go, ParticleSystem** native = nullptr)
    {
        // The settings can only be changed once the component exists, so the explicit Stop is what
        // leaves the system stopped from here on. The zero rate keeps a later Play from adding
        // particles.
        ParticleSystem* ps = ::AddComponent<ParticleSystem>(go);
        ps->GetSettings().playOnAwake = false;
        ps->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
        ps->Stop(false);
        // Callers that need just the managed object leave the pointer out.
        if (native != nullptr)
            *native = ps;
        return qv::AsObject<TarvoEngine::ParticleSystem>(GetOrCreateScriptingWrapper(ps));
    }
    // count records at x = index, living 100 seconds.
    static qv::Ref<qv::Array<ManagedParticle>> Records(int32_t count)
    {
        qv::Ref<qv::Array<ManagedParticle>> records = qv::Array<ManagedParticle>::New(count);
        for (int32_t i = 0; i < count; ++i)
        {
            ManagedParticle& p = records->Data()[i];
            p = ManagedParticle{};
            // The index in x marks each record, so a test can tell which particle ended up in
            // which slot after a copy.
            p.m_Position = TarvoEngine::Vector3{static_cast<float>(i), 0.0f, 0.0f};
            p.m_StartSize = TarvoEngine::Vector3{1.0f, 1.0f, 1.0f};
            p.m_AxisOfRotation = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
            p.m_StartColor = TarvoEngine::Color32{255, 255, 255, 255};
            p.m_RandomSeed = 1;
            // Any lifetime other than zero also shows that a slot was written: the tests expect 0
            // in the slots of a new array that a copy did not reach.
            p.m_Lifetime = p.m_StartLifetime = 100.0f;
        }
        return records;
    }
};
} // namespace

TEST_F(ManagedParticleSystems, PlayWalksChildSystemsAndSkipsTheSubtreeOfAChildWithoutOne)
{
    // Root has two branches. Bare has no system but its child UnderBare has one; Child and
    // Grandchild both have one. The walk should therefore reach Child and Grandchild and miss
    // UnderBare.
    GameObject* root = Make("Root");
    GameObject* bare = Make("Bare", true, root);
    GameObject* under = Make("UnderBare", true, bare);
    GameObject* child = Make("Child", true, root);
    GameObject* grandchild = Make("Grandchild", true, child);
    ParticleSystem *rootPs = nullptr, *underPs = nullptr, *childPs = nullptr, *grandPs = nullptr;
    qv::Ref<TarvoEngine::ParticleSystem> system = MakeSystem(root, &rootPs);
    MakeSystem(under, &underPs);
    MakeSystem(child, &childPs);
    MakeSystem(grandchild, &grandPs);

    // The call without children comes first, while the child is still stopped; after the full Play
    // the difference could not be seen.
    system->Play(false);
    EXPECT_TRUE(rootPs->IsPlaying());
    EXPECT_FALSE(childPs->IsPlaying()) << "without children only the system itself";

    system->Play();
    EXPECT_TRUE(system->get_isPlaying());
    EXPECT_TRUE(childPs->IsPlaying());
    EXPECT_TRUE(grandPs->IsPlaying()) << "a child with a system leads on to its own children";
    EXPECT_FALSE(underPs->IsPlaying()) << "a child without a system is skipped with everything below it";

    system->Stop();
    // Emission is checked on the root and on the grandchild, two levels down, which shows that
    // Stop follows the same path as Play.
    EXPECT_TRUE(rootPs->GetState().emissionStopped);
    EXPECT_TRUE(grandPs->GetState().emissionStopped);
    EXPECT_FALSE(underPs->IsPlaying());
}

TEST_F(ManagedParticleSystems, StopKeepsTheParticlesUnlessItClearsAndClearEmptiesTheSubtree)
{
    GameObject* root = Make("Root");
    GameObject* child = Make("Child", true, root);
    ParticleSystem* childPs = nullptr;
    qv::Ref<TarvoEngine::ParticleSystem> system = MakeSystem(root);
    qv::Ref<TarvoEngine::ParticleSystem> sub = MakeSystem(child, &childPs);

    // One row per way of stopping. The behaviour is kept as a plain number so that -1 can stand
    // for the overload without arguments, and left is the particle count expected in both systems.
    struct Case
    {
        const char* what;
        int32_t behaviour; // -1: Stop()
        int32_t left;
    };
    for (const Case c : {Case{"Stop()", -1, 25}, Case{"behaviour 1", 1, 25}, Case{"behaviour 0", 0, 0}})
    {
        // Both systems are filled again on each pass, so a row does not depend on what the one
        // before it left behind.
        system->SetParticles(Records(25), -1);
        sub->SetParticles(Records(25), -1);
        system->Play();
        if (c.behaviour < 0)
            system->Stop();
        else
            system->Stop(true, static_cast<ParticleSystemStopBehavior>(c.behaviour));
        // A stopped system plays on until its last kept particle dies.
        EXPECT_EQ(system->get_isPlaying(), c.left > 0) << c.what;
        EXPECT_EQ(system->get_particleCount(), c.left) << c.what;
        EXPECT_EQ(sub->get_particleCount(), c.left) << c.what << ": the child too";
        EXPECT_TRUE(childPs->GetState().emissionStopped) << c.what;
    }

    // The two counts differ, 25 and 5, so a child's count cannot be mistaken for its parent's.
    system->SetParticles(Records(25), -1);
    sub->SetParticles(Records(5), -1);
    system->Clear(false);
    EXPECT_EQ(system->get_particleCount(), 0);
    EXPECT_EQ(sub->get_particleCount(), 5) << "Clear(false) leaves the children";
    system->Clear();
    EXPECT_EQ(sub->get_particleCount(), 0);
}

TEST_F(ManagedParticleSystems, ParticleArraysCopyAtMostTheArrayAndTheGivenCount)
{
    qv::Ref<TarvoEngine::ParticleSystem> system = MakeSystem(Make("Sparks"));
    system->SetParticles(Records(25), -1);
    ASSERT_EQ(system->get_particleCount(), 25);

    qv::Ref<qv::Array<ManagedParticle>> ten = qv::Array<ManagedParticle>::New(10);
    // The smaller of the two lengths decides: 10 slots for 25 particles copy 10, and 40 slots
    // further down copy 25, with slot 24 the last one written.
    EXPECT_EQ(system->GetParticles(ten), 10);
    for (int32_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(ten->Data()[i].get_position().x, static_cast<float>(i));
        EXPECT_EQ(ten->Data()[i].m_Lifetime, 100.0f);
    }
    qv::Ref<qv::Array<ManagedParticle>> forty = qv::Array<ManagedParticle>::New(40);
    EXPECT_EQ(system->GetParticles(forty), 25);
    EXPECT_EQ(forty->Data()[24].get_position().x, 24.0f);
    EXPECT_EQ(forty->Data()[25].m_Lifetime, 0.0f) << "slots past the count stay as they were";

    // A size of -1 means the whole array. Otherwise the count is the smaller of size and array
    // length: 12 records with size 30 give 12, with size 7 give 7. An empty array gives 0 even
    // with -1.
    struct Case
    {
        int32_t arrayLength, size, count;
    };
    for (const Case c : {Case{12, -1, 12}, Case{12, 30, 12}, Case{12, 7, 7}, Case{12, 0, 0}, Case{0, -1, 0}})
    {
        // Starts each row from 25 particles, so the expected count can only come from the second
        // call replacing them, also where it is 0.
        system->SetParticles(Records(25), -1);
        system->SetParticles(Records(c.arrayLength), c.size);
        EXPECT_EQ(system->get_particleCount(), c.count) << c.arrayLength << " records, size " << c.size;
    }

    // A recoloured record comes back recoloured (the colour after the first 96 bytes).
    qv::Ref<qv::Array<ManagedParticle>> one = Records(1);
    // Four different values, so that swapped channels would show.
    one->Data()[0].set_startColor(TarvoEngine::Color32{10, 20, 30, 40});
    system->SetParticles(one, 1);
    qv::Ref<qv::Array<ManagedParticle>> back = qv::Array<ManagedParticle>::New(1);
    ASSERT_EQ(system->GetParticles(back), 1);
    EXPECT_TRUE(back->Data()[0].m_StartColor.Equals(TarvoEngine::Color32{10, 20, 30, 40}));

    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { system->GetParticles(nullptr); }).get()),
              "NullReferenceException: ");
    // The failed call has left the system's one particle in place.
    EXPECT_EQ(system->get_particleCount(), 1);
}

// The trigger lists hold indices into the particle arrays. The test fills them directly in the
// native object, so no collision has to happen, and reads the particles back through the managed
// call.
TEST_F(ManagedParticleSystems, TriggerListsCopyTheirParticlesAtMostTheArrayAndAnswerTheirLength)
{
    ParticleSystem* native = nullptr;
    qv::Ref<TarvoEngine::ParticleSystem> system = MakeSystem(Make("Triggered"), &native);
    system->SetParticles(Records(6), -1);
    ParticleArrays& p = native->GetArrays();
    // The indices are deliberately not sorted: positions 4 and 1 in the first two slots show that
    // the copy follows the list and not the particle order.
    for (uint32_t i : {4u, 1u, 5u})
        p.triggerEnter.push_back(i);
    p.triggerExit.push_back(2u);
    using Type = TarvoEngine::ParticleSystemTriggerEventType;
    qv::Ref<qv::Array<ManagedParticle>> two = qv::Array<ManagedParticle>::New(2);
    // Three entries for an array of two: two are copied and the answer is 3, which tells a script
    // how large its array would have to be.
    EXPECT_EQ(system->GetTriggerParticles(Type::Enter, two), 3) << "the list's length, not the copied count";
    EXPECT_EQ(two->Data()[0].get_position().x, 4.0f);
    EXPECT_EQ(two->Data()[1].get_position().x, 1.0f);
    qv::Ref<qv::Array<ManagedParticle>> four = qv::Array<ManagedParticle>::New(4);
    EXPECT_EQ(system->GetTriggerParticles(Type::Exit, four), 1);
    EXPECT_EQ(four->Data()[0].get_position().x, 2.0f);
    EXPECT_EQ(four->Data()[1].m_Lifetime, 0.0f) << "slots past the list stay as they were";
    EXPECT_EQ(system->GetTriggerParticles(Type::Inside, four), 0);
    // Values on both sides of the valid range are tried, because a cast can give the enum any
    // number. They answer 0 and do not raise.
    EXPECT_EQ(system->GetTriggerParticles(static_cast<Type>(7), four), 0) << "no such situation";
    EXPECT_EQ(system->GetTriggerParticles(static_cast<Type>(-1), four), 0);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { system->GetTriggerParticles(Type::Enter, nullptr); }).get()),
              "NullReferenceException: ");

    // The count shrank under the lists: only the particles still alive are answered, packed.
    system->SetParticles(Records(3), -1);
    struct Case
    {
        Type type;
        int32_t answer;
        // Its size also gives the first slot that must be untouched, so it has to stay below the
        // output array's length of 4.
        std::vector<float> positions; // of the slots filled, in list order
    } cases[] = {
        {Type::Enter, 1, {1.0f}}, // 4 and 5 are gone
        {Type::Exit, 1, {2.0f}},
    };
    for (const Case& c : cases)
    {
        qv::Ref<qv::Array<ManagedParticle>> out = qv::Array<ManagedParticle>::New(4);
        EXPECT_EQ(system->GetTriggerParticles(c.type, out), c.answer) << int(c.type);
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(out->Data()[i].get_position().x, c.positions[i]) << int(c.type) << " slot " << i;
        EXPECT_EQ(out->Data()[c.positions.size()].m_Lifetime, 0.0f) << int(c.type) << ": nothing past the live ones";
    }
    // With no particles even index 1 is out of range, so the list still has entries but the answer
    // is 0.
    system->SetParticles(Records(0), -1);
    EXPECT_EQ(system->GetTriggerParticles(Type::Enter, four), 0) << "no particle left";
}

TEST_F(ManagedParticleSystems, EmissionRateIsAConstantCurveAndScriptCurvesReachTheModule)
{
    ParticleSystem* native = nullptr;
    qv::Ref<TarvoEngine::ParticleSystem> system = MakeSystem(Make("Smoke"), &native);
    // A reference and not a copy: the checks below read the module's curve as it stands after each
    // set call.
    const MinMaxCurve& rate = native->GetModules().emissionModule.rateOverTime;

    // The constant curve of 5: constantMax 5, everything else zero or null.
    for (const ManagedCurve& c : {ManagedCurve(5.0f), ManagedCurve::op_Implicit(5.0f)})
    {
        EXPECT_EQ(c.m_Mode, 0);
        EXPECT_EQ(c.m_CurveMultiplier, 0.0f);
        EXPECT_TRUE(c.m_CurveMin.IsNull());
        EXPECT_TRUE(c.m_CurveMax.IsNull());
        EXPECT_EQ(c.m_ConstantMin, 0.0f);
        EXPECT_EQ(c.m_ConstantMax, 5.0f);
    }
    // The rate set on the system is read back in three ways, from the native curve, the system's
    // getter and the module's multiplier, which must agree on 5.
    system->set_emissionRate(5.0f);
    EXPECT_EQ(rate.GetMode(), MinMaxCurveMode::Constant);
    EXPECT_EQ(rate.scalar, 5.0f);
    EXPECT_EQ(system->get_emissionRate(), 5.0f);
    EXPECT_EQ(system->get_emission().get_rateOverTimeMultiplier(), 5.0f);

    // Curve mode without a curve: a flat 1 scaled by the multiplier.
    ManagedCurve flat;
    flat.m_Mode = 1;
    flat.m_CurveMultiplier = 3.0f;
    // get_emission returns a module by value, yet the change reaches the system, so the module
    // works as a handle and holds no settings of its own.
    system->get_emission().set_rateOverTime(flat);
    ASSERT_EQ(rate.GetMode(), MinMaxCurveMode::Curve);
    EXPECT_EQ(rate.scalar, 3.0f);
    ASSERT_NE(rate.maxCurve, nullptr);
    ASSERT_EQ(rate.maxCurve->curve.GetKeyCount(), 1);
    EXPECT_EQ(rate.maxCurve->curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(rate.maxCurve->curve.GetKey(0).value, 1.0f);
    float evaluated[4];
    // At time 0.5 the flat curve gives 1, and the multiplier 3 makes it 3. Evaluate4 works on four
    // values at once; they are equal here, so the first is enough.
    rate.Evaluate4(float4(0.5f), float4(0.0f)).Store(evaluated);
    EXPECT_EQ(evaluated[0], 3.0f);

    // Between two curves: the script's keys.
    qv::Ref<qv::Array<TarvoEngine::Keyframe>> keys = qv::Array<TarvoEngine::Keyframe>::New(2);
    // The key values 2 and 4 differ from the flat 1, so finding 4 in the upper curve proves that
    // the script's keys arrived.
    keys->Data()[0] = TarvoEngine::Keyframe(0.0f, 2.0f);
    keys->Data()[1] = TarvoEngine::Keyframe(1.0f, 4.0f);
    ManagedCurve between;
    between.m_Mode = 2;
    between.m_CurveMultiplier = 1.0f;
    // Only the upper curve is set; the lower one stays null to show that each is replaced on its
    // own.
    between.m_CurveMax = qv::New<TarvoEngine::AnimationCurve>(keys);
    system->get_emission().set_rateOverTime(between);
    ASSERT_EQ(rate.GetMode(), MinMaxCurveMode::RandomBetweenCurves);
    ASSERT_NE(rate.maxCurve, nullptr);
    ASSERT_NE(rate.minCurve, nullptr);
    EXPECT_EQ(rate.maxCurve->curve.GetKeyCount(), 2);
    EXPECT_EQ(rate.maxCurve->curve.GetKey(1).value, 4.0f);
    EXPECT_EQ(rate.minCurve->curve.GetKeyCount(), 1) << "the null lower curve is the flat 1";

    // Between two constants, and modes no curve has.
    ManagedCurve range;
    // The lower constant goes to minScalar and the upper one to scalar, the field that also holds
    // the single constant and the curve multiplier.
    range.m_Mode = 3;
    range.m_ConstantMin = 1.0f;
    range.m_ConstantMax = 6.0f;
    system->get_emission().set_rateOverTime(range);
    EXPECT_EQ(rate.GetMode(), MinMaxCurveMode::RandomBetweenConstants);
    EXPECT_EQ(rate.minScalar, 1.0f);
    EXPECT_EQ(rate.scalar, 6.0f);
    // Unknown modes fall back to Constant with the upper constant as value. 65536 + 1 is there
    // because cutting it to 16 bits would leave 1, which is Curve; the whole number has to be
    // checked before it is narrowed.
    for (const int32_t mode : {4, -1, 65536 + 1, std::numeric_limits<int32_t>::max()})
    {
        ManagedCurve odd;
        odd.m_Mode = mode;
        odd.m_ConstantMax = 7.0f;
        system->get_emission().set_rateOverTime(odd);
        EXPECT_EQ(rate.GetMode(), MinMaxCurveMode::Constant) << mode;
        EXPECT_EQ(rate.scalar, 7.0f) << mode;
    }

    // Switched off through the system and on again through the module: both setters reach the same
    // native flag.
    system->set_enableEmission(false);
    EXPECT_FALSE(native->GetModules().emissionModule.enabled);
    system->get_emission().set_enabled(true);
    EXPECT_TRUE(native->GetModules().emissionModule.enabled);
}

TEST_F(ManagedParticleSystems, StartColourIsTheInitialModulesConstantColour)
{
    ParticleSystem* native = nullptr;
    qv::Ref<TarvoEngine::ParticleSystem> system = MakeSystem(Make("Glow"), &native);
    // These fractions are exact in a float, so they can be compared with ==. They also show that
    // the colour is not stored in bytes: 0.25 would become 64/255, about 0.251.
    system->set_startColor(TarvoEngine::Color{0.25f, 0.5f, 0.75f, 1.0f});
    const ColorRGBAf stored = native->GetModules().initialModule.startColor.maxColor;
    EXPECT_EQ(stored.r, 0.25f);
    EXPECT_EQ(stored.g, 0.5f);
    EXPECT_EQ(stored.b, 0.75f);
    EXPECT_EQ(stored.a, 1.0f);
}

// After the native system is gone, its managed object and a module taken from it earlier still
// exist. What they do then depends on the path of the call: methods of the system raise the plain
// exception, module setters raise the module's message, and the rate getters answer 0.
TEST_F(ManagedParticleSystems, ADestroyedSystemRaisesAndModulesOfNoneRaiseTheirOwnMessage)
{
    qv::Ref<TarvoEngine::ParticleSystem> system = MakeSystem(Make("Gone"));
    // A rate other than zero, so that the zeros read after the destruction cannot be the old
    // value.
    system->set_emissionRate(4.0f);
    TarvoEngine::ParticleSystemEmissionModule kept = system->get_emission();
    TarvoEngine::Object::DestroyImmediate(system);

    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { system->get_isPlaying(); }).get()), "NullReferenceException: ");
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { system->Play(); }).get()), "NullReferenceException: ");
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { system->GetParticles(Records(1)); }).get()),
              "NullReferenceException: ");
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { kept.set_enabled(false); }).get()), kOwnModuleText);
    // set_emissionRate is called on the system but goes through its emission module, so it raises
    // the module's message.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { system->set_emissionRate(2.0f); }).get()), kOwnModuleText);
    EXPECT_EQ(kept.get_rateOverTimeMultiplier(), 0.0f);
    EXPECT_EQ(system->get_emissionRate(), 0.0f);

    TarvoEngine::ParticleSystemEmissionModule own; // made by a script: no system
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { own.set_rateOverTime(ManagedCurve(1.0f)); }).get()), kOwnModuleText);
    EXPECT_EQ(own.get_rateOverTimeMultiplier(), 0.0f);
}

TEST_F(ManagedParticleSystems, LegacyEmitterSettingsStoreNegativesAsZero)
{
    GameObject* go = Make("Legacy");
    // The component is added by its runtime type, which yields a general component pointer. The
    // cast is right because the test class derives from ParticleEmitter.
    auto* native = static_cast<ParticleEmitter*>(AddComponent(*go, ::TypeOf<BindingParticleEmitter>()));
    qv::Ref<TarvoEngine::ParticleEmitter> emitter =
        qv::AsObject<TarvoEngine::ParticleEmitter>(GetOrCreateScriptingWrapper(native));
    ASSERT_FALSE(emitter.IsNull()) << "a kind of the legacy emitter wraps as a managed ParticleEmitter";

    // Pairs a managed setter with the native field it must write, as member pointers, so one loop
    // covers all the pairs and a setter wired to the wrong field fails.
    struct Setter
    {
        void (TarvoEngine::ParticleEmitter::*set)(float);
        float ParticleEmitter::*field;
    };
    const Setter setters[] = {
        {&TarvoEngine::ParticleEmitter::set_minSize, &ParticleEmitter::minSize},
        {&TarvoEngine::ParticleEmitter::set_maxSize, &ParticleEmitter::maxSize},
        {&TarvoEngine::ParticleEmitter::set_minEnergy, &ParticleEmitter::minEnergy},
        {&TarvoEngine::ParticleEmitter::set_maxEnergy, &ParticleEmitter::maxEnergy},
        {&TarvoEngine::ParticleEmitter::set_minEmission, &ParticleEmitter::minEmission},
        {&TarvoEngine::ParticleEmitter::set_maxEmission, &ParticleEmitter::maxEmission},
    };
    for (size_t i = 0; i < std::size(setters); ++i)
    {
        const Setter& s = setters[i];
        ((*emitter).*s.set)(-2.0f);
        // -2 is stored as 0, while 3.5 below passes unchanged.
        EXPECT_EQ(native->*s.field, 0.0f) << "setter " << i;
        ((*emitter).*s.set)(3.5f);
        EXPECT_EQ(native->*s.field, 3.5f) << "setter " << i;
        ((*emitter).*s.set)(std::numeric_limits<float>::quiet_NaN());
        // A comparison with NaN is false, so a test for values below zero lets it through. isnan
        // is needed here because NaN is not equal to itself.
        EXPECT_TRUE(std::isnan(native->*s.field)) << "setter " << i << ": NaN is kept";
    }

    // From here on native points to a destroyed object; only the managed emitter may still be
    // used, and its setter raises.
    TarvoEngine::Object::DestroyImmediate(emitter);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { emitter->set_minSize(1.0f); }).get()), "NullReferenceException: ");
}

// Guards the size of the call tables. Adding or removing a call means changing its own count and
// the sum, 9 + 3 + 6 = 18.
TEST_F(ManagedParticleSystems, TheThreeTablesHoldEighteenCalls)
{
    size_t systemCalls = 0, moduleCalls = 0, emitterCalls = 0;
    // The functions are called just for the count they write through the pointer; the tables they
    // return are not used here.
    ParticleSystemInternalCalls(&systemCalls);
    ParticleSystemEmissionModuleInternalCalls(&moduleCalls);
    ParticleEmitterInternalCalls(&emitterCalls);
    EXPECT_EQ(systemCalls, 9u);
    EXPECT_EQ(moduleCalls, 3u);
    // One call for each of the six setters tested above.
    EXPECT_EQ(emitterCalls, 6u);
    EXPECT_EQ(systemCalls + moduleCalls + emitterCalls, 18u);
}
