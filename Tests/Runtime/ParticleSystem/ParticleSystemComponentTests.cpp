/*
 * Checks the particle system component against live game objects: when it starts, how it is stored
 * and read back, who owns its particle data, where its seeds come from and how it sits in the
 * global update list. Each test builds its systems through a small scope holder, changes settings,
 * modules or state directly, calls one component method and reads the result back. The seed
 * generator, the update list, the playing flag and the platform settings are process-wide, so
 * tests replace them through scopes that put the old value back, or measure the list relative to
 * its size at the start.
 */
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Owns one game object with a particle system on it for the length of a scope. The destructor
// destroys the object with its whole transform tree, so a test that parents holders under each
// other must detach them before they go out of scope.
struct SystemOnObject
{
    GameObject* go;
    ParticleSystem* system;
    // Members are initialised in declaration order and system is made from go, so go has to stay
    // declared first.
    explicit SystemOnObject(bool active = true)
        : go(MakeGameObject("Particles", active)), system(AddComponent<ParticleSystem>(go))
    {
    }
    ~SystemOnObject() { DestroyGameObjectTree(go); }
    // A copy would hold the same object, and the second destructor would destroy it again.
    SystemOnObject(const SystemOnObject&) = delete;
    SystemOnObject& operator=(const SystemOnObject&) = delete;
};

// The settings as data written before "simulationSpeed" had its name.
struct SpeedNamedSystem
{
    // Differs from the reset default of 5, so a value that was not read shows up in the check.
    float lengthInSec = 7.0f;
    float speed = 2.5f;
    // The record carries the component's own type name, so the reader takes it for a stored
    // ParticleSystem.
    static const char* GetTypeString() { return "ParticleSystem"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(5);
        t.Transfer(lengthInSec, "lengthInSec");
        t.Transfer(speed, "speed");
    }
};

// Returns a changed copy; the live settings stay as they are until a caller installs the result
// with SetPlatformSettings.
PlatformSettings WithParticleSeed(int64_t seed)
{
    PlatformSettings s = GetPlatformSettings();
    s.particleSeed = seed;
    return s;
}
} // namespace

TEST(ParticleSystemComponent, PlayOnAwakeStartsOnlyWhenPlayingAndActive)
{
    ASSERT_NE(GetParticleSystemGlobals(), nullptr);
    const struct
    {
        // One condition is switched off per row after the first. Of the load modes tried, 1 starts
        // the system while 16 and 0 leave it stopped even though the other three conditions hold.
        bool gamePlaying, active, playOnAwake;
        uint32_t mode;
        bool expectPlaying;
    } cases[] = {
        {true, true, true, 1, true},   {false, true, true, 1, false}, {true, false, true, 1, false},
        {true, true, false, 1, false}, {true, true, true, 16, false}, {true, true, true, 0, false},
    };
    for (const auto& c : cases)
    {
        // Made while the game does not play, so adding it starts nothing.
        const ScopedGlobal<bool> stopped(&SetGamePlaying, false, IsGamePlaying());
        SystemOnObject s(c.active);
        ASSERT_FALSE(s.system->IsPlaying());
        s.system->GetSettings().playOnAwake = c.playOnAwake;
        // Declared after the system, so it ends first: the game is stopped again before the object
        // is destroyed, and the value found at the start returns last.
        const ScopedGlobal<bool> playing(&SetGamePlaying, c.gamePlaying, false);
        s.system->OnAfterLoad(c.mode);
        EXPECT_EQ(s.system->IsPlaying(), c.expectPlaying)
            << c.gamePlaying << c.active << c.playOnAwake << " mode " << c.mode;
        // A listed system has an index of 0 or more, an unlisted one has -1.
        EXPECT_EQ(s.system->GetUpdateListIndex() >= 0, c.expectPlaying) << "listed while playing";
    }
}

