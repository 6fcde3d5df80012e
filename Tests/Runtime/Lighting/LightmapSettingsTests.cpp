// The lightmap settings manager: the render snapshot and its copy-on-write, appending and removing
// a scene's lightmaps, the additive merge that shifts the loaded renderers' indices, the unload that
// shifts the others', and the hand-over to the next active scene's settings.
#include "LightingTestSupport.h"
#include "Runtime/Assets/Scene.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/GlobalIlluminationInterfaces.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Persistence/AwakeFromLoadQueue.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"

#include <atomic>
#include <thread>

namespace
{
// Puts one reset settings object into the lightmap settings manager slot, so the static scene
// callbacks have a manager to work on.
class LightmapSettingsTest : public LightingTest
{
  protected:
    // `current` is declared before m_Slot, so the object exists when the slot takes it. The slot
    // ends before the base fixture destroys the object.
    LightmapSettingsTest() : current(NewSettings()), m_Slot(kLightmapSettings, current) {}

    // The queue of an additive load that brings `loaded` and `renderers`.
    void LoadAdditively(int32_t sceneHandle, LightmapSettings* loaded, std::vector<LightingTestRenderer*> renderers)
    {
        AwakeFromLoadQueue queue(kMemTempAlloc);
        // A null `loaded` stands for a scene that brings no settings of its own; the queue then
        // carries renderers alone.
        if (loaded != nullptr)
            queue.Add(*loaded);
        for (LightingTestRenderer* renderer : renderers)
            queue.Add(*renderer);
        LightmapSettings::OnSceneLoaded(sceneHandle, &queue, kSceneLoadAdditive);
    }

    // A mapping of `systems` systems with one renderer each, all in one atlas per system.
    static void GiveSystems(LightmapSettings& settings, int systems)
    {
        // The lists are filled directly and no scene range is recorded; a test that needs one
        // assigns it or goes through a scene load.
        EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
        for (int s = 0; s < systems; ++s)
        {
            EnlightenRendererInformation renderer;
            // Renderer IDs start at 5000, so system 1 owns renderer 5001, which the hand-over test
            // looks up.
            renderer.renderer = PPtr<Object>(5000 + s);
            renderer.systemId = s;
            mapping.m_Renderers.push_back(renderer);
            EnlightenSystemInformation system;
            system.rendererIndex = static_cast<uint32_t>(s);
            system.rendererSize = 1;
            system.atlasIndex = s;
            // The first hash byte is s + 1, so each system's hash differs from the others and from
            // a zero hash.
            system.inputSystemHash.bytes[0] = static_cast<uint8_t>(s + 1);
            mapping.m_Systems.push_back(system);
            EnlightenSystemAtlasInformation atlas;
            atlas.firstSystemId = s;
            mapping.m_SystemAtlases.push_back(atlas);
        }
        // The pushes above go straight to the list, so the lookup by renderer ID is built once the
        // list is complete.
        mapping.RebuildRendererIndexMap();
    }

    LightmapSettings* current;

  private:
    ScopedManager m_Slot;
};

// Records the scene handles and mapping folders it is called with, in call order. The renderer and
// albedo calls do nothing and report false.
class RecordingGIModule : public IEnlighten
{
  public:
    bool SetRendererEmission(Object*, const ColorRGBAf&) override { return false; }
    bool RefreshRendererAlbedo(int32_t) override { return false; }
    void LoadSceneGIData(int32_t sceneHandle) override { loaded.push_back(sceneHandle); }
    void ApplySceneMapping(const core::string& folder) override { applied.push_back(folder.c_str()); }
    void RefreshAllAlbedo() override {}

    std::vector<int32_t> loaded;
    std::vector<std::string> applied;
};
} // namespace

