// GI data files: paths by hash, the archive fallback, the engine's "ecm" and "pos" readers on
// damaged files, the silent flag and load requests into the store.
#include "GITestSupport.h"
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"
#include "Runtime/GI/GIDataStore.h"

#include <fstream>
#include <sys/stat.h>

namespace
{
using GIDataStoreTest = GITest;

// Writes each value low byte first, as the file readers expect. Going through uint32_t keeps the
// shifts well defined for negative values: -2 becomes FE FF FF FF.
std::vector<uint8_t> Ints(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return bytes;
}
} // namespace

TEST_F(GIDataStoreTest, PathsComeFromTheHashInLowerCaseHex)
{
    Hash128 hash;
    hash.bytes[0] = 0x0a;
    hash.bytes[15] = 0xE1;
    // The first hash byte also names the subfolder, and 0xE1 comes out in lower case.
    EXPECT_EQ(MakeGIFileRelativePath(hash, "iws.neo"), "0a/0a0000000000000000000000000000e1.iws.neo");
    EXPECT_EQ(MakeGIFileRelativePath(hash, ""), "0a/0a0000000000000000000000000000e1");
    EXPECT_STREQ(GetSolverVariantName(-1), "neo");
    EXPECT_STREQ(GetSolverVariantName(1), "sse");
    EXPECT_STREQ(GetSolverVariantName(3), "nil");
    EXPECT_EQ(ResolveGIPath("/abs/GI/Room", "0a/x.vis"), "/abs/GI/Room/0a/x.vis");
}

TEST_F(GIDataStoreTest, AnArchiveFolderFallsBackToLightmaps)
{
    const Hash128 hash = TestHash(0x0a);
    WriteFile(m_Data, hash, "vis", Enlighten::WriteVisibility({0x0a, 0}, 0, {}));
    const core::string relative = MakeGIFileRelativePath(hash, "vis");
    const std::string target = m_Data + "/" + relative.c_str();
    const std::string redirected = std::string("archive:/Scenes/Lightmaps/") + relative.c_str();
    // The file can be reached only under the Lightmaps folder of the archive, so a successful read
    // from GI/Room proves the second attempt.
    ASSERT_TRUE(GetAssetBundleFileSystem().AddRedirect(redirected.c_str(), target.c_str()));
    Enlighten::PrecomputedVisibilityData* vis = nullptr;
    EXPECT_TRUE(ReadGIVisibilityFile(vis, "archive:/Scenes/GI/Room", hash, false));
    EXPECT_NE(vis, nullptr);
    Enlighten::ReleasePrecomputedVisibility(vis);
    vis = nullptr;
    // Any other folder gets no second attempt.
    EXPECT_FALSE(ReadGIVisibilityFile(vis, m_Folder.Path("Scenes/GI/Room").c_str(), hash, false));
    // One message in total: the read that fell back successfully logged none.
    EXPECT_EQ(m_Console.Count("Failed opening GI file: '" + std::string(relative.c_str()) + "'."), 1u);
    // The redirect lives in a global file system and would stay for later tests.
    GetAssetBundleFileSystem().RemoveRedirect(redirected.c_str());
}

TEST_F(GIDataStoreTest, DamagedIdMapsAndPositionsFailTheRead)
{
    const Hash128 hash = TestHash(3);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> ecm;
        bool ok;
        int32_t width;
    };
    std::vector<uint8_t> twoByTwo = Ints({2, 2, 1, 2, 3, 4});
    // The header is width and height, followed by width * height ids. The sides need separate sign
    // checks, as -2 * -2 is a valid looking 4. The overflowing case is 2^60, which a 32-bit
    // product would reduce to 0 and take for an empty map.
    const Case cases[] = {
        {"0 x 0 is empty", Ints({0, 0}), true, 0},
        {"2 x 2", twoByTwo, true, 2},
        {"negative width", Ints({-2, 2, 1, 2, 3, 4}), false, 0},
        {"negative both", Ints({-2, -2}), false, 0},
        {"past the bytes left", Ints({2, 3, 1, 2, 3, 4}), false, 0},
        {"an overflowing product", Ints({0x40000000, 0x40000000, 1}), false, 0},
        {"short header", Ints({2}), false, 0},
    };
    for (const Case& c : cases)
    {
        m_Console.Clear();
        WriteFile(m_Data, hash, "ecm", c.ecm);
        TexelIdMap* map = nullptr;
        EXPECT_EQ(ReadGITexelIdMapFile(map, m_Data.c_str(), hash, false), c.ok) << c.name;
        EXPECT_EQ(map != nullptr, c.ok) << c.name;
        EXPECT_EQ(m_Console.Count("Failed reading from: '"), c.ok ? 0u : 1u) << c.name;
        if (map != nullptr)
        {
            EXPECT_EQ(map->width, c.width) << c.name;
            // An empty map is a real object without a pixel array, unlike a failed read, which
            // gives no object.
            EXPECT_EQ(map->pixels != nullptr, c.width != 0) << c.name;
            if (c.width == 2)
            {
                EXPECT_EQ(map->pixels[3], 4u);
            }
        }
        DestroyTexelIdMap(map);
    }
    // The count is followed by 16 bytes per record, so a count of 4 with 3 records runs past the
    // end. A count of 0xFFFFFFFF has to be refused against the bytes left, not multiplied in 32
    // bits.
    const struct
    {
        uint32_t count, records;
        bool ok;
    } positions[] = {{0, 0, true}, {3, 3, true}, {4, 3, false}, {0xFFFFFFFFu, 1, false}};
    for (const auto& p : positions)
    {
        std::vector<uint8_t> bytes = Ints({int32_t(p.count)});
        bytes.resize(4 + p.records * 16, 0x11);
        WriteFile(m_Data, hash, "pos", bytes);
        ProbeSetPositions* read = nullptr;
        EXPECT_EQ(ReadGIProbeSetPositionsFile(read, m_Data.c_str(), hash, false), p.ok) << p.count;
        if (read != nullptr)
        {
            EXPECT_EQ(read->positions.size(), p.count);
            // Wraps the positions so that Release frees them.
            ProbeSetData data{nullptr, read};
            data.Release();
        }
    }
}