TEST(ParticleSystemComponent, StoredFormRoundTripsAndOldSpeedNameLoads)
{
    SystemOnObject a;
    a.system->GetSettings().lengthInSec = 3.0f;
    a.system->GetSettings().simulationSpeed = 4.0f;
    // 25 differs from the default rate of 10, as the length of 3 differs from 5, so a field
    // skipped by the reader cannot pass by luck.
    a.system->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 25.0f);
    a.system->GetModules().initialModule.maxNumParticles = 12;
    const std::vector<uint8_t> bytes = WriteStoredForm(*a.system);
    const TypeTree tree = StoredTypeTree(*a.system, "ParticleSystem");
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        SystemOnObject b;
        ReadStoredForm(bytes, *b.system, kind, &tree);
        EXPECT_EQ(b.system->GetSettings().lengthInSec, 3.0f);
        EXPECT_EQ(b.system->GetSettings().simulationSpeed, 4.0f);
        EXPECT_EQ(b.system->GetModules().emissionModule.rateOverTime.scalar, 25.0f);
        EXPECT_EQ(b.system->GetModules().initialModule.maxNumParticles, 12);
    }

    SpeedNamedSystem old;
    const std::vector<uint8_t> oldBytes = WriteStoredRecord(old, "ParticleSystem");
    const TypeTree oldTree = StoredTypeTree(old, "ParticleSystem");
    SystemOnObject c;
    // Only the tolerant kind is used here: the record has two fields and an old name, so it has to
    // be matched through its own type tree and not by the component's present layout.
    ReadStoredForm(oldBytes, *c.system, StoredReadKind::Tolerant, &oldTree);
    EXPECT_EQ(c.system->GetSettings().simulationSpeed, 2.5f) << "\"speed\" is the former name";
    EXPECT_EQ(c.system->GetSettings().lengthInSec, 7.0f);
}

TEST(ParticleSystemComponent, SharedDataOutlivesTheDestroyedSystem)
{
    ParticleJobData held;
    {
        SystemOnObject s;
        s.system->GetArrays().Resize(10);
        // The arrays now have two holders, the component and this job data, hence the count of 2.
        // Destroying the component drops it to 1 and leaves the memory in place.
        held = s.system->AcquireJobData();
        EXPECT_EQ(held.arrays->refCount.load(), 2);
    }
    // The component is gone (its deactivation cleared the particles); the job still reads and
    // writes what it holds.
    ASSERT_NE(held.arrays, nullptr);
    held.arrays->Resize(40);
    EXPECT_EQ(held.arrays->Count(), 40u);
    EXPECT_EQ(held.modules->emissionModule.rateOverTime.scalar, 10.0f);
    EXPECT_EQ(held.arrays->refCount.load(), 1);
    ReleaseParticleJobData(held); // the last holder frees both (the leak check sees it otherwise)
    EXPECT_EQ(held.arrays, nullptr);
}

TEST(ParticleSystemComponent, ResetDrawsSeedsFromTheGlobalGenerator)
{
    ParticleSystemGlobals* globals = GetParticleSystemGlobals();
    ASSERT_NE(globals, nullptr);
    // Makes two systems, resets both and returns their seeds. The length of 50 is a marker: seeing
    // 5 afterwards proves that the reset restored the defaults and did more than draw a seed.
    const auto twoResets = []
    {
        SystemOnObject a, b;
        ConsoleCapture console;
        a.system->GetSettings().lengthInSec = 50.0f;
        a.system->ResetWithContext();
        b.system->ResetWithContext();
        EXPECT_EQ(a.system->GetSettings().lengthInSec, 5.0f);
        EXPECT_NE(FindParticleSystemRenderer(*a.system), nullptr) << "a reset gives the system its renderer";
        EXPECT_EQ(console.Text(), "");
        return std::pair<uint32_t, uint32_t>(a.system->GetSettings().randomSeed, b.system->GetSettings().randomSeed);
    };
    const auto [first, second] = twoResets();
    EXPECT_NE(first, second);

    const ScopedGlobal<PlatformSettings> fixed(&SetPlatformSettings, WithParticleSeed(42), GetPlatformSettings());
    EXPECT_EQ(GetParticleSeedGeneratorStart(), 42u);
    // The generator as the class init seeds it under the fixed setting, twice.
    const auto setGenerator = [globals](const RandomGenerator& g) { globals->seedGenerator = g; };
    std::pair<uint32_t, uint32_t> runs[2];
    for (auto& run : runs)
    {
        // The generator is put back to its starting state for each run. Without this the second
        // run would continue the sequence where the first left it, and the pairs would differ.
        const ScopedGlobal<RandomGenerator> generator(setGenerator, RandomGenerator(GetParticleSeedGeneratorStart()),
                                                      globals->seedGenerator);
        run = twoResets();
    }
    const auto run1 = runs[0];
    EXPECT_EQ(runs[0], runs[1]);
    // Adding a component resets it too: the explicit resets take the third and fourth draws.
    RandomGenerator expected(42);
    expected.Next();
    expected.Next();
    EXPECT_EQ(run1.first, expected.Next());
    EXPECT_EQ(run1.second, expected.Next());
}

