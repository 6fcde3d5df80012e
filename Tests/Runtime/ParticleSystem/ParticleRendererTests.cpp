/*
 * Follows a particle renderer from its stored bytes to its culling bounds. Real, older and
 * hand-altered records are read into renderers, and the settings, stream lists and meshes that
 * come out are compared. The layout builder, stream writer and sort are then called directly on
 * small inputs whose strides and values can be worked out by hand. The bounds tests run whole
 * frames instead: a system's results go to the renderer, the update manager turns them into
 * transform info, and the scene's bounds follow. Those tests install their own scene and manager
 * and rebuild the transform dispatches before and after.
 */
#include "Runtime/Objects/GameObjectUtility.h"
// The particle renderer: its stored settings (older stream masks, long lists, clamps), its
#include "Runtime/Objects/GameObjectUtility.h"
// materials and meshes, the vertex layout its streams make, the stream writer and the sort.
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/ParticleSystem/ParticleSort.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Rendering/RenderableScene.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/RendererUpdateManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
// Owns the game object and, through it, each renderer added to it, readers included; the
// destructor takes down the whole tree. Copying is deleted because two copies would destroy the
// same object twice. `go` is declared before `renderer` because the initialiser of the second uses
// the first.
struct RendererOnObject
{
    GameObject* go;
    ParticleSystemRenderer* renderer;
    RendererOnObject() : go(MakeGameObject("Particles", true)), renderer(AddComponent<ParticleSystemRenderer>(go)) {}
    // Another renderer on the same game object: a stored form read into it names this one.
    ParticleSystemRenderer* AddReader() { return AddComponent<ParticleSystemRenderer>(go); }
    ~RendererOnObject() { DestroyGameObjectTree(go); }
    RendererOnObject(const RendererOnObject&) = delete;
    RendererOnObject& operator=(const RendererOnObject&) = delete;
};

// A flat square of four vertices, indexed either as two triangles or as a strip. Each sub-mesh
// gets the same indices, so meshes made here differ only in sub-mesh count and topology, the two
// things the mesh refresh looks at.
struct TestMesh
{
    Mesh* mesh;
    explicit TestMesh(int subMeshes = 1, int topology = kMeshTopologyTriangles)
        : mesh(static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault)))
    {
        mesh->ResetDefaults();
        const Vector3f positions[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        mesh->SetVertices(positions, 4);
        mesh->SetSubMeshCount(subMeshes, false);
        const uint16_t list[6] = {0, 1, 2, 0, 2, 3};
        const uint16_t strip[4] = {0, 1, 3, 2};
        for (int s = 0; s < subMeshes; ++s)
        {
            if (topology == kMeshTopologyTriangleStrip)
                EXPECT_TRUE(mesh->SetIndices(strip, 4, s, topology, kMeshIndices16Bit));
            else
                EXPECT_TRUE(mesh->SetIndices(list, 6, s, topology, kMeshIndices16Bit));
        }
    }
    ~TestMesh() { Destroy(); }
    TestMesh(const TestMesh&) = delete;
    TestMesh& operator=(const TestMesh&) = delete;
    // May be called early by a test that needs the mesh gone: the pointer becomes null, and the
    // destructor's second call then does nothing.
    void Destroy()
    {
        if (mesh == nullptr)
            return;
        mesh->ReleaseBeforeDestroy();
        DestroySingleObject(mesh);
        mesh = nullptr;
    }
};

// A renderer record of an older version: the fields a tolerant read finds.
struct OldRendererRecord
{
    int version = 2;
    bool storeMask = true;
    int32_t mask = 27;
    bool useCustom = false;
    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(useCustom, "m_UseCustomVertexStreams");
        t.Align();
        // With storeMask off the field is absent altogether rather than zero. Bytes and type tree
        // are both produced through this one function, so they agree on whether it is there.
        if (storeMask)
            t.Transfer(mask, "m_VertexStreamMask");
    }
};

// A current-version record whose stream list is longer than the storage.
struct LongListRecord
{
    // The one field of the record. The rest of a renderer's settings is missing from its type
    // tree, which a tolerant read accepts.
    dynamic_array<uint8_t> streams{kMemTempAlloc};
    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(3);
        t.Transfer(streams, "m_VertexStreams");
    }
};

// Copies the entries in use, without the end marker, as ints so that they compare directly with
// the expected lists.
std::vector<int> StreamList(const ParticleSystemRenderer& r)
{
    const uint8_t* s = r.GetSettings().vertexStreams;
    return std::vector<int>(s, s + ParticleStreamCount(s));
}
} // namespace

