/*
 * Checks the sub-emitter module on live particle systems: which entries it collects, the records
 * an update job gets from them, which parent particles feed a birth entry, and how both stored
 * forms are read. Each test writes the entry list directly; an entry names its emitter by instance
 * ID, so a list can also refer to nothing or to an object of the wrong kind. No system is ticked
 * as a whole: collecting, job building and the birth pass are called one at a time.
 */
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cfloat>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace sub_emitter_tests
{
// Owns a game object with one particle system; the destructor destroys the tree, so copying is
// deleted to keep two holders from destroying it twice. go must stay declared before ps, which is
// built from it.
struct SystemObject
{
    GameObject* go;
    ParticleSystem* ps;
    explicit SystemObject(bool active = true) : go(MakeGameObject("Sub", active)), ps(AddComponent<ParticleSystem>(go))
    {
        // The fixed seed makes the random start delay and the generator comparison below
        // repeatable.
        ps->GetSettings().autoRandomSeed = false;
        ps->GetSettings().randomSeed = 11;
        ps->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
    }
    ~SystemObject() { DestroyGameObjectTree(go); }
    SystemObject(const SystemObject&) = delete;
    SystemObject& operator=(const SystemObject&) = delete;
    SubModule& Sub() { return ps->GetModules().subModule; }
};

SubEmitterData Entry(ParticleSystem* system, SubEmitterType type, int32_t properties = 0)
{
    return SubEmitterData{PPtr<ParticleSystem>(system), static_cast<int32_t>(type), properties};
}

struct Collected
{
    std::vector<ParticleSystem*> systems;
    std::vector<int32_t> properties;
    // The counts start at 9 so that a collect which leaves them unwritten shows: the disabled case
    // expects a sum of 0 and would see 27.
    uint32_t birth = 9, collision = 9, death = 9;
};

Collected Collect(const SystemObject& owner)
{
    Collected c;
    const size_t n = owner.ps->GetModules().subModule.GetSubEmitterCount();
    c.systems.resize(n);
    c.properties.resize(n);
    // Only raw pointers are passed, so both arrays must be sized beforehand; they are cut to the
    // number written afterwards, which may be smaller.
    const size_t written = owner.ps->GetModules().subModule.CollectSubEmitters(
        owner.ps, c.systems.data(), c.properties.data(), c.birth, c.collision, c.death);
    c.systems.resize(written);
    c.properties.resize(written);
    return c;
}

// What a spawn was asked for.
struct Spawn
{
    SubEmitterType kind;
    uint32_t record;
    size_t particle;
    float t;
};
// Takes the place of a job's spawn callback and keeps the request without emitting anything.
// spawnContext must point to a vector of Spawn, since the cast is unchecked.
void RecordSpawn(ParticleUpdateJobData& d, EmissionState&, const SubEmitterRecord&, ParticleArrays&,
                 SubEmitterType kind, uint32_t recordIndex, size_t particleIndex, float t, float, float)
{
    static_cast<std::vector<Spawn>*>(d.spawnContext)->push_back(Spawn{kind, recordIndex, particleIndex, t});
}
} // namespace sub_emitter_tests

using sub_emitter_tests::Entry;
using sub_emitter_tests::SystemObject;

TEST(SubModule, CollectsLiveDistinctEntriesGroupedBirthCollisionDeath)
{
    SystemObject owner, a, b, inactive(false);
    owner.Sub().enabled = true;
    // Four entries give two systems: b is listed twice as Birth but counts once, and the system on
    // the inactive game object is dropped. Birth comes before Death, so b leads although a is
    // listed first.
    owner.Sub().subEmitters = {Entry(a.ps, SubEmitterType::Death, 4), Entry(b.ps, SubEmitterType::Birth, 1),
                               Entry(b.ps, SubEmitterType::Birth, 2), Entry(inactive.ps, SubEmitterType::Birth)};
    const sub_emitter_tests::Collected c = sub_emitter_tests::Collect(owner);
    EXPECT_EQ(c.systems, (std::vector<ParticleSystem*>{b.ps, a.ps}));
    EXPECT_EQ(c.birth, 1u);
    EXPECT_EQ(c.collision, 0u);
    EXPECT_EQ(c.death, 1u);
    EXPECT_EQ(c.properties[1], 4);

    owner.Sub().enabled = false;
    const sub_emitter_tests::Collected off = sub_emitter_tests::Collect(owner);
    EXPECT_TRUE(off.systems.empty()) << "a disabled module collects nothing";
    EXPECT_EQ(off.birth + off.collision + off.death, 0u);
}