// Only the second of two lightmaps gets a shadow mask, so one snapshot shows both a resolved map
// and the black fallback.
TEST_F(LightmapSettingsTest, TheSnapshotHoldsTextureIDsAndUnresolvedMapsAreBlack)
{
    // The fixture has already called ResetDefaults, so these two lines pin the default modes that
    // later tests build on.
    EXPECT_EQ(current->GetShadowMaskMode(), 2);
    EXPECT_EQ(current->GetLightmapsMode(), kDirectionalLightmapsMode);
    dynamic_array<LightmapData> lightmaps = Lightmaps(2);
    Texture2D* shadowMask = NewTexture();
    lightmaps[1].m_ShadowMask = PPtr<Texture2D>(shadowMask);
    current->SetLightmaps(lightmaps);

    const SharedLightmapSettingsData& data = current->GetSharedData();
    ASSERT_EQ(data.GetLightmapCount(), 2);
    const uint32_t black = static_cast<uint32_t>(GetBlackTextureID().m_ID);
    // Were the black texture's ID zero, the comparisons below could not tell the fallback from an
    // entry that was left unset.
    ASSERT_NE(black, 0u);
    EXPECT_EQ(data.GetLightmap(0)->lightmap, static_cast<uint32_t>(lightmaps[0].m_Lightmap->GetTextureID().m_ID));
    EXPECT_EQ(data.GetLightmap(0)->dirLightmap, black) << "a directional map that does not resolve";
    EXPECT_EQ(data.GetLightmap(0)->shadowMask, black);
    EXPECT_EQ(data.GetLightmap(1)->shadowMask, static_cast<uint32_t>(shadowMask->GetTextureID().m_ID));
    EXPECT_TRUE(data.HasShadowMask());
    // The render loops draw an index at or past the count without a lightmap.
    EXPECT_EQ(data.GetLightmap(2), nullptr);
    EXPECT_EQ(data.GetLightmap(0xFFFF), nullptr);

    // Replacing the list works the shadow mask flag out again: neither a list without masks nor an
    // empty list may keep the flag from before. The snapshot is fetched anew each time instead of
    // reusing `data`.
    current->SetLightmaps(Lightmaps(1));
    EXPECT_FALSE(current->GetSharedData().HasShadowMask());
    current->SetLightmaps(dynamic_array<LightmapData>(kMemTempAlloc));
    EXPECT_FALSE(current->GetSharedData().HasShadowMask());
}

// Covers copy-on-write from the holder's side: a change made while someone holds the snapshot must
// land in a copy, and the holder keeps its count, texture IDs and mode.
TEST_F(LightmapSettingsTest, AJobKeepsItsSnapshotWhileTheSettingsChange)
{
    current->SetLightmaps(Lightmaps(1));
    // Acquiring adds a reference that the caller must give back with Release. It is this extra
    // reference that makes the next change copy instead of writing in place.
    SharedLightmapSettingsData& held = current->AcquireSharedData();
    const uint32_t before = held.GetLightmap(0)->lightmap;

    // The first change moves the settings to their own copy. The mode change then finds that copy
    // unshared, which is why the reference count below is 1.
    current->SetLightmaps(Lightmaps(3));
    current->SetLightmapsMode(kNonDirectionalLightmapsMode);
    EXPECT_NE(&current->GetSharedData(), &held) << "the settings hold a copy";
    EXPECT_EQ(current->GetSharedData().GetRefCount(), 1);
    EXPECT_EQ(held.GetLightmapCount(), 1);
    EXPECT_EQ(held.GetLightmap(0)->lightmap, before);
    EXPECT_EQ(held.GetLightmapsMode(), kDirectionalLightmapsMode);
    // The settings have moved on to their copy by now, so this gives back the reference the test
    // took on the old snapshot.
    held.Release(kMemDefault);

    // The realtime IDs go through the same copy.
    SharedLightmapSettingsData& again = current->AcquireSharedData();
    // Each entry lists lightmap, directional map and shadow mask in that order, so the shadow mask
    // of entry 1 is 6.
    const LightmapTextureIDs realtime[2] = {{1, 2, 3}, {4, 5, 6}};
    current->SetRealtimeLightmapTextureIDs(realtime, 2);
    EXPECT_EQ(again.GetRealtimeLightmapCount(), 0);
    EXPECT_EQ(current->GetSharedData().GetRealtimeLightmap(1)->shadowMask, 6u);
    // A null pointer is accepted together with a count of zero and clears the realtime list.
    current->SetRealtimeLightmapTextureIDs(nullptr, 0);
    EXPECT_EQ(current->GetSharedData().GetRealtimeLightmapCount(), 0);
    again.Release(kMemDefault);
}