// Mask bits turn into stream numbers, and one bit can give several. 27 is bits 0, 1, 3 and 4; bit
// 4 brings streams 4 and 5, so four bits become the five entries 0, 1, 3, 4, 5. In 48, bit 4 gives
// 4, 5 and bit 5 gives 5, 8, 9, and the repeated 5 is kept.
TEST(ParticleRendererSettings, OlderStreamMasksBecomeStreamLists)
{
    const struct
    {
        int version;
        bool storeMask;
        int32_t mask;
        bool storedCustom;
        std::vector<int> streams;
        bool custom;
    } cases[] = {
        {2, true, 27, false, {0, 1, 3, 4, 5}, false}, // the custom flag as stored
        {2, true, 27, true, {0, 1, 3, 4, 5}, true},
        {1, true, 3, false, {0, 1}, true}, // version 1: a mask other than 27 turns it on
        {1, true, 27, false, {0, 1, 3, 4, 5}, false},
        {2, true, 48, false, {4, 5, 5, 8, 9}, false}, // bits 4 and 5: stream 5 twice
        {2, false, 0, false, {0, 1, 3, 4, 5}, false}, // no mask stored: the default 27
        {2, true, 0, false, {}, false},               // an empty list is the end marker alone
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mask);
        OldRendererRecord old;
        old.version = c.version;
        old.storeMask = c.storeMask;
        old.mask = c.mask;
        old.useCustom = c.storedCustom;
        const std::vector<uint8_t> bytes = WriteStoredRecord(old, "ParticleSystemRenderer");
        const TypeTree tree = StoredTypeTree(old, "ParticleSystemRenderer");
        RendererOnObject r;
        ReadStoredForm(bytes, *r.renderer, StoredReadKind::Tolerant, &tree);
        EXPECT_EQ(StreamList(*r.renderer), c.streams);
        EXPECT_EQ(r.renderer->GetSettings().useCustomVertexStreams, c.custom);
    }
}

TEST(ParticleRendererSettings, TheStoredFormRoundTripsAndKeepsAtMostThirtyNineStreams)
{
    RendererOnObject r;
    r.renderer->SetRenderMode(kParticleRenderStretched);
    r.renderer->SetSortMode(kParticleSortOldestFirst);
    r.renderer->SetPivot(Vector3f(0.5f, -1.0f, 2.0f));
    r.renderer->SetUseCustomVertexStreams(true);
    // No end marker among the first 39 bytes: 39 entries are written.
    uint8_t many[kParticleStreamStorage];
    for (int i = 0; i < kParticleStreamStorage; ++i)
        many[i] = static_cast<uint8_t>(12 + i % 5);
    r.renderer->SetVertexStreams(many, kParticleStreamStorage);
    const std::vector<uint8_t> bytes = WriteStoredForm(*r.renderer);
    const TypeTree tree = StoredTypeTree(*r.renderer, "ParticleSystemRenderer");
    ExpectStoredRoundTrip(
        bytes, tree,
        [&]
        {
            // Added to the same game object as the source, because the stored form names that
            // object.
            auto* read = AddComponent<ParticleSystemRenderer>(r.go);
            return read;
        },
        [&](ParticleSystemRenderer& read)
        {
            EXPECT_EQ(read.GetSettings().renderMode, kParticleRenderStretched);
            EXPECT_EQ(read.GetSettings().sortMode, kParticleSortOldestFirst);
            EXPECT_EQ(read.GetSettings().pivot.z, 2.0f);
            EXPECT_EQ(StreamList(read).size(), 39u);
        });

    // A hand-made stream read of 60 stored streams: the first 39 are kept, the rest skipped with a
    // warning, and the meshes after the list still read.
    std::vector<uint8_t> longer = bytes;
    size_t listAt = 0;
    // Looks for the list by its 4-byte count of 39 followed by the 39 known bytes. The search
    // starts at 4 because the count lies just before the list, which also leaves 0 free to mean
    // not found.
    for (size_t k = 4; k + 39 <= longer.size() && listAt == 0; ++k)
    {
        int32_t count;
        std::memcpy(&count, &longer[k - 4], 4);
        if (count == 39 && std::memcmp(&longer[k], many, 39) == 0)
            listAt = k;
    }
    ASSERT_NE(listAt, 0u);
    // 24 more entries keep the padding after the list as it was.
    const int32_t stored = 63;
    std::memcpy(&longer[listAt - 4], &stored, 4);
    // Inserted after the 39 original entries, so the index listAt still points at the start of the
    // list although the vector may have moved its storage.
    longer.insert(longer.begin() + static_cast<ptrdiff_t>(listAt + 39), 24, uint8_t(13));
    ParticleSystemRenderer* target = r.AddReader();
    {
        ConsoleCapture console;
        ReadStoredForm(longer, *target, StoredReadKind::Stream);
        EXPECT_TRUE(console.Contains("holds 63 entries; only the first 39 are kept"));
    }
    EXPECT_EQ(StreamList(*target).size(), 39u);
    // Shows that the surplus was skipped and not just ignored: had the reader stopped after 39
    // entries, the added bytes of 13 would have been taken for the fields that follow.
    EXPECT_EQ(target->GetStoredMeshID(3), 0);
    // A count beyond the bytes left sizes nothing: the read fails as corrupt.
    const int32_t hostile = 0x7FFFFFFF;
    std::memcpy(&longer[listAt - 4], &hostile, 4);
    ParticleSystemRenderer* refused = r.AddReader();
    {
        ConsoleCapture console;
        ReadStoredForm(longer, *refused, StoredReadKind::Stream);
    }
    EXPECT_TRUE(StreamList(*refused).empty());
}

