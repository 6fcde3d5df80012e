// In this file: applying the settings; start; shut-down; plug-in effects; sources, listeners and scheduled starts;
// pause; script filters across a reset; configuration notices and output devices.

#include "Runtime/Audio/AudioManager.h"

#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectUnits.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioPluginRegistry.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Settings/PlayerSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
// Kit error reports name the manager's source as it has always been known.
const char* const kAudioManagerSource = "Runtime/Audio/AudioManager";

// The kit debug level the engine wants (a process-wide value, set before anything runs).
FMOD_DEBUGLEVEL g_WantedFMODDebugLevel = 0x09000000;

// These three are shared by the constructor, ResetDefaults and SanitizeFloatSettings, so that a
// setting starts over from the same value on each path.
constexpr float kResetVolume = 1.0f;
constexpr float kResetRolloffScale = 1.0f;
constexpr float kResetDopplerFactor = 1.0f;
constexpr int kMatrixSpeakerMode = 7;

// Below 0 gives 0, otherwise at most `upper`.
float ClampSetting(float value, float upper)
{
    return value < 0.0f ? 0.0f : std::min(value, upper);
}

int32_t ClampSetting(int32_t value, int32_t lower, int32_t upper)
{
    return value < lower ? lower : value > upper ? upper : value;
}

// The extra driver record of the mobile output: what the kit does with the other apps' audio.
struct MobileDriverData
{
    int32_t sessionCategory;
    uint8_t zero;
    uint8_t mixWithOthers;
    uint8_t padding[2];
};
// The record reaches the kit as a bare pointer in the init call, so its layout is fixed: the
// category at byte 0, the zero byte at 4, the mix flag at 5 and two bytes of padding.
static_assert(sizeof(MobileDriverData) == 8, "the mobile driver record is 8 bytes");

// "MasterDSP": counts the mixed frames into the host record and passes the block on.
int MasterDSPProcess(AudioEffectState* state, float* inBuffer, float* outBuffer, unsigned int length, int inChannels,
                     int outChannels)
{
    // Relaxed order is enough for a lone counter that publishes no other data. Frames are counted,
    // not samples: a block of 1024 frames adds 1024 whatever the number of channels.
    static_cast<AudioHostInformation*>(state->effectData)->dspClock.fetch_add(length, std::memory_order_relaxed);
    // Only the channels both sides have; the rest of the output is silence.
    const int copied = std::max(0, std::min(inChannels, outChannels));
    // Input and output have their own strides, so the block cannot be copied in one piece. With 2
    // channels in and 6 out, each frame copies 2 and zeroes channels 2 to 5; with 6 in and 2 out,
    // the last four are dropped.
    for (unsigned int frame = 0; frame < length; ++frame)
    {
        const float* in = inBuffer + static_cast<size_t>(frame) * inChannels;
        float* out = outBuffer + static_cast<size_t>(frame) * outChannels;
        for (int c = 0; c < copied; ++c)
            out[c] = in[c];
        for (int c = copied; c < outChannels; ++c)
            out[c] = 0.0f;
    }
    return 0;
}

Object* ProduceAudioManager(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(AudioManager), alignof(AudioManager), label)) AudioManager(label);
}

// Accepts null and clears the pointer through the reference, so CloseFMOD can run after a start
// that made only some of the groups, and a second call finds nothing left to release.
void ReleaseGroup(FMOD::ChannelGroup*& group)
{
    if (group != nullptr)
        group->release();
    group = nullptr;
}
} // namespace

AudioManager* GetAudioManagerPtr()
{
    // The class is checked before the cast: an empty slot and an object of another class both give
    // null.
    Object* manager = GetManagerByIndex(kAudioManager);
    return manager != nullptr && manager->IsDerivedFrom<AudioManager>() ? static_cast<AudioManager*>(manager) : nullptr;
}

AudioManager& GetAudioManager()
{
    // Only for callers that know the manager exists, since the pointer is dereferenced without a
    // check. Others take GetAudioManagerPtr or GetAudioManagerIfEnabled.
    return *GetAudioManagerPtr();
}

AudioManager* GetAudioManagerIfEnabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Also null after a failed start, because AbandonStart sets the same flag as the project
    // setting. A manager returned here can still be without a kit system, so callers check
    // GetFMODSystem as well.
    return manager != nullptr && !manager->IsAudioDisabled() ? manager : nullptr;
}

namespace
{
// The global configuration callback: the script arrays follow the kit's format.
void ReallocateScriptArrays()
{
    if (AudioManager* manager = GetAudioManagerIfEnabled())
        manager->GetScriptBufferManager().ReallocateArrays();
}

// Every live object of a class (the walks of a reset and a shut-down).
template <typename T> dynamic_array<T*> LiveObjectsOf()
{
    // Finds the objects by class, so it includes those that are in none of the manager's lists.
    // The result is a snapshot: objects may leave those lists during the walk without disturbing
    // it.
    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfType(TypeOf<T>(), found, false);
    dynamic_array<T*> objects(kMemTempAlloc);
    objects.reserve(found.size());
    for (Object* object : found)
        objects.push_back(static_cast<T*>(object));
    return objects;
}
} // namespace

AudioManager::AudioManager(MemLabel label)
    : GlobalGameManager(label), m_Volume(kResetVolume), m_RolloffScale(kResetRolloffScale),
      m_DopplerFactor(kResetDopplerFactor), m_SpeakerMode(2), m_SampleRate(0), m_DSPBufferSize(0),
      m_VirtualVoiceCount(512), m_RealVoiceCount(32), m_DisableAudio(false), m_VirtualizeEffects(true)
{
    // The callback is a free function that looks the manager up when it fires, so it is registered
    // without an object pointer. The destructor has to take it off again.
    GetGlobalCallbacks().audioConfigurationChanged.Register(&ReallocateScriptArrays);
}

AudioManager::~AudioManager()
{
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&ReallocateScriptArrays);
    AudioSource::ForgetRestingSources(m_RestingSources);
    TARVO_DELETE(m_ScriptBufferManager, kMemAudio);
}