TEST(SubModule, MissingForeignSelfAndUnknownTypeEntriesAreLeftOut)
{
    SystemObject owner, a;
    owner.Sub().enabled = true;
    owner.Sub().subEmitters = {SubEmitterData{PPtr<ParticleSystem>(987654), 0, 0}};
    EXPECT_EQ(owner.Sub().GetSubEmitterCount(), 0u) << "a lone missing emitter";
    owner.Sub().subEmitters = {SubEmitterData{PPtr<ParticleSystem>(a.go->GetInstanceID()), 0, 0}};
    EXPECT_EQ(owner.Sub().GetSubEmitterCount(), 0u) << "a game object is not a particle system";

    ConsoleCapture console;
    // Only the Collision entry for a survives: the first entry names the owner itself, and 3 and
    // -1 are no valid kinds even though they refer to a live system.
    owner.Sub().subEmitters = {Entry(owner.ps, SubEmitterType::Birth), Entry(a.ps, SubEmitterType::Collision),
                               SubEmitterData{PPtr<ParticleSystem>(a.ps), 3, 0},
                               SubEmitterData{PPtr<ParticleSystem>(a.ps), -1, 0}};
    // Collecting twice shows that the result is stable while the self-reference error is not
    // logged again.
    for (int round = 0; round < 2; ++round)
    {
        const sub_emitter_tests::Collected c = sub_emitter_tests::Collect(owner);
        EXPECT_EQ(c.systems, (std::vector<ParticleSystem*>{a.ps}));
        EXPECT_EQ(c.collision, 1u);
        EXPECT_EQ(c.birth + c.death, 0u);
    }
    EXPECT_EQ(console.Count(SubModule::kSelfReferenceError), 1u) << "once per system";
}

TEST(SubModule, UpdateRecordsAreGroupedAndBirthRecordsCarryTheChildsTiming)
{
    SystemObject owner, looping, once, dying;
    looping.ps->GetSettings().looping = true;
    looping.ps->GetModules().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 3.0f);
    ParticleSystemSettings& onceSettings = once.ps->GetSettings();
    onceSettings.looping = false;
    onceSettings.lengthInSec = 2.0f;
    // Reset sets the upper end to 3 and minScalar the lower end to 1; Rebuild follows because the
    // scalar was written directly. The drawn delay must lie in [1, 3].
    onceSettings.startDelay.Reset(MinMaxCurveMode::RandomBetweenConstants, 3.0f);
    onceSettings.startDelay.minScalar = 1.0f;
    onceSettings.startDelay.Rebuild();
    owner.Sub().enabled = true;
    owner.Sub().subEmitters = {Entry(looping.ps, SubEmitterType::Birth, 1), Entry(dying.ps, SubEmitterType::Death),
                               Entry(once.ps, SubEmitterType::Birth, 2)};

    float delays[2] = {0, 0};
    // Both rounds must draw the same delay, so building a job may not advance any random state the
    // delay depends on.
    for (float& delay : delays)
    {
        ParticleUpdateJobData* d = owner.ps->CreateUpdateJobData();
        ASSERT_EQ(d->subEmitterRecords.size(), 3u);
        EXPECT_EQ(d->birthRecordCount, 2u);
        EXPECT_EQ(d->collisionRecordCount, 0u);
        EXPECT_EQ(d->deathRecordCount, 1u);
        // Records are grouped like collected entries: two Birth, no Collision, then Death at index
        // 2 + 0 = 2, although dying was listed second.
        EXPECT_EQ(d->subEmitterRecords[2].system, dying.ps);
        // The order inside the Birth group is not assumed, so records are matched by their system.
        for (int r = 0; r < 2; ++r)
        {
            const SubEmitterRecord& record = d->subEmitterRecords[r];
            if (record.system == looping.ps)
            {
                // A looping child has no end, which the record expresses as the largest float; the
                // other child carries its own length of 2.
                EXPECT_EQ(record.duration, FLT_MAX);
                EXPECT_EQ(record.duration, 3.4028235e38f);
                EXPECT_EQ(record.startLifetime, 3.0f);
                EXPECT_EQ(record.properties, 1);
            }
            else
            {
                ASSERT_EQ(record.system, once.ps);
                EXPECT_EQ(record.duration, 2.0f);
                EXPECT_GE(record.startDelay, 1.0f);
                EXPECT_LE(record.startDelay, 3.0f);
                delay = record.startDelay;
            }
        }
        EXPECT_TRUE(once.ps->GetState().drivenByParent);
        ParticleSystem::DestroyUpdateJobData(d);
    }
    EXPECT_EQ(delays[0], delays[1]) << "the same seed gives the same delay";

    owner.Sub().subEmitters = {SubEmitterData{PPtr<ParticleSystem>(987654), 0, 0}};
    ParticleUpdateJobData* empty = owner.ps->CreateUpdateJobData();
    EXPECT_TRUE(empty->subEmitterRecords.empty());
    ParticleSystem::DestroyUpdateJobData(empty);
}

