#pragma once
// The stand-ins' settings, read once from the environment (prefix TARVO_, listed in
// README.md). The host's options of the same meaning override them before start-up.
// Written on the main thread before the engine starts; read from any thread afterwards.
#include <cstdint>
#include <string>

struct PlatformDisplaySize
{
    int width;
    int height;
};

struct PlatformSettings
{
    // Room for the main screen plus more screens than the engine's display list holds (8), so
    // that an overflowing list can be tried.
    static constexpr int kMaxExtraDisplays = 15;

    // Main screen in points; pixels are points times the scale (the scale of every screen).
    PlatformDisplaySize screen = {640, 360};
    float screenScale = 1.0f;
    // The main screen's dots per inch when the device model gives none (the shell's override); 0:
    // unknown.
    float screenDpi = 0.0f;
    // Further virtual screens (points), connected from start-up in this order.
    PlatformDisplaySize extraDisplays[kMaxExtraDisplays] = {};
    int extraDisplayCount = 0;
    // Seconds per frame of the engine clock for automated runs; 0 keeps the monotonic clock.
    double fixedFrameTime = 0.0;
    // The audio kit's mix goes into this WAV file (on demand, paced by the frames); empty: the
    // paced null output.
    std::string audioWavPath;
    // The game service: 0 one local account that signs in, 1 that account stays signed out,
    // 2 the service is absent.
    int gameService = 0;
    // The cloud documents container (a local folder); empty: none, the cloud is unavailable.
    std::string cloudFolder;
    // The certificate authorities https servers are checked against (a PEM file); empty: the
    // system's. Certificates are checked either way.
    std::string webCaFile;
    // The particle systems' automatic seeds start from this value instead of the wall clock, so
    // that runs repeat; -1: the clock.
    int64_t particleSeed = -1;
    // What the Metal stand-in answers. Without the framework (the default) the Metal probe fails
    // and the player runs on OpenGL ES.
    bool metalFramework = false;
    std::string metalDeviceName = "Stand-in GPU";
    // Supported feature sets: bit 0 family 2 (1), bit 1 family 3 (4), bit 2 family 3 version 2 (7).
    int metalFeatureSets = 7;
    // Bit n: n samples accepted; metalAnswersSampleCount false: the query is not answered.
    uint32_t metalSampleCounts = (1u << 2) | (1u << 4) | (1u << 8);
    bool metalAnswersSampleCount = true;
    std::string metalSystemVersion = "10.0";
    // The capability record offers the deferred shading path where the OpenGL ES device can draw
    // it (off: the path falls back to forward everywhere).
    bool deferredShading = false;
    // The shell reports the OpenGL ES 3.1 API (5) where it found ES 3.0, so the device asks for
    // that level and offers compute shaders where the driver has them (off: ES 3.0, no compute).
    bool computeShaders = false;
    // Bytes a file URL's transfer hands over at a time, as a network would deliver them.
    uint32_t fileURLChunk = 65536;
    // The IPv4 address a network server's socket binds (dotted); loopback unless set.
    std::string netBind = "127.0.0.1";
    // The outside IPv4 address the local-address probe routes towards (a UDP connect: nothing is
    // sent to it).
    std::string netProbe = "192.0.2.1";
    // The master server's host (a name or dotted IPv4) for an unset master-server address.
    std::string masterServerHost = "127.0.0.1";
};

// Names of the environment settings.
extern const char* const kSettingScreenSize;        // "WxH" in points, 1..8192 each
extern const char* const kSettingScreenScale;       // 0.25..8
extern const char* const kSettingScreenDpi;         // 1..2000; 0: unknown
extern const char* const kSettingExtraDisplays;     // "WxH,WxH,..." or empty
extern const char* const kSettingFixedFrameTime;    // seconds: "0.0333" or "1/30"; 0 or empty: off
extern const char* const kSettingAudioWav;          // a file name; empty: no WAV output
extern const char* const kSettingGameService;       // "account", "signed-out" or "absent"
extern const char* const kSettingCloudFolder;       // a folder; empty: no cloud container
extern const char* const kSettingWebCaFile;         // a PEM file; empty: the system's authorities
extern const char* const kSettingParticleSeed;      // 0..4294967295; empty: the wall clock
extern const char* const kSettingMetal;             // "present" or "absent"
extern const char* const kSettingMetalDevice;       // the device's name, at most 255 characters
extern const char* const kSettingMetalFeatureSets;  // "1,4,7" (any of them) or "none"
extern const char* const kSettingMetalSampleCounts; // "2,4,8" (any of them), "none" or "unanswered"
extern const char* const kSettingMetalSystem;       // "major.minor[.patch]"
extern const char* const kSettingDeferredShading;   // "on" or "off"
extern const char* const kSettingComputeShaders;    // "on" or "off"
extern const char* const kSettingFileURLChunk;      // 1..1048576 bytes
extern const char* const kSettingNetBind;           // dotted IPv4 "a.b.c.d", each 0..255
extern const char* const kSettingNetProbe;          // dotted IPv4 "a.b.c.d", each 0..255
extern const char* const kSettingMasterServer;      // a host name or dotted IPv4, not empty

// Value parsers shared with the host's options. False for malformed or out-of-range text.
bool ParseDisplaySizeSetting(const char* text, PlatformDisplaySize& out);
bool ParseScreenScaleSetting(const char* text, float& out);
bool ParseScreenDpiSetting(const char* text, float& out);
bool ParseExtraDisplaysSetting(const char* text, PlatformSettings& out);
bool ParseFixedFrameTimeSetting(const char* text, double& out);
bool ParseGameServiceSetting(const char* text, int& out);
bool ParseParticleSeedSetting(const char* text, int64_t& out);
bool ParseMetalFeatureSetsSetting(const char* text, int& out);
bool ParseMetalSampleCountsSetting(const char* text, uint32_t& counts, bool& answered);
// "on" or "off": the switches (deferred shading, compute shaders).
bool ParseOnOffSetting(const char* text, bool& out);
bool ParseFileURLChunkSetting(const char* text, uint32_t& out);
bool ParseNetBindSetting(const char* text, std::string& out);

// Reads every TARVO_ setting through `lookup` (getenv by default) over the defaults. False with
// `error` naming the setting and the value when one is malformed.
using PlatformSettingLookup = const char* (*)(const char* name);
bool ReadPlatformSettings(PlatformSettings& out, std::string& error, PlatformSettingLookup lookup = nullptr);

// The settings in force: the environment's (malformed values ignored with a warning) until set.
const PlatformSettings& GetPlatformSettings();
void SetPlatformSettings(const PlatformSettings& settings);

// Pixel size of a screen of that size in points at the settings' scale.
PlatformDisplaySize GetDisplayPixelSize(const PlatformDisplaySize& points, float scale);