// Render jobs acquire and read the snapshot on workers while the main thread keeps changing the
// lightmaps; each job must see one consistent snapshot (run under the tsan preset).
TEST_F(LightmapSettingsTest, StressJobsReadSnapshotsWhileTheMainThreadChangesThem)
{
    // Four sets of 1 to 4 lightmaps, each set with its own texture. A snapshot that mixed two sets
    // would therefore show two different texture IDs.
    std::vector<dynamic_array<LightmapData>> sets;
    for (size_t n = 1; n <= 4; ++n)
        sets.push_back(Lightmaps(n));
    // The first snapshot handed over must already have an entry, because the worker reads entry 0
    // without a null check.
    current->SetLightmaps(sets[0]);
    std::atomic<bool> stop{false};
    std::atomic<int> inconsistent{0};
    std::vector<SharedLightmapSettingsData*> handed;
    // The slot owns one reference to whatever it holds. Exchanging the pointer passes that
    // reference on, so exactly one thread releases each acquired snapshot.
    std::atomic<SharedLightmapSettingsData*> slot{nullptr};
    std::thread worker(
        [&]
        {
            while (!stop.load())
            {
                // Taking the pointer and leaving null is one atomic step, so the main thread can't
                // release the same snapshot as missed. Null means nothing new has arrived, and the
                // worker polls again.
                SharedLightmapSettingsData* data = slot.exchange(nullptr);
                if (data == nullptr)
                    continue;
                // Every entry of one snapshot names the same texture (each set uses one texture).
                const uint32_t first = data->GetLightmap(0)->lightmap;
                for (int i = 0; i < data->GetLightmapCount(); ++i)
                    inconsistent += data->GetLightmap(static_cast<uint32_t>(i))->lightmap != first;
                // Released only after the last read, since this may be the final reference.
                data->Release(kMemDefault);
            }
        });
    for (int round = 0; round < 2000; ++round)
    {
        // Acquired before the change, so SetLightmaps runs while the slot or the worker may still
        // hold the snapshot that was current until then.
        SharedLightmapSettingsData* data = &current->AcquireSharedData();
        // A pointer coming back means the worker did not pick up the previous round's snapshot, so
        // its reference is dropped here.
        if (SharedLightmapSettingsData* missed = slot.exchange(data))
            missed->Release(kMemDefault);
        // Cycles through the sets: round 5 installs sets[1], which has two lightmaps.
        current->SetLightmaps(sets[static_cast<size_t>(round) % sets.size()]);
    }
    // The worker has to be joined before the slot is drained; after that nobody else can take the
    // pointer, and one last snapshot may still be in it.
    stop = true;
    worker.join();
    if (SharedLightmapSettingsData* left = slot.exchange(nullptr))
        left->Release(kMemDefault);
    EXPECT_EQ(inconsistent.load(), 0);
    // Only the settings' own reference is left, so each of the 2000 acquired references was
    // released.
    EXPECT_EQ(current->GetSharedData().GetRefCount(), 1);
}

// Tries both sides of the limit: 65000 + 533 gives exactly 65533 and fits, while 65000 + 534 gives
// 65534 and is refused. With 65533 lightmaps the highest index is 65532 (0xFFFC), which stays
// below the markers 0xFFFE and 0xFFFF.
TEST_F(LightmapSettingsTest, AppendingStopsShortOfTheMarkerIndices)
{
    current->AppendLightmaps(1, Lightmaps(65000));
    ConsoleCapture console;
    EXPECT_TRUE(current->AppendLightmaps(2, Lightmaps(533)));
    EXPECT_EQ(current->GetLightmaps().size(), 65533u);
    EXPECT_EQ(console.Text(), "");

    // Goes back to 65000 entries, so the refusal below is decided by a single lightmap too many
    // and not by a list that is already full.
    current->SetLightmaps(Lightmaps(65000));
    EXPECT_FALSE(current->AppendLightmaps(3, Lightmaps(534)));
    EXPECT_TRUE(console.Contains("Can't append 534 lightmaps, since that would exceed the 65533 lightmaps limit. "));
    // A refused append is all or nothing: no lightmap is added and no range is recorded for scene
    // 3, hence the -1.
    EXPECT_EQ(current->GetLightmaps().size(), 65000u);
    EXPECT_EQ(current->FindLightmapSceneRange(3), -1);
    // Appending nothing counts as success.
    EXPECT_TRUE(current->AppendLightmaps(4, Lightmaps(0)));
}

