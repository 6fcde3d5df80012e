/*
 * Checks the kit's system object from outside: start and close, refused arguments, drivers, output
 * failures, memory callbacks, error texts, injected failures and self-paced mixing. Fixture tests
 * create `system`, configure it, call init, hang a recording unit under the master group's head,
 * mix a chosen number of blocks, then compare the DSP clock, the WAV file and what the unit saw.
 * Configuration calls have to come before init, because a running system refuses them. Tests that
 * need other drivers or another sink put their own scoped configuration over the fixture's.
 * Anything process-wide that a test changes, such as memory callbacks or the debug level, is put
 * back before it ends.
 */
#include "KitTestSupport.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// One call and the result it must answer.
struct CallCase
{
    // Label printed when the case fails, since the lambda itself says nothing in the output.
    const char* call;
    // Runs when ExpectResults reaches the case, not when the table is built, so it sees the state
    // left by the cases before it.
    std::function<FMOD_RESULT()> run;
    FMOD_RESULT expected;
};

// Runs the cases in list order on whatever system their lambdas captured. A mismatch is reported
// and the run goes on, so one wrong answer doesn't hide the later ones.
void ExpectResults(const std::vector<CallCase>& cases)
{
    for (const CallCase& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.call;
}

// Ties three counts together: blocks asked for, frames on the clock and frames in the file. With
// blocks of 1024, 40 blocks must give 40960 in both places.
TEST_F(KitTest, MixesTheAskedBlocksIntoTheWavSinkAndCountsThemOnItsClock)
{
    ASSERT_NE(Start(1024), nullptr);
    Mix(40);
    // Starts at 1 so that the later check for 0 proves the call wrote the high word.
    unsigned int high = 1;
    unsigned int low = 0;
    ASSERT_EQ(system->getDSPClock(&high, &low), FMOD_OK);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 40u * 1024u);
    // The file is read while the system still runs, so the mixed frames have to be readable there
    // without a close.
    const WavFileContents wav = ReadWavFile(wavPath);
    EXPECT_EQ(wav.frames, 40 * 1024);
    EXPECT_EQ(wav.sampleRate, 48000);
    EXPECT_EQ(wav.channels, 2);
}

// Starts a new system for each speaker mode and checks that the unit's input, its output and the
// WAV file agree on the channel count. MATRIX and RAW have no layout of their own here and are
// expected to mix as stereo.
TEST_F(KitTest, SpeakerModesMixTheirChannelCounts)
{
    const std::pair<FMOD_SPEAKERMODE, int> cases[] = {
        {FMOD_SPEAKERMODE_MONO, 1},     {FMOD_SPEAKERMODE_STEREO, 2},  {FMOD_SPEAKERMODE_QUAD, 4},
        {FMOD_SPEAKERMODE_SURROUND, 5}, {FMOD_SPEAKERMODE_5POINT1, 6}, {FMOD_SPEAKERMODE_7POINT1, 8},
        {FMOD_SPEAKERMODE_MATRIX, 2},   {FMOD_SPEAKERMODE_RAW, 2},
    };
    for (const auto& [mode, channels] : cases)
    {
        // Adds the mode's number to failures in this pass, since the same checks run for eight
        // modes.
        SCOPED_TRACE(mode);
        ASSERT_NE(Start(32, mode), nullptr);
        TestUnit& source = Unit(TestUnit::Source, 0.5f);
        FMOD::DSP* unit = MakeUnit(source);
        FMOD::DSP* head = nullptr;
        Master()->getDSPHead(&head);
        // Hanging the unit under the master head is what makes the mixer pull it. Without the link
        // its read callback would have no path to the output.
        ASSERT_EQ(head->addInput(unit, nullptr), FMOD_OK);
        Mix(1);
        // The source has no inputs of its own, yet its read is still told the full channel count
        // for the input side.
        EXPECT_EQ(source.lastInChannels, channels);
        EXPECT_EQ(source.lastOutChannels, channels);
        EXPECT_EQ(source.lastLength, 32u);
        EXPECT_EQ(ReadWavFile(wavPath).channels, channels);
        // Start overwrites `system`, so this pass's system must be released first. The null that
        // follows keeps TearDown from releasing it a second time.
        system->release();
        system = nullptr;
    }
}

