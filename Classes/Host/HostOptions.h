#pragma once
// The Linux host's own options (double-dash) and the engine switches (single dash) it passes on.
#include "Platform/Settings/PlatformSettings.h"

#include <cstdint>
#include <string>
#include <vector>

struct HostOptions
{
    std::string dataFolder;      // --data DIR: the folder holding "Data" (the bundle); empty: default
    int64_t frames = -1;         // --frames N: quit cleanly after N frames; -1: run until told to quit
    std::string screenshotFile;  // --screenshot FILE
    std::string frameStatsFile;  // --frame-stats FILE: the last presented frame's counters as text
    std::string touchesFile;     // --touches FILE: replayed control lines
    std::string controlPath;     // --control PATH: a FIFO of control lines; "-" standard input; empty: none
    std::string framesOutFolder; // --frames-out DIR: presented frames as numbered PNG files
    int64_t framesEvery = 1;     // --frames-every N: every Nth presented frame goes there
    bool help = false;           // --help, -h
    bool version = false;        // --version
    // --frames-at N,...: only these presented frames go there (ascending, the first is 1); empty: the
    // --frames-every rule.
    std::vector<int64_t> framesAt;
    // --frame-digests FILE: one line per presented frame, its number and the SHA-1 of its pixels.
    std::string frameDigestsFile;
    // Platform settings given as options (checked when parsed); each wins over its environment
    // setting. Empty: not given.
    std::string screenSize;     // --screen-size WxH
    std::string screenScale;    // --screen-scale S
    std::string screenDpi;      // --screen-dpi N
    std::string extraDisplays;  // --extra-displays WxH,...
    std::string fixedFrameTime; // --fixed-frame-time S|1/N
    std::string particleSeed;   // --particle-seed N
    std::string audioWav;       // --audio-wav FILE
    std::string cloudFolder;    // --cloud-folder DIR: the cloud documents container
    std::string webCaFile;      // --web-ca-file FILE: the https authorities
    std::string deferredPath;   // --deferred-shading on|off
    std::string computeShaders; // --compute-shaders on|off
    std::string netBind;        // --net-bind a.b.c.d
    // argv[0] and the engine switches with their values, in order (pointers into argv).
    std::vector<const char*> engineArguments;
};

// The single-dash switches the engine reads (matched without regard to case, as the engine does).
struct EngineSwitch
{
    const char* name;
    const char* values; // the values it takes, separated by '|'; null: none
    bool valueRequired;
};
const EngineSwitch* FindEngineSwitch(const char* name);

// False with `error` set for an unknown option or engine switch, a stray word, a missing value or
// a bad number or value: the player then exits with status 2.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error);
const char* GetHostUsageText();
// The environment's platform settings with the options' values over them; false with `error` set
// when an environment setting is malformed.
bool ResolveHostPlatformSettings(const HostOptions& options, PlatformSettings& out, std::string& error);
// Hands the shell the resolved settings it keeps itself: the screen's DPI override (what the device
// settings measure a screen's diagonal by where the model gives no DPI).
void ApplyHostShellSettings(const PlatformSettings& settings);
// The global random generator's seed (the scripts' Random) for a run that must repeat: a touch
// replay at a fixed frame time starts it from --particle-seed's N, or 0 without one. False for any
// other run, which keeps the clock's seed.
bool GetReplayRandomSeed(const HostOptions& options, const PlatformSettings& settings, uint32_t& seed);