// The current settings hold 3 lightmaps and 2 systems, so a loaded renderer's baked index moves up
// by 3 and its dynamic index by 2. The four renderers cover a plain shift, both markers in both
// fields, and an index that the shift would push into the marker values.
TEST_F(LightmapSettingsTest, AdditiveLoadShiftsTheLoadedRenderersIndices)
{
    current->AppendLightmaps(1, Lightmaps(3));
    GiveSystems(*current, 2);
    LightmapSettings* loaded = NewSettings();
    loaded->SetLightmaps(Lightmaps(2));
    GiveSystems(*loaded, 1);
    // Baked index 1 becomes 1 + 3 = 4 and dynamic index 0 becomes 0 + 2 = 2.
    LightingTestRenderer* shifted = NewRenderer(1, 0);
    LightingTestRenderer* none = NewRenderer(0xFFFF, 0xFFFE);
    LightingTestRenderer* marker = NewRenderer(0xFFFE, 0xFFFF);
    // 0xFFFC + 3 is 0xFFFF, so this index has no room left to shift.
    LightingTestRenderer* nearLimit = NewRenderer(0xFFFC, 0);

    ConsoleCapture console;
    LoadAdditively(9, loaded, {shifted, none, marker, nearLimit});
    EXPECT_EQ(console.Text(), "") << "equal modes log nothing";
    EXPECT_EQ(shifted->GetTransformInfo().lightmapIndex, 4);
    EXPECT_EQ(shifted->GetTransformInfo().dynamicLightmapIndex, 2);
    EXPECT_EQ(none->GetTransformInfo().lightmapIndex, 0xFFFF);
    EXPECT_EQ(none->GetTransformInfo().dynamicLightmapIndex, 0xFFFE);
    EXPECT_EQ(marker->GetTransformInfo().lightmapIndex, 0xFFFE);
    EXPECT_EQ(nearLimit->GetTransformInfo().lightmapIndex, 0xFFFF) << "a shift onto the markers means none";
    EXPECT_EQ(current->GetLightmaps().size(), 5u);
    ASSERT_EQ(current->GetLightmapSceneRanges().size(), 2u);
    // Scene 1 has indices 0 to 2, so the loaded scene's run starts at 3.
    EXPECT_EQ(current->GetLightmapSceneRanges()[1].firstIndex, 3);
    EXPECT_EQ(current->GetEnlightenSceneMapping().GetSystemCount(), 3u);
    // The 0 is a position in the list of ranges, not a system index. GiveSystems recorded no range
    // for the two systems already there, so scene 9's range is the first entry.
    EXPECT_EQ(current->GetEnlightenSceneMapping().FindSceneRange(9), 0);
    EXPECT_EQ(current->GetSharedData().GetLightmapCount(), 5);
    EXPECT_EQ(loaded->GetLightmaps().size(), 2u) << "the loaded settings stay as loaded";
}

// With no lightmaps and no systems in the current settings both offsets are 0, so the loaded
// indices are right as they stand.
TEST_F(LightmapSettingsTest, AdditiveLoadIntoEmptySettingsChangesNoRenderer)
{
    LightmapSettings* loaded = NewSettings();
    loaded->SetLightmaps(Lightmaps(2));
    LightingTestRenderer* renderer = NewRenderer(1, 0);
    LoadAdditively(9, loaded, {renderer});
    EXPECT_EQ(renderer->GetTransformInfo().lightmapIndex, 1);
    EXPECT_EQ(renderer->GetTransformInfo().dynamicLightmapIndex, 0);
    EXPECT_EQ(current->GetLightmaps().size(), 2u);
}

