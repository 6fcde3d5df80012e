// The system object: configuration, drivers, start and stop of the output and the mixer thread.
//
// In this file: stand-in controls; global calls; system.
#include "Platform/FMOD/Internal/KitObjects.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <system_error>

namespace FMOD
{
namespace Internal
{
namespace
{
// The mixing rate when neither the caller nor a driver provides one.
constexpr int kDefaultRate = 48000;

const StandIn::Driver kDefaultDriver = {"Null output",  {{0x6e756c6cu, 0x6f757470u, 0x75740000u, 0x00000001u}},
                                        48000,          FMOD_SPEAKERMODE_STEREO,
                                        FMOD_CAPS_NONE, false};
// One driver, no audible output, and a mixer that runs by itself instead of on demand.
const StandIn::Configuration kDefaultConfiguration = {&kDefaultDriver, 1, StandIn::Sink::Null, nullptr, false};
// Points at the configuration in use and is never null. The record is not copied, so one given to
// SetConfiguration must outlive its use.
const StandIn::Configuration* g_Configuration = &kDefaultConfiguration;

// One planned failure for a call: let skip calls through, then return result for the next times
// calls. With times at 0 it does nothing.
struct InjectedFailure
{
    FMOD_RESULT result = FMOD_OK;
    int skip = 0;
    int times = 0;
};
// One slot for each kind of call, indexed by the enumerator; Count gives the size.
InjectedFailure g_Failures[static_cast<int>(StandIn::Call::Count)];
StandIn::CallObserver g_CallObserver = nullptr;
void* g_CallObserverData = nullptr;

// Atomic because it belongs to no system, and so no system's lock protects it.
std::atomic<FMOD_DEBUGLEVEL> g_DebugLevel{0};

// What the no-sound output reports as its one driver.
const StandIn::Driver kNoSoundDriver = {"No sound",     {{0, 0, 0, 0}}, kDefaultRate, FMOD_SPEAKERMODE_STEREO,
                                        FMOD_CAPS_NONE, false};

// Finds a driver by index, or null if there is none; callers use the null as their range check.
// The no-sound output has exactly one driver, whatever the configuration lists.
const StandIn::Driver* DriverAt(const SystemObject& system, int index)
{
    if (system.outputType == FMOD_OUTPUTTYPE_NOSOUND)
        return index == 0 ? &kNoSoundDriver : nullptr;
    const StandIn::Configuration& configuration = *g_Configuration;
    if (index < 0 || index >= configuration.driverCount || configuration.drivers == nullptr)
        return nullptr;
    return &configuration.drivers[index];
}

// Stops the mixer thread and the sink; the graph stays.
void StopOutput(SystemObject& system)
{
    // There is no thread to stop when init fails before starting the mixer; then only the sink
    // goes.
    if (system.mixer.joinable())
    {
        {
            // Changed under the mutex the waiters check it with, so none can test the old value
            // and then sleep through the notification.
            std::lock_guard<std::mutex> lock(system.controlMutex);
            system.stopRequested = true;
        }
        // Also frees a caller blocked in StandIn::MixBlocks, whose wait ends on the stop flag too.
        system.controlChanged.notify_all();
        // The sink may be destroyed only after the mixer thread has ended, since that thread
        // writes to it.
        system.mixer.join();
    }
    DestroySink(system.sink);
    system.sink = nullptr;
}

// Frees the kit's own objects and leaves the caller's units and groups alone and disconnected.
void TearDownGraph(SystemObject& system)
{
    std::lock_guard<std::recursive_mutex> lock(system.graphMutex);
    // Each part is checked for null, because init also calls this after a BuildGraph that stopped
    // halfway.
    if (system.master != nullptr)
    {
        DestroyGroup(*system.master);
        system.master = nullptr;
    }
    for (size_t i = 0; i < system.groups.Size(); ++i)
    {
        GroupObject& group = *system.groups[i];
        // Attaching to null detaches a group. The loop relies on that call taking the child off
        // the list, and it works from the back while the list shrinks.
        while (!group.children.Empty())
            AttachGroup(*group.children.Back(), nullptr);
        AttachGroup(group, nullptr);
    }
    // Units made by the caller stay alive without connections. They can be connected again after
    // the next init, when BuildGraph gives them new buffers.
    for (size_t i = 0; i < system.units.Size(); ++i)
        DisconnectUnit(*system.units[i], true, true);
    if (system.reverb != nullptr)
        DestroyUnit(*system.reverb);
    if (system.root != nullptr)
        DestroyUnit(*system.root);
    system.reverb = nullptr;
    system.root = nullptr;
    // The shared buffers go last, when no connection that could use them is left.
    KitFree(system.zeroBuffer, FMOD_MEMORY_DSP_BUFFER);
    KitFree(system.sinkBuffer, FMOD_MEMORY_DSP_BUFFER);
    system.zeroBuffer = nullptr;
    system.sinkBuffer = nullptr;
}

// The output unit, the master group, the block buffers (also of units made before a restart).
bool BuildGraph(SystemObject& system)
{
    std::lock_guard<std::recursive_mutex> lock(system.graphMutex);
    // One block of interleaved floats: 1024 frames in stereo take 1024 * 2 * 4 = 8192 bytes.
    const size_t bytes = static_cast<size_t>(system.blockLength) * system.mixChannels * sizeof(float);
    system.zeroBuffer = static_cast<float*>(KitAllocate(bytes, FMOD_MEMORY_DSP_BUFFER));
    system.sinkBuffer = static_cast<float*>(KitAllocate(bytes, FMOD_MEMORY_DSP_BUFFER));
    // On any failure the parts made so far stay in the system, and the caller runs TearDownGraph
    // to remove them.
    if (system.zeroBuffer == nullptr || system.sinkBuffer == nullptr)
        return false;
    std::memset(system.zeroBuffer, 0, bytes);
    std::memset(system.sinkBuffer, 0, bytes);
    // Units that outlived a close may have buffers for another block length or channel count, so
    // they get new ones before anything is mixed.
    for (size_t i = 0; i < system.units.Size(); ++i)
        if (!AllocateUnitBuffers(*system.units[i]))
            return false;
    system.root = CreateUnit(system, UnitKind::Output, "Output");
    if (system.root == nullptr)
        return false;
    // Tells System::release to destroy the unit directly instead of through the caller's release
    // path.
    system.root->ownedByKit = true;
    system.master = CreateGroup(system, "ChannelGroup");
    if (system.master == nullptr)
        return false;
    system.master->isMaster = true;
    // Joins the master group to the output at full level, which completes the path to the sink.
    return ConnectUnits(*system.master->Head(), *system.root, 1.0f) != nullptr;
}

// The units setStreamBufferSize accepts.
bool IsTimeUnit(FMOD_TIMEUNIT unit)
{
    return unit == FMOD_TIMEUNIT_MS || unit == FMOD_TIMEUNIT_PCM || unit == FMOD_TIMEUNIT_PCMBYTES ||
           unit == FMOD_TIMEUNIT_RAWBYTES;
}
} // namespace

// Called at the start of a public call to let a test make it fail. Since FMOD_OK is 0, callers
// test the result directly in an if. With skip 1 and times 2, the first call passes, the second
// and third fail, and the fourth passes again.
FMOD_RESULT TakeInjectedFailure(StandIn::Call call, const char* objectName)
{
    // The observer hears of the call whether or not it is then made to fail.
    if (g_CallObserver != nullptr)
        g_CallObserver(call, objectName, g_CallObserverData);
    InjectedFailure& failure = g_Failures[static_cast<int>(call)];
    if (failure.times <= 0)
        return FMOD_OK;
    // A call let through uses up a skip but none of the failures.
    if (failure.skip > 0)
    {
        --failure.skip;
        return FMOD_OK;
    }
    --failure.times;
    return failure.result;
}

// The number of channels to mix for a speaker mode. Only the raw mode looks at the caller's count,
// and takes 2 if that is 0; stereo and modes without a case of their own also give 2.
int ChannelsOfSpeakerMode(FMOD_SPEAKERMODE mode, int softwareOutputChannels)
{
    switch (mode)
    {
    case FMOD_SPEAKERMODE_RAW:
        return softwareOutputChannels > 0 ? softwareOutputChannels : 2;
    case FMOD_SPEAKERMODE_MONO:
        return 1;
    case FMOD_SPEAKERMODE_QUAD:
        return 4;
    case FMOD_SPEAKERMODE_SURROUND:
        return 5;
    case FMOD_SPEAKERMODE_5POINT1:
        return 6;
    case FMOD_SPEAKERMODE_7POINT1:
        return 8;
    default:
        return 2;
    }
}
} // namespace Internal

using namespace Internal;

// ---------------------------------------------------------------------------------------------
// Stand-in controls

namespace StandIn
{
// Null brings back the built-in configuration. A running system keeps the rate, channels and sink
// it took from the old one during init.
void SetConfiguration(const Configuration* configuration)
{
    g_Configuration = configuration != nullptr ? configuration : &kDefaultConfiguration;
    ClearOutputFailure();
}

const Configuration* GetConfiguration()
{
    return g_Configuration;
}

// Replaces whatever was planned for this call, so plans do not add up. A times of 0 or less
// cancels it, and an enumerator outside the table is ignored.
void FailCall(Call call, FMOD_RESULT result, int times, int skip)
{
    if (call >= Call::Count)
        return;
    g_Failures[static_cast<int>(call)] = {result, skip, times};
}

void ClearFailures()
{
    for (InjectedFailure& failure : g_Failures)
        failure = InjectedFailure();
}

void SetCallObserver(CallObserver observer, void* userData)
{
    g_CallObserver = observer;
    g_CallObserverData = userData;
}

// Has the mixer thread produce the given number of blocks and waits until they are done. It works
// only with an on-demand configuration, where the mixer does not run by itself.
FMOD_RESULT MixBlocks(System* system, unsigned int count)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SystemObject& object = *Impl(system);
    if (!object.initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (!object.onDemand)
        return FMOD_ERR_UNSUPPORTED;
    std::unique_lock<std::mutex> lock(object.controlMutex);
    // The totals only grow while the system runs, and each caller waits for its own target. If two
    // callers ask for 2 and 3 blocks, their targets are 2 and 5, and the first need not wait for
    // the second's blocks.
    object.blocksRequested += count;
    const uint64_t target = object.blocksRequested;
    // Told with the lock let go: a mixer woken under it would only block again on the lock.
    lock.unlock();
    object.controlChanged.notify_all();
    lock.lock();
    // A stop ends the wait early, and the call then still returns FMOD_OK.
    object.controlChanged.wait(lock, [&] { return object.blocksDone >= target || object.stopRequested; });
    return FMOD_OK;
}

// Blocks until the stream thread has nothing left to read ahead, which gives a test a settled
// state to check.
FMOD_RESULT WaitForStreams(System* system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SystemObject& object = *Impl(system);
    if (!object.initialized)
        return FMOD_ERR_UNINITIALIZED;
    // A wake still due means work the stream thread has not looked at yet.
    std::unique_lock<std::mutex> lock(object.streamWakeMutex);
    // Idle alone is not enough: right after WakeStreamer the thread still counts as idle although
    // it has work. A stopped thread will never go idle again, so that ends the wait too.
    object.streamerIdled.wait(lock,
                              [&] { return object.streamerStopped || (object.streamerIdle && !object.streamWakeDue); });
    return FMOD_OK;
}
} // namespace StandIn

// ---------------------------------------------------------------------------------------------
// Global calls

FMOD_RESULT Debug_GetLevel(FMOD_DEBUGLEVEL* level)
{
    if (level == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *level = g_DebugLevel.load(std::memory_order_relaxed);
    return FMOD_OK;
}

FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL level)
{
    g_DebugLevel.store(level, std::memory_order_relaxed);
    return FMOD_OK;
}

// Makes a system in its unconfigured state. It has no threads, sink or graph until init; only the
// settings can be used before that.
FMOD_RESULT System_Create(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::SystemCreate))
        return injected;
    SystemObject* object = KitNew<SystemObject>();
    if (object == nullptr)
        return FMOD_ERR_MEMORY;
    // Counted only once the object exists; System::release takes the count back.
    AddLiveSystem();
    *system = object;
    return FMOD_OK;
}