// Has to name the same values as the constructor. It changes the stored settings and the device
// identifiers only; a running kit keeps its configuration until OnAfterLoad compares the two.
void AudioManager::ResetDefaults()
{
    GlobalGameManager::ResetDefaults();
    m_Volume = kResetVolume;
    m_RolloffScale = kResetRolloffScale;
    m_DopplerFactor = kResetDopplerFactor;
    m_SpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    std::memset(m_PreferredDevice, 0, sizeof m_PreferredDevice);
    std::memset(m_CurrentDevice, 0, sizeof m_CurrentDevice);
}

void AudioManager::SanitizeFloatSettings()
{
    // NaN passes min/max clamps unchanged and would reach the kit's volumes: stored values that are
    // not numbers start over from their reset values.
    if (!std::isfinite(m_Volume))
        m_Volume = kResetVolume;
    if (!std::isfinite(m_RolloffScale))
        m_RolloffScale = kResetRolloffScale;
    if (!std::isfinite(m_DopplerFactor))
        m_DopplerFactor = kResetDopplerFactor;
}

// InitOutputDevice calls this too, so the kit gets values in range even when no check ran after
// loading. Zero stays allowed for the sample rate and the buffer size, where it asks for the kit's
// default, while the voice counts start at 1.
void AudioManager::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // Has to come before the clamps: an infinite volume would otherwise be clamped to 1 and kept,
    // and a NaN would go through them.
    SanitizeFloatSettings();
    m_Volume = ClampSetting(m_Volume, 1.0f);
    m_RolloffScale = ClampSetting(m_RolloffScale, 10.0f);
    m_DopplerFactor = ClampSetting(m_DopplerFactor, 10.0f);
    m_SpeakerMode = ClampSetting(m_SpeakerMode, 1, 7);
    m_SampleRate = ClampSetting(m_SampleRate, 0, 96000);
    m_DSPBufferSize = ClampSetting(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = ClampSetting(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = ClampSetting(m_RealVoiceCount, 1, 255);
}

// The order of these calls and their names are the stored format, and some names differ from the
// members, such as "Rolloff Scale". Changing either one breaks the reading of settings already
// saved. The Align calls pad after the string and after the two flags.
template <typename TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_SpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Align();
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}

TARVO_IMPLEMENT_TRANSFERS(AudioManager)

// ---------------------------------------------------------------------------------------------
// Applying the settings

void AudioManager::OnAfterLoad(uint32_t mode)
{
    GlobalGameManager::OnAfterLoad(mode);
    // Not every load runs CheckConsistency first.
    SanitizeFloatSettings();
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_IsPaused = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    // After a first start just above, m_ActiveConfig was filled from these same members, so the
    // comparison holds and the kit is not started twice. A difference in one of these five needs a
    // restart; virtualizeEffects is just copied.
    const bool sameCore = m_ActiveConfig.speakerMode == m_SpeakerMode && m_ActiveConfig.sampleRate == m_SampleRate &&
                          m_ActiveConfig.dspBufferSize == m_DSPBufferSize &&
                          m_ActiveConfig.virtualVoiceCount == m_VirtualVoiceCount &&
                          m_ActiveConfig.realVoiceCount == m_RealVoiceCount;
    if (sameCore)
        m_ActiveConfig.virtualizeEffects = m_VirtualizeEffects;
    else
    {
        ReloadFMODSounds();
        if (m_FMODSystem == nullptr)
            return;
    }
    // A start or restart has made new channel groups, so the volume has to be set on them again.
    ApplyListenerVolume(m_Volume);
    // Doppler is the engine's own work (per source); the kit only scales the roll-off.
    m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale);
}

// Only the two UseVol groups are scaled. They are children of the IgnoreVol groups, so sounds
// played directly in the parents keep their level. The value is remembered even while the groups
// are null.
void AudioManager::ApplyListenerVolume(float volume)
{
    m_ListenerVolume = volume;
    if (m_ChannelGroup_FX_UseVol != nullptr)
        m_ChannelGroup_FX_UseVol->setVolume(volume);
    if (m_ChannelGroup_NoFX_UseVol != nullptr)
        m_ChannelGroup_NoFX_UseVol->setVolume(volume);
}

void AudioManager::SetListenerVolume(float volume)
{
    // Without a kit system the call is dropped altogether: the remembered volume does not change
    // either.
    if (m_FMODSystem == nullptr)
        return;
    ApplyListenerVolume(volume);
}

uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned int high = 0;
    unsigned int low = 0;
    m_FMODSystem->getDSPClock(&high, &low);
    // The kit gives the 64-bit count in two halves: high 1 and low 5 make 4294967301. The cast
    // comes before the shift, because shifting a 32-bit value by 32 is undefined.
    return (static_cast<uint64_t>(high) << 32) | low;
}

// Restarts the kit and rebuilds what lived in it, in a fixed order. Clips come back before the
// sources that play them, then the listeners install their filters, and then the bypass states
// saved by CloseFMOD are put back. The notice goes out last, so that its receivers find a complete
// system.
void AudioManager::ReloadFMODSounds()
{
    if (m_FMODSystem == nullptr)
        return;
    // A pause in progress is counted up to the old clock and goes on from the new one.
    const bool pauseRunning = m_PauseActive;
    if (pauseRunning)
    {
        const uint64_t now = GetDSPClock();
        // A pause begun at tick 1000 with the clock now at 5000 adds 4000. The comparison guards
        // the unsigned subtraction: a clock that reads below the start adds 0 and not a huge
        // wrapped number.
        m_PausedDSPTicks += now >= m_PauseStartTick ? now - m_PauseStartTick : 0;
    }
    CloseFMOD();
    InitFMOD();
    const uint64_t restart = GetDSPClock();
    if (pauseRunning)
        m_PauseStartTick = restart;
    if (m_FMODSystem == nullptr)
        return;
    for (AudioClip* clip : LiveObjectsOf<AudioClip>())
        clip->ReloadAfterReset();
    for (AudioSource* source : LiveObjectsOf<AudioSource>())
    {
        source->RestartPauseAccounting(restart);
        source->OnAfterLoad(0);
    }
    for (SoundListNode<AudioListener>* node = m_Listeners.First(); node != nullptr;)
    {
        // The next node is fetched before the visit, so the walk goes on if the visit unlinks its
        // own node. A visit must not unlink the next one. The other list walks here follow the
        // same rule.
        SoundListNode<AudioListener>* next = m_Listeners.After(*node);
        node->GetData()->ApplyFilters();
        node = next;
    }
    RestoreScriptFilterBypass();
    m_ConfigurationChangedPending = true;
    DispatchConfigurationChanged();
}

