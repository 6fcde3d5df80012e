#include "Runtime/Audio/AudioOutputPacing.h"

#include "Platform/FMOD/FMODStandIn.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
struct OutputPacing
{
    bool configured = false;
    std::string path;
    FMOD::StandIn::Driver driver = {"WAV file", {{1u, 0u, 0u, 0u}}, 48000, FMOD_SPEAKERMODE_STEREO, FMOD_CAPS_NONE,
                                    false};
    FMOD::StandIn::Configuration configuration = {};
    double seconds = 0.0;   // unscaled engine time since the kit (re)started
    uint64_t lastClock = 0; // the DSP clock after the last mix
};

OutputPacing& Pacing()
{
    static OutputPacing pacing;
    return pacing;
}
} // namespace

void ConfigureAudioOutputFromSettings()
{
    OutputPacing& pacing = Pacing();
    const std::string& path = GetPlatformSettings().audioWavPath;
    if (path.empty())
        return;
    pacing.path = path;
    // One stereo 48000 Hz driver with the WAV sink, mixed only when asked.
    pacing.configuration = {&pacing.driver, 1, FMOD::StandIn::Sink::WavFile, pacing.path.c_str(), true};
    FMOD::StandIn::SetConfiguration(&pacing.configuration);
    pacing.configured = true;
}

void PaceAudioOutput()
{
    OutputPacing& pacing = Pacing();
    if (!pacing.configured)
        return;
    AudioManager* manager = GetAudioManagerIfEnabled();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    const TimeManager* time = GetTimeManagerPtr();
    if (system == nullptr || time == nullptr)
        return;
    const uint64_t clock = manager->GetDSPClock();
    if (clock < pacing.lastClock)
        pacing.seconds = 0.0; // a reset restarted the clock
    pacing.seconds += std::max(0.0f, time->GetUnscaledDeltaTime());
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned int blockLength = 0;
    system->getDSPBufferSize(&blockLength, nullptr);
    const double due = std::floor(pacing.seconds * rate);
    if (blockLength == 0 || due <= static_cast<double>(clock))
    {
        pacing.lastClock = clock;
        return;
    }
    // Only whole blocks are mixed and the rest stays due: at 48000 Hz with 1024-sample blocks,
    // 0.05 s makes 2400 samples due, so from clock 0 two blocks (2048) are mixed and 352 samples
    // wait.
    const unsigned int blocks = static_cast<unsigned int>((due - static_cast<double>(clock)) / blockLength);
    if (blocks > 0)
        FMOD::StandIn::MixBlocks(system, blocks);
    pacing.lastClock = manager->GetDSPClock();
}

std::string GetAudioOutputFailure()
{
    char text[1024];
    FMOD::StandIn::GetOutputFailure(text, sizeof text);
    return text;
}
