#pragma once
// The Linux host's own options (double-dash) and the engine switches (single dash) it passes on.
#include "Platform/Settings/PlatformSettings.h"

#include <cstdint>
#include <string>
#include <vector>

struct HostOptions
{
    std::string dataFolder;     // --data DIR: the folder holding "Data" (the bundle); empty: default
    int64_t frames = -1;        // --frames N: quit cleanly after N frames; -1: run until told to quit
    std::string screenshotFile; // --screenshot FILE
    std::string touchesFile;    // --touches FILE: replayed control lines
    std::string controlPath;    // --control PATH: a FIFO of control lines; "-" standard input; empty: none
    bool help = false;
    // Platform settings given as options (checked when parsed); each wins over its environment
    // setting. Empty: not given.
    std::string screenSize;     // --screen-size WxH
    std::string screenScale;    // --screen-scale S
    std::string extraDisplays;  // --extra-displays WxH,...
    std::string fixedFrameTime; // --fixed-frame-time S|1/N
    // argv[0] and every argument the host does not own, in order (pointers into argv).
    std::vector<const char*> engineArguments;
};

// False with `error` set for an unknown double-dash option, a missing value or a bad number.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error);
const char* GetHostUsageText();
// The environment's platform settings with the options' values over them; false with `error` set
// when an environment setting is malformed.
bool ResolveHostPlatformSettings(const HostOptions& options, PlatformSettings& out, std::string& error);

// The frame-interval rule: at a 60 Hz tick, a frame runs every max(1, 60 / fps) ticks (integer
// division); a rate of 0 or less (none requested) runs every tick.
int FrameIntervalForTargetFrameRate(int framesPerSecond);