// ---------------------------------------------------------------------------------------------
// Start

bool AudioManager::CheckFMODResult(FMOD_RESULT result, const char* message)
{
    // A success leaves the last error as it was, so m_LastErrorString and m_LastErrorResult
    // describe the latest failure and not the latest call.
    if (result == FMOD_OK)
        return true;
    m_LastErrorString = GetAudioKitResultText(result);
    m_LastErrorResult = result;
    ErrorFormat("%s%s", message, m_LastErrorString.c_str());
    return false;
}

bool AudioManager::AbandonStart()
{
    // A half-made start is never used as a running one: what exists is released and audio stays
    // off, as after an output that cannot start.
    CloseFMOD();
    // CloseFMOD leaves the system object in place for a restart, so it has to be released here as
    // well. The callers make sure it is not null.
    m_FMODSystem->release();
    m_FMODSystem = nullptr;
    // This is the setting itself, so from here on InitFMOD and OnAfterLoad return at once until
    // the setting is loaded or reset to false.
    m_DisableAudio = true;
    return false;
}

// Starts the kit in an order it depends on: the system object, the callbacks, the output device,
// and then the master unit and the groups. A failed creation leaves m_DisableAudio alone, so a
// later call may try again; the checked failures after it go through AbandonStart, which turns
// audio off.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;

    FMOD_DEBUGLEVEL level = 0;
    if (FMOD::Debug_GetLevel(&level) == FMOD_OK && level != g_WantedFMODDebugLevel &&
        FMOD::Debug_SetLevel(g_WantedFMODDebugLevel) == FMOD_ERR_UNSUPPORTED)
        ErrorString("This version of FMOD does not support debug output. Please rebuild Tarvo with the Debug (-D "
                    "postfixed) version of the FMOD libraries, or turn off the FMOD logging switches.");

    if (m_FMODSystem == nullptr)
    {
        // FMOD takes memory callbacks only before the first system object exists, so this precedes
        // System_Create. A restart through ReloadFMODSounds keeps the object and skips the whole
        // block.
        FMOD::Memory_Initialize(nullptr, 0, &AudioKitAllocate, &AudioKitReallocate, &AudioKitFree, FMOD_MEMORY_ALL);
        if (!CheckFMODResult(FMOD::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        m_FMODSystem->setFileSystem(&AudioKitFileOpen, &AudioKitFileClose, &AudioKitFileRead, &AudioKitFileSeek,
                                    nullptr, nullptr, -1);
    }

    unsigned int version = 0;
    TARVO_AUDIO_KIT_CALL(kAudioManagerSource, m_FMODSystem->getVersion(&version));

    if (!CheckFMODResult(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES),
                         "FMOD failed to initialize ... "))
        return AbandonStart();
    if (!CheckFMODResult(m_FMODSystem->setCallback(&AudioManager::SystemCallback),
                         "FMOD failed to setup system callbacks ... "))
        return AbandonStart();
    if (!CheckFMODResult(m_FMODSystem->set3DRolloffCallback(&AudioSource::RolloffCallback),
                         "FMOD failed to setup channel callbacks ... "))
        return AbandonStart();

    // An output that cannot start leaves the process without audio from now on.
    if (!InitOutputDevice())
        return AbandonStart();

    if (!CheckFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster),
                         "FMOD failed to setup channel groups ... "))
        return AbandonStart();

    AudioHostInformation& host = GetAudioHostInformation();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned int bufferLength = 0;
    m_FMODSystem->getDSPBufferSize(&bufferLength, nullptr);
    host.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    host.dspBufferLength.store(bufferLength, std::memory_order_relaxed);
    unsigned int clockHigh = 0;
    unsigned int clockLow = 0;
    m_FMODSystem->getDSPClock(&clockHigh, &clockLow);
    // The clock starts from the kit's count, and MasterDSPProcess adds each mixed block to it. The
    // store has to come before that unit is connected, or it would overwrite frames already
    // counted.
    host.dspClock.store((static_cast<uint64_t>(clockHigh) << 32) | clockLow, std::memory_order_relaxed);

    CreateMasterDSP();
    TARVO_AUDIO_KIT_CALL(kAudioManagerSource, m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

    struct NamedGroup
    {
        const char* name;
        FMOD::ChannelGroup** group;
    };
    const NamedGroup groups[] = {{"FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVol},
                                 {"FX_UseVol", &m_ChannelGroup_FX_UseVol},
                                 {"NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVol},
                                 {"NoFX_UseVol", &m_ChannelGroup_NoFX_UseVol}};
    for (const NamedGroup& named : groups)
        if (!CheckFMODResult(m_FMODSystem->createChannelGroup(named.name, named.group),
                             "FMOD failed to setup channel groups ... "))
            return AbandonStart();
    // Builds two branches below the master: FX_IgnoreVol holds FX_UseVol, and NoFX_IgnoreVol holds
    // NoFX_UseVol. A filter on FX_IgnoreVol therefore hears both FX groups. The array copies the
    // pointers, so it can be filled only after the loop above has created the groups.
    const std::pair<FMOD::ChannelGroup*, FMOD::ChannelGroup*> links[] = {
        {m_ChannelGroup_FMODMaster, m_ChannelGroup_FX_IgnoreVol},
        {m_ChannelGroup_FX_IgnoreVol, m_ChannelGroup_FX_UseVol},
        {m_ChannelGroup_FMODMaster, m_ChannelGroup_NoFX_IgnoreVol},
        {m_ChannelGroup_NoFX_IgnoreVol, m_ChannelGroup_NoFX_UseVol}};
    for (const auto& [parent, child] : links)
        if (!CheckFMODResult(parent->addGroup(child), "FMOD failed to setup channel groups ... "))
            return AbandonStart();

    RerouteReverbUnit();

    // Replaces the working values of InitOutputDevice, whose speaker mode may have been lowered to
    // the driver's, with the settings as asked for. OnAfterLoad compares against these; with the
    // lowered mode stored, each load would look like a change and restart the kit.
    m_ActiveConfig = {m_SpeakerMode,       m_SampleRate,     m_DSPBufferSize,
                      m_VirtualVoiceCount, m_RealVoiceCount, m_VirtualizeEffects};
    // One for each start: CloseFMOD deletes it and clears the pointer.
    m_SoundManager = TARVO_NEW(SoundManager, kMemAudio)();
    // Made here on the main thread, so that the mixer thread's filters only ever find it.
    GetScriptBufferManager().ReallocateArrays();
    return true;
}

// Describes the unit as a plug-in effect definition, so that it runs through the same adapter as
// the plug-in effects, with the host record as its effect data.
bool AudioManager::CreateMasterDSP()
{
    AudioEffectDefinition definition = {};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
    // Copies at most one character less than the field holds; the zeroed struct supplies the
    // terminator.
    std::strncpy(definition.name, "MasterDSP", sizeof definition.name - 1);
    definition.process = &MasterDSPProcess;
    EffectDefinitionHandle handle;
    if (!handle.Init(definition))
        return false;
    // The unit keeps its own reference to the adapter; the handle goes with this scope.
    m_MasterDSP = handle.CreateUnit(m_FMODSystem, &GetAudioHostInformation(), nullptr, nullptr);
    return m_MasterDSP != nullptr;
}

// Sets the speaker mode, buffer size, mix format and voice count before calling init, because FMOD
// does not take them on a running system. False means that not even the null output could be
// started, or that an earlier step failed.
bool AudioManager::InitOutputDevice()
{
    CheckConsistency();

    int driverCount = 0;
    if (!CheckFMODResult(m_FMODSystem->getNumDrivers(&driverCount), "FMOD failed to get number of drivers ... "))
        driverCount = 0;
    // A driver count that could not be read was set to 0 above, so it leads to the null output
    // like a machine without drivers and does not end the start.
    if (driverCount == 0 || m_DisableAudio)
        if (!CheckFMODResult(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND),
                             "FMOD failed to initialize nosound device ... "))
            return false;

    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD_CAPS caps = FMOD_CAPS_NONE;
    FMOD_SPEAKERMODE driverSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    if (!CheckFMODResult(m_FMODSystem->getDriverCaps(driver, &caps, nullptr, &driverSpeakerMode),
                         "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverCaps = static_cast<int>(caps);
    m_DriverSpeakerMode = driverSpeakerMode;

    // Serves as a working copy here. With mode 6 asked for and 2 reported by the driver, 2 is
    // used, while m_SpeakerMode keeps the 6.
    m_ActiveConfig = {m_SpeakerMode,       m_SampleRate,     m_DSPBufferSize,
                      m_VirtualVoiceCount, m_RealVoiceCount, m_VirtualizeEffects};
    // The matrix mode plays on any stereo output; every other mode is what the driver can do at most.
    if (m_DriverSpeakerMode < m_ActiveConfig.speakerMode && m_ActiveConfig.speakerMode != kMatrixSpeakerMode)
        m_ActiveConfig.speakerMode = m_DriverSpeakerMode;

    MobileDriverData driverData = {};
    const PlayerSettings* player = GetPlayerSettings();
    const bool muteOthers = player != nullptr && player->muteOtherAudioSources;
    const bool prepareForRecording = player != nullptr && player->prepareIOSForRecording;
    // Recording comes before muting: with both on, the category is 4, and mixWithOthers is still 0
    // because it follows muteOthers alone. Without player settings the category is 1 and mixing is
    // on.
    driverData.sessionCategory = prepareForRecording ? 4 : muteOthers ? 2 : 1;
    driverData.mixWithOthers = muteOthers ? 0 : 1;

    if (m_FMODSystem->setSpeakerMode(static_cast<FMOD_SPEAKERMODE>(m_ActiveConfig.speakerMode)) != FMOD_OK)
    {
        WarningString("FMOD could not set speaker mode to the one specified in the project settings. Falling back "
                      "to stereo.");
        if (!CheckFMODResult(m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO),
                             "FMOD failed to set speaker mode ... "))
            return false;
    }

    // Keeps the kit's own length from before the first setDSPBufferSize. Read later, it would be
    // the last length set: after a run with 256, going back to setting 0 would give 256 again and
    // not the default.
    if (m_DefaultDSPBufferLength == 0)
    {
        unsigned int length = 0;
        m_FMODSystem->getDSPBufferSize(&length, nullptr);
        m_DefaultDSPBufferLength = static_cast<int>(length);
    }
    unsigned int currentLength = 0;
    int bufferCount = 0;
    if (!CheckFMODResult(m_FMODSystem->getDSPBufferSize(&currentLength, &bufferCount),
                         "FMOD failed to get number of DSP buffers"))
        return false;
    const int wantedLength = m_DSPBufferSize != 0 ? m_DSPBufferSize : m_DefaultDSPBufferLength;
    if (!CheckFMODResult(m_FMODSystem->setDSPBufferSize(static_cast<unsigned int>(wantedLength), bufferCount),
                         "FMOD failed to set DSP Buffer size ... "))
        return false;

    int currentRate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!CheckFMODResult(m_FMODSystem->getSoftwareFormat(&currentRate, &format, nullptr, nullptr, &resampler, nullptr),
                         "FMOD failed to get driver capabilities ... "))
        return false;
    const int wantedRate = m_ActiveConfig.sampleRate != 0 ? m_ActiveConfig.sampleRate : currentRate;
    // A rate the kit rejects as invalid is replaced by the rate it had before, so an odd setting
    // does not cost the whole start. Other errors go straight to the check below.
    FMOD_RESULT result = m_FMODSystem->setSoftwareFormat(wantedRate, format, 0, 8, resampler);
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(currentRate, format, 0, 8, resampler);
    if (!CheckFMODResult(result, "FMOD failed to get driver capabilities ... "))
        return false;

    if (!CheckFMODResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount),
                         "FMOD failed to set software channel count ... "))
        return false;

    // The virtual voice count is the number of channels the kit can play, while
    // setSoftwareChannels above limits those mixed at once. With the defaults 512 and 32, up to
    // 512 can play and at most 32 of them are heard.
    result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, &driverData);
    if (result != FMOD_OK)
    {
        ErrorString("FMOD failed to initialize the output device, attempting to initialize the null output.");
        // The null output needs no device, so playback goes on in silence and the engine keeps a
        // working kit system.
        m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, &driverData);
        if (!CheckFMODResult(result, "FMOD failed to initialize ... "))
            return false;
    }
    return true;
}

