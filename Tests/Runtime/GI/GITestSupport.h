#pragma once
// The GI suite's fixture: a null device with the built-in textures, the kit's allocator, a folder
// for GI data files, lightmap settings in their manager slot whose scene mapping tests fill, and
// the blocks of small systems written as the data generator writes them.
#include "Platform/Enlighten/EnlightenBlockWriter.h"
#include "Runtime/GI/GIHashSets.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class GfxDevice;
class LightProbes;
class ScopedManager;

Hash128 TestHash(uint64_t first, uint64_t second = 0);

// One system's blocks: `clusters` clusters in a row facing up, each seeing the next by a form factor
// of 0.5, an output of width x height texels each gathering cluster (texel % clusters), albedo 0
// and emission `emission` everywhere.
struct TestSystemFiles
{
    Hash128 radiosityHash, guid;
    int32_t clusters = 4, width = 4, height = 4;
    float emission = 0.0f;
    // Kinds left out, or written damaged (the kind's extension as the key).
    std::vector<std::string> missing, damaged;
};

class GITest : public ::testing::Test
{
  protected:
    GITest();
    ~GITest() override;

    void WriteFile(const std::string& folder, const Hash128& hash, const std::string& extension,
                   const std::vector<uint8_t>& bytes);
    void WriteSystem(const std::string& folder, const TestSystemFiles& files);
    // A probe set of `count` probes gathering cluster 0 of `system`, with its "rpc" and "pos".
    void WriteProbeSet(const std::string& folder, const Hash128& hash, const Hash128& system, uint32_t count,
                       uint32_t positionCount);
    // Lightmap settings in their slot with realtime lightmaps on or off.
    LightmapSettings* Settings(bool realtime);
    // A system entry (and its atlas, made when new) in the scene mapping.
    void MapSystem(const TestSystemFiles& files, const Hash128& atlasHash, int32_t atlasSize, int32_t offsetX,
                   int32_t offsetY);
    // The current light probes: `counts` probes per probe set hash.
    LightProbes* Probes(const std::vector<std::pair<Hash128, int32_t>>& sets);

    std::unique_ptr<GfxDevice> m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<GfxDevice*> m_RealDeviceScope;
    TemporaryFolder m_Folder;
    std::string m_Data;
    ConsoleCapture m_Console;
    LightmapSettings* m_Settings = nullptr;
    std::unique_ptr<ScopedManager> m_SettingsSlot;
    std::vector<Object*> m_Objects;
};
