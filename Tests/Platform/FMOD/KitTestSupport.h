/*
 * Gives the kit's tests a ready configuration, a way to start a system and a DSP unit that reports
 * back. SetUp installs the WAV sink, Start creates and initialises the system, and MakeUnit turns
 * a TestUnit into a DSP by passing its address as user data. The create callback copies that
 * address to `plugindata`, where the later callbacks find the record, so a test can read it after
 * Mix. The record must therefore outlive the DSP, which is why Unit stores it in the fixture and
 * TearDown releases the system before the members go.
 */
#pragma once
// Shared set-up of the kit stand-in's suite: a started system on the WAV sink in a temporary folder,
// mixing only the blocks a test asks for, and small custom units that record what the mixer does.
#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODStandIn.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Tests/Common/AudioKitTestSupport.h"
#include "Tests/Common/TemporaryFolder.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// What a test unit does with its block, and what it saw.
struct TestUnit
{
    enum Kind
    {
        Source, // writes `value` everywhere
        Gain,   // input x `value`
        Silent, // writes nothing
    };
    Kind kind = Source;
    float value = 0.0f;
    // The counters and the flag are atomic because callbacks may run on a mixer thread while a
    // test reads them. The plain fields below have no such protection: read them when no block is
    // being mixed.
    std::atomic<int> creates{0};
    std::atomic<int> reads{0};
    std::atomic<int> releases{0};
    // Stays 0 unless a read comes after the release callback.
    std::atomic<int> readsAfterRelease{0};
    std::atomic<bool> released{false};
    int lastInChannels = 0;
    int lastOutChannels = 0;
    unsigned int lastLength = 0;
    // -1 lies outside the described range of 0 to 2, so it shows that no value has been set yet.
    float lastParameter = -1.0f;
    // What the create callback answers. Set it before MakeUnit to play a unit whose creation
    // fails.
    FMOD_RESULT createResult = FMOD_OK;
};

// Finds the record through the DSP's user data. Create needs this route because `plugindata` isn't
// filled in yet.
inline TestUnit* TestUnitOf(FMOD_DSP_STATE* state)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    return static_cast<TestUnit*>(data);
}

inline FMOD_RESULT TestUnitCreate(FMOD_DSP_STATE* state)
{
    TestUnit* unit = TestUnitOf(state);
    ++unit->creates;
    // Set even when createResult is a failure, so a release that follows still finds the record.
    state->plugindata = unit;
    return unit->createResult;
}

// Marks the record but frees nothing, because the test owns it and reads it afterwards.
inline FMOD_RESULT TestUnitRelease(FMOD_DSP_STATE* state)
{
    TestUnit* unit = static_cast<TestUnit*>(state->plugindata);
    unit->released = true;
    ++unit->releases;
    return FMOD_OK;
}

// Notes the call's shape, then fills the block according to the unit's kind. Gain walks `in` with
// the output's count, so it needs equal channel counts on both sides. Silent leaves `out` as it
// was handed over.
inline FMOD_RESULT TestUnitRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                                int outChannels)
{
    TestUnit* unit = static_cast<TestUnit*>(state->plugindata);
    if (unit->released)
        ++unit->readsAfterRelease;
    ++unit->reads;
    unit->lastInChannels = inChannels;
    unit->lastOutChannels = outChannels;
    unit->lastLength = length;
    // Samples are interleaved, so 128 frames of stereo are 256 floats.
    const size_t floats = static_cast<size_t>(length) * static_cast<size_t>(outChannels);
    if (unit->kind == TestUnit::Source)
        for (size_t i = 0; i < floats; ++i)
            out[i] = unit->value;
    else if (unit->kind == TestUnit::Gain)
        for (size_t i = 0; i < floats; ++i)
            out[i] = in[i] * unit->value;
    return FMOD_OK;
}

// The index is ignored because there is one parameter to set.
inline FMOD_RESULT TestUnitSetParameter(FMOD_DSP_STATE* state, int, float value)
{
    static_cast<TestUnit*>(state->plugindata)->lastParameter = value;
    return FMOD_OK;
}

inline FMOD_RESULT TestUnitGetParameter(FMOD_DSP_STATE* state, int, float* value, char* text)
{
    *value = static_cast<TestUnit*>(state->plugindata)->lastParameter;
    // Needs room for four characters with the terminator.
    std::strcpy(text, "set");
    return FMOD_OK;
}

