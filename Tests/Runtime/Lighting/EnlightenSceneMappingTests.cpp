// The realtime-GI scene mapping: merging another scene's share, removing one scene's share with the
// atlas shift it answers, terrain-chunk lookups, and the invariant check that empties a mapping a
// file broke.
#include "LightingTestSupport.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cmath>

namespace
{
SerializedHash128 Hash(uint8_t value)
{
    SerializedHash128 hash;
    hash.bytes[0] = value;
    hash.bytes[15] = 0xA5;
    return hash;
}

// One system per entry of `rendererCounts`, its renderers after the previous system's, in atlas
// `atlases[i]`; renderer instance IDs count up from `firstRendererID`, input hashes from
// `firstHash`; `atlasCount` atlases whose first system is the first that uses them.
EnlightenSceneMapping MakeMapping(std::vector<uint32_t> rendererCounts, std::vector<int32_t> atlases,
                                  int32_t atlasCount, int32_t firstRendererID = 1000, uint8_t firstHash = 1)
{
    EnlightenSceneMapping mapping;
    for (size_t s = 0; s < rendererCounts.size(); ++s)
    {
        EnlightenSystemInformation system;
        // Taken before this system's renderers are appended, so it is the start of its block:
        // counts {2, 1} give 0 for system 0 and 2 for system 1.
        system.rendererIndex = static_cast<uint32_t>(mapping.m_Renderers.size());
        system.rendererSize = rendererCounts[s];
        system.atlasIndex = atlases[s];
        system.inputSystemHash = Hash(static_cast<uint8_t>(firstHash + s));
        system.radiositySystemHash = Hash(static_cast<uint8_t>(100 + firstHash + s));
        for (uint32_t r = 0; r < rendererCounts[s]; ++r)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer = PPtr<Object>(firstRendererID + static_cast<int32_t>(mapping.m_Renderers.size()));
            renderer.systemId = static_cast<int32_t>(s);
            renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
            mapping.m_Renderers.push_back(renderer);
        }
        mapping.m_Systems.push_back(system);
    }
    for (int32_t a = 0; a < atlasCount; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        // An atlas that no entry of `atlases` names would get the number of systems here, one past
        // the last, so each atlas below atlasCount needs at least one system.
        atlas.firstSystemId = static_cast<int32_t>(std::find(atlases.begin(), atlases.end(), a) - atlases.begin());
        mapping.m_SystemAtlases.push_back(atlas);
    }
    // Lookups by renderer ID go through this map, so it is built once the list is complete. A test
    // that edits renderer IDs afterwards has to rebuild it.
    mapping.RebuildRendererIndexMap();
    return mapping;
}
} // namespace

TEST(EnlightenSceneMapping, MergeAppendsAndShiftsTheOtherScenesIndices)
{
    EnlightenSceneMapping current = MakeMapping({2, 1}, {0, 1}, 2);
    current.m_Probesets.push_back(Hash(9));
    current.AssignSingleSceneRange(11);
    EnlightenSceneMapping other = MakeMapping({2}, {0}, 1, 2000, 50);
    other.m_Probesets.push_back(Hash(60));

    current.MergeScene(22, other);

    ASSERT_EQ(current.m_Systems.size(), 3u);
    // Each index moves by the length of the list it points into: 3 renderers, 2 atlases and 2
    // systems were there before. So the other scene's rendererIndex 0 becomes 3, and its atlas 0
    // and system 0 both become 2.
    EXPECT_EQ(current.m_Systems[2].rendererIndex, 3u);
    EXPECT_EQ(current.m_Systems[2].atlasIndex, 2);
    EXPECT_EQ(current.m_Renderers[3].systemId, 2);
    EXPECT_EQ(current.m_Renderers[4].systemId, 2);
    EXPECT_EQ(current.m_SystemAtlases[2].firstSystemId, 2);
    ASSERT_EQ(current.m_SystemSceneRanges.size(), 2u);
    EXPECT_EQ(current.m_SystemSceneRanges[1].sceneHandle, 22);
    EXPECT_EQ(current.m_SystemSceneRanges[1].firstIndex, 2);
    EXPECT_EQ(current.m_SystemSceneRanges[1].count, 1);
    EXPECT_EQ(current.m_Probesets.size(), 1u) << "probe sets are not merged";
    // The merged renderers are found by ID, with their system's hash.
    EXPECT_EQ(current.GetRendererInformation(2001), &current.m_Renderers[4]);
    EXPECT_EQ(current.GetInputSystemHashOfRenderer(2001), Hash(50));
    EXPECT_EQ(current.GetSystemAtlasByHash(Hash(50)), &current.m_SystemAtlases[2]);
    EXPECT_TRUE(current.ValidateOrClear(0));
}