// The system is created but not initialised until the end, so configuration calls are judged on
// their values alone. Limits are tested on both sides: 7999 is refused and 8000 taken, 192000
// taken and 192001 refused.
TEST_F(KitTest, RefusesValuesOutsideWhatEachCallAccepts)
{
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    const FMOD_SOUND_FORMAT f = FMOD_SOUND_FORMAT_PCMFLOAT;
    const FMOD_DSP_RESAMPLER r = FMOD_DSP_RESAMPLER_LINEAR;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Order matters at the end of the list: init with 0 voices must fail and leave the system
    // uninitialised, or the group, update and mix cases after it would not answer
    // FMOD_ERR_UNINITIALIZED.
    ExpectResults({
        {"rate 7999", [&] { return system->setSoftwareFormat(7999, f, 0, 8, r); }, FMOD_ERR_INVALID_PARAM},
        {"rate 8000", [&] { return system->setSoftwareFormat(8000, f, 0, 8, r); }, FMOD_OK},
        {"rate 192000", [&] { return system->setSoftwareFormat(192000, f, 0, 8, r); }, FMOD_OK},
        {"rate 192001", [&] { return system->setSoftwareFormat(192001, f, 0, 8, r); }, FMOD_ERR_INVALID_PARAM},
        {"9 output channels", [&] { return system->setSoftwareFormat(48000, f, 9, 8, r); }, FMOD_ERR_INVALID_PARAM},
        {"block of 0", [&] { return system->setDSPBufferSize(0, 4); }, FMOD_ERR_INVALID_PARAM},
        {"block of 8193", [&] { return system->setDSPBufferSize(8193, 4); }, FMOD_ERR_INVALID_PARAM},
        {"one buffer", [&] { return system->setDSPBufferSize(1024, 1); }, FMOD_ERR_INVALID_PARAM},
        {"speaker mode 8", [&] { return system->setSpeakerMode(FMOD_SPEAKERMODE_MAX); }, FMOD_ERR_INVALID_PARAM},
        {"4096 voices", [&] { return system->setSoftwareChannels(4096); }, FMOD_ERR_INVALID_PARAM},
        {"stream buffer 0", [&] { return system->setStreamBufferSize(0, FMOD_TIMEUNIT_RAWBYTES); },
         FMOD_ERR_INVALID_PARAM},
        {"NaN doppler", [&] { return system->set3DSettings(nan, 1, 1); }, FMOD_ERR_INVALID_FLOAT},
        {"infinite roll-off", [&] { return system->set3DSettings(0, 1, infinity); }, FMOD_ERR_INVALID_FLOAT},
        {"negative roll-off", [&] { return system->set3DSettings(0, 1, -1); }, FMOD_ERR_INVALID_PARAM},
        {"asynchronous reads",
         [&]
         {
             // The other callbacks are null, so the one asynchronous read callback is what gets
             // the call refused.
             return system->setFileSystem(
                 nullptr, nullptr, nullptr, nullptr, [](FMOD_ASYNCREADINFO*, void*) { return FMOD_OK; }, nullptr, -1);
         },
         FMOD_ERR_UNSUPPORTED},
        {"0 voices", [&] { return system->init(0, FMOD_INIT_NORMAL, nullptr); }, FMOD_ERR_INVALID_PARAM},
        {"group before init",
         [&]
         {
             FMOD::ChannelGroup* g;
             return system->createChannelGroup("g", &g);
         },
         FMOD_ERR_UNINITIALIZED},
        {"update before init", [&] { return system->update(); }, FMOD_ERR_UNINITIALIZED},
        {"mix before init", [&] { return FMOD::StandIn::MixBlocks(system, 1); }, FMOD_ERR_UNINITIALIZED},
    });
}

