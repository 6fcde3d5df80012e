#pragma once
// What the analytics client needs of the platform shell, which lies above this layer and installs
// these functions at start-up: the device facts of the device-information event and the preference
// store (the cloud user id and, without a persistent data path, the persistent values). Without
// them the facts are empty, preference reads answer their defaults and writes fail. Calls into the
// preference store are serialised here: the client reads values on its worker too.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstdint>

namespace TarvoEngine
{
namespace Connect
{
// Texture formats 12, 33, 34, 36, 47, 57, 20, 17, 18 and render-texture formats 1, 3, 2, 11, 8,
// 14, 13, in the order of the event's bits.
const int kDeviceTextureFormatCount = 9;
const int kDeviceRenderTextureFormatCount = 7;
const int kDeviceGraphicsFlagCount = 23;

struct DeviceFacts
{
    // The short description (hashed).
    core::string operatingSystem; // "name version"
    core::string applicationVersion;
    core::string engineVersion;
    bool rooted = false;
    bool debugBuild = false;
    core::string vrDeviceName;
    core::string vrDeviceModel;
    // Not hashed: the client's header.
    core::string vendorIdentifier;
    core::string buildGuid;
    // The details.
    dynamic_array<core::string> vrDevices;
    dynamic_array<core::string> buildTags;
    core::string make;
    core::string model;
    core::string deviceName;
    core::string processor; // "UNKNOWN" when the system names none
    uint32_t processorCount = 0;
    uint32_t memoryMB = 0;
    uint32_t graphicsMemoryMB = 0;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t dpi = 0;
    core::string language; // two letters
    bool gyroscope = false;
    bool compass = false;
    bool multiTouch = false;
    bool deviceFeature = false;
    core::string applicationName;
    int32_t installMode = 0;
    core::string applicationBuildVersion;
    int32_t graphicsDeviceId = 0;
    int32_t graphicsVendorId = 0;
    core::string graphicsName;
    core::string graphicsVendor;
    core::string graphicsVersion;
    core::string graphicsDriver;
    uint32_t shaderLevel = 0;
    uint32_t graphicsApi = 0;
    bool textureFormats[kDeviceTextureFormatCount] = {};
    bool renderTextureFormats[kDeviceRenderTextureFormatCount] = {};
    bool renderTexture3D = false;
    // By the bit of "gfx_flags" each one sets (bit 21 reports the flag's absence; bits 0 and 14
    // are always set).
    bool graphicsFlags[kDeviceGraphicsFlagCount] = {};
    bool depthTextures = false;
    bool nativeShadows = false;
    int32_t maxTextureSize = 0;
    uint32_t copyTextureSupport = 0;
    int32_t maxCubemapSize = 0;
    int32_t renderTargetCount = 0;
};

struct ConnectShellQueries
{
    // Fills the short description, and with `details` everything else.
    void (*deviceFacts)(DeviceFacts& out, bool details) = nullptr;
    core::string (*getPreferenceString)(const char* key, const char* defaultValue) = nullptr;
    bool (*setPreferenceString)(const char* key, const char* value) = nullptr;
    bool (*savePreferences)() = nullptr;
    // The advertising identifier's text and the tracking flag; empty and false without the
    // platform's advertising framework.
    void (*advertisingInfo)(core::string& identifier, bool& trackingEnabled) = nullptr;
};

const ConnectShellQueries& GetConnectShellQueries();
void SetConnectShellQueries(const ConnectShellQueries& queries);

void GetDeviceFacts(DeviceFacts& out, bool details);
// The 32 hexadecimal digits the client sends for a GUID: each word's nibbles from the lowest.
core::string GuidText(const SerializedGUID& guid);
// The preference store, one caller at a time.
core::string GetConnectPreference(const char* key, const char* defaultValue);
bool SetConnectPreference(const char* key, const char* value);
bool SaveConnectPreferences();
} // namespace Connect
} // namespace TarvoEngine
