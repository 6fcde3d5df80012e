// 10,000 device-information events built from the shell's facts (short description and hash, the
// details, the envelope) and written to text, against a plain loop writing the same members, with
// their values ready, through the JSON writer directly: what the event classes cost over the writer.
#include "Runtime/Analytics/ConnectEvents.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialization/JsonTransfer.h"

#include <benchmark/benchmark.h>

using namespace TarvoEngine::Connect;

namespace
{
// One iteration covers this many events, so the reported time is for 10,000 of them, not for one.
constexpr int kEvents = 10000;

// Fixed facts, so both benchmarks describe the same device and their texts can be compared. Fields
// not named here keep whatever DeviceFacts starts with.
DeviceFacts PlayerFacts()
{
    DeviceFacts facts;
    facts.operatingSystem = "Linux 6.1.0";
    facts.applicationVersion = "1.0";
    facts.engineVersion = "10.0.0f1";
    facts.debugBuild = true;
    facts.buildTags.push_back(core::string("release"));
    facts.make = "iPhonePlayer";
    facts.model = "Linux";
    facts.deviceName = "host";
    facts.processor = "x86_64";
    facts.processorCount = 16;
    facts.memoryMB = 24099;
    facts.graphicsMemoryMB = 8192;
    facts.screenWidth = 640;
    facts.screenHeight = 360;
    facts.language = "en";
    facts.installMode = 1;
    facts.applicationBuildVersion = "10.0.0f1";
    facts.graphicsName = "llvmpipe (LLVM 15.0.6, 256 bits)";
    facts.graphicsVendor = "Mesa/X.org";
    facts.graphicsVersion = "OpenGL ES 3.2 Mesa 22.3.6";
    facts.graphicsDriver = "Mesa 22.3.6";
    facts.shaderLevel = 40;
    facts.graphicsApi = 11;
    // The loop variable is a reference, so the array itself is filled; a copy would leave the
    // formats unchanged.
    for (bool& supported : facts.textureFormats)
        supported = true;
    facts.graphicsFlags[2] = facts.graphicsFlags[3] = facts.graphicsFlags[13] = true;
    facts.maxTextureSize = facts.maxCubemapSize = 16384;
    facts.copyTextureSupport = 31;
    facts.renderTargetCount = 8;
    return facts;
}

// The peer: the members of the full form with their values computed once.
struct PlainDeviceMembers
{
    // Does the costly part once: the event is constructed from the facts and then its details are
    // filled in, the same two steps EventText repeats for every event. Afterwards only ts changes.
    explicit PlainDeviceMembers(const DeviceFacts& facts) : event(facts) { event.FillDetails(facts); }
    static const char* GetTypeString() { return "CloudServiceEvent"; }
    // Keys, their order and the set of members must match what DeviceInfoEvent writes, because
    // BM_DeviceInfoEvents10000 compares the two texts before it measures. A member added to,
    // renamed in or moved within the event has to change here as well.
    void Transfer(JsonTransferWriter& writer)
    {
        DeviceInfoEvent& e = event;
        writer.Transfer(ts, "ts");
        writer.Transfer(e.operatingSystem, "os_ver");
        writer.Transfer(e.applicationVersion, "app_ver");
        writer.Transfer(e.rooted, "rooted_jailbroken");
        writer.Transfer(e.debugBuild, "debug_build");
        writer.Transfer(e.buildTags, "build_tags");
        writer.Transfer(e.hash, "device_info_hash");
        writer.Transfer(e.make, "make");
        writer.Transfer(e.model, "model");
        writer.Transfer(e.deviceName, "device_name");
        writer.Transfer(e.processor, "cpu");
        writer.Transfer(e.processorCount, "cpu_count");
        writer.Transfer(e.processorFrequency, "cpu_freq");
        writer.Transfer(e.memory, "ram");
        writer.Transfer(e.graphicsMemory, "vram");
        writer.Transfer(e.screen, "screen");
        writer.Transfer(e.dpi, "dpi");
        writer.Transfer(e.language, "lang");
        writer.Transfer(e.sensors, "sensors");
        writer.Transfer(e.flags, "flags");
        writer.Transfer(e.applicationName, "app_name");
        writer.Transfer(e.installMode, "app_install_mode");
        writer.Transfer(e.installStore, "app_install_store");
        writer.Transfer(e.applicationBuildVersion, "app_build_ver");
        writer.Transfer(e.graphicsDeviceId, "gfx_device_id");
        writer.Transfer(e.graphicsVendorId, "gfx_device_vendor_id");
        writer.Transfer(e.graphicsName, "gfx_name");
        writer.Transfer(e.graphicsVendor, "gfx_vendor");
        writer.Transfer(e.graphicsVersion, "gfx_ver");
        writer.Transfer(e.graphicsDriver, "gfx_driver");
        writer.Transfer(e.shaderLevel, "gfx_shader");
        writer.Transfer(e.graphicsApi, "gfx_api");
        writer.Transfer(e.textureFormats, "gfx_tex");
        writer.Transfer(e.renderTextureFormats, "gfx_rt");
        writer.Transfer(e.graphicsFlags, "gfx_flags");
        writer.Transfer(e.maxTextureSize, "max_texture_size");
        writer.Transfer(e.copyTextureSupport, "copy_texture_support");
        writer.Transfer(e.maxCubemapSize, "max_cubemap_size");
        writer.Transfer(e.renderTargetCount, "render_target_count");
    }
    DeviceInfoEvent event;
    // Kept beside the event and written by PlainText before each transfer, so the event's other
    // values stay untouched between calls.
    uint64_t ts = 0;
};

// Runs the whole path for one event: construction from the facts, the details, the timestamp, then
// the text with its envelope. Nothing is reused between calls, so this is the full cost per event
// that the benchmark measures.
core::string EventText(const DeviceFacts& facts, uint64_t ts)
{
    DeviceInfoEvent event(facts);
    event.FillDetails(facts);
    event.SetTs(ts);
    core::string out(kMemCloudService);
    // The version 1 and the "analytics" prefix have to lead to the same type string that PlainText
    // spells out, "analytics.deviceInfo.v1", or the comparison of the texts fails.
    event.ToJson(out, 1, "analytics");
    return out;
}

// Writes the envelope by hand: the type first, then the members nested under "msg". The members
// are taken by non-const reference because the timestamp is stored in them before the transfer.
core::string PlainText(PlainDeviceMembers& members, uint64_t ts)
{
    JsonTransferWriter writer;
    core::string type("analytics.deviceInfo.v1");
    writer.Transfer(type, "type");
    members.ts = ts;
    writer.Transfer(members, "msg");
    core::string out(kMemCloudService);
    writer.OutputToString(out);
    return out;
}

void BM_DeviceInfoEvents10000(benchmark::State& state)
{
    const DeviceFacts facts = PlayerFacts();
    PlainDeviceMembers plain(facts);
    // Guards the comparison: timings mean little if the two sides write different text. Both get
    // timestamp 7, since differing stamps alone would make the texts unequal. After SkipWithError
    // the timed loop below runs no iterations and the benchmark is reported as an error.
    if (EventText(facts, 7) != PlainText(plain, 7))
        state.SkipWithError("the event and the plain loop write different texts");
    // Summed from the real texts, as their length varies with the timestamp: event 9 writes one
    // digit, event 9999 writes four.
    size_t bytes = 0;
    for (auto _ : state)
        for (int i = 0; i < kEvents; ++i)
        {
            // The index serves as the timestamp, so neighbouring events differ. The plain loop
            // uses the same stamps and therefore writes the same number of bytes per iteration.
            const core::string text = EventText(facts, static_cast<uint64_t>(i));
            bytes += text.size();
            benchmark::DoNotOptimize(text.data());
        }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DeviceInfoEvents10000)->Unit(benchmark::kMillisecond);

void BM_DeviceInfoJsonWriter10000(benchmark::State& state)
{
    // Built ahead of the timed loop, so hashing and filling the details are not measured here;
    // what remains is the JSON writer and the output string.
    PlainDeviceMembers plain(PlayerFacts());
    size_t bytes = 0;
    for (auto _ : state)
        for (int i = 0; i < kEvents; ++i)
        {
            // The same object is passed for every event and only its timestamp changes, which
            // leaves the writer as the main cost.
            const core::string text = PlainText(plain, static_cast<uint64_t>(i));
            bytes += text.size();
            benchmark::DoNotOptimize(text.data());
        }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DeviceInfoJsonWriter10000)->Unit(benchmark::kMillisecond);
} // namespace