// The lightmaps are still merged under the current mode; a difference only produces the warning,
// which names both modes and the one in use.
TEST_F(LightmapSettingsTest, AModeMismatchWarnsAndKeepsTheCurrentMode)
{
    current->SetLightmaps(Lightmaps(1));
    LightmapSettings* loaded = NewSettings();
    loaded->SetLightmaps(Lightmaps(1));
    loaded->SetLightmapsMode(kNonDirectionalLightmapsMode);
    ConsoleCapture console;
    LoadAdditively(9, loaded, {});
    EXPECT_TRUE(console.Contains("The loaded level has a different lightmaps mode than the current one. Current: "
                                 "Directional. Loaded: Non-Directional. Will use: Directional."));
    EXPECT_EQ(current->GetLightmapsMode(), kDirectionalLightmapsMode);
    char buffer[16];
    // A mode without a name is given as its number, for which the caller supplies the buffer.
    EXPECT_STREQ(GetLightmapsModeName(5, buffer), "5");
}

// When the append is refused, the loaded scene's lightmaps never arrive. Index 3 left alone would
// pick one of scene 1's lightmaps, and shifted to 65003 it would lie past the end, so the renderer
// is set to 0xFFFF instead.
TEST_F(LightmapSettingsTest, ARefusedAppendLeavesNoIndexPastTheLightmaps)
{
    current->AppendLightmaps(1, Lightmaps(65000));
    LightmapSettings* loaded = NewSettings();
    loaded->SetLightmaps(Lightmaps(534));
    LightingTestRenderer* renderer = NewRenderer(3, 0xFFFF);
    // A renderer that already carries a marker keeps it, even when the append is refused.
    LightingTestRenderer* marker = NewRenderer(0xFFFE, 0xFFFF);
    ConsoleCapture console;
    LoadAdditively(9, loaded, {renderer, marker});
    EXPECT_TRUE(console.Contains("Can't append 534 lightmaps, since that would exceed the 65533 lightmaps limit. "));
    EXPECT_EQ(current->GetLightmaps().size(), 65000u);
    EXPECT_EQ(renderer->GetTransformInfo().lightmapIndex, 0xFFFF);
    EXPECT_EQ(marker->GetTransformInfo().lightmapIndex, 0xFFFE);
    // Follows the index as drawing would: it finds no lightmap.
    EXPECT_EQ(current->GetSharedData().GetLightmap(renderer->GetTransformInfo().lightmapIndex), nullptr);
}

// The three runs cover indices 0 to 2, 3 to 4 and 5 to 8. Removing the middle one takes out 2
// entries ending at 5, so an index of 5 or more drops by 2 and smaller ones stay.
TEST_F(LightmapSettingsTest, UnloadingAScenesRunShiftsTheRenderersAfterIt)
{
    current->AppendLightmaps(101, Lightmaps(3));
    current->AppendLightmaps(102, Lightmaps(2));
    current->AppendLightmaps(103, Lightmaps(4));
    // Index 6 is the second lightmap of scene 103, and becomes 6 - 2 = 4 once that run starts at
    // 3.
    LightingTestRenderer* ofC = NewRenderer(6, 0xFFFF);
    LightingTestRenderer* ofB = NewRenderer(3, 0xFFFF);
    LightingTestRenderer* ofBToo = NewRenderer(4, 0xFFFF);
    LightingTestRenderer* ofA = NewRenderer(2, 0xFFFF);
    LightingTestRenderer* persistentOfC = NewRenderer(7, 0xFFFF);
    // Its index 7 lies past the removed run too, so only the persistent flag keeps it from being
    // shifted.
    persistentOfC->SetIsPersistent(true);

    LightmapSettings::OnSceneUnloaded(102);
    ASSERT_EQ(current->GetLightmapSceneRanges().size(), 2u);
    EXPECT_EQ(current->GetLightmapSceneRanges()[0].firstIndex, 0);
    EXPECT_EQ(current->GetLightmapSceneRanges()[1].sceneHandle, 103);
    EXPECT_EQ(current->GetLightmapSceneRanges()[1].firstIndex, 3);
    EXPECT_EQ(current->GetLightmapSceneRanges()[1].count, 4);
    EXPECT_EQ(current->GetLightmaps().size(), 7u);
    EXPECT_EQ(ofC->GetTransformInfo().lightmapIndex, 4);
    EXPECT_EQ(ofB->GetTransformInfo().lightmapIndex, 3) << "indices below the end stay";
    EXPECT_EQ(ofBToo->GetTransformInfo().lightmapIndex, 4);
    EXPECT_EQ(ofA->GetTransformInfo().lightmapIndex, 2);
    EXPECT_EQ(persistentOfC->GetTransformInfo().lightmapIndex, 7) << "assets are not scene renderers";
    persistentOfC->SetIsPersistent(false);

    // Scene 103 now covers 3 to 6, and no index of a later scene follows it. Its own renderer at 4
    // is below the end of the run and is left as it is.
    LightmapSettings::OnSceneUnloaded(103);
    EXPECT_EQ(ofC->GetTransformInfo().lightmapIndex, 4) << "the last range shifts nothing";
    EXPECT_EQ(current->GetLightmaps().size(), 3u);
    // A scene handle without a range changes nothing.
    LightmapSettings::OnSceneUnloaded(555);
    EXPECT_EQ(current->GetLightmaps().size(), 3u);
}

