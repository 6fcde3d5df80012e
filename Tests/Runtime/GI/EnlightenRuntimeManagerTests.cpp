// The GI runtime manager on generated GI files: synchronising with the scene mapping, atlases and
// their use counts, probe sets and the coefficient layout, damaged data, the frame update and its
// worker threads.
#include "GITestSupport.h"
#include "Runtime/Core/Utilities/Identifiers.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ObjectScopes.h"

#include <cstdio>

namespace
{
class GIManagerTest : public GITest
{
  protected:
    // The graphics settings must sit in their manager slot before the runtime manager is created.
    // A fixed processor count of 6 makes the expected worker counts independent of the machine,
    // and usage 0 gives one worker.
    GIManagerTest()
    {
        m_GraphicsSettings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(m_GraphicsSettings);
        m_GraphicsSlot.reset(new ScopedManager(kGraphicsSettings, m_GraphicsSettings));
        Usage(0);
        m_Manager.reset(new EnlightenRuntimeManager());
        m_Manager->SetProcessorCount(6);
    }
    // The runtime manager goes first, while the graphics settings it reads are still installed.
    ~GIManagerTest() override
    {
        m_Manager.reset();
        m_GraphicsSlot.reset();
    }
    // Changes the active tier's value in place and tells the manager nothing; a later Update has
    // to notice the difference by itself.
    void Usage(int percent)
    {
        m_GraphicsSettings->GetTierSettingsForEdit(GetGraphicsCaps().activeTier).realtimeGICPUUsage = percent;
    }
    // The second hash argument keeps the radiosity hash and the guid of one system apart, and
    // different n keep systems apart.
    TestSystemFiles System(uint64_t n, float emission = 1.0f)
    {
        TestSystemFiles files;
        files.radiosityHash = TestHash(n, 0x1000);
        files.guid = TestHash(n, 0x2000);
        files.emission = emission;
        return files;
    }
    // Loads from the test's data folder. Tests that must not read files call ApplySceneMapping
    // with an empty folder instead.
    void Apply() { m_Manager->ApplySceneMapping(m_Data.c_str()); }
    const LightmapTextureIDs* Published(uint32_t index) const
    {
        return m_Settings->GetSharedData().GetRealtimeLightmap(index);
    }
    // Returns a copy, so the bytes of one run can be compared after the next run has changed the
    // atlas. A missing texture or CPU image gives an empty vector, which the size check in the
    // caller catches.
    std::vector<uint8_t> Pixels(const Hash128& radiosityHash, int index)
    {
        Texture2D* texture = m_Manager->GetAtlasTexture(radiosityHash, index);
        if (texture == nullptr || texture->GetCPUImage() == nullptr)
            return {};
        const SharedTextureData* data = texture->GetCPUImage();
        return std::vector<uint8_t>(data->GetData(), data->GetData() + data->GetImageSize());
    }
    static std::string Hex(const Hash128& h) { return Hash128ToString(h.bytes).c_str(); }

    GraphicsSettings* m_GraphicsSettings = nullptr;
    std::unique_ptr<ScopedManager> m_GraphicsSlot;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;
};
} // namespace

