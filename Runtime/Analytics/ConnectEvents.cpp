/*
 * Builds the JSON bodies of the install, running and device events. An event gets its values
 * before Transfer writes them, the base class's members first. DeviceInfoEvent has two forms. The
 * device form takes its short part and hash from FillShort and needs a FillDetails call before
 * Transfer for the rest; the advertising form is chosen in Transfer by a non-empty advertisingId.
 * Sets of device capabilities travel as bit masks that Bits puts together.
 */
#include "Runtime/Analytics/ConnectEvents.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialization/JsonTransfer.h"

#include <ctime>
#include <string_view>

namespace TarvoEngine
{
namespace Connect
{
namespace
{
const uint32_t kDescriptionHashSeed = 0x8f37154b;

void TransferUnlessZero(JsonTransferWriter& writer, uint32_t& value, const char* name)
{
    if (value != 0)
        writer.Transfer(value, name);
}

// Entry i of the set becomes bit firstBit + i. For {true, false, true} and firstBit 1 the result
// is 2 + 8 = 10. The highest bit used must stay below 32, the width of the mask.
uint32_t Bits(const bool* set, int count, int firstBit)
{
    uint32_t bits = 0;
    for (int i = 0; i < count; ++i)
        if (set[i])
            bits |= 1u << (firstBit + i);
    return bits;
}

const char* InstallModeName(int32_t mode)
{
    static const char* const kNames[] = {"", "store", "dev_release", "adhoc", "enterprise", "editor"};
    // Entry 0 pads the table so that modes 1 to 5 index it directly; the range test keeps 0,
    // negative and larger modes from being used as an index.
    return mode >= 1 && mode <= 5 ? kNames[mode] : "";
}
} // namespace

void TransferUnlessEmpty(JsonTransferWriter& writer, core::string& text, const char* name)
{
    // An empty text leaves the member out of the JSON altogether instead of writing an empty
    // string.
    if (!text.empty())
        writer.Transfer(text, name);
}

void AppInstallEvent::Transfer(JsonTransferWriter& writer)
{
    CloudServiceEvent::Transfer(writer);
    TransferUnlessEmpty(writer, engineVersion, "tarvo_ver");
    TransferUnlessEmpty(writer, applicationVersion, "app_ver");
}

AppRunningEvent::AppRunningEvent(uint32_t duration_, uint32_t focusDuration_, uint32_t playDuration_,
                                 uint32_t userDuration_)
    : CloudServiceEvent("appRunning", 0), duration(duration_), focusDuration(focusDuration_),
      playDuration(playDuration_), userDuration(userDuration_)
{
}

void AppRunningEvent::Transfer(JsonTransferWriter& writer)
{
    CloudServiceEvent::Transfer(writer);
    // The total is written even when it is 0, while the three partial times are dropped at 0: an
    // event made with (60, 60, 0, 0) carries duration and focus_duration but neither play_duration
    // nor user_duration.
    writer.Transfer(duration, "duration");
    TransferUnlessZero(writer, focusDuration, "focus_duration");
    TransferUnlessZero(writer, playDuration, "play_duration");
    TransferUnlessZero(writer, userDuration, "user_duration");
    writer.Transfer(localTimeOffset, "local_time_offset");
}

uint32_t HashDeviceDescription(const core::string& operatingSystem, const core::string& applicationVersion,
                               const core::string& engineVersion, bool rooted, bool debugBuild,
                               const core::string& vrDeviceName, const core::string& vrDeviceModel)
{
    // The parts are joined in this order with the flags as 1 or 0: "iOS 17", "1.2", "5.0", not
    // rooted, debug build and no VR device give "iOS 171.25.001". A change to the order, the
    // format or the seed gives the same device a different hash.
    const core::string text =
        Format("%s%s%s%d%d%s%s", operatingSystem.c_str(), applicationVersion.c_str(), engineVersion.c_str(),
               rooted ? 1 : 0, debugBuild ? 1 : 0, vrDeviceName.c_str(), vrDeviceModel.c_str());
    return HashXXH32(text.data(), text.size(), kDescriptionHashSeed);
}

core::string GraphicsVersionWithoutDriver(const core::string& version, const core::string& driver)
{
    const std::string_view text(version.c_str(), version.size());
    // An empty driver is ruled out first, because find would report it at position 0.
    const size_t at = driver.empty() ? std::string_view::npos : text.find(driver.c_str());
    // Below 2 there is no text to keep ahead of the driver and its separator. At 0 the at - 1
    // below would also wrap round to npos, and substr would copy the whole version.
    if (at == std::string_view::npos || at < 2)
        return version;
    // The character before the driver goes too: "4.6 535.10 core" with driver "535.10" has at = 4,
    // keeps "4.6" and adds " core", which gives "4.6 core".
    core::string out(text.substr(0, at - 1), kMemCloudService);
    out += core::string(text.substr(at + driver.size()), kMemCloudService);
    return out;
}

int32_t GetLocalTimeOffset()
{
    const time_t now = time(nullptr);
    tm local{}, utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    // With -1 mktime works out daylight saving itself. gmtime_r sets the flag to 0, and left so, a
    // summer clock at UTC+2 (UTC+1 in winter) would give -3600000 instead of -7200000.
    local.tm_isdst = -1;
    utc.tm_isdst = -1;
    const time_t localSeconds = mktime(&local);
    const time_t utcSeconds = mktime(&utc);
    // mktime reads both sets of fields as local time, so the difference is the zone's offset with
    // its sign turned: UTC+2 gives -7200 seconds, returned as -7200000 milliseconds.
    return static_cast<int32_t>((utcSeconds - localSeconds) * 1000);
}

DeviceInfoEvent::DeviceInfoEvent() : CloudServiceEvent("deviceInfo", 2)
{
    DeviceFacts facts;
    // Asks with false where FillDetails asks with true; FillShort uses none of the fields that
    // FillDetails copies.
    GetDeviceFacts(facts, false);
    FillShort(facts);
}

DeviceInfoEvent::DeviceInfoEvent(const DeviceFacts& facts) : CloudServiceEvent("deviceInfo", 2)
{
    FillShort(facts);
}

// The device fields and the hash keep their defaults here. The identifier must not be empty, or
// Transfer would take the device form and write those unfilled fields.
DeviceInfoEvent::DeviceInfoEvent(const core::string& advertisingId_, bool trackingEnabled_)
    : CloudServiceEvent("deviceInfo", 2), advertisingId(advertisingId_), trackingEnabled(trackingEnabled_)
{
}

void DeviceInfoEvent::FillShort(const DeviceFacts& facts)
{
    operatingSystem = facts.operatingSystem;
    applicationVersion = facts.applicationVersion;
    engineVersion = facts.engineVersion;
    rooted = facts.rooted;
    debugBuild = facts.debugBuild;
    vrDeviceName = facts.vrDeviceName;
    vrDeviceModel = facts.vrDeviceModel;
    // Computed from the event's own copies, so it has to follow the assignments above. The
    // vrDevices list and the other details take no part in it.
    hash = HashDeviceDescription(operatingSystem, applicationVersion, engineVersion, rooted, debugBuild, vrDeviceName,
                                 vrDeviceModel);
}

// Adds the details to an event that already has its short part; the fields set by FillShort, the
// hash among them, are not touched.
void DeviceInfoEvent::FillDetails()
{
    DeviceFacts facts;
    GetDeviceFacts(facts, true);
    FillDetails(facts);
}

void DeviceInfoEvent::FillDetails(const DeviceFacts& facts)
{
    vrDevices = facts.vrDevices;
    buildTags = facts.buildTags;
    make = facts.make;
    model = facts.model;
    deviceName = facts.deviceName;
    processor = facts.processor.empty() ? core::string("UNKNOWN") : facts.processor;
    processorCount = facts.processorCount;
    processorFrequency = 0;
    memory = facts.memoryMB;
    graphicsMemory = facts.graphicsMemoryMB;
    screen = Format("%u x %u", facts.screenWidth, facts.screenHeight);
    dpi = facts.dpi;
    language = facts.language;
    const bool vibration = std::string_view(facts.model.c_str(), facts.model.size()).substr(0, 6) == "iPhone";
    // The position in this list is the bit number, so entries must not be moved. Bits 1, 2 and 7
    // are constant and give 2 + 4 + 128 = 134; an iPhone model with a gyroscope and none of the
    // other features adds 32 and 1, which makes 167.
    const bool sensorSet[] = {facts.gyroscope,     true, true, facts.compass, facts.multiTouch, vibration,
                              facts.deviceFeature, true};
    sensors = Bits(sensorSet, 8, 0);
    // Bits 6, 11, 30 and 31 are set for every device, which gives 0xC0000840; depth textures and
    // native shadows together make it 0xC3000840. The unsigned literals keep the shift into bit 31
    // out of signed arithmetic.
    flags = (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31) | (facts.depthTextures ? 1u << 24 : 0u) |
            (facts.nativeShadows ? 1u << 25 : 0u);
    applicationName = facts.applicationName;
    installMode = InstallModeName(facts.installMode);
    installStore = facts.installMode == 1 ? "Apple Store" : "";
    applicationBuildVersion = facts.applicationBuildVersion;
    graphicsDeviceId = facts.graphicsDeviceId;
    graphicsVendorId = facts.graphicsVendorId;
    graphicsName = facts.graphicsName;
    graphicsVendor = facts.graphicsVendor;
    graphicsVersion = GraphicsVersionWithoutDriver(facts.graphicsVersion, facts.graphicsDriver);
    graphicsDriver = facts.graphicsDriver;
    shaderLevel = facts.shaderLevel;
    graphicsApi = facts.graphicsApi;
    // Bit 0 is set whatever the device supports, so the formats start at bit 1: with only the
    // first format supported the mask is 3.
    textureFormats = 1u | Bits(facts.textureFormats, kDeviceTextureFormatCount, 1);
    renderTextureFormats = 1u | Bits(facts.renderTextureFormats, kDeviceRenderTextureFormatCount, 1) |
                           (facts.renderTexture3D ? 1u << 8 : 0u);
    graphicsFlags = Bits(facts.graphicsFlags, kDeviceGraphicsFlagCount, 0);
    // Bit 21 reports its flag's absence; bits 0 and 14 are always there.
    graphicsFlags ^= 1u << 21;
    graphicsFlags |= 1u | (1u << 14);
    maxTextureSize = facts.maxTextureSize;
    copyTextureSupport = facts.copyTextureSupport;
    maxCubemapSize = facts.maxCubemapSize;
    renderTargetCount = facts.renderTargetCount;
}

void DeviceInfoEvent::Transfer(JsonTransferWriter& writer)
{
    CloudServiceEvent::Transfer(writer);
    // The early return keeps the device members out of the advertising form, whose constructor
    // never filled them.
    if (!advertisingId.empty())
    {
        writer.Transfer(advertisingId, "adsid");
        writer.Transfer(trackingEnabled, "ads_tracking");
        return;
    }
    writer.Transfer(operatingSystem, "os_ver");
    writer.Transfer(applicationVersion, "app_ver");
    writer.Transfer(rooted, "rooted_jailbroken");
    writer.Transfer(debugBuild, "debug_build");
    TransferUnlessEmpty(writer, vrDeviceName, "vr_device_name");
    TransferUnlessEmpty(writer, vrDeviceModel, "vr_device_model");
    // The VR members and the build tags are left out when empty. From the hash on, each member is
    // written whatever its value, so an empty name or a zero still appears.
    if (!vrDevices.empty())
        writer.Transfer(vrDevices, "vr_devices");
    if (!buildTags.empty())
        writer.Transfer(buildTags, "build_tags");
    writer.Transfer(hash, "device_info_hash");
    writer.Transfer(make, "make");
    writer.Transfer(model, "model");
    writer.Transfer(deviceName, "device_name");
    writer.Transfer(processor, "cpu");
    writer.Transfer(processorCount, "cpu_count");
    // FillDetails sets this to 0, so the member is present but carries no measured frequency.
    writer.Transfer(processorFrequency, "cpu_freq");
    writer.Transfer(memory, "ram");
    writer.Transfer(graphicsMemory, "vram");
    writer.Transfer(screen, "screen");
    writer.Transfer(dpi, "dpi");
    writer.Transfer(language, "lang");
    writer.Transfer(sensors, "sensors");
    writer.Transfer(flags, "flags");
    writer.Transfer(applicationName, "app_name");
    writer.Transfer(installMode, "app_install_mode");
    writer.Transfer(installStore, "app_install_store");
    writer.Transfer(applicationBuildVersion, "app_build_ver");
    writer.Transfer(graphicsDeviceId, "gfx_device_id");
    writer.Transfer(graphicsVendorId, "gfx_device_vendor_id");
    writer.Transfer(graphicsName, "gfx_name");
    writer.Transfer(graphicsVendor, "gfx_vendor");
    writer.Transfer(graphicsVersion, "gfx_ver");
    writer.Transfer(graphicsDriver, "gfx_driver");
    writer.Transfer(shaderLevel, "gfx_shader");
    writer.Transfer(graphicsApi, "gfx_api");
    writer.Transfer(textureFormats, "gfx_tex");
    writer.Transfer(renderTextureFormats, "gfx_rt");
    writer.Transfer(graphicsFlags, "gfx_flags");
    writer.Transfer(maxTextureSize, "max_texture_size");
    writer.Transfer(copyTextureSupport, "copy_texture_support");
    writer.Transfer(maxCubemapSize, "max_cubemap_size");
    writer.Transfer(renderTargetCount, "render_target_count");
}
} // namespace Connect
} // namespace TarvoEngine