// Moves the kit's reverb units to a place below the master group's head. From the head it goes one
// step up to the unit the head feeds, and two steps down through first inputs to the target.
// Inputs of the upper unit named "SFX Reverb" are then made inputs of the target, so what lies
// between target and head also processes the reverb. A null on the way ends the work with the
// graph unchanged.
void AudioManager::RerouteReverbUnit()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    TARVO_AUDIO_KIT_CALL(kAudioManagerSource, m_FMODSystem->update());

    FMOD::DSP* dspMaster = nullptr;
    TARVO_AUDIO_KIT_CALL(kAudioManagerSource, m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    if (dspMaster == nullptr)
        return;
    FMOD::DSP* dspMasterParent = nullptr;
    TARVO_AUDIO_KIT_CALL(kAudioManagerSource, dspMaster->getOutput(0, &dspMasterParent, NULL));
    if (dspMasterParent == nullptr)
        return;
    FMOD::DSP* dspTarget = nullptr;
    TARVO_AUDIO_KIT_CALL(kAudioManagerSource, dspMaster->getInput(0, &dspTarget, NULL));
    if (dspTarget == nullptr)
        return;
    TARVO_AUDIO_KIT_CALL(kAudioManagerSource, dspTarget->getInput(0, &dspTarget, NULL));
    if (dspTarget == nullptr)
        return;

    int numInputs = 0;
    TARVO_AUDIO_KIT_CALL(kAudioManagerSource, dspMasterParent->getNumInputs(&numInputs));
    // With inputs A, SFX Reverb and B, the reverb leaves at n = 1 and B moves to index 1; the step
    // back at the end of the body makes B the next one looked at.
    for (int n = 0; n < numInputs; ++n)
    {
        FMOD::DSP* dspToBeRerouted = nullptr;
        if (TARVO_AUDIO_KIT_CALL(kAudioManagerSource, dspMasterParent->getInput(n, &dspToBeRerouted, NULL)) != FMOD_OK)
            continue;
        char namebuf[256] = {};
        TARVO_AUDIO_KIT_CALL(kAudioManagerSource, dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL));
        if (std::strcmp(namebuf, "SFX Reverb") != 0)
            continue;
        // Cuts the output links only. The reverb keeps its inputs, so what feeds it still arrives
        // after the move.
        TARVO_AUDIO_KIT_CALL(kAudioManagerSource, dspToBeRerouted->disconnectAll(false, true));
        TARVO_AUDIO_KIT_CALL(kAudioManagerSource, dspTarget->addInput(dspToBeRerouted, NULL));
        // Its link to the walked unit is gone: the inputs moved down by one.
        --n;
        --numInputs;
    }
}