TEST(GIWorkerCount, TheTiersShareOfTheProcessorsAtLeastOne)
{
    // The share is rounded down and kept between 1 and the processor count: 8 at 30 percent is 2.4
    // and gives 2, 2 at 25 percent is 0.5 and gives 1, and 6 at 150 percent stays 6.
    const struct
    {
        int processors, usage, expected;
    } cases[] = {{2, 25, 1}, {6, 100, 6}, {6, 150, 6}, {4, 50, 2}, {8, 30, 2}, {4, 0, 1}, {4, -20, 1}, {1, 100, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(GetRealtimeGIWorkerCount(c.processors, c.usage), c.expected) << c.processors << " " << c.usage;
}

TEST(GIDataFolder, TheScenesFolderThenGIThenItsName)
{
    EXPECT_EQ(MakeSceneGIDataFolder("a/b/c.ext"), "a/b/GI/c");
    EXPECT_EQ(MakeSceneGIDataFolder("Room.scene"), "GI/Room");
    EXPECT_EQ(MakeSceneGIDataFolder("/Room.scene"), "/GI/Room");
    // Only the last extension is cut, so the dot inside the scene's name survives.
    EXPECT_EQ(MakeSceneGIDataFolder("Assets/Scenes/Lab.v2.scene"), "Assets/Scenes/GI/Lab.v2");
}

TEST_F(GIManagerTest, WithoutRealtimeLightmapsALoadStillPublishesAndFramesDoNothing)
{
    EXPECT_TRUE(m_Manager->AreOutputsReady()) << "no systems";
    Settings(false);
    const TestSystemFiles a = System(1);
    WriteSystem(m_Data, a);
    MapSystem(a, TestHash(77), 8, 0, 0);
    Apply();
    EXPECT_TRUE(m_Manager->IsSystemActive(a.radiosityHash));
    ASSERT_NE(Published(0), nullptr);
    // A system that loaded publishes something other than the black texture, which is what a
    // skipped system gets.
    EXPECT_NE(Published(0)->lightmap, uint32_t(GetBlackTextureID().m_ID));
    EXPECT_TRUE(IsZeroHash(m_Manager->GetEnvironmentHash())) << "the sky is not asked for";
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetUpdateStepCounter(), 0);
    EXPECT_EQ(m_Console.Text(), "");
}

TEST_F(GIManagerTest, TheSolvedOutputReachesTheAtlasAlikeOnAnyWorkerCount)
{
    Settings(true);
    const TestSystemFiles a = System(1, 2.0f);
    WriteSystem(m_Data, a);
    MapSystem(a, TestHash(77), 8, 2, 4);
    std::vector<uint8_t> results[2];
    // The first run solves with one worker and the second with six. The pixels must match byte for
    // byte, so the order in which workers finish may not show in the result.
    for (int run = 0; run < 2; ++run)
    {
        Usage(run == 0 ? 0 : 100);
        Apply();
        for (int frame = 0; frame < 3; ++frame)
            m_Manager->Update();
        EXPECT_EQ(m_Manager->GetWorkerCountInUse(), run == 0 ? 1 : 6);
        EXPECT_TRUE(m_Manager->AreOutputsReady()) << run;
        results[run] = Pixels(a.radiosityHash, 0);
    }
    // The atlas is 8 by 8 texels with 4 bytes each.
    ASSERT_EQ(results[0].size(), size_t(8 * 8 * 4));
    EXPECT_EQ(results[0], results[1]);
    // Texel (2, 4) of the atlas is the system's first: half the next cluster's radiosity of 2.
    const uint8_t* texel = &results[0][(4 * 8 + 2) * 4];
    // Decodes red scaled by alpha with a range of 5. That reading fits output format 4, so the
    // value is compared for that format alone. The texel starts at byte (4 * 8 + 2) * 4 = 136.
    const float value = texel[0] / 255.0f * texel[3] / 255.0f * 5.0f;
    if (GetGIIrradianceOutputFormat() == 4)
    {
        EXPECT_NEAR(value, 1.0f, 0.02f);
    }
    EXPECT_EQ(results[0][0], 0) << "outside the system's region";
    EXPECT_GE(m_Manager->GetOutputUpdateCounter(), 1);
}

TEST_F(GIManagerTest, ATierChangeRecreatesTheUpdateManagerAndReaddsEverything)
{
    Settings(true);
    const TestSystemFiles a = System(1);
    WriteSystem(m_Data, a);
    MapSystem(a, TestHash(77), 8, 0, 0);
    Apply();
    m_Manager->Update();
    m_Manager->Update();
    // One solve per Update so far. After the usage change the count starts again at 1, which shows
    // that the old update manager was replaced and the system was added to the new one.
    EXPECT_EQ(m_Manager->GetUpdateManager()->GetSolveCount(), 2);
    Usage(50);
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetUpdateManager()->GetSolveCount(), 1) << "a new update manager";
    // Half of the 6 processors.
    EXPECT_EQ(m_Manager->GetWorkerCountInUse(), 3);
    EXPECT_TRUE(m_Manager->IsSystemActive(a.radiosityHash));
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(m_Console.Count("rror"), 0u) << m_Console.Text();
    EXPECT_EQ(m_Console.Count("Setting up 3 worker threads for Enlighten."), 1u);
}

