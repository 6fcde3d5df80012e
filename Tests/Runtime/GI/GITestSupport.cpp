/*
 * Builds the surroundings a GI test runs in and takes them down again. WriteSystem and
 * WriteProbeSet put files named by hash on disk through WriteFile, while MapSystem and Probes
 * enter hashes in the scene mapping of the one LightmapSettings that Settings makes on first use.
 * The two halves do not check each other: a test must pass the same hashes to both for mapped data
 * to have files, and may leave one out on purpose. Objects made on the way are kept in m_Objects,
 * which the destructor destroys.
 */
#include "GITestSupport.h"

#include "Runtime/Core/Utilities/Identifiers.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <fstream>
#include <sys/stat.h>

namespace
{
void RegisterGISuiteClasses()
{
    RegisterShaderRuntimeClasses();
    RegisterTextureClasses();
    RegisterRenderingClasses();
    RegisterLightingClasses();
    RegisterGraphicsSettingsClass();
}

// The constant exists for its initializer, which hands over the class list during static
// initialization, without a test having to call anything.
const bool s_GIClasses = AddSuiteClassList(&RegisterGISuiteClasses);

// Keeps the word order, so the id inside a system's blocks matches the guid that MapSystem enters
// as inputSystemHash.
Geo::GeoGuid ToGuid(const Hash128& h)
{
    return {Hash128Word(h, 0), Hash128Word(h, 1)};
}
} // namespace

Hash128 TestHash(uint64_t first, uint64_t second)
{
    return MakeHash128(first, second);
}

// The header declares m_Device before the two scopes, so it exists when they take its pointer.
// Members go in reverse order, so both scopes end before the null device is deleted.
GITest::GITest()
    : m_Device(new GfxDeviceNull()), m_DeviceScope(&SetGfxDevice, m_Device.get(), GetGfxDevicePtr()),
      m_RealDeviceScope(&SetRealGfxDevice, m_Device.get(), nullptr)
{
    CreateBuiltinTextures();
    InstallGIKitAllocator();
    m_Data = m_Folder.Path("GI");
    mkdir(m_Data.c_str(), 0755);
}

// The slot is released first, while the settings it refers to still exist. Objects then go newest
// first, so probes are destroyed before the settings they were set on, and the allocator and
// built-in textures stay until no test object is left.
GITest::~GITest()
{
    m_SettingsSlot.reset();
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroySingleObject(*it);
    UninstallGIKitAllocator();
    DestroyBuiltinTextures();
}