// ---------------------------------------------------------------------------------------------
// Shut-down

void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // The bypass states are read first, while the filter units are still there. Sources and
    // listeners then let go of their kit objects before the groups are released, and the system
    // closes last. The closed system object stays, and InitFMOD can start it again.
    SaveScriptFilterBypass();
    for (AudioSource* source : LiveObjectsOf<AudioSource>())
        source->ReleaseFMODObjects();
    for (AudioListener* listener : LiveObjectsOf<AudioListener>())
        listener->ReleaseFilters();
    ReleaseGroup(m_ChannelGroup_FX_IgnoreVol);
    ReleaseGroup(m_ChannelGroup_NoFX_IgnoreVol);
    ReleaseGroup(m_ChannelGroup_FX_UseVol);
    ReleaseGroup(m_ChannelGroup_NoFX_UseVol);
    if (m_MasterDSP != nullptr)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
    // The master group belongs to the kit, so it is only forgotten here and not released.
    m_ChannelGroup_FMODMaster = nullptr;
    TARVO_DELETE(m_SoundManager, kMemAudio);
    m_SoundManager = nullptr;
    m_FMODSystem->close();
}

void AudioManager::ReleaseBeforeDestroy()
{
    AudioSource::ForgetRestingSources(m_RestingSources);
    // Emptying the lists hides no source from CloseFMOD, which finds sources and listeners by
    // class.
    m_Sources.Clear();
    m_Listeners.Clear();
    m_ScheduledSources.Clear();
    if (m_FMODSystem != nullptr)
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    // The handles go after the kit system. Each gives up its own reference to its adapter, and the
    // adapter goes with the last reference.
    for (EffectDefinitionHandle* handle : m_EffectHandles)
        TARVO_DELETE(handle, kMemAudio);
    m_EffectHandles.clear_dealloc();
    GlobalGameManager::ReleaseBeforeDestroy();
}

// ---------------------------------------------------------------------------------------------
// Plug-in effects

EffectDefinitionHandle** AudioManager::GetRegisteredEffects(int* count)
{
    *count = 0;
    if (m_DisableAudio)
        return nullptr;
    if (m_EffectHandles.capacity() == 0)
        m_EffectHandles.reserve(1024);
    // The refresh marks and sweeps. Handles made by kit type are marked from the start, because no
    // plug-in library lists them. Each definition in the registry marks its handle or adds a new
    // one, and what is still unmarked at the end is deleted, so the effects of a library that has
    // gone disappear too.
    for (EffectDefinitionHandle* handle : m_EffectHandles)
        handle->m_Seen = handle->GetBuiltinType() != FMOD_DSP_TYPE_UNKNOWN;

    AudioPluginRegistry& registry = GetAudioPluginRegistry();
    for (size_t library = 0; library < registry.GetLibraryCount(); ++library)
    {
        AudioEffectDefinition** definitions = nullptr;
        const int definitionCount = registry.GetDefinitions(library, &definitions);
        for (int d = 0; d < definitionCount; ++d)
        {
            const AudioEffectDefinition* definition = definitions[d];
            if (definition == nullptr)
                continue;
            // The name is the identity: two definitions with the same first 32 characters share
            // one handle. A known handle keeps the adapter built from the definition it was first
            // made with.
            auto known = std::find_if(m_EffectHandles.begin(), m_EffectHandles.end(),
                                      [&](const EffectDefinitionHandle* handle)
                                      { return std::strncmp(handle->GetName(), definition->name, 32) == 0; });
            if (known != m_EffectHandles.end())
            {
                (*known)->m_Seen = true;
                continue;
            }
            EffectDefinitionHandle* handle = TARVO_NEW(EffectDefinitionHandle, kMemAudio)();
            if (handle == nullptr)
                continue;
            if (!handle->Init(*definition))
            {
                TARVO_DELETE(handle, kMemAudio);
                continue;
            }
            handle->m_Seen = true;
            m_EffectHandles.push_back(handle);
        }
    }

    // The last handle fills the gap, so i stays where it is to test the one that moved in, and the
    // order of the list is not kept.
    for (size_t i = 0; i < m_EffectHandles.size();)
    {
        if (m_EffectHandles[i]->m_Seen)
        {
            ++i;
            continue;
        }
        TARVO_DELETE(m_EffectHandles[i], kMemAudio);
        m_EffectHandles[i] = m_EffectHandles.back();
        m_EffectHandles.pop_back();
    }
    *count = static_cast<int>(m_EffectHandles.size());
    // Points into m_EffectHandles, so the answer holds only until the next refresh, which may move
    // the array or delete handles.
    return m_EffectHandles.data();
}