TEST(ParticleRendererSettings, ATolerantReadKeepsThirtyNineStreams)
{
    LongListRecord record;
    // Entries 0 to 38 equal their own position, and the other eleven start again at 0. A value of
    // 38 at index 38 therefore shows that the front of the list was kept, in order, and the end
    // marker must stand right behind it at index 39.
    for (int i = 0; i < 50; ++i)
        record.streams.push_back(static_cast<uint8_t>(i % 39));
    const std::vector<uint8_t> bytes = WriteStoredRecord(record, "ParticleSystemRenderer");
    const TypeTree tree = StoredTypeTree(record, "ParticleSystemRenderer");
    RendererOnObject r;
    ConsoleCapture console;
    ReadStoredForm(bytes, *r.renderer, StoredReadKind::Tolerant, &tree);
    EXPECT_TRUE(console.Contains("holds 50 entries; only the first 39 are kept"));
    const std::vector<int> list = StreamList(*r.renderer);
    ASSERT_EQ(list.size(), 39u);
    EXPECT_EQ(list[38], 38);
    EXPECT_EQ(r.renderer->GetSettings().vertexStreams[39], kParticleStreamEnd);
}

TEST(ParticleRendererSettings, AStoredMeshReferenceResolvesOnlyToAMesh)
{
    TestMesh mesh;
    RendererOnObject r;
    r.renderer->SetMesh(0, mesh.mesh);
    std::vector<uint8_t> bytes = WriteStoredForm(*r.renderer);
    // The stream writer keeps instance IDs: put the game object's where the mesh's is.
    const int32_t meshID = mesh.mesh->GetInstanceID();
    const int32_t otherID = r.go->GetInstanceID();
    // The size of the buffer stands for not found. The search tries each byte offset, since
    // nothing is assumed about where the ID lies, and it keeps the last match.
    size_t at = bytes.size();
    for (size_t k = 0; k + 4 <= bytes.size(); ++k)
        if (std::memcmp(&bytes[k], &meshID, 4) == 0)
            at = k;
    ASSERT_LT(at, bytes.size());
    std::memcpy(&bytes[at], &otherID, 4);
    ParticleSystemRenderer* read = r.AddReader();
    ReadStoredForm(bytes, *read, StoredReadKind::Stream);
    // Reading only stores the ID, whatever it names. RefreshMeshes is the step that resolves it
    // and checks the type, so a wrong reference shows as a null mesh only after that call.
    EXPECT_EQ(read->GetStoredMeshID(0), otherID);
    read->RefreshMeshes();
    EXPECT_EQ(read->GetMesh(0), nullptr) << "a game object is no mesh";
    ReadStoredForm(WriteStoredForm(*r.renderer), *read, StoredReadKind::Stream);
    read->RefreshMeshes();
    EXPECT_EQ(read->GetMesh(0), mesh.mesh);
}

TEST(ParticleRendererSettings, ARenderModeChangedByALoadRebuildsTheLayout)
{
    RendererOnObject source;
    ParticleSystemRenderer* target = source.AddReader();
    // Only the source gets the new mode. The target builds its layout under its old mode first, so
    // the load that follows really changes the mode and has to make the cached layout stale.
    source.renderer->SetRenderMode(kParticleRenderHorizontal);
    const std::vector<uint8_t> bytes = WriteStoredForm(*source.renderer);
    target->UpdateVertexLayout();
    const uint16_t stride = target->GetLayout().vertexStride;
    ASSERT_EQ(stride, 36);
    // Break the stride behind the cache: only a rebuild restores it.
    const_cast<ParticleVertexLayout&>(target->GetLayout()).vertexStride = 1;
    ReadStoredForm(bytes, *target, StoredReadKind::Stream);
    target->UpdateVertexLayout();
    EXPECT_EQ(target->GetLayout().vertexStride, 36) << "a new render mode rebuilds the layout";
    // The same mode again: the cache stays.
    const_cast<ParticleVertexLayout&>(target->GetLayout()).vertexStride = 1;
    ReadStoredForm(bytes, *target, StoredReadKind::Stream);
    target->UpdateVertexLayout();
    // The broken stride of 1 survives, which proves that a load with unchanged settings did not
    // cause a rebuild; a correct 36 here would mean the cache was thrown away for nothing.
    EXPECT_EQ(target->GetLayout().vertexStride, 1);
}

