#pragma once
// The engine's own analytics events, built on the connect client's stack and written to text by
// CloudServiceEvent::ToJson (the client's prefix "analytics" and its event version). Members that
// are empty or zero where the service expects them left out are not written at all.
#include "Runtime/Analytics/CloudServiceEvent.h"
#include "Runtime/Analytics/ConnectShell.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

namespace TarvoEngine
{
namespace Connect
{
using CloudWebService::CloudServiceEvent;

class AppStartEvent : public CloudServiceEvent
{
  public:
    AppStartEvent() : CloudServiceEvent("appStart", 1) {}
};

class AppStopEvent : public CloudServiceEvent
{
  public:
    AppStopEvent() : CloudServiceEvent("appStop", 1) {}
};

class AppInstallEvent : public CloudServiceEvent
{
  public:
    AppInstallEvent() : AppInstallEvent("appInstall") {}
    void Transfer(JsonTransferWriter& writer) override;

    core::string engineVersion;
    core::string applicationVersion;

  protected:
    explicit AppInstallEvent(const char* name) : CloudServiceEvent(name, 1) {}
};

class AppUpdateEvent : public AppInstallEvent
{
  public:
    AppUpdateEvent() : AppInstallEvent("appUpdate") {}
};

class AppRunningEvent : public CloudServiceEvent
{
  public:
    AppRunningEvent(uint32_t duration, uint32_t focusDuration, uint32_t playDuration, uint32_t userDuration);
    void Transfer(JsonTransferWriter& writer) override;

    uint32_t duration;
    uint32_t focusDuration;
    uint32_t playDuration;
    uint32_t userDuration;
    int32_t localTimeOffset = 0; // milliseconds
};

class DeviceInfoEvent : public CloudServiceEvent
{
  public:
    // The short description from the shell's facts, and its hash.
    DeviceInfoEvent();
    // The advertising form: only the identifier and the tracking flag are written.
    DeviceInfoEvent(const core::string& advertisingId, bool trackingEnabled);
    explicit DeviceInfoEvent(const DeviceFacts& facts);
    // Everything else, from the shell's facts (the client asks only when the hash changed).
    void FillDetails();
    void FillDetails(const DeviceFacts& facts);
    void Transfer(JsonTransferWriter& writer) override;

    core::string operatingSystem;
    core::string applicationVersion;
    core::string engineVersion;
    bool rooted = false;
    bool debugBuild = false;
    uint32_t hash = 0;
    core::string vrDeviceName;
    core::string vrDeviceModel;
    dynamic_array<core::string> vrDevices;
    dynamic_array<core::string> buildTags;
    core::string make;
    core::string model;
    core::string deviceName;
    core::string processor;
    uint32_t processorCount = 0;
    uint32_t processorFrequency = 0;
    uint32_t memory = 0;
    uint32_t graphicsMemory = 0;
    core::string screen;
    uint32_t dpi = 0;
    core::string language;
    uint32_t sensors = 0;
    uint32_t flags = 0;
    core::string applicationName;
    core::string installMode;
    core::string installStore;
    core::string applicationBuildVersion;
    int32_t graphicsDeviceId = 0;
    int32_t graphicsVendorId = 0;
    core::string graphicsName;
    core::string graphicsVendor;
    core::string graphicsVersion;
    core::string graphicsDriver;
    uint32_t shaderLevel = 0;
    uint32_t graphicsApi = 0;
    uint32_t textureFormats = 0;
    uint32_t renderTextureFormats = 0;
    uint32_t graphicsFlags = 0;
    int32_t maxTextureSize = 0;
    uint32_t copyTextureSupport = 0;
    int32_t maxCubemapSize = 0;
    int32_t renderTargetCount = 0;
    core::string advertisingId;
    bool trackingEnabled = false;

  private:
    void FillShort(const DeviceFacts& facts);
};

// Writes the member only when the text is not empty.
void TransferUnlessEmpty(JsonTransferWriter& writer, core::string& text, const char* name);
// The XXH32 (seed 0x8f37154b) of the seven hashed inputs.
uint32_t HashDeviceDescription(const core::string& operatingSystem, const core::string& applicationVersion,
                               const core::string& engineVersion, bool rooted, bool debugBuild,
                               const core::string& vrDeviceName, const core::string& vrDeviceModel);
// The graphics version text without the driver text (and the character before it) when the
// driver text occurs at position 2 or later.
core::string GraphicsVersionWithoutDriver(const core::string& version, const core::string& driver);
// UTC minus local time, in milliseconds (-3600000 one hour east of Greenwich in winter).
int32_t GetLocalTimeOffset();
} // namespace Connect
} // namespace TarvoEngine