TEST(EnlightenSceneMapping, RemovingARangeAnswersTheAtlasShiftAndMovesWhatFollows)
{
    // Scenes A (system 0, atlas 0), B (systems 1 and 2, atlases 1 and 2), C (system 3, atlas 3).
    EnlightenSceneMapping mapping = MakeMapping({1, 1, 2, 1}, {0, 1, 2, 3}, 4);
    // A range holds the scene handle, its first system and its system count. Scene B owns three of
    // the five renderers, 1001 in system 1 and 1002 and 1003 in system 2; C's only renderer is
    // 1004.
    mapping.m_SystemSceneRanges.push_back(SceneRange{1, 0, 1});
    mapping.m_SystemSceneRanges.push_back(SceneRange{2, 1, 2});
    mapping.m_SystemSceneRanges.push_back(SceneRange{3, 3, 1});
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{1, 1, 1}); // in B: removed
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{3, 1, 1}); // after B: moves down

    const LightmapIndexShift shift = mapping.RemoveSceneRange(mapping.FindSceneRange(2));
    // B's atlases 1 and 2 go. The end is one past the last of them, and the delta is what atlas
    // indices from there on have to add: 3 - 2 = 1 for C.
    EXPECT_EQ(shift.end, 3u);
    EXPECT_EQ(shift.delta, -2);
    ASSERT_EQ(mapping.m_Systems.size(), 2u);
    ASSERT_EQ(mapping.m_Renderers.size(), 2u);
    ASSERT_EQ(mapping.m_SystemAtlases.size(), 2u);
    EXPECT_EQ(mapping.m_Systems[1].atlasIndex, 1) << "the former atlas 3 is atlas 1";
    // C's renderer stood at index 4 and three of B's went before it, so 4 - 3 = 1. System indices
    // drop by B's two systems instead, 3 - 2 = 1.
    EXPECT_EQ(mapping.m_Systems[1].rendererIndex, 1u);
    EXPECT_EQ(mapping.m_Renderers[1].systemId, 1);
    EXPECT_EQ(mapping.m_SystemAtlases[1].firstSystemId, 1);
    ASSERT_EQ(mapping.m_TerrainChunks.size(), 1u);
    EXPECT_EQ(mapping.m_TerrainChunks[0].firstSystemId, 1);
    ASSERT_EQ(mapping.m_SystemSceneRanges.size(), 2u);
    EXPECT_EQ(mapping.m_SystemSceneRanges[1].firstIndex, 1);
    EXPECT_EQ(mapping.GetRendererInformation(1001), nullptr) << "B's renderers left the index map";
    EXPECT_EQ(mapping.GetRendererInformation(1004), &mapping.m_Renderers[1]);
    EXPECT_TRUE(mapping.ValidateOrClear(0));

    // C is now the last range, so its system goes but no later atlas has to move, and the answer
    // is empty.
    EXPECT_TRUE(mapping.RemoveSceneRange(mapping.FindSceneRange(3)).IsEmpty()) << "the last range shifts nothing";
    EXPECT_EQ(mapping.m_Systems.size(), 1u);
    // FindSceneRange answers -1 for an unknown scene, so its result can be passed on without a
    // check and gives an empty shift.
    EXPECT_TRUE(mapping.RemoveSceneRange(-1).IsEmpty());
}

TEST(EnlightenSceneMapping, TerrainChunkLookups)
{
    // A 4 x 2 terrain: eight chunk systems of one renderer each, the first renderer being 1000.
    EnlightenSceneMapping mapping = MakeMapping({1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, 1);
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, 4, 2});
    ASSERT_TRUE(mapping.ValidateOrClear(0));

    Vector4f uvst(-1, -1, -1, -1);
    // Hash(6) belongs to system 5. In rows of 4 that is column 5 % 4 = 1 and row 5 / 4 = 1, so the
    // scale is (1/4, 1/2) and the offset (1/4, 1/2).
    ASSERT_TRUE(mapping.GetTerrainChunkUVST(1000, Hash(1 + 5), uvst));
    EXPECT_FLOAT_EQ(uvst.x, 0.25f);
    EXPECT_FLOAT_EQ(uvst.y, 0.5f);
    EXPECT_FLOAT_EQ(uvst.z, 0.25f);
    EXPECT_FLOAT_EQ(uvst.w, 0.5f);
    Vector4f untouched(7, 7, 7, 7);
    // A terrain is known by the renderer of its first chunk system, so 1001, the second chunk's,
    // finds nothing. A failed lookup leaves the output as it was.
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(1001, Hash(1 + 5), untouched));
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(1000, Hash(99), untouched));
    EXPECT_FLOAT_EQ(untouched.x, 7.0f);

    int first = -1, nx = 0, ny = 0;
    EXPECT_TRUE(mapping.GetTerrainChunks(1000, first, &nx, &ny));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(nx * 10 + ny, 42);
    // Only the first chunk's system hash answers with the layout; Hash(2) is the second chunk of
    // the same terrain.
    EXPECT_TRUE(mapping.GetTerrainChunkLayout(Hash(1), nx, ny));
    EXPECT_FALSE(mapping.GetTerrainChunkLayout(Hash(2), nx, ny));
}