TEST(ParticleRendererSettings, ChecksClampSizesNormalsAndEnumerations)
{
    const struct
    {
        // Inputs, then expected results. A negative minimum becomes 0, a maximum below the minimum
        // is raised to it (0.7 and 0.5 give 0.7 and 0.7), and the normal direction is held between
        // 0 and 1.
        float minIn, maxIn, normalIn, minOut, maxOut, normalOut;
    } cases[] = {
        {-1.0f, 0.2f, 0.5f, 0.0f, 0.2f, 0.5f},
        {0.7f, 0.5f, 0.5f, 0.7f, 0.7f, 0.5f},
        {0.0f, 0.5f, 1.5f, 0.0f, 0.5f, 1.0f},
        {0.0f, 0.5f, -0.2f, 0.0f, 0.5f, 0.0f},
    };
    for (const auto& c : cases)
    {
        RendererOnObject r;
        r.renderer->SetMinParticleSize(c.minIn);
        r.renderer->SetMaxParticleSize(c.maxIn);
        r.renderer->SetNormalDirection(c.normalIn);
        r.renderer->CheckConsistency();
        EXPECT_EQ(r.renderer->GetSettings().minParticleSize, c.minOut);
        EXPECT_EQ(r.renderer->GetSettings().maxParticleSize, c.maxOut);
        EXPECT_EQ(r.renderer->GetSettings().normalDirection, c.normalOut);
    }
    // Setters refuse values outside the enumerations; stored ones warn and become 0.
    RendererOnObject r;
    r.renderer->SetRenderMode(6);
    r.renderer->SetSortMode(-1);
    r.renderer->SetRenderAlignment(4);
    EXPECT_EQ(r.renderer->GetSettings().renderMode, 0);
    EXPECT_EQ(r.renderer->GetSettings().sortMode, 0);
    EXPECT_EQ(r.renderer->GetSettings().renderAlignment, 0);
    // Find m_RenderMode by writing modes 5 and 3 and comparing.
    r.renderer->SetRenderMode(kParticleRenderNone);
    std::vector<uint8_t> bytes = WriteStoredForm(*r.renderer);
    r.renderer->SetRenderMode(kParticleRenderVertical);
    const std::vector<uint8_t> other = WriteStoredForm(*r.renderer);
    ASSERT_EQ(other.size(), bytes.size());
    size_t at = 0;
    // The two forms differ only in the mode, 5 against 3, so the first differing byte is the
    // mode's low byte. Writing 9 there makes a stored mode of 9, a value that the setter would
    // have refused.
    while (at < bytes.size() && bytes[at] == other[at])
        ++at;
    ASSERT_LT(at, bytes.size());
    bytes[at] = 9;
    ParticleSystemRenderer* read = r.AddReader();
    ConsoleCapture console;
    ReadStoredForm(bytes, *read, StoredReadKind::Stream);
    EXPECT_TRUE(console.Contains("stored render mode 9 is out of range"));
    EXPECT_EQ(read->GetSettings().renderMode, 0);
}