// ---------------------------------------------------------------------------------------------
// System

FMOD_RESULT System::release()
{
    SystemObject* system = Impl(this);
    // Stops the threads first, so everything below can be taken apart without the mixer, the
    // loader or the stream thread using it. On a system never started this does nothing.
    close();
    for (;;)
    {
        // Picks the last sound under the lock but releases it outside, because Sound::release
        // takes the same lock itself. Each release removes its sound from the list, so the loop
        // comes to an end.
        SoundObject* sound;
        {
            std::unique_lock<std::mutex> lock = LockSounds(*system);
            if (system->sounds.Empty())
                break;
            sound = system->sounds.Back();
        }
        sound->release();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
        while (!system->groups.Empty())
            DestroyGroup(*system->groups.Back());
    }
    // What the caller never released: its release callback still runs.
    while (!system->units.Empty())
    {
        // Each pass takes the last unit. Both ways of ending it must remove it from the list for
        // the loop to finish.
        UnitObject* unit = system->units.Back();
        if (unit->ownedByKit)
        {
            std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
            DestroyUnit(*unit);
        }
        else
            unit->release();
    }
    KitDelete(system);
    // The system's memory is gone by now, so nothing after KitDelete may use it.
    RemoveLiveSystem();
    return FMOD_OK;
}