// The mirror of the test before init: the same configuration calls with acceptable values now
// answer FMOD_ERR_INITIALIZED. The float setters separate two kinds of bad value: NaN and
// infinities give INVALID_FLOAT, while a finite value out of range, such as a volume of -0.5,
// gives INVALID_PARAM.
TEST_F(KitTest, ConfigurationIsFixedWhileRunningAndFloatSettersRefuseNonFiniteValues)
{
    ASSERT_NE(Start(), nullptr);
    FMOD::DSP* dsp = MakeUnit(Unit());
    FMOD::DSP* head = nullptr;
    Master()->getDSPHead(&head);
    FMOD::DSPConnection* link = nullptr;
    // The link is kept because its mix level is one of the setters tested below.
    ASSERT_EQ(head->addInput(dsp, &link), FMOD_OK);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Test units describe one parameter, so index 0 reaches the NaN check and index 1 is the first
    // one out of range.
    ExpectResults({
        {"speaker mode", [&] { return system->setSpeakerMode(FMOD_SPEAKERMODE_MONO); }, FMOD_ERR_INITIALIZED},
        {"block length", [&] { return system->setDSPBufferSize(512, 4); }, FMOD_ERR_INITIALIZED},
        {"format",
         [&] { return system->setSoftwareFormat(44100, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR); },
         FMOD_ERR_INITIALIZED},
        {"output", [&] { return system->setOutput(FMOD_OUTPUTTYPE_NOSOUND); }, FMOD_ERR_INITIALIZED},
        {"second init", [&] { return system->init(32, FMOD_INIT_NORMAL, nullptr); }, FMOD_ERR_INITIALIZED},
        {"group volume NaN", [&] { return Master()->setVolume(nan); }, FMOD_ERR_INVALID_FLOAT},
        {"group volume infinite", [&] { return Master()->setVolume(infinity); }, FMOD_ERR_INVALID_FLOAT},
        {"group volume negative", [&] { return Master()->setVolume(-0.5f); }, FMOD_ERR_INVALID_PARAM},
        {"link mix NaN", [&] { return link->setMix(nan); }, FMOD_ERR_INVALID_FLOAT},
        {"link mix -infinity", [&] { return link->setMix(-infinity); }, FMOD_ERR_INVALID_FLOAT},
        {"parameter NaN", [&] { return dsp->setParameter(0, nan); }, FMOD_ERR_INVALID_FLOAT},
        {"parameter index", [&] { return dsp->setParameter(1, 0.5f); }, FMOD_ERR_INVALID_PARAM},
        {"unknown unit type",
         [&]
         {
             FMOD::DSP* d;
             return system->createDSPByType(FMOD_DSP_TYPE_UNKNOWN, &d);
         },
         FMOD_ERR_UNSUPPORTED},
    });
    // Three refused volumes came before this. Reading back the initial 1.0 shows that a refused
    // setter leaves the old value in place.
    float volume = 0.0f;
    Master()->getVolume(&volume);
    EXPECT_EQ(volume, 1.0f);
}

// Driver 0 works and driver 1 is set to fail its start. The test first reads their descriptions,
// then shows that the failure appears at init when the driver was chosen beforehand, and at
// setDriver when the system is already running.
TEST_F(KitTest, DriversAreTheConfiguredOnesAndOneThatCannotStartIsRefused)
{
    FMOD::StandIn::Driver drivers[] = {MakeTestDriver("Speakers", FMOD_SPEAKERMODE_5POINT1, 44100, 7),
                                       MakeTestDriver("Broken", FMOD_SPEAKERMODE_STEREO, 48000, 9)};
    drivers[1].failsToStart = true;
    // Replaces the fixture's single driver, and must be in place before System_Create.
    ScopedAudioKitConfiguration kit({drivers, 2, FMOD::StandIn::Sink::WavFile, wavPath.c_str(), true});
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    int count = 0;
    EXPECT_EQ(system->getNumDrivers(&count), FMOD_OK);
    EXPECT_EQ(count, 2);
    // "Speakers" needs nine bytes with its terminator. Eight leave room for seven letters and the
    // null, so the answer is "Speaker".
    char name[8] = {};
    FMOD_GUID guid = {};
    EXPECT_EQ(system->getDriverInfo(0, name, sizeof name, &guid), FMOD_OK);
    EXPECT_STREQ(name, "Speaker"); // cut to the buffer
    EXPECT_EQ(guid.data[0], 7u);
    // Set to a mode neither driver has, so a call that wrote nothing would be noticed.
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    int rate = 0;
    EXPECT_EQ(system->getDriverCaps(0, nullptr, &rate, &mode), FMOD_OK);
    EXPECT_EQ(mode, FMOD_SPEAKERMODE_5POINT1);
    EXPECT_EQ(rate, 44100);
    // With two drivers the valid indices are 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(system->getDriverCaps(2, nullptr, nullptr, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(system->setDriver(2), FMOD_ERR_INVALID_PARAM);

    // The output rate is the driver's until the software format names one.
    EXPECT_EQ(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(rate, 44100);

    // Before init this only selects the driver, so it succeeds even though the driver can't start.
    // The failed init leaves the system configurable, which is why driver 0 can be chosen next.
    EXPECT_EQ(system->setDriver(1), FMOD_OK);
    EXPECT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_OUTPUT_INIT);
    EXPECT_EQ(system->setDriver(0), FMOD_OK);
    ASSERT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    // On a running system the switch has to start the new output at once, so the failure shows
    // here. The checks below see driver 0 still selected and its 44100 rate in the file.
    EXPECT_EQ(system->setDriver(1), FMOD_ERR_OUTPUT_INIT);
    int driver = -1;
    system->getDriver(&driver);
    EXPECT_EQ(driver, 0);
    EXPECT_EQ(ReadWavFile(wavPath).sampleRate, 44100);
}