TEST(ParticleRendererComponent, MaterialsMeshesAndDefaults)
{
    RendererOnObject r;
    r.renderer->SetMaterialCount(1);
    r.renderer->OnAfterLoad(0);
    // A load raises the material count to two when it is lower but does not cut a higher one: 1
    // becomes 2, and 3 below stays 3.
    EXPECT_EQ(r.renderer->GetMaterialCount(), 2) << "the second slot is the trails'";
    r.renderer->SetMaterialCount(3);
    r.renderer->OnAfterLoad(0);
    EXPECT_EQ(r.renderer->GetMaterialCount(), 3);

    TestMesh one, two(2), strip(1, kMeshTopologyTriangleStrip);
    // Slot 0 is left empty on purpose. The refresh drops the empty slot and the mesh with two
    // sub-meshes and closes the gaps, so slots 1 and 3 turn up as meshes 0 and 1. From then on the
    // index cache and link queries go by the packed position, not by the slot.
    r.renderer->SetMesh(1, one.mesh);
    r.renderer->SetMesh(2, two.mesh); // two sub-meshes: never used
    r.renderer->SetMesh(3, strip.mesh);
    r.renderer->RefreshMeshes();
    EXPECT_EQ(r.renderer->GetMesh(0), one.mesh) << "packed to the front";
    EXPECT_EQ(r.renderer->GetMesh(1), strip.mesh);
    EXPECT_EQ(r.renderer->GetMesh(2), nullptr);
    EXPECT_EQ(r.renderer->GetMesh(3), nullptr);
    EXPECT_TRUE(r.renderer->GetMeshIndexCache(0).empty());
    const dynamic_array<uint16_t>& list = r.renderer->GetMeshIndexCache(1);
    // A strip of 4 indices holds 4 - 2 = 2 triangles, hence 6 list indices. The mesh at 0 is a
    // triangle list already and needs no converted copy, so its cache is empty.
    ASSERT_EQ(list.size(), 6u) << "the strip as a triangle list";
    EXPECT_TRUE(r.renderer->IsMeshUserLinked(0));
    EXPECT_TRUE(r.renderer->IsMeshUserLinked(1));
    EXPECT_FALSE(r.renderer->IsMeshUserLinked(2));
    EXPECT_FLOAT_EQ(r.renderer->GetSettings().maxMeshExtent, Magnitude(one.mesh->GetLocalAABB().m_Extent));

    // Deleting a used mesh clears its entry at once; nothing is packed until the next refresh.
    one.Destroy();
    EXPECT_EQ(r.renderer->GetMesh(0), nullptr);
    EXPECT_FALSE(r.renderer->IsMeshUserLinked(0));
    EXPECT_EQ(r.renderer->GetMesh(1), strip.mesh);
    r.renderer->RefreshMeshes();
    EXPECT_EQ(r.renderer->GetMesh(0), strip.mesh);

    // Defaults: streams 0, 1, 3, 4 and a cached list that makes the next check rebuild.
    r.renderer->SetUseCustomVertexStreams(true);
    // A custom list that differs from the defaults, with a layout built from it, fills the cache
    // first. Otherwise the checks after ResetDefaults could pass on values that were there from
    // the start.
    const uint8_t custom[] = {0, 3};
    r.renderer->SetVertexStreams(custom, 2);
    r.renderer->UpdateVertexLayout();
    r.renderer->ResetDefaults();
    EXPECT_EQ(StreamList(*r.renderer), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(r.renderer->GetLayout().cachedVertexStreams[0], kParticleStreamEnd);
    EXPECT_TRUE(r.renderer->GetLayout().cachedUseCustomStreams);
    EXPECT_EQ(r.renderer->GetStoredMeshID(3), 0);
    // Shadows and probes are off for particles.
    EXPECT_EQ(r.renderer->GetShadowCastingMode(), 0);
    EXPECT_FALSE(r.renderer->GetReceiveShadows());
}

TEST(ParticleVertexLayout, StridesChannelsAndInvalidKinds)
{
    ParticleVertexLayout layout;
    const uint8_t billboard[kParticleStreamStorage] = {0, 1, 3, 4, kParticleStreamEnd};
    // Position 12, normal 12, colour 4 and two UV floats 8 make 36 bytes, with the colour at 12 +
    // 12 = 24. Without custom streams the hash stays 0.
    UpdateParticleVertexLayout(layout, false, billboard, false, nullptr);
    EXPECT_EQ(layout.vertexStride, 36);
    EXPECT_EQ(layout.channels.channels[kShaderChannelTexCoord0].dimension, 2);
    EXPECT_EQ(layout.channels.channels[kShaderChannelColor].format, kChannelFormatColor);
    EXPECT_EQ(layout.channels.channels[kShaderChannelColor].offset, 24);
    EXPECT_EQ(layout.vertexStreamsHash, 0u);
    EXPECT_NE(layout.format, nullptr);

    const uint8_t custom[kParticleStreamStorage] = {0, 3, 4, 10, 21, kParticleStreamEnd};
    ParticleVertexLayout c;
    // Position and colour take 16 bytes; streams 4, 10 and 21 add 2 + 3 + 1 floats, which is 24
    // custom bytes and a stride of 40. The six floats are packed into texture coordinates in
    // fours: the first set is full, and the second holds two, starting at 16 + 16 = 32.
    UpdateParticleVertexLayout(c, true, custom, false, nullptr);
    EXPECT_EQ(c.vertexStride, 40);
    EXPECT_EQ(c.customStreamBytes, 24);
    EXPECT_EQ(c.channels.channels[kShaderChannelTexCoord0].dimension, 4);
    EXPECT_EQ(c.channels.channels[kShaderChannelTexCoord1].dimension, 2);
    EXPECT_EQ(c.channels.channels[kShaderChannelTexCoord1].offset, 16 + 16);
    EXPECT_EQ(c.vertexStreamsHash, HashXXH32(custom, kParticleStreamStorage, 0x8F37154Bu));

    // A four-float random after the UV straddles two channels.
    const uint8_t straddle[kParticleStreamStorage] = {0, 4, 26, kParticleStreamEnd};
    ParticleVertexLayout s;
    UpdateParticleVertexLayout(s, true, straddle, false, nullptr);
    EXPECT_EQ(s.channels.channels[kShaderChannelTexCoord0].dimension, 4);
    EXPECT_EQ(s.channels.channels[kShaderChannelTexCoord1].dimension, 2);

    // An invalid kind is reported once and adds nothing; a list without position gets it.
    const uint8_t invalid[kParticleStreamStorage] = {3, 45, 4, kParticleStreamEnd};
    ParticleVertexLayout v;
    {
        ConsoleCapture console;
        UpdateParticleVertexLayout(v, true, invalid, false, nullptr);
        EXPECT_EQ(console.Count("Unexpected Particle System vertex stream (45)"), 1u);
        // Unchanged settings: no rebuild, no second message.
        UpdateParticleVertexLayout(v, true, invalid, false, nullptr);
        EXPECT_EQ(console.Count("Unexpected Particle System vertex stream (45)"), 1u);
    }
    EXPECT_EQ(v.vertexStride, 12 + 4 + 8) << "position is always part of a custom list";

    // The batched draws' format: registered before start-up, resolved with the static formats.
    EXPECT_EQ(ParticleStaticVertexFormat().channelMask, 13);
    // The channel mask is known before this call, but the format itself is checked only after it.
    ResolveStaticVertexFormats();
    ASSERT_NE(ParticleStaticVertexFormat().format, nullptr);
    const VertexChannelLayout& statics = ParticleStaticVertexFormat().format->GetLayout();
    EXPECT_EQ(statics.channels[kShaderChannelColor].offset, 12);
    EXPECT_EQ(statics.channels[kShaderChannelTexCoord0].offset, 16);
    EXPECT_EQ(statics.channels[kShaderChannelTexCoord0].dimension, 2);
    EXPECT_FALSE(statics.channels[kShaderChannelNormal].IsValid());

    // A non-custom mesh renderer takes its channels from the mesh, on every check.
    TestMesh mesh;
    ParticleVertexLayout m;
    // The mesh has positions only, yet the vertex also carries a 4-byte colour: 12 + 4 = 16. After
    // SetNormals the same layout object with the same arguments must grow to 28, so a mesh-based
    // layout cannot rely on the cached settings.
    UpdateParticleVertexLayout(m, false, billboard, true, mesh.mesh);
    EXPECT_EQ(m.vertexStride, 12 + 4);
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.mesh->SetNormals(normals, 4);
    UpdateParticleVertexLayout(m, false, billboard, true, mesh.mesh);
    EXPECT_EQ(m.vertexStride, 12 + 12 + 4);
    // Two texture-coordinate sets: the second carries four floats, so 8 more bytes.
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh.mesh->SetUVs(0, uvs, 2, 4);
    mesh.mesh->SetUVs(1, uvs, 2, 4);
    UpdateParticleVertexLayout(m, false, billboard, true, mesh.mesh);
    EXPECT_EQ(m.uvStreamCount, 2);
    // The first UV set takes 8 bytes and the second 16, so 28 + 24 = 52. The second starts right
    // after the first, at 28 + 8 = 36.
    EXPECT_EQ(m.vertexStride, 12 + 12 + 4 + 8 * 2 + 8);
    EXPECT_EQ(m.channels.channels[kShaderChannelTexCoord1].dimension, 4);
    EXPECT_EQ(m.channels.channels[kShaderChannelTexCoord1].offset, 28 + 8);
}

TEST(ParticleVertexStreams, TheWriterFillsItsKindsAndZeroesTheRest)
{
    ParticleArrays p;
    p.Resize(5);
    // The inputs give results that are easy to name: velocity 3 in x plus animated velocity 4 in y
    // has a length of 5, and an age of 50 percent is written as 0.5. The seeds differ by particle,
    // so the random value tells which particle was written.
    for (size_t i = 0; i < 5; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            p.velocity[a][i] = a == 0 ? 3.0f : 0.0f;
            p.animatedVelocity[a][i] = a == 1 ? 4.0f : 0.0f;
        }
        p.rotation[2][i] = 0.5f;
        p.agePercent[i] = 50.0f;
        p.invStartLifetime[i] = 0.25f;
        p.randomSeed[i] = static_cast<uint32_t>(i);
    }
    float sizes[8] = {2, 2, 2, 2, 2, 0, 0, 0};
    ColorRGBA32 colors[8] = {};
    ParticleRenderScratch scratch;
    scratch.count = 5;
    scratch.colors = colors;
    scratch.sizes[0] = sizes;
    ParticleStreamInputs in{&p, &scratch, 1.0f, false};
    // velocity, speed, age, UV3 (never written), a stable random, custom data 1 (absent: zeros).
    const uint8_t streams[kParticleStreamStorage] = {0, 19, 20, 21, 6, 23, 32, kParticleStreamEnd};
    // Velocity, speed, age, a UV pair, one random and a custom pair come to 40 bytes. Position is
    // in the list but adds nothing, as this writer does not store it.
    const uint32_t stride = 12 + 4 + 4 + 8 + 4 + 8;
    // The filler is not zero, so the zeros checked for the UV and custom data must have been
    // written by the call.
    std::vector<uint8_t> staging(stride * 5, 0xCD);
    uint8_t* slots[kMaxParticleStreams];
    EXPECT_EQ(WriteParticleStreams(streams, staging.data(), stride, 5, in, slots), stride);
    // Reads the third of the five particles, 80 bytes in, so an error in the step from one
    // particle to the next shows up too.
    const float* f = reinterpret_cast<const float*>(staging.data() + 2 * stride);
    EXPECT_EQ(f[0], 3.0f);
    EXPECT_EQ(f[1], 4.0f);
    EXPECT_EQ(f[3], 5.0f);
    EXPECT_FLOAT_EQ(f[4], 0.5f);
    EXPECT_EQ(f[5], 0.0f);
    EXPECT_EQ(f[6], 0.0f) << "UV 3 is zero";
    EXPECT_EQ(f[7], ParticleStreamRandom(2u + 1068538453u));
    EXPECT_EQ(f[8], 0.0f);
    EXPECT_EQ(f[9], 0.0f);
    EXPECT_EQ(slots[0], staging.data());
    // Position and velocity share the start of the buffer because position takes no bytes here.
    // Stream 6 follows velocity, speed and age: 12 + 4 + 4 = 20. A stream missing from the list,
    // such as 1, gets a null slot.
    EXPECT_EQ(slots[19], staging.data());
    EXPECT_EQ(slots[6], staging.data() + 20);
    EXPECT_EQ(slots[1], nullptr);
    // The seeded random is the xorshift's first output in [0, 1).
    for (uint32_t x : {0u, 1u, 0xFFFFFFFFu, 123456789u})
    {
        const float r = ParticleStreamRandom(x);
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
    // The mask keeps 23 bits and the factor is 2 to the power of -23, so the largest value,
    // 8388607, still lands just below 1. A seed of 0 must give the fixed number worked out here,
    // not 0.
    EXPECT_EQ(ParticleStreamRandom(0),
              static_cast<float>(((1900727103u >> 19) ^ 1900727103u) & 0x7FFFFFu) * 1.1920930e-7f);
}

TEST(ParticleSort, OrdersKeysByTheirBitsLargestFirst)
{
    std::mt19937 random(7);
    for (size_t n : {size_t(0), size_t(1), size_t(31), size_t(32), size_t(66), size_t(10000)})
        for (bool equalKeys : {false, true})
        {
            SCOPED_TRACE(n);
            std::vector<ParticleSortEntry> entries(n);
            std::uniform_real_distribution<float> keys(-100.0f, 100.0f);
            for (size_t i = 0; i < n; ++i)
                entries[i] = {static_cast<uint32_t>(i), equalKeys ? (i % 3 == 0 ? -1.0f : 2.0f) : keys(random)};
            // The third argument is the depth budget, here as large as the input. The order is
            // checked with the same predicate that did the sorting, so the bit order counts and
            // not the float order; the two may differ for negative keys.
            SortParticleEntries(entries.data(), entries.data() + n, static_cast<ptrdiff_t>(n), &ParticleKeyBitsGreater);
            EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), &ParticleKeyBitsGreater));
            std::vector<uint32_t> seen;
            for (const ParticleSortEntry& e : entries)
                seen.push_back(e.index);
            // Sorting the indices must give 0 to n - 1 again. This catches entries lost or doubled
            // by a swap, which a check of the order alone would miss.
            std::sort(seen.begin(), seen.end());
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(seen[i], i) << "a permutation";
        }
    // A spent depth budget heap-sorts what is left.
    std::vector<ParticleSortEntry> entries(1000);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = {static_cast<uint32_t>(i), static_cast<float>(i % 17)};
    // A budget of 0 is spent at once, so this path runs without needing an input that degrades the
    // normal one. The keys run from 0 to 16, so 16 must come first.
    SortParticleEntries(entries.data(), entries.data() + entries.size(), 0, &ParticleKeyBitsGreater);
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), &ParticleKeyBitsGreater));
    EXPECT_EQ(entries.front().key, 16.0f);
}