// Appends to `out` without clearing it, so a caller that wants only the spatializers passes an
// empty array.
void AudioManager::GetSpatializerEffects(dynamic_array<EffectDefinitionHandle*>& out)
{
    int count = 0;
    EffectDefinitionHandle** handles = GetRegisteredEffects(&count);
    for (int i = 0; i < count; ++i)
        if (handles[i]->IsSpatializer())
            out.push_back(handles[i]);
}

// Each lookup refreshes the list first, which may delete a handle found earlier whose plug-in has
// gone. `name` must not be null.
EffectDefinitionHandle* AudioManager::FindEffectByName(const char* name)
{
    int count = 0;
    EffectDefinitionHandle** handles = GetRegisteredEffects(&count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(handles[i]->GetName(), name) == 0)
            return handles[i];
    return nullptr;
}

void RegisterAudioManagerClass()
{
    CompleteNativeClass({&TypeContainer<AudioManager>::rtti, TypeOf<GlobalGameManager>(), "AudioManager", "", 11,
                         sizeof(AudioManager), &ProduceAudioManager, false, false, nullptr, nullptr, nullptr});
}

// ---------------------------------------------------------------------------------------------
// Sources, listeners and scheduled starts

void AudioManager::AddAudioSource(AudioSource& source)
{
    m_RestingSources.listWalkNeeded = true;
    m_Sources.PushBack(source.m_SourceNode);
}

void AudioManager::RemoveAudioSource(AudioSource& source)
{
    // A source may be waiting in the scheduled list or be in the main one. Both nodes are
    // unlinked, so that neither list keeps a pointer to it.
    source.m_ScheduleNode.RemoveFromList();
    source.m_SourceNode.RemoveFromList();
}

void AudioManager::ScheduleSource(AudioSource& source, double time)
{
    // Unlinking first lets a second call replace the earlier start time and moves the source to
    // the end of the list. The kit learns of the start only in the next Update.
    source.m_ScheduleNode.RemoveFromList();
    source.SetScheduledTime(time);
    m_ScheduledSources.PushBack(source.m_ScheduleNode);
}

void AudioManager::UnscheduleSource(AudioSource& source)
{
    source.m_ScheduleNode.RemoveFromList();
}

bool AudioManager::IsScheduled(const AudioSource& source) const
{
    return source.m_ScheduleNode.IsInList();
}

void AudioManager::AddAudioListener(AudioListener& listener)
{
    m_Listeners.PushBack(listener.m_ListenerNode);
}

void AudioManager::RemoveAudioListener(AudioListener& listener)
{
    listener.m_ListenerNode.RemoveFromList();
}

AudioListener* AudioManager::GetFirstAudioListener() const
{
    SoundListNode<AudioListener>* first = m_Listeners.First();
    return first != nullptr ? first->GetData() : nullptr;
}

void AudioManager::ProcessScheduledSources()
{
    // Read once for the whole list, so that sources scheduled with the same delay get the same
    // start tick and begin together. The kit system must exist; Update checks that.
    const uint64_t now = GetDSPClock();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    while (SoundListNode<AudioSource>* node = m_ScheduledSources.First())
    {
        AudioSource& source = *node->GetData();
        node->RemoveFromList();
        const double time = source.GetScheduledTime();
        // Zero and NaN set no delay: the source only moves to the main list and has no scheduled
        // start.
        if (time != 0.0 && !std::isnan(time))
        {
            // A positive time is a point on a clock that leaves pauses out, so the paused ticks
            // are added; a negative one is a delay from now. At 48000 Hz with 24000 paused ticks,
            // 2.0 starts at tick 120000, and -0.5 starts 24000 ticks after now.
            const uint64_t start = time > 0.0 ? AudioSecondsToTicks(time, rate) + m_PausedDSPTicks
                                              : now + AudioSecondsToTicks(-time, rate);
            if (SoundChannelInstance* channel = source.GetMainChannel().Get())
                channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned int>(start >> 32),
                                  static_cast<unsigned int>(start));
            source.SetHasScheduledStart(true);
        }
        m_RestingSources.listWalkNeeded = true;
        m_Sources.PushBack(source.m_SourceNode);
        source.UpdateAllChannels3D();
        source.UpdatePauseState();
    }
}

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    // Scheduled sources come first, so that they are in the list for this frame's walk. Listeners
    // go before sources, so that the context made below sees this frame's listener. The kit's
    // update follows when the new values are in.
    ProcessScheduledSources();
    for (SoundListNode<AudioListener>* node = m_Listeners.First(); node != nullptr;)
    {
        SoundListNode<AudioListener>* next = m_Listeners.After(*node);
        node->GetData()->Update();
        node = next;
    }
    // Manager, listener, physics and frame time are the same for every source of the frame.
    AudioSource::SpatialUpdateContext context = AudioSource::CurrentSpatialContext();
    context.answerVoices = true;
    AudioSource::UpdateAll(m_Sources, context);
    AudioHostInformation& host = GetAudioHostInformation();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    host.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    // Rewrites the low two bits and keeps the rest: bit 0 is set each time, bit 1 only while the
    // player is paused. Without a pause, 0x12 becomes 0x11.
    const uint32_t flags = (host.flags.load(std::memory_order_relaxed) & ~3u) | 1u | (GetPlayerPause() != 0 ? 2u : 0u);
    host.flags.store(flags, std::memory_order_relaxed);
    TARVO_AUDIO_KIT_CALL(kAudioManagerSource, m_FMODSystem->update());
    // SystemCallback only asks for the reset, because it is called from within the kit's update,
    // where the system cannot be closed. The flag is cleared before the reload, so a request
    // raised during the reload is kept for the next frame.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        ReloadFMODSounds();
    }
    // Sends the notice that a device change during the kit's update has left pending.
    DispatchConfigurationChanged();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    for (SoundListNode<AudioListener>* node = m_Listeners.First(); node != nullptr;)
    {
        SoundListNode<AudioListener>* next = m_Listeners.After(*node);
        // Listeners get both Update and FixedUpdate, and their update mode lets only one of the
        // two push attributes.
        node->GetData()->FixedUpdate();
        node = next;
    }
    for (SoundListNode<AudioSource>* node = m_Sources.First(); node != nullptr;)
    {
        SoundListNode<AudioSource>* next = m_Sources.After(*node);
        node->GetData()->FixedUpdate();
        node = next;
    }
}