TEST(ParticleSystemComponent, UpdateListMovesTheLastIntoTheFreedSlot)
{
    // Other systems may be listed already, so the sizes below are compared with this one.
    const size_t before = GetParticleSystemGlobals()->updateList.size();
    SystemOnObject a, b, c;
    for (SystemOnObject* s : {&a, &b, &c})
    {
        s->system->AddToUpdateList();
        s->system->AddToUpdateList(); // listed once
    }
    EXPECT_EQ(GetParticleSystemGlobals()->updateList.size(), before + 3);
    const int32_t slotOfA = a.system->GetUpdateListIndex();
    a.system->RemoveFromUpdateList();
    EXPECT_EQ(a.system->GetUpdateListIndex(), -1);
    // Removal fills the hole with the last entry instead of shifting the rest. With a, b and c
    // listed in that order, c takes a's slot, and its stored index must change with it or its own
    // later removal would hit the wrong entry.
    EXPECT_EQ(c.system->GetUpdateListIndex(), slotOfA);
    EXPECT_EQ(GetParticleSystemGlobals()->updateList[static_cast<size_t>(slotOfA)], c.system);
    a.system->RemoveFromUpdateList(); // not listed: nothing
    EXPECT_EQ(GetParticleSystemGlobals()->updateList.size(), before + 2);
    // Deactivating stops, clears and unlists.
    b.system->Play();
    b.system->GetArrays().Resize(3);
    b.system->Deactivate(0);
    EXPECT_FALSE(b.system->IsPlaying());
    EXPECT_EQ(b.system->GetArrays().Count(), 0u);
    EXPECT_EQ(b.system->GetUpdateListIndex(), -1);
}

TEST(ParticleSystemComponent, CustomSimulationSpaceIsOnlyATransform)
{
    SystemOnObject s;
    ParticleSystemSettings& settings = s.system->GetSettings();
    Transform* transform = s.go->QueryTransform();
    settings.moveWithCustomTransform = PPtr<Transform>(transform);
    EXPECT_EQ(s.system->GetCustomSimulationSpace(), transform);
    // The same reference holding the ID of an object of another class resolves to nothing.
    settings.moveWithCustomTransform = PPtr<Transform>(s.system->GetInstanceID());
    EXPECT_EQ(s.system->GetCustomSimulationSpace(), nullptr);
}

TEST(ParticleSystemComponent, ArraysFollowTheEnabledModules)
{
    SystemOnObject s;
    ParticleModuleSet& m = s.system->GetModules();
    ParticleArrays& a = s.system->GetArrays();
    // Particles exist before the optional arrays are switched on, so each newly enabled array must
    // be brought to the present count of 3.
    a.Resize(3);
    s.system->EnsureArraysForModules();
    EXPECT_FALSE(a.has3DRotation || a.has3DSize || a.hasAngularVelocity || a.hasTrails || a.hasLightBits ||
                 a.hasEmitterVelocity);
    m.initialModule.rotation3D = true;
    m.initialModule.size3D = true;
    m.rotationModule.enabled = true;
    m.trailModule.enabled = true;
    m.lightsModule.enabled = true;
    m.inheritVelocityModule.enabled = true;
    // The curve mode matters: a constant is applied once at birth, whereas a curve needs the
    // emitter velocity kept with the particle.
    m.inheritVelocityModule.m_Curve.Reset(MinMaxCurveMode::Curve, 1.0f);
    s.system->EnsureArraysForModules();
    EXPECT_TRUE(a.has3DRotation && a.has3DSize && a.hasAngularVelocity && a.hasTrails && a.hasLightBits &&
                a.hasEmitterVelocity);
    EXPECT_EQ(a.angularVelocity[0].size(), 3u) << "3D rotation gives x and y angular velocity";
    // Modules switched off: the flags drop (memory stays), except what script data needs.
    m.initialModule.rotation3D = false;
    m.initialModule.size3D = false;
    m.trailModule.enabled = false;
    // The module no longer asks for 3D size, but sizes set by a script would be lost without the
    // extra arrays, so this flag alone keeps them on.
    s.system->GetState().scriptUsed3DSize = true;
    s.system->EnsureArraysForModules();
    EXPECT_FALSE(a.has3DRotation);
    EXPECT_TRUE(a.has3DSize);
    EXPECT_FALSE(a.hasTrails);
    EXPECT_EQ(a.rotation[0].size(), 3u);
}