TEST(ParticleRendererBounds, TheSystemsWorldBoundsReachTheRendererAndItsCulling)
{
    RenderableScene scene;
    RendererUpdateManager manager;
    // Both scopes are declared after the scene and the manager, so the earlier globals are back in
    // place before the two local objects are destroyed.
    const ScopedGlobal<RenderableScene*> sceneScope(&SetRenderableScene, &scene, GetRenderableScenePtr());
    const ScopedGlobal<RendererUpdateManager*> managerScope(&SetRendererUpdateManager, &manager,
                                                            GetRendererUpdateManagerPtr());
    // The dispatches are global. They are rebuilt before the renderer system registers with them,
    // and again at the end, so that registrations made here do not carry over into later tests.
    DestroyTransformDispatches();
    CreateTransformDispatches();
    RegisterRendererHierarchySystem();
    manager.RegisterRendererType(ParticleSystemRenderer::kRendererType, &ParticleSystemRenderer::UpdateTransformJob,
                                 &BeginRendererJobData, &BeginSingleRendererJobData, &EndRendererJobData);
    {
        GameObject* go = MakeGameObject("Particles", true);
        auto* system = AddComponent<ParticleSystem>(go);
        auto* renderer = AddComponent<ParticleSystemRenderer>(go);
        renderer->SetMaterialCount(2);
        renderer->UpdateSceneMembership();
        ASSERT_TRUE(renderer->IsInScene());
        go->QueryTransform()->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
        EXPECT_EQ(renderer->GetTransformInfo().worldAABB.m_Center, Vector3f(10.0f, 0.0f, 0.0f))
            << "the position alone before the system reports";

        // The renderer's settings reach the system's bounds; the bounds reach the renderer.
        renderer->SetRenderMode(kParticleRenderStretched);
        renderer->SetLengthScale(3.0f);
        // PrepareFrame copies the renderer's settings into the system's state, so the mode and
        // length scale have to be set before it; the checks below read that copy.
        system->GetSettings().moveWithTransform = 1;
        system->PrepareFrame();
        EXPECT_TRUE(system->GetState().renderer.present);
        EXPECT_EQ(system->GetState().renderer.renderMode, kParticleRenderStretched);
        EXPECT_EQ(system->GetState().renderer.lengthScale, 3.0f);
        // Stands in for a finished simulation job. The corners (1, 2, 3) and (3, 6, 3) give the
        // centre (2, 4, 3) and the extent (1, 2, 0); ApplyJobResults passes them to the renderer
        // and marks it changed.
        system->GetState().boundsMin = Vector3f(1.0f, 2.0f, 3.0f);
        system->GetState().boundsMax = Vector3f(3.0f, 6.0f, 3.0f);
        system->ApplyJobResults();
        EXPECT_EQ(renderer->GetParticleWorldBounds().m_Center, Vector3f(2.0f, 4.0f, 3.0f));
        EXPECT_FALSE(manager.IsUpToDate(*renderer)) << "marked changed";
        // The new bounds wait in the renderer until the next update; only UpdateAll carries them
        // into the transform info and on to the scene.
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
        const TransformInfo& info = renderer->GetTransformInfo();
        EXPECT_EQ(info.worldAABB.m_Center, Vector3f(2.0f, 4.0f, 3.0f));
        EXPECT_EQ(info.worldAABB.m_Extent, Vector3f(1.0f, 2.0f, 0.0f));
        // The object stands at x = 10 with no rotation or scale, so the local centre is 2 - 10 =
        // -8 in x and unchanged in y and z.
        EXPECT_EQ(info.localAABB.m_Center, Vector3f(-8.0f, 4.0f, 3.0f));
        EXPECT_EQ(scene.GetBounds()[renderer->GetSceneHandle()].m_Center, info.worldAABB.m_Center) << "culling";

        // Removing the system collapses the bounds to the transform's position.
        DestroyObjectChecked(system, true);
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
        EXPECT_EQ(renderer->GetTransformInfo().worldAABB.m_Center, Vector3f(10.0f, 0.0f, 0.0f));
        EXPECT_EQ(renderer->GetTransformInfo().worldAABB.m_Extent, Vector3f(0.0f, 0.0f, 0.0f));
        DestroyGameObjectTree(go);
    }
    DestroyTransformDispatches();
    CreateTransformDispatches();
    RegisterRendererHierarchySystem();
}