TEST_F(GIManagerTest, RemovingOneScenesSystemsKeepsTheOthersWithoutReadingFiles)
{
    Settings(false);
    const TestSystemFiles a = System(1), b = System(2);
    WriteSystem(m_Data, a);
    WriteSystem(m_Data, b);
    MapSystem(a, TestHash(77), 8, 0, 0);
    MapSystem(b, TestHash(78), 8, 0, 0);
    Apply();
    ASSERT_TRUE(m_Manager->IsSystemActive(b.radiosityHash));
    // The files go; the mapping loses b, as an unloaded additive scene's range leaves it.
    std::remove((m_Data + "/" + MakeGIFileRelativePath(a.radiosityHash, "iws.neo").c_str()).c_str());
    // Entry 1 is b in both arrays, so neither refers to it any more.
    m_Settings->GetEnlightenSceneMapping().m_Systems.erase(m_Settings->GetEnlightenSceneMapping().m_Systems.begin() +
                                                           1);
    m_Settings->GetEnlightenSceneMapping().m_SystemAtlases.erase(
        m_Settings->GetEnlightenSceneMapping().m_SystemAtlases.begin() + 1);
    // With an empty folder and a's file gone, an attempt to reload a would fail and be logged. The
    // empty console below shows that its data was kept in memory.
    m_Manager->ApplySceneMapping("");
    EXPECT_TRUE(m_Manager->IsSystemActive(a.radiosityHash));
    EXPECT_FALSE(m_Manager->IsSystemActive(b.radiosityHash));
    EXPECT_EQ(m_Manager->GetDataStore().systems.size(), 1u);
    EXPECT_EQ(m_Console.Text(), "");
    // Equal targets change nothing.
    const size_t queued = m_Manager->GetAlbedoRenderQueue().size();
    m_Manager->ApplySceneMapping("");
    // Applying the same mapping again must not queue another albedo render.
    EXPECT_EQ(m_Manager->GetAlbedoRenderQueue().size(), queued);
}

TEST_F(GIManagerTest, TwoSystemsShareAnAtlasUntilBothAreGone)
{
    Settings(true);
    const TestSystemFiles a = System(1), b = System(2);
    WriteSystem(m_Data, a);
    WriteSystem(m_Data, b);
    const Hash128 atlas = TestHash(77);
    MapSystem(a, atlas, 8, 0, 0);
    MapSystem(b, atlas, 8, 4, 4);
    Apply();
    // Use counts change when the update manager carries out the queued work, so each count is read
    // after a flush.
    m_Manager->GetUpdateManager()->FlushAndWait();
    ASSERT_NE(m_Manager->FindAtlas(atlas), nullptr);
    // Each of the two systems holds two uses of the atlas: 4 with both, 2 with one, 0 with none.
    EXPECT_EQ(m_Manager->FindAtlas(atlas)->useCount.load(), 4);
    // The instance ID is kept instead of a pointer, so the test can ask whether the texture still
    // exists after it was destroyed.
    const int32_t irradiance = m_Manager->FindAtlas(atlas)->textures[0];
    // A record in use is never freed.
    m_Manager->ReleaseAtlas(atlas);
    EXPECT_EQ(m_Console.Count("Attempting to release atlas texture that is in use. Cannot release texture."), 1u);
    ASSERT_NE(m_Manager->FindAtlas(atlas), nullptr);
    EXPECT_NE(InstanceIDToObjectNoLoad(irradiance), nullptr);
    // Drops the provoked error, so the empty console at the end covers the ordinary way of
    // releasing.
    m_Console.Clear();
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    mapping.m_Systems.erase(mapping.m_Systems.begin() + 1);
    m_Manager->ApplySceneMapping("");
    m_Manager->GetUpdateManager()->FlushAndWait();
    EXPECT_EQ(m_Manager->FindAtlas(atlas)->useCount.load(), 2);
    mapping.m_Systems.clear();
    m_Manager->ApplySceneMapping("");
    m_Manager->GetUpdateManager()->FlushAndWait();
    ASSERT_NE(m_Manager->FindAtlas(atlas), nullptr);
    EXPECT_EQ(m_Manager->FindAtlas(atlas)->useCount.load(), 0);
    EXPECT_NE(InstanceIDToObjectNoLoad(irradiance), nullptr);
    // Reaching a count of 0 does not free the atlas at once. The record and its texture stay until
    // the next Update collects them.
    m_Manager->Update();
    EXPECT_EQ(m_Manager->FindAtlas(atlas), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLoad(irradiance), nullptr);
    EXPECT_EQ(m_Console.Text(), "");
}