TEST(ParticleModuleHelpers, SpaceConversionOnlyBetweenDifferentSpaces)
{
    // A quarter turn about z and its inverse. They differ from each other and from the identity,
    // so a swapped direction cannot go unnoticed.
    const Matrix3x3f l2w(0, -1, 0, 1, 0, 0, 0, 0, 1), w2l(0, 1, 0, -1, 0, 0, 0, 0, 1);
    const struct
    {
        bool systemWorld, moduleWorld, converts;
        const Matrix3x3f* expected;
    } cases[] = {{true, false, true, &l2w},
                 {false, true, true, &w2l},
                 {true, true, false, nullptr},
                 {false, false, false, nullptr}};
    for (const auto& c : cases)
    {
        // Filled with 9 to show that both outputs are written even when no conversion is needed:
        // they must then be the identity, not left as they were.
        Matrix3x3f out(9, 9, 9, 9, 9, 9, 9, 9, 9), back(9, 9, 9, 9, 9, 9, 9, 9, 9);
        EXPECT_EQ(GetModuleSpaceConversion(out, c.systemWorld, c.moduleWorld, l2w, w2l), c.converts);
        EXPECT_EQ(GetModuleSpaceConversions(out, back, c.systemWorld, c.moduleWorld, l2w, w2l), c.converts);
        const Matrix3x3f identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
        const Matrix3x3f& want = c.expected != nullptr ? *c.expected : identity;
        // The second output goes the opposite way to the first: a world-space system with a local
        // module gets l2w out and w2l back.
        const Matrix3x3f& wantBack = c.expected == nullptr ? identity : (c.expected == &l2w ? w2l : l2w);
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_EQ(out.m_Data[i], want.m_Data[i]) << c.systemWorld << c.moduleWorld << i;
            EXPECT_EQ(back.m_Data[i], wantBack.m_Data[i]) << c.systemWorld << c.moduleWorld << i;
        }
    }
}

TEST(ParticleSystemComponent, RootSystemAndPlayOnAwakeDownTheHierarchy)
{
    // root (system) - middle (system) - leaf (system); plain (no system) - below (system).
    SystemOnObject root, middle, leaf;
    GameObject* plain = MakeGameObject("Plain", true);
    SystemOnObject below;
    ASSERT_TRUE(middle.go->QueryTransform()->SetParent(root.go->QueryTransform()));
    ASSERT_TRUE(leaf.go->QueryTransform()->SetParent(middle.go->QueryTransform()));
    ASSERT_TRUE(plain->QueryTransform()->SetParent(root.go->QueryTransform()));
    ASSERT_TRUE(below.go->QueryTransform()->SetParent(plain->QueryTransform()));
    EXPECT_EQ(leaf.system->FindRootSystem(), root.system);
    // The search climbs only while the direct parent has a system, so the plain object cuts below
    // off from root two levels up.
    EXPECT_EQ(below.system->FindRootSystem(), below.system) << "the parent carries no system";
    root.system->SetPlayOnAwakeRecursive(false);
    EXPECT_FALSE(root.system->GetSettings().playOnAwake);
    EXPECT_FALSE(middle.system->GetSettings().playOnAwake);
    EXPECT_FALSE(leaf.system->GetSettings().playOnAwake);
    EXPECT_TRUE(below.system->GetSettings().playOnAwake) << "below a transform without a system";
    // Children first, so each tree is destroyed once.
    for (GameObject* go : {below.go, plain, leaf.go, middle.go})
        go->QueryTransform()->SetParent(nullptr);
    // No holder owns this object, so it is destroyed by hand. It no longer has below as a child,
    // whose own holder destroys it.
    DestroyGameObjectTree(plain);
}