TEST_F(GIDataStoreTest, TheSilentFlagHidesReaderFailuresButNotMissingFiles)
{
    const Hash128 hash = TestHash(4);
    std::vector<uint8_t> bytes = Enlighten::WriteVisibility({4, 0}, 0, {});
    bytes[0] = 'X';
    WriteFile(m_Data, hash, "vis", bytes);
    // The value 1 is a marker that is never dereferenced. It tells an output set to null from one
    // left untouched.
    Enlighten::PrecomputedVisibilityData* vis = reinterpret_cast<Enlighten::PrecomputedVisibilityData*>(1);
    // With the silent flag a failed reader still counts as success and sets the output to null, so
    // a caller must check the pointer as well as the result.
    EXPECT_TRUE(ReadGIVisibilityFile(vis, m_Data.c_str(), hash, true));
    EXPECT_EQ(vis, nullptr);
    EXPECT_FALSE(m_Console.Contains("Failed reading from"));
    // The flag hides the engine's own message; the library still reports the bad format.
    EXPECT_TRUE(m_Console.Contains("ReadPrecomputedVisibility failed : invalid data format"));
    Enlighten::InputWorkspace* iws = reinterpret_cast<Enlighten::InputWorkspace*>(1);
    // No input workspace was written for this hash, so the open fails and the result is false even
    // with the silent flag.
    EXPECT_FALSE(ReadGIInputWorkspaceFile(iws, m_Data.c_str(), hash, -1, true));
    EXPECT_EQ(iws, reinterpret_cast<Enlighten::InputWorkspace*>(1)) << "an open failure leaves the output";
    EXPECT_FALSE(m_Console.Contains("Failed opening GI file"));
}

TEST_F(GIDataStoreTest, LoadingAKindTwiceReplacesThePointerInOneEntry)
{
    TestSystemFiles files;
    files.radiosityHash = TestHash(5);
    files.guid = TestHash(55);
    WriteSystem(m_Data, files);
    GIDataStore store;
    ASSERT_TRUE(LoadSystemRadSystemCore(m_Data.c_str(), files.radiosityHash, store.systems));
    Enlighten::RadSystemCore* first = store.systems.Find(files.radiosityHash)->radSystemCore;
    ASSERT_TRUE(LoadSystemInputWorkspace(m_Data.c_str(), files.radiosityHash, store.systems));
    // The second load overwrites the stored pointer, so the first core is released here. Until
    // that load returns, the entry holds a dead pointer and must not be used.
    Enlighten::ReleaseRadSystemCore(first);
    ASSERT_TRUE(LoadSystemRadSystemCore(m_Data.c_str(), files.radiosityHash, store.systems));
    EXPECT_EQ(store.systems.size(), 1u);
    RadiosityData& data = *store.systems.Find(files.radiosityHash);
    EXPECT_NE(data.inputWorkspace, nullptr);
    // The first word of the guid, not of the radiosity hash, identifies the loaded system.
    EXPECT_EQ(Hash128Word(files.guid, 0), data.radSystemCore->systemId.a);
    // Buffers need the material data as well as the core and the workspace, and a call made too
    // early fails without spoiling the later one.
    EXPECT_FALSE(data.CreateBuffers()) << "no material data yet";
    ASSERT_TRUE(LoadSystemMaterialData(m_Data.c_str(), files.radiosityHash, store.systems));
    EXPECT_TRUE(data.CreateBuffers());
    EXPECT_EQ(data.albedoBuffer->clusterCount, 4u);
    EXPECT_FALSE(LoadSystemVisibility(m_Data.c_str(), TestHash(6), store.systems));
    EXPECT_EQ(store.systems.size(), 1u) << "a failed request stores nothing";
    store.Clear();
}