TEST(EnlightenSceneMapping, LookupsOutsideTheListsAnswerNothing)
{
    EnlightenSceneMapping mapping = MakeMapping({2, 1}, {0, 1}, 2);
    EXPECT_EQ(mapping.GetRenderersOfSystem(-1), nullptr);
    EXPECT_EQ(mapping.GetRenderersOfSystem(2), nullptr);
    EXPECT_EQ(mapping.GetRendererCountOfSystem(-1), 0u);
    EXPECT_EQ(mapping.GetRendererCountOfSystem(2), 0u);
    EXPECT_EQ(mapping.GetRenderersOfSystem(1), &mapping.m_Renderers[2]);
    EXPECT_EQ(mapping.GetRendererCountOfSystem(0), 2u);
    EXPECT_EQ(mapping.GetInputSystemHashOfRenderer(4242), SerializedHash128());
    EXPECT_EQ(mapping.FindSystemIndex(Hash(77)), -1);
    EXPECT_EQ(mapping.GetSystemAtlas(nullptr), nullptr);
    EXPECT_EQ(mapping.FindSceneRange(5), -1);
    dynamic_array<SerializedHash128> hashes(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[1], Hash(102));

    // Two entries of one renderer: the index map points at the first.
    mapping.m_Renderers[2].renderer = mapping.m_Renderers[0].renderer;
    // The edit above changed an ID without the map knowing. Three entries now share two IDs, 1000
    // and 1001, so the map has two keys, and 1000 leads to index 0 rather than 2.
    mapping.RebuildRendererIndexMap();
    EXPECT_EQ(mapping.GetRendererInformation(1000), &mapping.m_Renderers[0]);
    EXPECT_EQ(mapping.m_RendererIndexMap.size(), 2u);
}

TEST(EnlightenSceneMapping, AMappingThatBreaksAnInvariantIsEmptied)
{
    // Each case makes one change to a mapping that is otherwise valid, with 3 renderers, 2 systems
    // and 2 atlases. The size 0xFFFFFFFF tests wrapping: added to system 1's rendererIndex 2 in 32
    // bits it gives 1, which would look in range. In the case of another system's renderers the
    // range itself fits, but renderer 0 carries system ID 0, not 1.
    struct Case
    {
        const char* name;
        void (*breakIt)(EnlightenSceneMapping&);
    } cases[] = {
        {"system ID past the list", [](EnlightenSceneMapping& m) { m.m_Renderers[1].systemId = 2; }},
        {"negative system ID", [](EnlightenSceneMapping& m) { m.m_Renderers[1].systemId = -1; }},
        {"renderer range past the end", [](EnlightenSceneMapping& m) { m.m_Systems[1].rendererSize = 0xFFFFFFFFu; }},
        {"atlas index past the list", [](EnlightenSceneMapping& m) { m.m_Systems[0].atlasIndex = 2; }},
        {"renderers of another system", [](EnlightenSceneMapping& m) { m.m_Systems[1].rendererIndex = 0; }},
        {"terrain with nx 0",
         [](EnlightenSceneMapping& m) {
             m.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, 0, 1});
         }},
        {"terrain count 0x7fffffff",
         [](EnlightenSceneMapping& m) {
             // The product must not be formed in 32 bits: 0x7fffffff squared keeps only 1 in its
             // low 32 bits, and 1 + 1 = 2 would fit the two systems.
             m.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{1, 0x7fffffff, 0x7fffffff});
         }},
        {"terrain past the systems",
         [](EnlightenSceneMapping& m) {
             m.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{1, 2, 1});
         }},
    };
    for (const Case& c : cases)
    {
        EnlightenSceneMapping mapping = MakeMapping({2, 1}, {0, 1}, 2);
        c.breakIt(mapping);
        ConsoleCapture console;
        EXPECT_FALSE(mapping.ValidateOrClear(0)) << c.name;
        EXPECT_TRUE(console.Contains("realtime GI is off for this scene")) << c.name;
        EXPECT_TRUE(mapping.m_Renderers.empty() && mapping.m_Systems.empty() && mapping.m_SystemAtlases.empty() &&
                    mapping.m_TerrainChunks.empty() && mapping.m_RendererIndexMap.empty())
            << c.name;
        EXPECT_EQ(mapping.GetRenderersOfSystem(0), nullptr) << c.name;
    }
}