// A birth entry is fed while the parent particle's age lies in a window that opens at the child's
// start delay and lasts for its duration. With delay 1 and length 2 that is age 1 to 3, so only
// 1.05 and 2.95 of the six ages pass.
TEST(SubModule, BirthEntriesFeedOnlyParentAgesWithinTheChildsDelayAndDuration)
{
    SystemObject owner, child;
    ParticleSystemSettings& cs = child.ps->GetSettings();
    cs.looping = false;
    cs.lengthInSec = 2.0f;
    cs.startDelay.Reset(MinMaxCurveMode::Constant, 1.0f);
    owner.Sub().enabled = true;
    owner.Sub().subEmitters = {Entry(child.ps, SubEmitterType::Birth)};

    // Ages clear of the ends, which the stored age percent rounds.
    const float ages[] = {0.5f, 0.95f, 1.05f, 2.95f, 3.05f, 3.5f};
    std::vector<ScriptParticle> particles;
    for (float age : ages)
    {
        ScriptParticle s{};
        s.axisOfRotation = Vector3f(0, 0, 1);
        s.startSize = Vector3f(1, 1, 1);
        s.startLifetime = 10.0f;
        // Age is expressed through what is left of the lifetime: age 0.95 is stored as 9.05
        // remaining of 10.
        s.remainingLifetime = 10.0f - age;
        particles.push_back(s);
    }
    owner.ps->SetParticles(particles.data(), particles.size());

    std::vector<sub_emitter_tests::Spawn> spawns;
    ParticleUpdateJobData* d = owner.ps->CreateUpdateJobData();
    // The callback and its context must be in place before the birth pass, which reports its
    // spawns through them.
    d->spawnSubEmitter = &sub_emitter_tests::RecordSpawn;
    d->spawnContext = &spawns;
    SubModule::UpdateBirthSubEmitters(*d, owner.ps->GetArrays(), 0, particles.size(), 0.02f);
    ParticleSystem::DestroyUpdateJobData(d);
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[0].particle, 2u);
    // t is the parent's age less the child's delay: 1.05 - 1 = 0.05 here, 2.95 - 1 = 1.95 for the
    // next.
    EXPECT_NEAR(spawns[0].t, 0.05f, 1e-4f);
    EXPECT_EQ(spawns[1].particle, 3u);
    EXPECT_NEAR(spawns[1].t, 1.95f, 1e-4f);
    EXPECT_EQ(spawns[0].kind, SubEmitterType::Birth);
}

namespace sub_emitter_tests
{
// Places the module in a parent type under a fixed field name. OldSubHolder uses the same type
// string and field name, so a record written from the old layout can be read into this one.
struct SubHolder
{
    SubModule module;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(module, "SubModule"); }
};
// Version 1: six fixed references.
struct OldSub
{
    int32_t ids[6] = {0, 0, 0, 0, 0, 0};
    static const char* GetTypeString() { return "SubModule"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        bool enabled = true;
        t.Transfer(enabled, "enabled");
        t.Align();
        static const char* const kNames[6] = {"subEmitterBirth",      "subEmitterBirth1", "subEmitterCollision",
                                              "subEmitterCollision1", "subEmitterDeath",  "subEmitterDeath1"};
        for (int i = 0; i < 6; ++i)
        {
            PPtr<ParticleSystem> reference(ids[i]);
            t.Transfer(reference, kNames[i]);
        }
    }
};
struct OldSubHolder
{
    OldSub module;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(module, "SubModule"); }
};
} // namespace sub_emitter_tests