// Builds everything the mixer needs, in order: settings, sink, graph, voices, sound threads and
// last the mixer thread itself. Each failure takes down what was made before it, so init can be
// tried again.
FMOD_RESULT System::init(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData)
{
    (void)flags;
    (void)extraDriverData; // the mobile session record has no meaning here
    SystemObject* system = Impl(this);
    if (system->initialized)
        return FMOD_ERR_INITIALIZED;
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::Init))
        return injected;
    if (maxChannels < 1 || maxChannels > 4095)
        return FMOD_ERR_INVALID_PARAM;

    const StandIn::Configuration& configuration = *g_Configuration;
    const bool noSound = system->outputType == FMOD_OUTPUTTYPE_NOSOUND;
    const StandIn::Driver* driver = noSound ? nullptr : DriverAt(*system, system->driver);
    // The no-sound output needs no driver and so skips this check.
    if (!noSound && (driver == nullptr || driver->failsToStart))
        return FMOD_ERR_OUTPUT_INIT;

    system->maxChannels = maxChannels;
    // The caller's rate wins over the driver's, and the fixed default comes last. With 44100 set
    // through setSoftwareFormat, a 48000 Hz driver is still mixed at 44100.
    system->mixRate = system->softwareRate != 0 ? system->softwareRate
                      : driver != nullptr       ? driver->sampleRate
                                                : kDefaultRate;
    system->mixChannels = ChannelsOfSpeakerMode(system->speakerMode, system->outputChannels);
    // The block length is fixed here for the whole run. Buffers are sized by it, and
    // setDSPBufferSize refuses changes until close.
    system->blockLength = system->bufferLength;
    const bool wavFile = !noSound && configuration.sink == StandIn::Sink::WavFile;
    system->sink =
        wavFile ? CreateWavFileSink(configuration.wavPath, system->mixRate, system->mixChannels) : CreateNullSink();
    if (system->sink == nullptr)
        return FMOD_ERR_OUTPUT_INIT;
    system->onDemand = configuration.onDemand;
    // Writing a file and mixing on demand both run without pacing.
    system->paced = !wavFile && !configuration.onDemand;
    if (!BuildGraph(*system))
    {
        // The mixer thread does not exist yet, so the graph can go first and StopOutput only has
        // to drop the sink.
        TearDownGraph(*system);
        StopOutput(*system);
        return FMOD_ERR_MEMORY;
    }
    // If the voices cannot be made, the threads are not started. If the threads fail,
    // StartSoundThreads has already ended any that ran, so only the voices, graph and sink remain
    // to undo.
    if (!CreateVoices(*system, maxChannels) || !StartSoundThreads(*system))
    {
        DestroyVoices(*system);
        TearDownGraph(*system);
        StopOutput(*system);
        return FMOD_ERR_MEMORY;
    }
    system->dspClock.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(system->controlMutex);
        // An earlier close left the stop flag set, and the new mixer must not start with it. The
        // block counts start again together, so old requests are not carried over.
        system->stopRequested = false;
        system->blocksRequested = 0;
        system->blocksDone = 0;
    }
    try
    {
        // Started last, because it uses the sink, graph, voices and streams from its first block
        // on.
        system->mixer = std::thread([system] { RunMixer(*system); });
    }
    catch (const std::system_error&)
    {
        StopSoundThreads(*system);
        DestroyVoices(*system);
        TearDownGraph(*system);
        StopOutput(*system);
        return FMOD_ERR_OUTPUT_INIT;
    }
    // Set only when everything runs; until then the calls that need a running system return
    // FMOD_ERR_UNINITIALIZED.
    system->initialized = true;
    return FMOD_OK;
}