void GITest::WriteFile(const std::string& folder, const Hash128& hash, const std::string& extension,
                       const std::vector<uint8_t>& bytes)
{
    const std::string relative = MakeGIFileRelativePath(hash, extension.c_str()).c_str();
    // The relative path starts with a two-character folder. mkdir makes one level only, so
    // `folder` itself must exist, as m_Data does. For a second file under the same prefix the call
    // fails because the folder is there, which does no harm.
    mkdir((folder + "/" + relative.substr(0, 2)).c_str(), 0755);
    std::ofstream out(folder + "/" + relative, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Needs at least one cluster whenever there are texels, because the texel's cluster is a remainder
// by f.clusters.
void GITest::WriteSystem(const std::string& folder, const TestSystemFiles& f)
{
    using namespace Enlighten;
    const Geo::GeoGuid id = ToGuid(f.guid);
    std::vector<Cluster> clusters;
    std::vector<ClusterMaterial> materials;
    for (int i = 0; i < f.clusters; ++i)
    {
        clusters.push_back({{float(i), 0, 0}, {0, 1, 0}, 1.0f});
        materials.push_back({{0, 0, 0}, {f.emission, f.emission, f.emission}});
    }
    std::vector<CoreEntry> texels;
    // Each texel has one entry of weight 1. With the default 4 x 4 texels and 4 clusters, texel 6
    // takes cluster 6 % 4 = 2, so a whole column shares a cluster.
    for (int t = 0; t < f.width * f.height; ++t)
        texels.push_back({uint32_t(t), uint32_t(t % f.clusters), 1.0f});
    const auto has = [](const std::vector<std::string>& list, const char* kind)
    { return std::find(list.begin(), list.end(), kind) != list.end(); };
    // `kind` is the key looked up in the test's lists, `extension` the file's ending; they differ
    // for "iws" and "rsc". The bytes come by value, so damage stays in this copy. A kind in both
    // lists is left out, and a damaged one needs at least one byte: XOR with a nonzero value is
    // certain to change it.
    const auto put = [&](const char* kind, const char* extension, std::vector<uint8_t> bytes)
    {
        if (has(f.missing, kind))
            return;
        if (has(f.damaged, kind))
            bytes[0] ^= 0x55;
        WriteFile(folder, f.radiosityHash, extension, bytes);
    };
    put("iws", "iws.neo", WriteInputWorkspace(id, clusters));
    // Each cluster sees the next one by half.
    std::vector<VisibilityEntry> factors;
    // The last cluster wraps around to the first: of four, 3 sees 0. A single cluster would see
    // itself that way, so it gets no factors.
    for (int i = 0; f.clusters > 1 && i < f.clusters; ++i)
        factors.push_back({uint32_t(i), uint32_t((i + 1) % f.clusters), 0.5f});
    put("vis", "vis", WriteVisibility(id, uint32_t(clusters.size()), factors));
    put("rsc", "rsc.neo", WriteSystemCore(id, f.width, f.height, uint32_t(clusters.size()), texels));
    put("rgb", "rgb", WriteRGBX(f.width, f.height, std::vector<uint8_t>(size_t(f.width * f.height * 4), 0x80)));
    std::vector<uint8_t> ecm(8, 0);
    put("ecm", "ecm", ecm);
    put("caw", "caw", WriteMaterialData(id, materials));
}

void GITest::WriteProbeSet(const std::string& folder, const Hash128& hash, const Hash128& system, uint32_t count,
                           uint32_t positionCount)
{
    using namespace Enlighten;
    ProbeSource source;
    source.systemId = ToGuid(system);
    for (uint32_t p = 0; p < count; ++p)
        source.entries.push_back({p, 0, {1.0f, 0, 0, 0, 0, 0, 0, 0, 0}});
    // Nine floats per probe match the nine coefficients of second-order spherical harmonics. They
    // are zero here, and each source entry weights only the first coefficient.
    WriteFile(folder, hash, "rpc.neo",
              WriteProbeSetCore(ToGuid(hash), count, std::vector<float>(count * 9, 0.0f), {source}));
    // A 4-byte count, then 16 zero bytes per position: three positions make 52 bytes. The count is
    // separate from the probe count, so a test can make the two files disagree.
    std::vector<uint8_t> pos(4 + positionCount * 16, 0);
    memcpy(pos.data(), &positionCount, 4);
    WriteFile(folder, hash, "pos", pos);
}

LightmapSettings* GITest::Settings(bool realtime)
{
    // Made once per test. Later calls return the same object and change only the realtime flag, so
    // a mapping filled earlier survives.
    if (m_Settings == nullptr)
    {
        m_Settings = static_cast<LightmapSettings*>(
            Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->ResetDefaults();
        m_Objects.push_back(m_Settings);
        m_SettingsSlot.reset(new ScopedManager(kLightmapSettings, m_Settings));
    }
    m_Settings->GetGISettings().m_EnableRealtimeLightmaps = realtime;
    return m_Settings;
}

void GITest::MapSystem(const TestSystemFiles& files, const Hash128& atlasHash, int32_t atlasSize, int32_t offsetX,
                       int32_t offsetY)
{
    // Passes the present flag back so that mapping a system does not switch realtime lightmaps.
    // Without settings yet, the null check comes first and they start with realtime on.
    EnlightenSceneMapping& mapping =
        Settings(m_Settings == nullptr || m_Settings->GetGISettings().m_EnableRealtimeLightmaps)
            ->GetEnlightenSceneMapping();
    int32_t atlasIndex = -1;
    for (size_t i = 0; i < mapping.m_SystemAtlases.size(); ++i)
        if (mapping.m_SystemAtlases[i].atlasHash == atlasHash)
            atlasIndex = int32_t(i);
    // An atlas is known by its hash alone: for a hash already present, the atlasSize argument is
    // ignored and the first size stays.
    if (atlasIndex < 0)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = atlasSize;
        atlas.atlasHash = atlasHash;
        // Read before the system is appended below, so it is that system's own index: with two
        // systems mapped, a new atlas gets 2 and the system lands at 2.
        atlas.firstSystemId = int32_t(mapping.m_Systems.size());
        mapping.m_SystemAtlases.push_back(atlas);
        atlasIndex = int32_t(mapping.m_SystemAtlases.size() - 1);
    }
    EnlightenSystemInformation system;
    system.atlasIndex = atlasIndex;
    system.atlasOffsetX = offsetX;
    system.atlasOffsetY = offsetY;
    system.inputSystemHash = files.guid;
    system.radiositySystemHash = files.radiosityHash;
    mapping.m_Systems.push_back(system);
}

LightProbes* GITest::Probes(const std::vector<std::pair<Hash128, int32_t>>& sets)
{
    LightmapSettings* settings =
        Settings(m_Settings == nullptr || m_Settings->GetGISettings().m_EnableRealtimeLightmaps);
    LightProbes* probes =
        static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(probes);
    LightProbeCells cells;
    dynamic_array<LightProbeSetRecord> records(kMemTempAlloc);
    int32_t total = 0;
    for (const auto& set : sets)
    {
        LightProbeSetRecord record;
        record.hash = set.first;
        // Sets lie back to back: counts 3 and 2 give offsets 0 and 3 and a total of 5, the number
        // of positions, normals and coefficients made below.
        record.offset = total;
        record.count = set.second;
        records.push_back(record);
        total += set.second;
    }
    for (int32_t i = 0; i < total; ++i)
    {
        cells.positions.push_back(Vector3f(float(i), 0, 0));
        cells.hullNormals.push_back(Vector3f(0, 1, 0));
    }
    dynamic_array<SphericalHarmonicsL2> coefficients(size_t(total), kMemTempAlloc);
    dynamic_array<LightProbeOcclusionRecord> occlusion(kMemTempAlloc);
    EXPECT_TRUE(probes->SetData(cells, coefficients, occlusion, records));
    settings->SetLightProbesInstanceID(probes->GetInstanceID());
    SetCurrentLightProbesData(*settings, probes);
    // Appends in the order of the records. A second call would add its hashes behind those of the
    // first.
    for (const auto& set : sets)
        settings->GetEnlightenSceneMapping().m_Probesets.push_back(set.first);
    return probes;
}