TEST(EnlightenSceneMapping, RealtimeLightmapScaleOffset)
{
    EnlightenRendererInformation entry;
    entry.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    const Vector4f plain = EnlightenSceneMapping::GetRealtimeLightmapST(nullptr, entry);
    EXPECT_FLOAT_EQ(plain.x, 0.5f);
    EXPECT_FLOAT_EQ(plain.w, 0.2f);

    LightingTestRenderer renderer(kMemTempAlloc);
    renderer.GetTransformInfo().dynamicLightmapST = Vector4f(2.0f, 0.5f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(EnlightenSceneMapping::GetRealtimeLightmapST(&renderer, entry).x, 0.5f) << "not batched";
    renderer.staticBatchMeshID = 77;
    // The renderer's own scale and offset are divided out, so that applying the result after them
    // equals the entry's: x is 0.5 / 2 = 0.25 and z is 0.1 - 0.25 * 1 = -0.15. For u = 1 the
    // renderer's step gives 2 * 1 + 1 = 3, and 0.25 * 3 - 0.15 = 0.6, the same as 0.5 * 1 + 0.1.
    const Vector4f batched = EnlightenSceneMapping::GetRealtimeLightmapST(&renderer, entry);
    EXPECT_FLOAT_EQ(batched.x, 0.25f);
    EXPECT_FLOAT_EQ(batched.y, 0.5f);
    EXPECT_FLOAT_EQ(batched.z, 0.1f - 0.5f * 1.0f / 2.0f);
    EXPECT_FLOAT_EQ(batched.w, 0.2f - 0.25f * 0.5f / 0.5f);
}

TEST(GISettings, DefaultsAndRealtimeEnvironmentLighting)
{
    GISettings settings;
    EXPECT_FLOAT_EQ(settings.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(settings.m_EnvironmentLightingMode, 0u);
    EXPECT_TRUE(settings.m_EnableBakedLightmaps && settings.m_EnableRealtimeLightmaps);
    // Realtime lightmaps must be on. Mode 1 then gives way to baked lightmaps while those are
    // enabled, so it is true only with them off; mode 0 is true even with them on.
    struct Case
    {
        bool realtime;
        uint32_t mode;
        bool baked;
        bool expected;
    } cases[] = {{true, 1, true, false}, {true, 1, false, true}, {true, 0, true, true}, {false, 0, true, false}};
    for (const Case& c : cases)
    {
        settings.m_EnableRealtimeLightmaps = c.realtime;
        settings.m_EnvironmentLightingMode = c.mode;
        settings.m_EnableBakedLightmaps = c.baked;
        EXPECT_EQ(settings.UsesRealtimeEnvironmentLighting(), c.expected) << c.realtime << c.mode << c.baked;
    }
}

TEST(TriangleBarycentricCoordinates, VerticesInteriorPointsAndDegenerateTriangles)
{
    const Vector3f a(0, 0, 0), b(4, 0, 0), c(0, 0, 4);
    const Vector3f atB = TriangleBarycentricCoordinates(a, b, c, b);
    EXPECT_FLOAT_EQ(atB.x, 0.0f);
    EXPECT_FLOAT_EQ(atB.y, 1.0f);
    EXPECT_FLOAT_EQ(atB.z, 0.0f);
    // The point lies 3 above the triangle's plane, and the height drops out: x = 1 of 4 gives b
    // 0.25, z = 1 of 4 gives c 0.25, and a gets the remaining 0.5.
    const Vector3f inside = TriangleBarycentricCoordinates(a, b, c, Vector3f(1, 3, 1));
    EXPECT_FLOAT_EQ(inside.x, 0.5f);
    EXPECT_FLOAT_EQ(inside.y, 0.25f);
    EXPECT_FLOAT_EQ(inside.z, 0.25f);
    // Three equal corners span no area, so the weights aren't finite. A caller can tell by
    // std::isfinite and must not use them unchecked.
    const Vector3f degenerate = TriangleBarycentricCoordinates(a, a, a, b);
    EXPECT_FALSE(std::isfinite(degenerate.x));
}