// Stops the system but keeps its settings, the caller's sounds, units and groups, and lets init
// run again. Closing a system that is not running succeeds and does nothing, which System::release
// relies on.
FMOD_RESULT System::close()
{
    SystemObject* system = Impl(this);
    if (!system->initialized)
        return FMOD_OK;
    // The mixer goes first, as it reads streams, voices and the graph. The sound threads follow,
    // and only then are the objects they shared taken apart.
    StopOutput(*system);
    StopSoundThreads(*system);
    DestroyVoices(*system);
    TearDownGraph(*system);
    system->initialized = false;
    return FMOD_OK;
}

// The regular call from the game's thread. The first one after init also makes the shared reverb
// unit; later ones find it and go straight to the voices.
FMOD_RESULT System::update()
{
    SystemObject* system = Impl(this);
    if (!system->initialized)
        return FMOD_ERR_UNINITIALIZED;
    {
        // Creating and connecting happen in one hold of the lock, so the mixer does not see the
        // reverb half set up.
        std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
        if (system->reverb == nullptr)
        {
            UnitObject* reverb = CreateUnit(*system, UnitKind::Reverb, "SFX Reverb");
            if (reverb == nullptr)
                return FMOD_ERR_MEMORY;
            reverb->ownedByKit = true;
            reverb->type = FMOD_DSP_TYPE_SFXREVERB;
            if (ConnectUnits(*reverb, *system->root, 1.0f) == nullptr)
            {
                // system->reverb is not set yet, so the next update tries again from the start.
                DestroyUnit(*reverb);
                return FMOD_ERR_MEMORY;
            }
            system->reverb = reverb;
        }
    }
    // Without the lock: the roll-off and channel callbacks may call back into the kit.
    UpdateVoices(*system);
    return FMOD_OK;
}