// Static, because descriptions carry just a pointer to the array and go out of scope long before
// the units do. Test units share it.
inline FMOD_DSP_PARAMETERDESC* TestUnitParameters()
{
    static FMOD_DSP_PARAMETERDESC parameters[1] = {{0.0f, 2.0f, 1.0f, "amount", "x", "how much"}};
    return parameters;
}

inline FMOD_DSP_DESCRIPTION TestUnitDescription(TestUnit& unit, const char* name = "TestUnit")
{
    FMOD_DSP_DESCRIPTION description = {};
    // The description starts zeroed and the last byte is never written, so a name that is too long
    // is cut and still terminated.
    std::strncpy(description.name, name, sizeof description.name - 1);
    description.create = &TestUnitCreate;
    description.release = &TestUnitRelease;
    description.read = &TestUnitRead;
    description.setparameter = &TestUnitSetParameter;
    description.getparameter = &TestUnitGetParameter;
    description.numparameters = 1;
    description.paramdesc = TestUnitParameters();
    // The link from the DSP back to its record.
    description.userdata = &unit;
    return description;
}

class KitTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body. TearDown still runs and copes with a null
        // system and an empty m_Kit.
        ASSERT_FALSE(m_Folder.Path().empty());
        wavPath = m_Folder.Path("mix.wav");
        m_Driver = MakeTestDriver("Test output");
        // The configuration is given raw pointers to m_Driver and to wavPath's characters, so both
        // are filled in first and stay unchanged while it is in force.
        m_Kit = std::make_unique<ScopedAudioKitConfiguration>(
            FMOD::StandIn::Configuration{&m_Driver, 1, FMOD::StandIn::Sink::WavFile, wavPath.c_str(), true});
    }
    // The system goes first, while its configuration and the units it may call still exist.
    void TearDown() override
    {
        if (system != nullptr)
            system->release();
        system = nullptr;
        m_Kit.reset();
    }

    // A started on-demand system; null (with a failure) when it did not start.
    FMOD::System* Start(unsigned int blockLength = 64, FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_STEREO)
    {
        EXPECT_EQ(FMOD::System_Create(&system), FMOD_OK);
        if (system == nullptr)
            return nullptr;
        // Mode and block length must be set before init. If init fails, `system` stays set, so
        // TearDown still releases it.
        EXPECT_EQ(system->setSpeakerMode(mode), FMOD_OK);
        EXPECT_EQ(system->setDSPBufferSize(blockLength, 4), FMOD_OK);
        const FMOD_RESULT result = system->init(32, FMOD_INIT_NORMAL, nullptr);
        EXPECT_EQ(result, FMOD_OK);
        return result == FMOD_OK ? system : nullptr;
    }

    // Ask again after each start, since a close takes the master group away.
    FMOD::ChannelGroup* Master()
    {
        FMOD::ChannelGroup* master = nullptr;
        EXPECT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
        return master;
    }

    FMOD::DSP* MakeUnit(TestUnit& unit, const char* name = "TestUnit")
    {
        const FMOD_DSP_DESCRIPTION description = TestUnitDescription(unit, name);
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
        return dsp;
    }

    // A test unit that lives as long as the test (the system may call it until it is released).
    TestUnit& Unit(TestUnit::Kind kind = TestUnit::Source, float value = 0.0f)
    {
        // A deque doesn't move its elements when it grows, so earlier references and the addresses
        // held as user data stay valid. The atomic members couldn't be moved anyway.
        TestUnit& unit = m_Units.emplace_back();
        unit.kind = kind;
        unit.value = value;
        return unit;
    }

    // A failed ASSERT leaves this helper, not the calling test, which goes on with the failure
    // recorded.
    void Mix(unsigned int blocks) { ASSERT_EQ(FMOD::StandIn::MixBlocks(system, blocks), FMOD_OK); }

    // The first sample of the last mixed frame.
    float LastSample()
    {
        const WavFileContents wav = ReadWavFile(wavPath);
        // Steps back one frame from the end: with 256 stereo samples this is index 254, the left
        // one. An empty file gives -1000, which no test signal reaches.
        return wav.samples.empty() ? -1000.0f : wav.samples[wav.samples.size() - static_cast<size_t>(wav.channels)];
    }

    // Null when there is nothing to release. A test that releases it must clear it too.
    FMOD::System* system = nullptr;
    std::string wavPath;

  private:
    std::deque<TestUnit> m_Units; // outlives the system, released in TearDown
    TemporaryFolder m_Folder;
    FMOD::StandIn::Driver m_Driver = {};
    std::unique_ptr<ScopedAudioKitConfiguration> m_Kit;
};
