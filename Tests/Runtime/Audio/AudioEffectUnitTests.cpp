/*
 * Exercises the path from a plugin's effect definition to a working FMOD DSP unit. A handle is
 * initialised from a definition, CreateUnit makes the unit and hangs an AudioEffectState on it as
 * user data, and the EffectUnit forwarders find that state again to call the plugin's callbacks.
 * An EffectProbe given as the effect's data steers the results and counts the calls, so it has to
 * outlive its unit; each test releases its units before the probe goes. Some tests call the
 * forwarders directly, others attach the unit to a channel group and mix blocks. The last test
 * gets its handles from the manager's registry instead.
 */
#include "AudioTestSupport.h"
#include "Runtime/Audio/AudioPluginRegistry.h"

#include <functional>
#include <vector>

namespace
{
// A kit system of its own (no manager needed): the effect units are made on it.
class EffectUnitTest : public AudioManagerTest
{
  protected:
    // The base set-up has to run first, as Start and the manager depend on it. If Start fails, the
    // fatal assertion keeps the test body from running with a null system.
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        ASSERT_TRUE(Start());
        system = manager->GetFMODSystem();
    }

    // Borrowed from the manager, so it is not released here.
    FMOD::System* system = nullptr;
};

// Builds by hand the record that the kit passes to DSP callbacks, so a forwarder can be called
// without mixing. Only the unit is filled in; the forwarder has to reach the effect state through
// the unit's user data.
FMOD_DSP_STATE KitStateOf(FMOD::DSP* unit)
{
    return {unit, nullptr};
}