// Chooses between the configured drivers and the no-sound output; other types are refused. It must
// come before init, which picks the driver by this type.
FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::SetOutput))
        return injected;
    SystemObject* system = Impl(this);
    if (system->initialized)
        return FMOD_ERR_INITIALIZED;
    if (output != FMOD_OUTPUTTYPE_AUTODETECT && output != FMOD_OUTPUTTYPE_NOSOUND)
        return FMOD_ERR_INVALID_PARAM;
    system->outputType = output;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = Impl(this)->outputType;
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* count)
{
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *count = 0;
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::GetNumDrivers))
        return injected;
    // Matches DriverAt, which offers one driver for this output.
    if (Impl(this)->outputType == FMOD_OUTPUTTYPE_NOSOUND)
        *count = 1;
    else
        *count = g_Configuration->drivers != nullptr ? g_Configuration->driverCount : 0;
    return FMOD_OK;
}

FMOD_RESULT System::getDriverInfo(int id, char* name, int nameLength, FMOD_GUID* guid)
{
    const StandIn::Driver* driver = DriverAt(*Impl(this), id);
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (name != nullptr && nameLength > 0)
    {
        // strncpy adds no terminator when the name fills the space, so the last byte is set by
        // hand. With a nameLength of 8, "Null output" arrives as "Null ou".
        std::strncpy(name, driver->name != nullptr ? driver->name : "", static_cast<size_t>(nameLength) - 1);
        name[nameLength - 1] = 0;
    }
    if (guid != nullptr)
        *guid = driver->guid;
    return FMOD_OK;
}

// Stores the choice that init reads. A driver that cannot start is accepted before init, which
// then reports it; on a running system it is refused at once.
FMOD_RESULT System::setDriver(int driver)
{
    SystemObject* system = Impl(this);
    const StandIn::Driver* chosen = DriverAt(*system, driver);
    if (chosen == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (system->initialized && chosen->failsToStart)
        return FMOD_ERR_OUTPUT_INIT;
    system->driver = driver;
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *driver = Impl(this)->driver;
    return FMOD_OK;
}

// Describes a driver without choosing it, so every listed index can be asked before setDriver.
// Outputs passed as null are left out.
FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* controlPanelOutputRate,
                                  FMOD_SPEAKERMODE* controlPanelSpeakerMode)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::GetDriverCaps))
        return injected;
    const StandIn::Driver* driver = DriverAt(*Impl(this), id);
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (caps != nullptr)
        *caps = driver->caps;
    if (controlPanelOutputRate != nullptr)
        *controlPanelOutputRate = driver->sampleRate;
    if (controlPanelSpeakerMode != nullptr)
        *controlPanelSpeakerMode = driver->speakerMode;
    return FMOD_OK;
}