// The local bounds undo the transform's scale only under the hierarchy scaling mode; the local
// and shape modes map the world bounds back by the position and rotation alone. The matrices:
// the first update has no earlier one.
TEST(ParticleRendererBounds, OnlyTheHierarchyScalingModeUndoesTheScaleInTheLocalBounds)
{
    RenderableScene scene;
    RendererUpdateManager manager;
    const ScopedGlobal<RenderableScene*> sceneScope(&SetRenderableScene, &scene, GetRenderableScenePtr());
    const ScopedGlobal<RendererUpdateManager*> managerScope(&SetRendererUpdateManager, &manager,
                                                            GetRendererUpdateManagerPtr());
    DestroyTransformDispatches();
    CreateTransformDispatches();
    RegisterRendererHierarchySystem();
    manager.RegisterRendererType(ParticleSystemRenderer::kRendererType, &ParticleSystemRenderer::UpdateTransformJob,
                                 &BeginRendererJobData, &BeginSingleRendererJobData, &EndRendererJobData);
    // Mode 0 divides by the scale (2, -1, 1) after taking off the position: (2 - 10) / 2 = -4 and
    // 4 / -1 = -4, while the extents use its magnitude, 1 / 2 = 0.5 and 2 / 1 = 2. Modes 1 and 2
    // only take off the position, which leaves (-8, 4, 3) and the extents as they were.
    struct Case
    {
        int32_t scalingMode;
        Vector3f centre, extent;
    };
    // World bounds centre (2, 4, 3), extents (1, 2, 0); the transform at (10, 0, 0) scaled (2, -1, 1).
    const Case cases[] = {{0, Vector3f(-4.0f, -4.0f, 3.0f), Vector3f(0.5f, 2.0f, 0.0f)},
                          {1, Vector3f(-8.0f, 4.0f, 3.0f), Vector3f(1.0f, 2.0f, 0.0f)},
                          {2, Vector3f(-8.0f, 4.0f, 3.0f), Vector3f(1.0f, 2.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        GameObject* go = MakeGameObject("Particles", true);
        auto* system = AddComponent<ParticleSystem>(go);
        auto* renderer = AddComponent<ParticleSystemRenderer>(go);
        renderer->SetMaterialCount(2);
        renderer->UpdateSceneMembership();
        go->QueryTransform()->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
        go->QueryTransform()->SetLocalScale(Vector3f(2.0f, -1.0f, 1.0f));
        system->GetSettings().moveWithTransform = 1;
        system->GetSettings().scalingMode = c.scalingMode;
        system->PrepareFrame();
        system->GetState().boundsMin = Vector3f(1.0f, 2.0f, 3.0f);
        system->GetState().boundsMax = Vector3f(3.0f, 6.0f, 3.0f);
        system->ApplyJobResults();
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
        // Held by reference: the checks after the second UpdateAll read the same object and must
        // see its new values.
        const TransformInfo& info = renderer->GetTransformInfo();
        EXPECT_EQ(info.worldAABB.m_Center, Vector3f(2.0f, 4.0f, 3.0f)) << "mode " << c.scalingMode;
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_NEAR((&info.localAABB.m_Center.x)[a], (&c.centre.x)[a], 1e-5f) << "mode " << c.scalingMode;
            EXPECT_NEAR((&info.localAABB.m_Extent.x)[a], (&c.extent.x)[a], 1e-5f) << "mode " << c.scalingMode;
        }
        // The scale has unequal sizes, 2 against 1, and one negative axis, so both flags are set,
        // whichever scaling mode the system uses.
        EXPECT_EQ(static_cast<int32_t>(kScaleNonUniform | kScaleMirrored), info.transformType);
        // The first update has no earlier matrix: the previous one is the current one.
        EXPECT_EQ(10.0f, info.prevWorldMatrix.Get(0, 3));
        EXPECT_EQ(10.0f, info.worldMatrix.Get(0, 3));
        go->QueryTransform()->SetLocalPosition(Vector3f(12.0f, 0.0f, 0.0f));
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
        // After the move the old matrix becomes the previous one, so 10 and 12 now stand side by
        // side.
        EXPECT_EQ(10.0f, info.prevWorldMatrix.Get(0, 3));
        EXPECT_EQ(12.0f, info.worldMatrix.Get(0, 3));
        // The three cases share one scene and one manager, so each object is removed before the
        // next is made.
        DestroyGameObjectTree(go);
    }
    DestroyTransformDispatches();
    CreateTransformDispatches();
    RegisterRendererHierarchySystem();
}