TEST_F(EffectUnitTest, ADefinitionWithoutCallbacksAnswersZeroFromEveryForwarder)
{
    // Zeroed, so every callback is null and the name stays terminated after the bounded copy
    // below.
    AudioEffectDefinition definition = {};
    std::strncpy(definition.name, "Empty", sizeof definition.name - 1);
    EffectDefinitionHandle handle;
    ASSERT_TRUE(handle.Init(definition));
    FMOD::DSP* unit = handle.CreateUnit(system, nullptr, nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    FMOD_DSP_STATE state = KitStateOf(unit);
    float in[4] = {1, 2, 3, 4};
    float out[4] = {};
    float value = 0.0f;
    char text[16] = {};
    // The entries run in this order, and release must stay last: it ends the unit that the others
    // use.
    const std::pair<const char*, std::function<FMOD_RESULT()>> forwarders[] = {
        {"reset", [&] { return EffectUnitReset(&state); }},
        {"read", [&] { return EffectUnitRead(&state, in, out, 2, 2, 2); }},
        {"set position", [&] { return EffectUnitSetPosition(&state, 10); }},
        {"set parameter", [&] { return EffectUnitSetParameter(&state, 0, 1.0f); }},
        {"get parameter", [&] { return EffectUnitGetParameter(&state, 0, &value, text); }},
        {"kit reset", [&] { return unit->reset(); }},
        {"release", [&] { return unit->release(); }},
    };
    for (const auto& [name, forward] : forwarders)
        EXPECT_EQ(forward(), FMOD_OK) << name;
}

TEST_F(EffectUnitTest, ACreateThatRefusesBecomesUnsupportedAndLeavesNoUnit)
{
    EffectProbe probe;
    // A non-zero result makes the plugin's create callback refuse. It is called once, its release
    // callback is not called for an effect that never came to be, and the caller's spatial pointer
    // stays null.
    probe.createResult = 1;
    EffectDefinitionHandle handle;
    ASSERT_TRUE(handle.Init(ProbeDefinition("Refusing", kAudioEffectSpatializer)));
    AudioEffectSpatialData* spatial = nullptr;
    EXPECT_EQ(handle.CreateUnit(system, &probe, nullptr, &spatial), nullptr);
    EXPECT_EQ(probe.creates.load(), 1);
    EXPECT_EQ(probe.releases.load(), 0);
    EXPECT_EQ(spatial, nullptr);

    // The forwarder itself, on a unit whose state says the same.
    probe.createResult = 0;
    FMOD::DSP* unit = handle.CreateUnit(system, &probe, nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    // The unit now exists, so flipping the result and calling the create forwarder again exercises
    // the failure on a live state.
    probe.createResult = 1;
    FMOD_DSP_STATE state = KitStateOf(unit);
    AudioEffectState* effect = probe.lastState;
    AudioEffectSpatialData* spatialBefore = static_cast<AudioEffectSpatialData*>(effect->spatialData);
    // The existing spatial data is set aside so that the check below can tell that a refused
    // create leaves none behind. It is put back before the release, so the unit goes with the data
    // it was made with.
    effect->spatialData = nullptr;
    EXPECT_EQ(EffectUnitCreate(&state), FMOD_ERR_UNSUPPORTED);
    EXPECT_EQ(effect->spatialData, nullptr);
    effect->spatialData = spatialBefore;
    EXPECT_EQ(unit->release(), FMOD_OK);
    EXPECT_EQ(probe.releases.load(), 1);
}

TEST_F(EffectUnitTest, ForwardersOfAUnitWithoutAStateAnswerInvalidHandle)
{
    EffectProbe probe;
    EffectDefinitionHandle handle;
    ASSERT_TRUE(handle.Init(ProbeDefinition("Probe")));
    FMOD::DSP* unit = handle.CreateUnit(system, &probe, nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    void* effect = nullptr;
    unit->getUserData(&effect);
    // Taking the user data away leaves a live unit with no effect state, which the forwarders must
    // report instead of calling the plugin; the process count stays 0.
    unit->setUserData(nullptr);
    FMOD_DSP_STATE state = KitStateOf(unit);
    float buffer[4] = {};
    float value = 0.0f;
    EXPECT_EQ(EffectUnitRead(&state, buffer, buffer, 2, 2, 2), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(EffectUnitReset(&state), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(EffectUnitGetParameter(&state, 0, &value, nullptr), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(EffectUnitRelease(nullptr), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(probe.processes.load(), 0);
    // Put back before the release, which needs the state to clean up after the effect.
    unit->setUserData(effect);
    EXPECT_EQ(unit->release(), FMOD_OK);
}

TEST_F(EffectUnitTest, AStateCarriesTheHostRecordAndTheCallersData)
{
    // Set before CreateUnit because the new state's flags are drawn from the host record: the two
    // bits here join the side chain bit that comes from the definition.
    GetAudioHostInformation().flags = kAudioHostUpdated | kAudioHostPlayerPaused;
    EffectProbe probe;
    float sideChain[2 * 1024] = {};
    EffectDefinitionHandle handle;
    ASSERT_TRUE(handle.Init(ProbeDefinition("Target", kAudioEffectSideChainTarget)));
    FMOD::DSP* unit = handle.CreateUnit(system, &probe, sideChain, nullptr);
    ASSERT_NE(unit, nullptr);
    AudioEffectState* state = probe.lastState;
    ASSERT_NE(state, nullptr);
    void* userData = nullptr;
    unit->getUserData(&userData);
    EXPECT_EQ(userData, state);
    // Plugins see this record directly, so its size is part of the interface: a field added or
    // resized shows up here.
    EXPECT_EQ(state->structSize, 80u);
    EXPECT_EQ(state->hostAPIVersion, 0x10300u);
    EXPECT_EQ(state->effectData, &probe);
    EXPECT_EQ(state->sideChainBuffer, sideChain);
    EXPECT_EQ(state->hostInformation, &GetAudioHostInformation());
    EXPECT_EQ(state->flags, static_cast<uint32_t>(kAudioEffectStateSideChainTarget | kAudioEffectStateHostUpdated |
                                                  kAudioEffectStatePlayerPaused));
    EXPECT_EQ(state->sampleRate, 48000u);
    EXPECT_EQ(state->dspBufferLength, 1024u);
    EXPECT_EQ(state->unit, unit);
    EXPECT_EQ(state->adapter, handle.GetAdapter());
    EXPECT_EQ(state->spatialData, nullptr);

    ASSERT_EQ(manager->GetChannelGroup_NoFX_UseVolume()->addDSP(unit, nullptr), FMOD_OK);
    // The blocks are 1024 samples long and begin at clocks 0 and 1024. The previous tick also
    // reads 1024 afterwards, since it is brought up to the current one when a block is done rather
    // than left at the block before.
    Mix(2);
    EXPECT_EQ(probe.processes.load(), 2);
    EXPECT_EQ(state->currentDSPTick, 1024u); // the host clock when the second block began
    EXPECT_EQ(state->previousDSPTick, 1024u);
    EXPECT_EQ(unit->release(), FMOD_OK);
}

TEST_F(EffectUnitTest, ASideChainTargetSkippedForABlockClearsTheStaleDataFirst)
{
    EffectProbe probe;
    float sideChain[2 * 64];
    EffectDefinitionHandle handle;
    ASSERT_TRUE(handle.Init(ProbeDefinition("Target", kAudioEffectSideChainTarget)));
    FMOD::DSP* unit = handle.CreateUnit(system, &probe, sideChain, nullptr);
    ASSERT_NE(unit, nullptr);
    FMOD_DSP_STATE state = KitStateOf(unit);
    float in[2 * 64] = {};
    float out[2 * 64] = {};
    struct Step
    {
        uint64_t hostClock;
        float seenByProcess;
        float leftBehind;
    };
    // The senders fill 7s before each block; a block that follows the last one by exactly its
    // length reads them and clears after; any other gap clears before.
    const Step steps[] = {
        {1000, 0.0f, 0.0f}, {1064, 7.0f, 0.0f}, {1128, 7.0f, 0.0f}, {1256, 0.0f, 0.0f}, {1320, 7.0f, 0.0f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.hostClock);
        std::fill(std::begin(sideChain), std::end(sideChain), 7.0f);
        // Nothing is mixed in this test, so the clock that the forwarder compares with its last
        // tick is moved by hand.
        GetAudioHostInformation().dspClock = step.hostClock;
        ASSERT_EQ(EffectUnitRead(&state, in, out, 64, 2, 2), FMOD_OK);
        EXPECT_EQ(probe.sideChainSeen, step.seenByProcess);
        EXPECT_EQ(sideChain[0], step.leftBehind);
        // The last element is checked along with the first to show that the whole buffer is
        // cleared, both channels of all 64 frames.
        EXPECT_EQ(sideChain[2 * 64 - 1], step.leftBehind);
    }
    EXPECT_EQ(unit->release(), FMOD_OK);
}

TEST_F(EffectUnitTest, SpatializersGetTwoIdentityMatricesThroughTheOutArgument)
{
    EffectProbe probe;
    EffectDefinitionHandle handle;
    ASSERT_TRUE(handle.Init(ProbeDefinition("Spatial", kAudioEffectSpatializer)));
    EXPECT_TRUE(handle.IsSpatializer());
    AudioEffectSpatialData* spatial = nullptr;
    FMOD::DSP* unit = handle.CreateUnit(system, &probe, nullptr, &spatial);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(spatial, nullptr);
    // The out argument points at the state's own spatial data, not at a copy, so it must not be
    // used after the unit is released.
    EXPECT_EQ(probe.lastState->spatialData, spatial);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, which is what i % 5 == 0 picks
    // out.
    for (const float(&matrix)[16] : spatial->matrices)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    for (float reserved : spatial->reserved)
        EXPECT_EQ(reserved, 0.0f);
    EXPECT_EQ(unit->release(), FMOD_OK);
}

// Adds the index to the value so that one number shows both arrived: parameter 1 set to 4 gives 5.
int ProbeSetFloat(AudioEffectState* state, int index, float value)
{
    ProbeOf(state).value = value + static_cast<float>(index);
    return 0;
}

TEST_F(EffectUnitTest, TheAdapterKeepsItsOwnCopyOfTheDefinitionAndItsParameters)
{
    AudioEffectParameterDefinition parameters[2] = {};
    std::strcpy(parameters[0].name, "Cutoff");
    std::strcpy(parameters[0].unit, "Hz");
    // A writable array rather than a literal, so the text can be overwritten after Init. It holds
    // 17 bytes and the later text needs 16.
    char description[] = "corner frequency";
    parameters[0].description = description;
    parameters[0].min = 10.0f;
    parameters[0].max = 20000.0f;
    parameters[0].defaultValue = 5000.0f;
    std::strcpy(parameters[1].name, "Q");
    parameters[1].max = 10.0f;
    AudioEffectDefinition definition = ProbeDefinition("Filter");
    definition.parameterCount = 2;
    definition.parameterDefinitions = parameters;
    definition.setFloatParameter = &ProbeSetFloat;
    EffectDefinitionHandle handle;
    ASSERT_TRUE(handle.Init(definition));
    // What the caller does to its records afterwards changes nothing.
    std::strcpy(description, "something else!");
    std::strcpy(parameters[0].name, "Other");
    definition.name[0] = 'X';

    const FMOD_DSP_DESCRIPTION& kit = handle.GetAdapter()->GetDescription();
    EXPECT_STREQ(kit.name, "Filter");
    ASSERT_EQ(kit.numparameters, 2);
    EXPECT_STREQ(kit.paramdesc[0].name, "Cutoff");
    EXPECT_STREQ(kit.paramdesc[0].label, "Hz");
    EXPECT_STREQ(kit.paramdesc[0].description, "corner frequency");
    EXPECT_EQ(kit.paramdesc[0].min, 10.0f);
    EXPECT_EQ(kit.paramdesc[0].max, 20000.0f);
    EXPECT_EQ(kit.paramdesc[0].defaultval, 5000.0f);
    // A parameter without a description keeps a null pointer; it does not become an empty text.
    EXPECT_EQ(kit.paramdesc[1].description, nullptr);
    const AudioEffectDefinition* copy = handle.GetDefinition();
    EXPECT_STREQ(copy->parameterDefinitions[0].description, "corner frequency");
    // The kit's table and the copied definition point at the same copied text, so both depend on
    // the adapter staying alive.
    EXPECT_EQ(copy->parameterDefinitions[0].description, kit.paramdesc[0].description);
    EXPECT_STREQ(handle.GetName(), "Filter");

    EffectProbe probe;
    FMOD::DSP* unit = handle.CreateUnit(system, &probe, nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    // The unit outlives the handle: it holds its own reference to the adapter.
    handle.Release();
    ASSERT_EQ(unit->setParameter(1, 4.0f), FMOD_OK);
    EXPECT_EQ(probe.value, 5.0f);
    ASSERT_EQ(manager->GetChannelGroup_FX_UseVolume()->addDSP(unit, nullptr), FMOD_OK);
    Mix(1);
    EXPECT_EQ(probe.processes.load(), 1);
    EXPECT_EQ(unit->release(), FMOD_OK);
}

TEST_F(EffectUnitTest, AHandleOfAKitTypeMakesThatUnit)
{
    // A handle can also name a built-in kit effect, which needs no definition and no Init. A
    // default handle names nothing and makes no unit.
    EffectDefinitionHandle handle(FMOD_DSP_TYPE_SFXREVERB);
    FMOD::DSP* unit = handle.CreateUnit(system, nullptr, nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(KitUnitName(unit), "SFX Reverb");
    EXPECT_EQ(unit->release(), FMOD_OK);
    EXPECT_EQ(EffectDefinitionHandle().CreateUnit(system, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(EffectUnitTest, RefreshingTheRegistryKeepsKnownEffectsAddsNewOnesAndDropsVanishedOnes)
{
    ScopedPluginLibrary library;
    AudioEffectDefinition echo = ProbeDefinition("Echo");
    AudioEffectDefinition spatial = ProbeDefinition("Spatial", kAudioEffectSpatializer);
    AudioEffectDefinition other = ProbeDefinition("Other");
    // The library reports whatever this list points at, and a change to it reaches the manager at
    // the next GetRegisteredEffects call.
    g_LibraryDefinitions = {&echo, &spatial};

    int count = 0;
    EffectDefinitionHandle** handles = manager->GetRegisteredEffects(&count);
    ASSERT_EQ(count, 2);
    // Copied out because the returned array belongs to the registry and the next refresh may
    // rearrange it. Comparing the pointers shows that known effects keep their handles instead of
    // being made anew.
    const std::vector<EffectDefinitionHandle*> first(handles, handles + count);
    handles = manager->GetRegisteredEffects(&count);
    EXPECT_EQ(std::vector<EffectDefinitionHandle*>(handles, handles + count), first);

    EXPECT_EQ(manager->FindEffectByName("Spatial"), first[1]);
    // Names must match in full; a prefix finds nothing.
    EXPECT_EQ(manager->FindEffectByName("Spatia"), nullptr);
    dynamic_array<EffectDefinitionHandle*> spatializers(kMemDynamicArray);
    manager->GetSpatializerEffects(spatializers);
    ASSERT_EQ(spatializers.size(), 1u);
    EXPECT_EQ(spatializers[0], first[1]);

    // "Echo" is gone from the library: its handle goes, and the last one ("Other", new) takes its place.
    g_LibraryDefinitions = {&spatial, &other};
    // New effects are added before vanished ones are dropped: Echo, Spatial becomes Echo, Spatial,
    // Other, and then the last entry moves into Echo's place, giving Other, Spatial. An index into
    // this array is therefore not stable across refreshes, but a surviving handle pointer is.
    handles = manager->GetRegisteredEffects(&count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(handles[0]->GetName(), "Other");
    EXPECT_EQ(handles[1], first[1]);
    EXPECT_EQ(manager->FindEffectByName("Echo"), nullptr);

    // Units made from a handle outlive it.
    EffectProbe probe;
    FMOD::DSP* unit = manager->FindEffectByName("Other")->CreateUnit(system, &probe, nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    g_LibraryDefinitions.clear();
    // This refresh drops every handle, including the one the unit came from. The unit must still
    // process a block afterwards, because it holds its own reference to the adapter.
    manager->GetRegisteredEffects(&count);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(manager->GetChannelGroup_FX_UseVolume()->addDSP(unit, nullptr), FMOD_OK);
    Mix(1);
    EXPECT_EQ(probe.processes.load(), 1);
    EXPECT_EQ(unit->release(), FMOD_OK);
}
} // namespace