// With an empty driver list init fails on the default output, then succeeds once the no-sound
// output is chosen. Mixing still advances the clock there, but no frames reach the WAV path.
TEST_F(KitTest, WithoutDriversOnlyTheNoSoundOutputStartsAndItWritesNoFile)
{
    ScopedAudioKitConfiguration kit({nullptr, 0, FMOD::StandIn::Sink::WavFile, wavPath.c_str(), true});
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    int count = -1;
    EXPECT_EQ(system->getNumDrivers(&count), FMOD_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_OUTPUT_INIT);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    // The no-sound output answers for index 0 with stereo although no driver is configured.
    EXPECT_EQ(system->getDriverCaps(0, nullptr, nullptr, &mode), FMOD_OK);
    EXPECT_EQ(mode, FMOD_SPEAKERMODE_STEREO);
    ASSERT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    Mix(3);
    unsigned int high = 0;
    unsigned int low = 0;
    system->getDSPClock(&high, &low);
    // No block length was set, so the default of 1024 applies: 3 blocks give 3072 frames.
    EXPECT_EQ(low, 3u * 1024u);
    EXPECT_EQ(ReadWavFile(wavPath).frames, 0);
}

TEST_F(KitTest, AWavFileThatCannotBeMadeFailsTheOutputStart)
{
    // The folders in this path are never created, so opening the file for writing has to fail.
    const std::string missing = wavPath + ".d/inside/mix.wav";
    FMOD::StandIn::Driver driver = MakeTestDriver("Test output");
    ScopedAudioKitConfiguration withDriver({&driver, 1, FMOD::StandIn::Sink::WavFile, missing.c_str(), true});
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    EXPECT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_OUTPUT_INIT);
    // The system is still configurable and starts on another output.
    EXPECT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    EXPECT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
}

// Follows one unit through close and a second start. Closing takes away the master group and the
// unit's link to it but doesn't release the unit, so the caller can connect it again and it reads
// at the new block length.
TEST_F(KitTest, CloseKeepsTheCallersUnitsAndAStartWithAnotherBlockLengthMixesThemAgain)
{
    ASSERT_NE(Start(64), nullptr);
    TestUnit& source = Unit(TestUnit::Source, 0.25f);
    FMOD::DSP* unit = MakeUnit(source);
    FMOD::DSP* head = nullptr;
    Master()->getDSPHead(&head);
    ASSERT_EQ(head->addInput(unit, nullptr), FMOD_OK);
    Mix(2);
    ASSERT_EQ(system->close(), FMOD_OK);
    // A release callback here would mean that close destroyed a unit the caller still holds.
    EXPECT_EQ(source.releases.load(), 0);
    int outputs = -1;
    unit->getNumOutputs(&outputs);
    EXPECT_EQ(outputs, 0);
    FMOD::ChannelGroup* master = nullptr;
    EXPECT_EQ(system->getMasterChannelGroup(&master), FMOD_ERR_UNINITIALIZED);

    // Accepted again because the closed system is no longer initialised.
    ASSERT_EQ(system->setDSPBufferSize(128, 4), FMOD_OK);
    ASSERT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    // The old head went with the old master group, so it must be fetched again before linking.
    Master()->getDSPHead(&head);
    ASSERT_EQ(head->addInput(unit, nullptr), FMOD_OK);
    Mix(1);
    EXPECT_EQ(source.lastLength, 128u);
    unsigned int high = 0;
    unsigned int low = 0;
    system->getDSPClock(&high, &low);
    EXPECT_EQ(low, 128u); // the clock starts again with each start
    // The source's 0.25 arrives unchanged, since the new master group is at its initial volume.
    EXPECT_FLOAT_EQ(LastSample(), 0.25f);
}