// A single load has nothing to merge, so the scene gets one range over all lightmaps and one over
// all systems already in the settings. The recorder shows which scene handles reach the GI module.
TEST_F(LightmapSettingsTest, SingleLoadsGetTheirRangesAndTheGIModuleHearsOfScenes)
{
    RecordingGIModule gi;
    // `gi` is declared before this scope and so outlives it. The interface in place beforehand is
    // read as an argument, before the recorder is installed.
    ScopedGlobal<IEnlighten*> module([](IEnlighten* m) { SetGlobalIlluminationInterface(m); }, &gi,
                                     GetGlobalIlluminationInterface());
    current->SetLightmaps(Lightmaps(4));
    GiveSystems(*current, 2);
    // No queue is passed, as a single load shifts no renderer indices.
    LightmapSettings::OnSceneLoaded(7, nullptr, kSceneLoadSingle);
    ASSERT_EQ(current->GetLightmapSceneRanges().size(), 1u);
    EXPECT_EQ(current->GetLightmapSceneRanges()[0].count, 4);
    ASSERT_EQ(current->GetEnlightenSceneMapping().m_SystemSceneRanges.size(), 1u);
    EXPECT_EQ(current->GetEnlightenSceneMapping().m_SystemSceneRanges[0].count, 2);
    EXPECT_EQ(gi.loaded, std::vector<int32_t>{7});

    LightmapSettings::OnSceneUnloaded(7);
    EXPECT_EQ(gi.applied, std::vector<std::string>{""}) << "an unload with a system range re-applies the mapping";
    // The scene's range covered both systems and all four lightmaps, so unloading it leaves both
    // lists empty.
    EXPECT_EQ(current->GetEnlightenSceneMapping().GetSystemCount(), 0u);
    EXPECT_TRUE(current->GetLightmaps().empty());

    // A scene without lightmaps keeps its (empty) ranges.
    LightmapSettings::OnSceneLoaded(8, nullptr, kSceneLoadFirstScene);
    EXPECT_TRUE(current->GetLightmapSceneRanges().empty());
    EXPECT_TRUE(current->GetEnlightenSceneMapping().m_SystemSceneRanges.empty());
}