// The limit is read by no code path here but checked all the same: 0 to 4095, and only before
// init.
FMOD_RESULT System::setSoftwareChannels(int count)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::SetSoftwareChannels))
        return injected;
    SystemObject* system = Impl(this);
    if (system->initialized)
        return FMOD_ERR_INITIALIZED;
    if (count < 0 || count > 4095)
        return FMOD_ERR_INVALID_PARAM;
    system->softwareChannels = count;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* count)
{
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *count = Impl(this)->softwareChannels;
    return FMOD_OK;
}

// All values are checked before the first is stored, so a refused call leaves the old format
// whole. The comparisons of formats and resamplers depend on the order of their enumerators.
FMOD_RESULT System::setSoftwareFormat(int sampleRate, FMOD_SOUND_FORMAT format, int outputChannels,
                                      int maxInputChannels, FMOD_DSP_RESAMPLER resampleMethod)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::SetSoftwareFormat))
        return injected;
    SystemObject* system = Impl(this);
    if (system->initialized)
        return FMOD_ERR_INITIALIZED;
    if (sampleRate < 8000 || sampleRate > 192000 || format < FMOD_SOUND_FORMAT_PCM8 ||
        format > FMOD_SOUND_FORMAT_PCMFLOAT || outputChannels < 0 || outputChannels > 8 || maxInputChannels < 1 ||
        maxInputChannels > 16 || resampleMethod < FMOD_DSP_RESAMPLER_NOINTERP ||
        resampleMethod > FMOD_DSP_RESAMPLER_LINEAR)
        return FMOD_ERR_INVALID_PARAM;
    system->softwareRate = sampleRate;
    system->format = format;
    // This count matters only in the raw speaker mode, where 0 means stereo (see
    // ChannelsOfSpeakerMode).
    system->outputChannels = outputChannels;
    system->maxInputChannels = maxInputChannels;
    system->resampler = resampleMethod;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* sampleRate, FMOD_SOUND_FORMAT* format, int* outputChannels,
                                      int* maxInputChannels, FMOD_DSP_RESAMPLER* resampleMethod, int* bits)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::GetSoftwareFormat))
        return injected;
    SystemObject* system = Impl(this);
    if (sampleRate != nullptr)
    {
        // Before init this answers with the rate init would choose, in the same order of
        // preference. Once running, it is the rate really in use.
        const StandIn::Driver* driver = DriverAt(*system, system->driver);
        *sampleRate = system->initialized         ? system->mixRate
                      : system->softwareRate != 0 ? system->softwareRate
                      : driver != nullptr         ? driver->sampleRate
                                                  : kDefaultRate;
    }
    if (format != nullptr)
        *format = system->format;
    if (outputChannels != nullptr)
        *outputChannels = system->outputChannels;
    if (maxInputChannels != nullptr)
        *maxInputChannels = system->maxInputChannels;
    if (resampleMethod != nullptr)
        *resampleMethod = system->resampler;
    if (bits != nullptr)
        *bits = 32;
    return FMOD_OK;
}

// Accepts blocks of 1 to 8192 frames and 2 to 16 buffers. The length becomes the mixer's block
// length at the next init.
FMOD_RESULT System::setDSPBufferSize(unsigned int bufferLength, int bufferCount)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::SetDSPBufferSize))
        return injected;
    SystemObject* system = Impl(this);
    if (system->initialized)
        return FMOD_ERR_INITIALIZED;
    if (bufferLength < 1 || bufferLength > 8192 || bufferCount < 2 || bufferCount > 16)
        return FMOD_ERR_INVALID_PARAM;
    system->bufferLength = bufferLength;
    system->bufferCount = bufferCount;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferLength, int* bufferCount)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::GetDSPBufferSize))
        return injected;
    SystemObject* system = Impl(this);
    if (bufferLength != nullptr)
        *bufferLength = system->initialized ? system->blockLength : system->bufferLength;
    if (bufferCount != nullptr)
        *bufferCount = system->bufferCount;
    return FMOD_OK;
}