// Counts what the kit takes from the host's memory callbacks, per kind, and checks frees.
struct HostMemory
{
    // Held by both callbacks while they touch the record, as the kit may allocate and free on more
    // than one thread.
    std::mutex mutex;
    // Blocks not yet freed, with the kind each was allocated under. It must be empty once the
    // system is gone.
    std::map<void*, FMOD_MEMORY_TYPE> live;
    std::map<FMOD_MEMORY_TYPE, int> allocations;
    // Frees that named another kind than the allocation did.
    int mismatchedFrees = 0;
    // Frees of a pointer that isn't live, which covers double frees and blocks from elsewhere.
    int unknownFrees = 0;
};
// The callbacks take no user pointer, so they reach the record through this one. They don't test
// it for null: it must be set before they are installed and stay set until they are removed.
HostMemory* g_HostMemory = nullptr;

// Hands out 16-byte aligned memory and notes its kind before the kit sees it.
void* HostAllocate(unsigned int size, FMOD_MEMORY_TYPE type)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 20 becomes 35 & ~15 = 32, and 32 stays 32.
    void* block = std::aligned_alloc(16, (size + 15u) & ~15u);
    std::lock_guard<std::mutex> lock(g_HostMemory->mutex);
    g_HostMemory->live[block] = type;
    ++g_HostMemory->allocations[type];
    return block;
}

// Exists because Memory_Initialize refuses a set without a reallocate callback. It gives nothing
// back, so a block the kit tried to grow this way would be lost.
void* HostReallocate(void*, unsigned int, FMOD_MEMORY_TYPE)
{
    return nullptr;
}

// Checks the block against the record, then frees it even when a check failed, so the errors show
// in the counters at the end of the test.
void HostFree(void* block, FMOD_MEMORY_TYPE type)
{
    {
        // The entry must go before the memory does. Once freed, the same address may be handed to
        // another thread and recorded there, and a late erase would drop that new entry.
        std::lock_guard<std::mutex> lock(g_HostMemory->mutex);
        auto it = g_HostMemory->live.find(block);
        if (it == g_HostMemory->live.end())
            ++g_HostMemory->unknownFrees;
        else
        {
            // The comparison is done first and adds 1 for a different kind, 0 for the same.
            g_HostMemory->mismatchedFrees += it->second != type;
            g_HostMemory->live.erase(it);
        }
    }
    std::free(block);
}

// Installs the callbacks before the system exists, runs and releases it, then expects an empty
// record with no bad frees. Callbacks can be swapped only while no block is live, which is checked
// in both directions.
TEST_F(KitTest, EveryBlockOfASystemComesFromTheHostCallbacksAndGoesBackWithItsKind)
{
    HostMemory memory;
    g_HostMemory = &memory;
    ASSERT_EQ(FMOD::Memory_Initialize(nullptr, 0, &HostAllocate, &HostReallocate, &HostFree, FMOD_MEMORY_ALL), FMOD_OK);
    {
        ASSERT_NE(Start(), nullptr);
        // Callbacks cannot change under live blocks.
        EXPECT_EQ(FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), FMOD_ERR_INITIALIZED);
        TestUnit& source = Unit();
        // The returned pointer is dropped on purpose, which leaves the unit for the system to
        // release.
        MakeUnit(source);
        FMOD::ChannelGroup* group = nullptr;
        ASSERT_EQ(system->createChannelGroup("group", &group), FMOD_OK);
        Mix(2);
        // Both kinds must have been used, or the empty record below would prove little.
        EXPECT_GT(memory.allocations[FMOD_MEMORY_NORMAL], 0);
        EXPECT_GT(memory.allocations[FMOD_MEMORY_DSP_BUFFER], 0);
        system->release();
        // Keeps TearDown from releasing it again, by which time the record is gone.
        system = nullptr;
        EXPECT_EQ(source.releases.load(), 1); // never released by the caller: the system did it
    }
    EXPECT_TRUE(memory.live.empty());
    EXPECT_EQ(memory.mismatchedFrees, 0);
    EXPECT_EQ(memory.unknownFrees, 0);
    // Nulls bring back the kit's own allocator. This has to succeed before g_HostMemory is
    // cleared.
    EXPECT_EQ(FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), FMOD_OK);
    // A set with one callback missing is refused, so HostAllocate isn't installed again.
    EXPECT_EQ(FMOD::Memory_Initialize(nullptr, 0, &HostAllocate, nullptr, &HostFree, FMOD_MEMORY_ALL),
              FMOD_ERR_INVALID_PARAM);
    g_HostMemory = nullptr;
}