// Changing the active scene moves what was merged at run time (lightmaps, ranges, mapping, light
// probes, realtime IDs) to the next scene's settings, while the authored values such as the mode
// and the GI settings remain those of the next scene.
TEST_F(LightmapSettingsTest, TheNextActiveSceneTakesTheMergedState)
{
    current->AppendLightmaps(1, Lightmaps(3));
    GiveSystems(*current, 2);
    // GiveSystems records no range, so scene 1 is given one here for the hand-over to carry along.
    current->GetEnlightenSceneMapping().AssignSingleSceneRange(1);
    current->SetLightProbesInstanceID(4242);
    const LightmapTextureIDs realtime[1] = {{7, 8, 9}};
    current->SetRealtimeLightmapTextureIDs(realtime, 1);
    LightmapSettings* next = NewSettings();
    // Mode and albedo boost are set off their defaults, so that overwriting them with the current
    // settings' values would show.
    next->SetLightmapsMode(kNonDirectionalLightmapsMode);
    next->GetGISettings().m_AlbedoBoost = 3.0f;

    TarvoScene* previousScene =
        TARVO_NEW(TarvoScene, kMemDefault)(core::string("Assets/A.scene"), core::string(), 0, kMemDefault);
    TarvoScene* nextScene =
        TARVO_NEW(TarvoScene, kMemDefault)(core::string("Assets/B.scene"), core::string(), 1, kMemDefault);
    // Scenes refer to their managers by instance ID, in slots counted from
    // kOcclusionCullingSettings; the hand-over finds both settings objects through these IDs.
    previousScene->SetLevelManager(kLightmapSettings - kOcclusionCullingSettings, current->GetInstanceID());
    nextScene->SetLevelManager(kLightmapSettings - kOcclusionCullingSettings, next->GetInstanceID());
    LightmapSettings::OnActiveSceneChanged(previousScene, nullptr);
    EXPECT_TRUE(next->GetLightmaps().empty()) << "a missing scene changes nothing";
    LightmapSettings::OnActiveSceneChanged(previousScene, nextScene);
    previousScene->Release();
    nextScene->Release();

    EXPECT_EQ(next->GetLightmaps().size(), 3u);
    EXPECT_EQ(next->GetLightmapSceneRanges().size(), 1u);
    EXPECT_EQ(next->GetEnlightenSceneMapping().GetSystemCount(), 2u);
    EXPECT_EQ(next->GetEnlightenSceneMapping().FindSceneRange(1), 0);
    // Renderer 5001 belongs to the second system. Finding it by ID shows that the lookup came over
    // with the lists, not just the lists themselves.
    EXPECT_NE(next->GetEnlightenSceneMapping().GetRendererInformation(5001), nullptr);
    EXPECT_EQ(next->GetLightProbesInstanceID(), 4242);
    EXPECT_EQ(next->GetSharedData().GetLightmapCount(), 3);
    // The entry is {7, 8, 9}, and the directional map is its second member.
    EXPECT_EQ(next->GetSharedData().GetRealtimeLightmap(0)->dirLightmap, 8u);
    EXPECT_EQ(next->GetLightmapsMode(), kNonDirectionalLightmapsMode) << "the mode stays the scene's own";
    EXPECT_FLOAT_EQ(next->GetGISettings().m_AlbedoBoost, 3.0f);
}

// Without lightmaps the baked decode values are a neutral scale and exponent of 1. The table then
// checks format and flag pairs directly, and the end goes through a real texture.
TEST_F(LightmapSettingsTest, DecodeValues)
{
    const Vector4f none = current->GetBakedLightmapDecodeValues();
    EXPECT_FLOAT_EQ(none.x, 1.0f);
    EXPECT_FLOAT_EQ(none.y, 1.0f);
    struct Case
    {
        // The two odd scales are powers of the plain ones: 4.5947938 is 2 to the power 2.2, and
        // 34.493244 is 5 to the power 2.2.
        int format, flag;
        float x, y, z, w;
    } cases[] = {{1, 0, 2.0f, 1.0f, 0, 0},          {7, 1, 4.5947938f, 1.0f, 0, 0}, {2, 0, 5.0f, 1.0f, 0, 1.0f},
                 {5, 1, 34.493244f, 2.2f, 0, 1.0f}, {4, 1, 2.0f, 1.0f, -1.0f, 0},   {3, 1, 1.0f, 1.0f, 0, 0}};
    for (const Case& c : cases)
    {
        const Vector4f v = GetLightmapDecodeValues(c.format, c.flag);
        EXPECT_FLOAT_EQ(v.x, c.x) << c.format;
        EXPECT_FLOAT_EQ(v.y, c.y) << c.format;
        EXPECT_FLOAT_EQ(v.z, c.z) << c.format;
        EXPECT_FLOAT_EQ(v.w, c.w) << c.format;
    }
    dynamic_array<LightmapData> lightmaps = Lightmaps(1);
    // The usage mode is set on the texture before SetLightmaps. Mode 2 yields the same scale of 5
    // as format 2 with flag 0 in the table.
    lightmaps[0].m_Lightmap->SetUsageMode(2);
    current->SetLightmaps(lightmaps);
    EXPECT_FLOAT_EQ(current->GetBakedLightmapDecodeValues().x, 5.0f);
    EXPECT_FLOAT_EQ(current->GetRealtimeLightmapDecodeValues().z, 0.0f);
}