void AudioManager::StopAllSources()
{
    // Goes by class and not by m_Sources, so that sources still waiting for a scheduled start are
    // stopped as well.
    for (AudioSource* source : LiveObjectsOf<AudioSource>())
        source->Stop(true);
}

// ---------------------------------------------------------------------------------------------
// Pause

void AudioManager::SetPause(bool pause)
{
    if (m_IsPaused == pause)
        return;
    m_IsPaused = pause;
    UpdatePauseState();
}

void AudioManager::SetPausedByPlayer(bool pause)
{
    if (m_IsPausedByPlayer == pause)
        return;
    m_IsPausedByPlayer = pause;
    UpdatePauseState();
}

// m_IsPaused and m_IsPausedByPlayer count as one pause, which lasts while either is on. With the
// first on from tick 1000 to 4000 and the second from 3000 to 6000, 5000 ticks are added once, at
// the end. ProcessScheduledSources adds this sum to absolute start times.
void AudioManager::UpdatePauseState()
{
    // The setters have already stored the flag, so a change made without a kit system is
    // remembered, but no paused ticks are counted for it.
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t now = GetDSPClock();
    const bool paused = m_IsPaused || m_IsPausedByPlayer;
    if (paused && !m_PauseActive)
    {
        m_PauseActive = true;
        m_PauseStartTick = now;
    }
    else if (!paused && m_PauseActive)
    {
        m_PausedDSPTicks += now >= m_PauseStartTick ? now - m_PauseStartTick : 0;
        m_PauseActive = false;
    }
    for (SoundListNode<AudioSource>* node = m_Sources.First(); node != nullptr;)
    {
        SoundListNode<AudioSource>* next = m_Sources.After(*node);
        node->GetData()->UpdatePauseState();
        node = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Script filters across a reset

namespace
{
void ForEachScriptFilterOwner(void (*visit)(Component&, void*), void* context)
{
    const AudioScriptHooks& hooks = GetAudioScriptHooks();
    if (hooks.forEachScriptFilterOwner != nullptr)
        hooks.forEachScriptFilterOwner(visit, context);
}

// Stores the state in the AudioCustomFilter behind the unit's user data, where RestoreBypass looks
// for it after the restart. getComponentFilterDSP must be set; SaveScriptFilterBypass checks that
// before the walk.
void SaveBypass(Component& component, void*)
{
    FMOD::DSP* dsp = GetAudioScriptHooks().getComponentFilterDSP(component, false);
    if (dsp == nullptr)
        return;
    AudioCustomFilter* customFilter = nullptr;
    FMOD_RESULT result = dsp->getUserData((void**)&customFilter);
    LogFailedAudioKitCall(kAudioManagerSource, __LINE__, "result = dsp->getUserData((void**)&customFilter)", result);
    if (result == FMOD_OK && customFilter != nullptr)
        TARVO_AUDIO_KIT_CALL(kAudioManagerSource, result = dsp->getBypass(&customFilter->m_SavedBypassState));
}

void RestoreBypass(Component& component, void*)
{
    FMOD::DSP* dsp = GetAudioScriptHooks().getComponentFilterDSP(component, true);
    if (dsp == nullptr)
        return;
    AudioCustomFilter* customFilter = nullptr;
    const FMOD_RESULT result = dsp->getUserData((void**)&customFilter);
    if (result == FMOD_OK && customFilter != nullptr)
        TARVO_AUDIO_KIT_CALL(kAudioManagerSource, dsp->setBypass(customFilter->m_SavedBypassState));
    else
    {
        // A successful call that found no filter is logged as an invalid handle, because
        // LogFailedAudioKitCall stays silent on FMOD_OK. With no saved state to use, the
        // component's enabled flag decides, and a disabled one is bypassed.
        LogFailedAudioKitCall(kAudioManagerSource, __LINE__, "dsp->getUserData((void**)&customFilter)",
                              result != FMOD_OK ? result : FMOD_ERR_INVALID_HANDLE);
        TARVO_AUDIO_KIT_CALL(kAudioManagerSource, dsp->setBypass(!component.GetEnabled()));
    }
}
} // namespace

void AudioManager::SaveScriptFilterBypass()
{
    if (GetAudioScriptHooks().getComponentFilterDSP != nullptr)
        ForEachScriptFilterOwner(&SaveBypass, nullptr);
}

void AudioManager::RestoreScriptFilterBypass()
{
    if (GetAudioScriptHooks().getComponentFilterDSP != nullptr)
        ForEachScriptFilterOwner(&RestoreBypass, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Configuration notices and output devices

void AudioManager::DispatchConfigurationChanged()
{
    if (!m_ConfigurationChangedPending)
        return;
    // Both flags are copied and cleared before the callbacks run, so that a change made by a
    // callback sets them anew and is not wiped out afterwards.
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_ConfigurationChangedPending = false;
    m_DeviceWasChanged = false;
    // A callback that resets audio comes back here through ReloadFMODSounds. Entries at depth 0
    // and 1 run the callbacks; a third, at depth 2, only logs, which ends the recursion. The
    // increment happens in the condition, so the decrement below has to run on both branches.
    if (m_ConfigurationChangedDepth++ < 2)
    {
        GetGlobalCallbacks().audioConfigurationChanged.Invoke();
        if (GetAudioScriptHooks().invokeConfigurationChanged != nullptr)
            GetAudioScriptHooks().invokeConfigurationChanged(deviceWasChanged);
    }
    else
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                    "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                    "AudioSettings.SetConfiguration in response to device changes.");
    --m_ConfigurationChangedDepth;
}

FMOD_RESULT AudioManager::SystemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2)
{
    (void)data1;
    if (type == FMOD_SYSTEM_CALLBACKTYPE_SOUNDCREATING)
        return data2 != nullptr ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD_OK;
    int numDrivers = 0;
    const FMOD_RESULT result = system->getNumDrivers(&numDrivers);
    if (result != FMOD_OK)
        return result;
    AudioManager* manager = GetAudioManagerPtr();
    // When the last driver has gone there is nothing to select, so no notice is raised and no
    // reset is asked for.
    if (numDrivers == 0 || manager == nullptr)
        return FMOD_OK;
    FMOD_GUID current;
    std::memcpy(&current, manager->m_CurrentDevice, sizeof current);
    // Tries the device chosen earlier again, so a choice that is still present survives a change
    // of the list. If it cannot be selected, the reset is left to Update.
    if (manager->SelectOutputDriver(&current))
    {
        manager->m_ConfigurationChangedPending = true;
        manager->m_DeviceWasChanged = true;
    }
    else
    {
        WarningString("Default audio device was changed, but the audio system failed to initialize it (No errors.). "
                      "Attempting to reset sound system.");
        manager->m_ResetRequested = true;
    }
    return FMOD_OK;
}

int AudioManager::GetNumOutputDrivers() const
{
    int numDrivers = 0;
    if (m_FMODSystem == nullptr)
        return 0;
    TARVO_AUDIO_KIT_CALL(kAudioManagerSource, m_FMODSystem->getNumDrivers(&numDrivers));
    return numDrivers;
}

bool AudioManager::SelectOutputDriver(const FMOD_GUID* guid)
{
    if (m_FMODSystem == nullptr)
        return false;
    static const uint8_t kZero[16] = {};
    // A null or zeroed identifier asks for driver 0. The stored choice is cleared too, so later
    // device changes come back to this branch.
    if (guid == nullptr || std::memcmp(guid, kZero, sizeof kZero) == 0)
    {
        std::memset(m_CurrentDevice, 0, sizeof m_CurrentDevice);
        return m_FMODSystem->setDriver(0) == FMOD_OK;
    }
    int count = 0;
    int previous = 0;
    if (m_FMODSystem->getNumDrivers(&count) != FMOD_OK || m_FMODSystem->getDriver(&previous) != FMOD_OK)
        return false;
    char name[64] = {};
    FMOD_GUID found;
    // The device is already in use: answers true without a switch, so this method raises no
    // notice.
    if (m_FMODSystem->getDriverInfo(previous, name, sizeof name, &found) == FMOD_OK &&
        std::memcmp(&found, guid, sizeof found) == 0)
        return true;
    // Looks for the identifier and not for a remembered index, because indices shift when devices
    // come and go.
    for (int i = 0; i < count; ++i)
    {
        if (m_FMODSystem->getDriverInfo(i, name, sizeof name, &found) != FMOD_OK ||
            std::memcmp(&found, guid, sizeof found) != 0)
            continue;
        const FMOD_RESULT result = m_FMODSystem->setDriver(i);
        if (result == FMOD_OK)
        {
            m_ConfigurationChangedPending = true;
            m_DeviceWasChanged = true;
            std::memcpy(m_CurrentDevice, guid, sizeof m_CurrentDevice);
            return true;
        }
        // Only an output that failed to start puts the previous driver back and ends the search.
        // After another error the loop goes on, and the answer is false when no later driver
        // matches.
        if (result == FMOD_ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(previous);
            return false;
        }
    }
    return false;
}

// Only stores the identifier and switches nothing. A pointer that is not null must give as many
// bytes as m_PreferredDevice holds.
void AudioManager::SetPreferredDevice(const uint8_t* identifier)
{
    if (identifier == nullptr)
        std::memset(m_PreferredDevice, 0, sizeof m_PreferredDevice);
    else
        std::memcpy(m_PreferredDevice, identifier, sizeof m_PreferredDevice);
}

// Null when no plug-in is chosen, and also when the chosen one is not registered or is not a
// spatializer. The handle belongs to the manager and may go with a later refresh.
EffectDefinitionHandle* AudioManager::FindSpatializerEffect()
{
    if (m_SpatializerPlugin.empty())
        return nullptr;
    dynamic_array<EffectDefinitionHandle*> spatializers(kMemTempAlloc);
    GetSpatializerEffects(spatializers);
    for (EffectDefinitionHandle* handle : spatializers)
        if (std::strcmp(handle->GetName(), m_SpatializerPlugin.c_str()) == 0)
            return handle;
    return nullptr;
}

AudioScriptBufferManager& AudioManager::GetScriptBufferManager()
{
    // CloseFMOD leaves this object alone, so it lives through kit restarts until the destructor
    // deletes it.
    if (m_ScriptBufferManager == nullptr)
        m_ScriptBufferManager = TARVO_NEW(AudioScriptBufferManager, kMemAudio)();
    return *m_ScriptBufferManager;
}

uint64_t AudioSecondsToTicks(double seconds, int rate)
{
    const double ticks = seconds * rate;
    // The negated comparison also catches NaN, which fails every ordered comparison; it gives 0
    // like zero and negative times.
    if (!(ticks > 0.0))
        return 0;
    // As a double the limit rounds to 2 to the 64th, the first value that does not fit, and
    // converting it would be undefined; such times give the largest tick instead. Fractions are
    // cut off: 1.5 seconds at 44100 Hz is 66150 ticks, and 0.00001 seconds is 0.
    return ticks >= 18446744073709551615.0 ? ~uint64_t(0) : static_cast<uint64_t>(ticks);
}