TEST(SubModuleStoredForm, RoundTripsAndReadsTheSixReferencesOfVersionOne)
{
    sub_emitter_tests::SubHolder in;
    in.module.enabled = true;
    in.module.subEmitters = {SubEmitterData{PPtr<ParticleSystem>(42), 2, 5},
                             SubEmitterData{PPtr<ParticleSystem>(7), 1, 0}};
    const std::vector<uint8_t> bytes = WriteStoredRecord(in, "Holder");
    const TypeTree tree = StoredTypeTree(in, "Holder");
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        sub_emitter_tests::SubHolder out;
        ReadStoredRecord(bytes, out, "Holder", kind, &tree);
        ASSERT_EQ(out.module.subEmitters.size(), 2u);
        EXPECT_EQ(out.module.subEmitters[0].emitter.GetInstanceID(), 42);
        EXPECT_EQ(out.module.subEmitters[0].type, 2);
        EXPECT_EQ(out.module.subEmitters[0].properties, 5);
        EXPECT_EQ(out.module.subEmitters[1].type, 1);
    }

    // The six old slots come in pairs, so the kind is the slot halved: slot 4 gives 2, slot 3
    // gives 1 and slot 1 gives 0. Slot -1 leaves all six references null.
    const struct
    {
        int slot;
        int32_t type;
    } cases[] = {{4, 2}, {-1, 0}, {1, 0}, {3, 1}};
    for (const auto& c : cases)
    {
        sub_emitter_tests::OldSubHolder old;
        if (c.slot >= 0)
            old.module.ids[c.slot] = 99;
        const std::vector<uint8_t> oldBytes = WriteStoredRecord(old, "Holder");
        const TypeTree oldTree = StoredTypeTree(old, "Holder");
        sub_emitter_tests::SubHolder out;
        ReadStoredRecord(oldBytes, out, "Holder", StoredReadKind::Tolerant, &oldTree);
        // Null slots are dropped, except that six null ones still leave a single entry of kind 0
        // with ID 0.
        ASSERT_EQ(out.module.subEmitters.size(), 1u) << c.slot;
        EXPECT_EQ(out.module.subEmitters[0].type, c.type) << c.slot;
        EXPECT_EQ(out.module.subEmitters[0].emitter.GetInstanceID(), c.slot >= 0 ? 99 : 0) << c.slot;
    }
}

// The entries form a ring from a to b to c and back. The argument is the lifetime to start from,
// and each further system adds its own: from a, 1 + 2 + 3 = 6. Returning to the starting system
// adds nothing, or the walk would not end.
TEST(SubModule, ChainLifetimeIsTheLongestPathAndCyclesEnd)
{
    SystemObject a, b, c;
    b.ps->GetModules().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 2.0f);
    c.ps->GetModules().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 3.0f);
    a.Sub().enabled = b.Sub().enabled = c.Sub().enabled = true;
    a.Sub().subEmitters = {Entry(b.ps, SubEmitterType::Death)};
    b.Sub().subEmitters = {Entry(c.ps, SubEmitterType::Birth)};
    c.Sub().subEmitters = {Entry(a.ps, SubEmitterType::Collision)}; // back to the top
    EXPECT_FLOAT_EQ(a.ps->SubEmitterChainLifetime(1.0f), 6.0f);
    EXPECT_FLOAT_EQ(b.ps->SubEmitterChainLifetime(0.0f), 3.0f + 5.0f) << "c, then a's own life of 5";
    a.Sub().enabled = false;
    EXPECT_EQ(a.ps->SubEmitterChainLifetime(1.0f), 0.0f);
}

TEST(SubModule, AParentsModuleResetReachesItsSubEmitterSystems)
{
    SystemObject parent, child, stranger;
    parent.Sub().enabled = true;
    parent.Sub().subEmitters = {Entry(child.ps, SubEmitterType::Death)};
    RandomGenerator4 fresh;
    fresh.Seed(child.ps->GetSettings().randomSeed);
    // Both generators are advanced first, so that a match with the freshly seeded one points to a
    // reset and not to an untouched state.
    for (SystemObject* s : {&child, &stranger})
    {
        uint32_t words[4];
        s->ps->GetModules().collisionModule.GetRandom().Next(words);
    }
    parent.ps->ResetModules();
    // The parent's reset must put the child's generator back to the state given by the child's own
    // seed; the whole generator is compared byte by byte.
    EXPECT_EQ(0, std::memcmp(&child.ps->GetModules().collisionModule.GetRandom(), &fresh, sizeof fresh));
    fresh.Seed(stranger.ps->GetSettings().randomSeed);
    EXPECT_NE(0, std::memcmp(&stranger.ps->GetModules().collisionModule.GetRandom(), &fresh, sizeof fresh))
        << "a system that is no sub-emitter is left alone";
}