// Checks that the named codes have texts of their own, that no code in range falls back to the
// unknown text, and that the values just outside the range, 96 and -1, do.
TEST(KitErrorTexts, EveryCodeUpTo95HasATextAndLaterCodesAreUnknown)
{
    const FMOD_RESULT named[] = {FMOD_OK,
                                 FMOD_ERR_CHANNEL_ALLOC,
                                 FMOD_ERR_DSP_CONNECTION,
                                 FMOD_ERR_FILE_BAD,
                                 FMOD_ERR_FILE_COULDNOTSEEK,
                                 FMOD_ERR_FILE_EOF,
                                 FMOD_ERR_FILE_NOTFOUND,
                                 FMOD_ERR_FORMAT,
                                 FMOD_ERR_INTERNAL,
                                 FMOD_ERR_INVALID_FLOAT,
                                 FMOD_ERR_INVALID_HANDLE,
                                 FMOD_ERR_INVALID_PARAM,
                                 FMOD_ERR_INITIALIZED,
                                 FMOD_ERR_UNINITIALIZED,
                                 FMOD_ERR_MEMORY,
                                 FMOD_ERR_NOTREADY,
                                 FMOD_ERR_OUTPUT_INIT,
                                 FMOD_ERR_UNSUPPORTED};
    std::map<std::string, FMOD_RESULT> texts;
    for (FMOD_RESULT result : named)
        EXPECT_TRUE(texts.emplace(FMOD_ErrorString(result), result).second) << "two codes share " << result;
    EXPECT_STREQ(FMOD_ErrorString(FMOD_OK), "No errors.");
    for (int code = 0; code <= FMOD_RESULT_LAST; ++code)
        EXPECT_STRNE(FMOD_ErrorString(static_cast<FMOD_RESULT>(code)), "Unknown error.") << code;
    EXPECT_STREQ(FMOD_ErrorString(static_cast<FMOD_RESULT>(96)), "Unknown error.");
    EXPECT_STREQ(FMOD_ErrorString(static_cast<FMOD_RESULT>(-1)), "Unknown error.");
}

// Covers failure injection on a call that needs no init, then the debug level.
TEST_F(KitTest, InjectedFailuresAnswerTheirCodeAfterTheSkippedCallsAndThenStop)
{
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    // The last two numbers are how many calls fail and how many pass first. With 2 and 1, four
    // calls answer OK, error, error, OK.
    FMOD::StandIn::FailCall(FMOD::StandIn::Call::GetVersion, FMOD_ERR_INTERNAL, 2, 1);
    unsigned int version = 0;
    const FMOD_RESULT expected[] = {FMOD_OK, FMOD_ERR_INTERNAL, FMOD_ERR_INTERNAL, FMOD_OK};
    for (FMOD_RESULT result : expected)
        EXPECT_EQ(system->getVersion(&version), result);
    EXPECT_EQ(version, FMOD_VERSION);

    FMOD_DEBUGLEVEL level = 0;
    EXPECT_EQ(FMOD::Debug_SetLevel(0x09000000), FMOD_OK);
    EXPECT_EQ(FMOD::Debug_GetLevel(&level), FMOD_OK);
    EXPECT_EQ(level, 0x09000000u);
    // The level belongs to the process and not to a system, so it is put back for later tests.
    FMOD::Debug_SetLevel(0);
}

// Doesn't use the fixture, whose configuration mixes on demand. Here the output paces itself, so
// the test waits for the clock to move and MixBlocks is refused.
TEST(KitPacing, TheNullSinkMixesOnItsOwnAtTheOutputRate)
{
    // The default configuration: one driver, the null sink paced by the monotonic clock.
    ScopedAudioKitConfiguration kit(*FMOD::StandIn::GetConfiguration());
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    EXPECT_EQ(FMOD::StandIn::MixBlocks(system, 1), FMOD_ERR_UNSUPPORTED);
    // Only an upper bound on the wait: a loaded machine may take long, never forever.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    unsigned int high = 0;
    unsigned int low = 0;
    // Polls until two default blocks of 1024 are through or the time limit passes. In the second
    // case the check after the loop fails instead of the test hanging.
    while (low < 2048 && std::chrono::steady_clock::now() < giveUp)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        system->getDSPClock(&high, &low);
    }
    // At least, not exactly: the mixer keeps running between polls and may be further on. Whatever
    // the count, it must be a whole number of blocks.
    EXPECT_GE(low, 2048u);
    EXPECT_EQ(low % 1024u, 0u);
    EXPECT_EQ(system->release(), FMOD_OK);
}
} // namespace