// Sets the callbacks through which sounds made later open their files. Sounds that exist keep the
// set they copied at creation.
FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK open, FMOD_FILE_CLOSECALLBACK close,
                                  FMOD_FILE_READCALLBACK read, FMOD_FILE_SEEKCALLBACK seek,
                                  FMOD_FILE_ASYNCREADCALLBACK asyncRead, FMOD_FILE_ASYNCCANCELCALLBACK asyncCancel,
                                  int blockAlign)
{
    SystemObject* system = Impl(this);
    // Asynchronous reads are not offered: the loader threads read through the blocking callbacks.
    if (asyncRead != nullptr || asyncCancel != nullptr)
        return FMOD_ERR_UNSUPPORTED;
    // Either all four callbacks are given or none. Each is compared with open, so any mixture is
    // refused; four nulls go back to plain files.
    if ((open == nullptr) != (close == nullptr) || (open == nullptr) != (read == nullptr) ||
        (open == nullptr) != (seek == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    system->fileOpen = open;
    system->fileClose = close;
    system->fileRead = read;
    system->fileSeek = seek;
    system->fileBlockAlign = blockAlign;
    return FMOD_OK;
}

// Must come before init, which derives the number of mixed channels from it. FMOD_SPEAKERMODE_MAX
// marks the end of the range and is not a mode itself.
FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE mode)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::SetSpeakerMode))
        return injected;
    SystemObject* system = Impl(this);
    if (system->initialized)
        return FMOD_ERR_INITIALIZED;
    if (mode < FMOD_SPEAKERMODE_RAW || mode >= FMOD_SPEAKERMODE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    system->speakerMode = mode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* mode)
{
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = Impl(this)->speakerMode;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::SetCallback))
        return injected;
    Impl(this)->callback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::Set3DRolloffCallback))
        return injected;
    Impl(this)->rolloffCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    // Checked before the ranges, because every comparison with NaN is false and a NaN would pass
    // the tests below.
    if (!std::isfinite(dopplerScale) || !std::isfinite(distanceFactor) || !std::isfinite(rolloffScale))
        return FMOD_ERR_INVALID_FLOAT;
    // Scales of 0 are allowed for Doppler and roll-off, but the distance factor must be above 0.
    if (dopplerScale < 0.0f || distanceFactor <= 0.0f || rolloffScale < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    SystemObject* system = Impl(this);
    system->dopplerScale = dopplerScale;
    system->distanceFactor = distanceFactor;
    system->rolloffScale = rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    SystemObject* system = Impl(this);
    if (dopplerScale != nullptr)
        *dopplerScale = system->dopplerScale;
    if (distanceFactor != nullptr)
        *distanceFactor = system->distanceFactor;
    if (rolloffScale != nullptr)
        *rolloffScale = system->rolloffScale;
    return FMOD_OK;
}

// Only the size and its unit are recorded, for getStreamBufferSize to return; a size of 0 or an
// unknown unit changes nothing.
FMOD_RESULT System::setStreamBufferSize(unsigned int size, FMOD_TIMEUNIT unit)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::SetStreamBufferSize))
        return injected;
    if (size == 0 || !IsTimeUnit(unit))
        return FMOD_ERR_INVALID_PARAM;
    SystemObject* system = Impl(this);
    system->streamBufferSize = size;
    system->streamBufferUnit = unit;
    return FMOD_OK;
}

FMOD_RESULT System::getStreamBufferSize(unsigned int* size, FMOD_TIMEUNIT* unit)
{
    SystemObject* system = Impl(this);
    if (size != nullptr)
        *size = system->streamBufferSize;
    if (unit != nullptr)
        *unit = system->streamBufferUnit;
    return FMOD_OK;
}

FMOD_RESULT System::getVersion(unsigned int* version)
{
    if (version == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::GetVersion))
        return injected;
    *version = FMOD_VERSION;
    return FMOD_OK;
}

// The master group exists only between init and close. A pointer kept across a close is no longer
// valid, since TearDownGraph destroys the group.
FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *group = nullptr;
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::GetMasterChannelGroup))
        return injected;
    SystemObject* system = Impl(this);
    if (!system->initialized)
        return FMOD_ERR_UNINITIALIZED;
    *group = system->master;
    return FMOD_OK;
}

// Makes a group and places it under the master, so it is heard without further calls. The lock
// covers both steps, and a group that cannot be attached is destroyed again.
FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *group = nullptr;
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::CreateChannelGroup))
        return injected;
    SystemObject* system = Impl(this);
    if (!system->initialized)
        return FMOD_ERR_UNINITIALIZED;
    std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
    GroupObject* made = CreateGroup(*system, name);
    if (made == nullptr)
        return FMOD_ERR_MEMORY;
    if (!AttachGroup(*made, system->master))
    {
        DestroyGroup(*made);
        return FMOD_ERR_MEMORY;
    }
    *group = made;
    return FMOD_OK;
}