TEST_F(GIManagerTest, DamagedOrMisplacedSystemsAreSkippedWithOneErrorAndBlackLightmaps)
{
    Settings(true);
    // Names the file kinds to leave out or damage, the placement to try, and the errors that must
    // each appear exactly once.
    struct Case
    {
        const char* name;
        std::vector<std::string> missing, damaged;
        int32_t offsetX, width;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"no files",
         {"iws", "vis", "rsc", "rgb", "ecm", "caw"},
         {},
         0,
         4,
         {"Failed loading Enlighten system data for hash: 0x", "RadiosityData is missing."}},
        {"wrong magic",
         {},
         {"rsc"},
         0,
         4,
         {"ReadRadSystemCore failed : invalid data format", "Failed reading from: '",
          "Failed loading Enlighten system data for hash: 0x", "RadiosityData is missing."}},
        {"offset outside the atlas", {}, {}, -1, 4, {"Its output does not fit its atlas."}},
        {"output past the atlas", {}, {}, 6, 4, {"Its output does not fit its atlas."}},
    };
    uint64_t n = 10;
    for (const Case& c : cases)
    {
        m_Console.Clear();
        m_Settings->GetEnlightenSceneMapping().Clear();
        // A new hash for each case keeps files and loaded data of an earlier case from hiding a
        // failure.
        TestSystemFiles files = System(++n);
        files.missing = c.missing;
        files.damaged = c.damaged;
        files.width = c.width;
        WriteSystem(m_Data, files);
        // The atlas is 8 wide, so offset 6 with width 4 ends at 10 and does not fit; offset -1
        // begins outside it.
        MapSystem(files, TestHash(n, 9), 8, c.offsetX, 0);
        Apply();
        // The frame update comes before the counting, so an error repeated per frame would be
        // caught too.
        m_Manager->Update();
        for (const std::string& error : c.errors)
            EXPECT_EQ(m_Console.Count(error), 1u) << c.name << ": " << error << "\n" << m_Console.Text();
        EXPECT_FALSE(m_Manager->IsSystemActive(files.radiosityHash)) << c.name;
        ASSERT_NE(Published(0), nullptr) << c.name;
        // A skipped system still gets a published entry, pointing at the black texture.
        EXPECT_EQ(Published(0)->lightmap, uint32_t(GetBlackTextureID().m_ID)) << c.name;
        EXPECT_EQ(m_Console.Count("GI output for inputsystem: " + Hex(files.guid)), 1u) << c.name;
    }
}