// Makes a unit that runs the caller's callbacks. It is built in two stages: the object under the
// graph lock, then the caller's create callback without it, so that the callback does not hold up
// the mixer.
FMOD_RESULT System::createDSP(const FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    if (dsp == nullptr || description == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::CreateDSP))
        return injected;
    if (description->numparameters < 0 || (description->numparameters > 0 && description->paramdesc == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    SystemObject* system = Impl(this);
    if (!system->initialized)
        return FMOD_ERR_UNINITIALIZED;
    UnitObject* unit = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
        unit = CreateUnit(*system, UnitKind::Custom, "");
        if (unit == nullptr)
            return FMOD_ERR_MEMORY;
        unit->description = *description;
        // The copied name may fill its array without a terminator, so the last byte is forced to
        // 0.
        unit->description.name[sizeof unit->description.name - 1] = 0;
        const size_t count = static_cast<size_t>(description->numparameters);
        if (count > 0)
        {
            // The parameter table is copied too, as the unit may outlive the caller's array.
            unit->parameters = static_cast<FMOD_DSP_PARAMETERDESC*>(
                KitAllocate(count * sizeof(FMOD_DSP_PARAMETERDESC), FMOD_MEMORY_NORMAL));
            if (unit->parameters == nullptr)
            {
                DestroyUnit(*unit);
                return FMOD_ERR_MEMORY;
            }
            std::memcpy(unit->parameters, description->paramdesc, count * sizeof(FMOD_DSP_PARAMETERDESC));
        }
        // Stored before the create callback runs, so the callback already finds it.
        unit->userData.store(description->userdata, std::memory_order_release);
    }
    // The unit is in no connection yet: the mixer cannot call it while it is being made.
    if (unit->description.create != nullptr)
    {
        const FMOD_RESULT result = unit->description.create(&unit->state);
        // A create callback that refuses ends the unit, and its own error code goes to the caller
        // unchanged.
        if (result != FMOD_OK)
        {
            std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
            DestroyUnit(*unit);
            return result;
        }
    }
    *dsp = unit;
    return FMOD_OK;
}

// Offers the two built-in units, mixer and reverb. The unit is not connected to anything and is
// the caller's to release, as ownedByKit is not set.
FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    SystemObject* system = Impl(this);
    if (!system->initialized)
        return FMOD_ERR_UNINITIALIZED;
    UnitKind kind;
    const char* name;
    switch (type)
    {
    case FMOD_DSP_TYPE_MIXER:
        kind = UnitKind::Mixer;
        name = "Mixer";
        break;
    case FMOD_DSP_TYPE_SFXREVERB:
        kind = UnitKind::Reverb;
        name = "SFX Reverb";
        break;
    default:
        return FMOD_ERR_UNSUPPORTED;
    }
    std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
    UnitObject* unit = CreateUnit(*system, kind, name);
    if (unit == nullptr)
        return FMOD_ERR_MEMORY;
    unit->type = type;
    *dsp = unit;
    return FMOD_OK;
}

// Returns the output unit, where all paths end. Like the master group, it lasts only until close.
FMOD_RESULT System::getDSPHead(DSP** dsp)
{
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SystemObject* system = Impl(this);
    if (!system->initialized)
        return FMOD_ERR_UNINITIALIZED;
    *dsp = system->root;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* high, unsigned int* low)
{
    if (high == nullptr || low == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The clock is read once and then split, so both halves belong to the same moment. A clock of
    // 4294967300 gives high 1 and low 4.
    const uint64_t clock = Impl(this)->dspClock.load(std::memory_order_relaxed);
    *high = static_cast<unsigned int>(clock >> 32);
    *low = static_cast<unsigned int>(clock & 0xFFFFFFFFu);
    return FMOD_OK;
}

FMOD_RESULT System::setUserData(void* userData)
{
    Impl(this)->userData = userData;
    return FMOD_OK;
}

FMOD_RESULT System::getUserData(void** userData)
{
    if (userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userData = Impl(this)->userData;
    return FMOD_OK;
}
} // namespace FMOD