TEST_F(GIManagerTest, ProbeSetsFollowTheCoefficientLayout)
{
    Settings(true);
    const TestSystemFiles a = System(1, 3.0f);
    WriteSystem(m_Data, a);
    MapSystem(a, TestHash(77), 8, 0, 0);
    const Hash128 p1 = TestHash(201), unlisted = TestHash(202), wrongCount = TestHash(203), before = TestHash(204);
    WriteProbeSet(m_Data, p1, a.guid, 2, 2);
    WriteProbeSet(m_Data, unlisted, a.guid, 1, 1);
    WriteProbeSet(m_Data, wrongCount, a.guid, 2, 2);
    WriteProbeSet(m_Data, before, a.guid, 3, 3);
    // The layout gives p1 coefficients 0 and 1 and the next set 2 to 4. That set's file holds 2
    // probes where 3 are listed, so it is rejected, yet its range still counts towards the total
    // of 5.
    Probes({{p1, 2}, {wrongCount, 3}});
    // This set is in the mapping but has no place in the coefficient layout.
    m_Settings->GetEnlightenSceneMapping().m_Probesets.push_back(unlisted);
    Apply();
    EXPECT_EQ(m_Console.Count("Error adding Enlighten probe set: Failed to allocate probe set " + Hex(wrongCount)), 1u);
    EXPECT_EQ(m_Console.Count("Error adding"), 1u) << "the unlisted set is skipped silently";
    for (int frame = 0; frame < 2; ++frame)
        m_Manager->Update();
    ASSERT_EQ(m_Manager->GetProbeCoefficients().size(), 5u);
    EXPECT_EQ(m_Manager->GetProbeCoefficients()[1].sh[0], 3.0f);
    // The light probes point at the manager's own array, not at a copy.
    EXPECT_EQ(GetCurrentLightProbes()->GetRealtimeCoefficients(), m_Manager->GetProbeCoefficients().data());
    // New probes put another set first: p1 moves to 3 and is solved there.
    m_Console.Clear();
    m_Settings->GetEnlightenSceneMapping().m_Probesets.clear();
    // The new layout puts the other set at 0 to 2 and p1 at 3 and 4, although p1's file is
    // unchanged.
    Probes({{before, 3}, {p1, 2}});
    Apply();
    for (int frame = 0; frame < 2; ++frame)
        m_Manager->Update();
    const dynamic_array<SphericalHarmonicsL2>& sh = m_Manager->GetProbeCoefficients();
    ASSERT_EQ(sh.size(), 5u);
    EXPECT_EQ(sh[3].sh[0], 3.0f);
    EXPECT_EQ(sh[4].sh[0], 3.0f);
    EXPECT_EQ(sh[0].sh[0], 3.0f) << "the new set is solved too";
    // Each colour has 9 coefficients, so index 9 is the first one of green.
    EXPECT_EQ(sh[4].sh[9], 3.0f) << "green";
    EXPECT_EQ(m_Console.Text(), "");
}

// Run under the tsan preset too: scenes load and unload while the workers solve.
TEST_F(GIManagerTest, LoadUpdateUnloadStress)
{
    Settings(true);
    Usage(100);
    const TestSystemFiles a = System(1), b = System(2);
    WriteSystem(m_Data, a);
    WriteSystem(m_Data, b);
    const Hash128 p1 = TestHash(201);
    WriteProbeSet(m_Data, p1, a.guid, 2, 2);
    for (int frame = 0; frame < 200; ++frame)
    {
        EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
        // Frames divisible by 10 rebuild the mapping: a is there every time, b every 20 frames in
        // the same atlas, and the probe set every 30. The combinations add, keep and drop data in
        // turn.
        if (frame % 10 == 0)
        {
            mapping.Clear();
            MapSystem(a, TestHash(77), 8, 0, 0);
            if (frame % 20 == 0)
                MapSystem(b, TestHash(77), 8, 4, 0);
            if (frame % 30 == 0)
            {
                Probes({{p1, 2}});
            }
            Apply();
        }
        else if (frame % 10 == 5)
        {
            // At least one system was mapped five frames earlier, so the resize can only drop
            // entries and leaves none uninitialised.
            mapping.m_Systems.resize_uninitialized(1);
            m_Manager->ApplySceneMapping("");
        }
        m_Manager->Update();
        // Changes the worker count from 6 to 3 in the middle of the run; the next frame's Update
        // has to deal with it.
        if (frame == 100)
            Usage(50);
    }
    EXPECT_EQ(m_Console.Count("rror"), 0u) << m_Console.Text();
    EXPECT_GE(m_Manager->GetUpdateStepCounter(), 200);
}
