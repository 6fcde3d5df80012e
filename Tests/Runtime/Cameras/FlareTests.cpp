/*
 * Checks flare and halo bookkeeping, fading, texture rectangles and vertex building, mostly
 * against numbers worked out by hand. Handles tie the manager tests together: adding hands one
 * out, updates and deletes go by it, and for flares it also indexes the per-camera visibility
 * arrays. Some tests make a manager of their own, while the layer and registry tests go through
 * the global one behind GetFlareManager. The drawing tests feed hand-filled records to the builder
 * functions and read back vertices, batch sizes or run ends, so they issue no draw calls.
 */
#include "CameraTestSupport.h"
#include "Runtime/Cameras/Flares/Flare.h"
#include "Runtime/Cameras/Flares/FlareDrawing.h"
#include "Runtime/Cameras/Flares/FlareManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using FlareTest = CameraTest;

// Visibility is kept per camera and indexed by flare handle. With handles 0 and 1 taken, deleting
// 0 and adding again gives 0 back, and the next add gives 2, so each array then holds 3 entries.
TEST_F(FlareTest, AFreedHandleComesBackWithVisibilityZeroOnEveryCamera)
{
    FlareManager flares;
    Camera* a = MakeCamera("A");
    Camera* b = MakeCamera("B");
    const int32_t first = flares.AddFlare();
    const int32_t second = flares.AddFlare();
    flares.AddCamera(*a);
    flares.AddCamera(*b);
    // The getter returns a read-only array, so the cast is needed to plant a stale value. Without
    // it the later check for zero could pass on an entry that had been zero all along.
    for (Camera* camera : {a, b})
        const_cast<dynamic_array<float>&>(*flares.GetVisibility(camera->GetInstanceID()))[0] = 0.7f;
    flares.DeleteFlare(first);
    EXPECT_EQ(flares.AddFlare(), first);
    for (Camera* camera : {a, b})
    {
        ASSERT_NE(flares.GetVisibility(camera->GetInstanceID()), nullptr);
        EXPECT_EQ((*flares.GetVisibility(camera->GetInstanceID()))[0], 0.0f);
    }
    EXPECT_EQ(flares.AddFlare(), second + 1);
    EXPECT_EQ(flares.GetVisibility(a->GetInstanceID())->size(), 3u);
    flares.RemoveCamera(*a);
    EXPECT_EQ(flares.GetVisibility(a->GetInstanceID()), nullptr);

    // Handles outside the registry never index it.
    ConsoleCapture console;
    flares.UpdateFlare(99, 0, Vector3f(0, 0, 0), false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1, 3);
    flares.DeleteFlare(-1);
    EXPECT_EQ(console.Count("is not registered"), 2u);
}

TEST_F(FlareTest, VisibilityRisesByTheStepAndFallsByHalfOfItOffScreen)
{
    FlareRecord record; // fade speed 3; no physics here, so nothing blocks
    struct Case
    {
        // Viewport x or y of exactly 0 or 1 already counts as off screen, as does a depth equal to
        // the far distance of 1000.
        Vector3f viewport;
        bool directional;
        // Speed 3 over 0.1 seconds gives a step of 0.3, and half of it, 0.15, comes off when the
        // flare is out of view. Both ends clamp: 0.9 + 0.3 stops at 1 and 0.1 - 0.15 stops at 0.
        float from, to;
    } cases[] = {
        {{0.5f, 0.5f, 10}, false, 0.0f, 0.3f},    {{0.5f, 0.5f, 10}, false, 0.9f, 1.0f},
        {{0.0f, 0.5f, 10}, false, 0.3f, 0.15f},   {{1.0f, 0.5f, 10}, false, 0.3f, 0.15f},
        {{0.5f, 0.0f, 10}, false, 0.1f, 0.0f},    {{0.5f, 1.0f, 10}, false, 0.15f, 0.0f},
        {{0.5f, 0.5f, 1000}, false, 0.3f, 0.15f}, // at the far plane
        {{0.5f, 0.5f, 5000}, true, 0.0f, 0.3f},   // directional: no far limit
    };
    for (const Case& c : cases)
    {
        record.directional = c.directional;
        record.position = c.directional ? Vector3f(0, 0, -1) : Vector3f(0, 0, 10);
        float value = c.from;
        const FlareVisibilityItem item{&record, c.viewport, &value};
        FlareManager::UpdateVisibility(&item, 1, Vector3f(0, 0, 0), 1000.0f, 0.1f);
        EXPECT_NEAR(value, c.to, 1e-6f) << c.viewport.x << " " << c.viewport.y << " " << c.viewport.z;
    }
}

TEST_F(FlareTest, ImageRectanglesFollowTheLayoutTable)
{
    struct Case
    {
        int32_t layout;
        uint32_t image;
        // The flip is v = 1 - v, so vmin is the larger value: row 5 of layout 2 covers 5 to 6 and
        // becomes -4 to -5. In layout 5, with 4 cells per row, image 2^31 lies in row 536870912,
        // which starts at v = 134217728. The image number must stay unsigned for that, and at this
        // size a float can no longer tell the two v edges apart.
        float umin, vmin, umax, vmax; // after the flip
    } cases[] = {
        {0, 0, 0, 1, 1, 0.5f},
        {0, 1, 0, 0.5f, 0.5f, 0.25f},
        {0, 4, 0.5f, 0.25f, 1, 0},
        {1, 2, 0, 0.25f, 0.5f, 0},
        {1, 3, 0.5f, 0.5f, 0.75f, 0.375f},
        {3, 3, 0.5f, 0.5f, 1, 0},                                 // 2 x 2 grid: [0.5, 1] x [0.5, 1] before the flip
        {2, 5, 0, -4, 1, -5},                                     // one cell per row
        {5, 0x80000000u, 0, -134217727.0f, 0.25f, -134217728.0f}, // 2^31 by the grid rule
    };
    for (const Case& c : cases)
    {
        const FlareImageRect r = GetFlareImageRect(c.layout, c.image, 0, 0);
        EXPECT_FLOAT_EQ(r.umin, c.umin) << c.layout << " " << c.image;
        EXPECT_FLOAT_EQ(r.vmin, c.vmin) << c.layout << " " << c.image;
        EXPECT_FLOAT_EQ(r.umax, c.umax) << c.layout << " " << c.image;
        EXPECT_FLOAT_EQ(r.vmax, c.vmax) << c.layout << " " << c.image;
    }
    // Half a texel in from each side, but for layout 1 not at the minimum corner of images 0-2.
    const FlareImageRect shrunk = GetFlareImageRect(0, 0, 0.01f, 0.02f);
    EXPECT_FLOAT_EQ(shrunk.umin, 0.01f);
    EXPECT_FLOAT_EQ(shrunk.vmin, 0.98f);
    EXPECT_FLOAT_EQ(shrunk.umax, 0.99f);
    EXPECT_FLOAT_EQ(shrunk.vmax, 0.52f);
    const FlareImageRect kept = GetFlareImageRect(1, 1, 0.01f, 0.02f);
    EXPECT_FLOAT_EQ(kept.umin, 0.0f);
    EXPECT_FLOAT_EQ(kept.vmin, 0.5f);
    EXPECT_FLOAT_EQ(kept.umax, 0.49f);
    // Layouts the table does not name still give a rectangle.
    for (int32_t layout : {-1, INT32_MIN, INT32_MAX})
        EXPECT_TRUE(std::isfinite(GetFlareImageRect(layout, 7, 0, 0).umax)) << layout;
}

TEST_F(FlareTest, AResetFlareHasOneElementAndUsesFog)
{
    Flare* flare = static_cast<Flare*>(Object::Produce(TypeOf<Flare>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(flare, nullptr);
    EXPECT_TRUE(flare->GetElements().empty());
    flare->ResetDefaults();
    ASSERT_EQ(flare->GetElements().size(), 1u);
    const FlareElement& e = flare->GetElements()[0];
    EXPECT_EQ(e.m_ImageIndex, 0u);
    EXPECT_EQ(e.m_Size, 0.5f);
    EXPECT_EQ(e.m_Color.a, 0.0f);
    EXPECT_TRUE(e.m_UseLightColor && e.m_Zoom && e.m_Fade && !e.m_Rotate);
    EXPECT_TRUE(flare->GetUseFog());
    EXPECT_EQ(flare->GetTextureLayout(), 0);
    DestroySingleObject(flare);
}

TEST_F(FlareTest, ALoadedFlareLongerThanTheDrawnElementsWarnsNamingIt)
{
    Flare* flare = static_cast<Flare*>(Object::Produce(TypeOf<Flare>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(flare, nullptr);
    flare->SetName("Long");
    ConsoleCapture console;
    // The two sizes straddle the limit: 16384 elements load silently and 16385 give the warning.
    // The second count, on a shorter prefix, shows that neither load wrote another message of this
    // kind.
    for (const uint32_t count : {kMaxDrawnFlareElements, kMaxDrawnFlareElements + 1})
    {
        flare->GetElements().resize_initialized(count);
        flare->OnAfterLoad(0);
    }
    EXPECT_EQ(console.Count("Flare 'Long' has 16385 elements; only the first 16384 are drawn."), 1u) << console.Text();
    EXPECT_EQ(console.Count("Flare '"), 1u);
    DestroySingleObject(flare);
}

TEST_F(FlareTest, AFlareLayerGivesItsCameraVisibilityAndOneWithoutCameraNothing)
{
    Camera* camera = MakeCamera("WithLayer");
    AddComponent(*camera->GetGameObjectPtr(), TypeOf<FlareLayer>());
    EXPECT_NE(GetFlareManager().GetVisibility(camera->GetInstanceID()), nullptr);
    GameObject* bare = MakeObject("Bare");
    FlareLayer* orphan =
        static_cast<FlareLayer*>(Object::Produce(TypeOf<FlareLayer>(), 0, kMemBaseObject, kCreateObjectDefault));
    ConsoleCapture console;
    bare->AddComponentInternal(orphan); // no camera: joining does nothing but warn, once
    // Joining and leaving again without a camera must not repeat the warning, so it is counted
    // only after all four calls.
    orphan->AddToManager();
    orphan->RemoveFromManager();
    orphan->AddToManager();
    orphan->RemoveFromManager();
    EXPECT_EQ(console.Count("FlareLayer on 'Bare' has no Camera"), 1u) << console.Text();
    camera->GetGameObjectPtr()->QueryComponent<FlareLayer>()->SetEnabled(false);
    EXPECT_EQ(GetFlareManager().GetVisibility(camera->GetInstanceID()), nullptr);

    // A camera destroyed under its layer takes its visibility with it.
    Camera* other = MakeCamera("Other");
    AddComponent(*other->GetGameObjectPtr(), TypeOf<FlareLayer>());
    // The ID is read before the destruction because the pointer dangles afterwards.
    const int32_t otherID = other->GetInstanceID();
    DestroyObjectChecked(other, true);
    EXPECT_EQ(GetFlareManager().GetVisibility(otherID), nullptr);
}

// The halo list closes its gaps, unlike the flare slots: after handle 2 is deleted, handle 3 sits
// at index 1. A halo handle is therefore not an index into the list.
TEST_F(FlareTest, HaloHandlesCountUpAndUnknownOnesChangeNothing)
{
    HaloManager halos;
    EXPECT_EQ(halos.AddHalo(), 1);
    EXPECT_EQ(halos.AddHalo(), 2);
    EXPECT_EQ(halos.AddHalo(), 3);
    halos.DeleteHalo(2);
    ASSERT_EQ(halos.GetHalos().size(), 2u);
    EXPECT_EQ(halos.GetHalos()[1].handle, 3);
    halos.DeleteHalo(3);
    EXPECT_EQ(halos.AddHalo(), 2); // the last record's handle + 1: a deleted last handle comes back
    ConsoleCapture console;
    halos.UpdateHalo(7, Vector3f(1, 2, 3), 0xFFFFFFFFu, 1, 2);
    EXPECT_TRUE(console.Contains("Halo handle 7 is not registered"));
    EXPECT_EQ(halos.GetHalos()[0].size, 1.0f);
    halos.UpdateHalo(1, Vector3f(1, 2, 3), 0x80402010u, 4, 2);
    EXPECT_EQ(halos.GetHalos()[0].color, 0x80402010u);
    EXPECT_EQ(halos.GetHalos()[0].layerMask, 4u);
}

TEST_F(FlareTest, HaloStripsFadeBetweenOneAndTwoSizes)
{
    struct Case
    {
        float z;
        // Each byte is multiplied by k / 256 and cut to a whole number: at k = 129, 0xFF gives 255
        // x 129 / 256 = 128 (0x80) and 0x80 gives 64 (0x40). At k = 1 even 0xFF falls to 0.
        uint32_t color;
    } cases[] = {
        {-4.0f, 0xFF804020u}, // two sizes or more: as stored
        {-3.0f, 0x80402010u}, // k = 129 at one and a half sizes
        {-2.0f, 0x00000000u}, // k = 1 at one size
    };
    for (const Case& c : cases)
    {
        HaloRecord halo;
        halo.size = 2.0f;
        halo.color = 0xFF804020u;
        halo.viewPosition = Vector3f(1, 2, c.z);
        FlareVertex v[kHaloVertexCount];
        BuildHaloQuads(&halo, 1, false, v);
        EXPECT_EQ(v[0].color, c.color) << c.z;
        for (const FlareVertex& vertex : v)
            EXPECT_EQ(vertex.color, v[0].color);
        // C, C, L, C, BL, ... TL, C, L, C, C.
        EXPECT_EQ(v[0].position, Vector3f(1, 2, c.z + 0.666f));
        // Around the centre (1, 2) with size 2 the left edge is at x = -1, the bottom at y = 0 and
        // the top at y = 4. These outer vertices stay at the halo's own depth; the centre is
        // lifted towards the camera.
        EXPECT_EQ(v[2].position, Vector3f(-1, 2, c.z));
        EXPECT_EQ(v[4].position, Vector3f(-1, 0, c.z));
        EXPECT_EQ(v[16].position, Vector3f(-1, 4, c.z));
        // The end of the strip repeats its start, so the fan around the centre closes. Index 20 is
        // the last, as one halo takes 21 vertices.
        EXPECT_EQ(v[18].position, v[2].position);
        EXPECT_EQ(v[20].position, v[0].position);
        EXPECT_EQ(v[12].u, 1.0f);
        EXPECT_EQ(v[12].v, 1.0f);
    }
}

TEST_F(FlareTest, LightsRegisterThroughTheInstalledSeams)
{
    // Lights reach flares through a table of functions, which must be installed before it is
    // fetched. The checks then read the global manager to see that the calls arrived there.
    InstallFlareAndHaloRegistries();
    const LightHaloFlareRegistry* registry = GetLightHaloFlareRegistry();
    ASSERT_NE(registry, nullptr);
    const int32_t handle = registry->addFlare();
    registry->updateFlare(handle, 5, Vector3f(1, 2, 3), false, ColorRGBAf(1, 0, 0, 1), 1, 6, 0.5f, 3);
    EXPECT_EQ(GetFlareManager().GetFlares()[static_cast<size_t>(handle)].flare, 5);
    EXPECT_EQ(GetFlareManager().GetFlares()[static_cast<size_t>(handle)].ignoreLayers, 6u);
    registry->deleteFlare(handle);
    // Deleting leaves the record in the array and only marks it as unused, so the old handle can
    // still index it here.
    EXPECT_FALSE(GetFlareManager().GetFlares()[static_cast<size_t>(handle)].inUse);
}
} // namespace

namespace
{
TEST_F(FlareTest, HalosInFrontOfTheCameraOnItsLayersMakeBatchesOf64)
{
    dynamic_array<HaloRecord> halos(kMemTempAlloc);
    // Under the identity view matrix used below, world z is also view z, and the camera looks
    // along negative z.
    const auto add = [&](float z, uint32_t layer)
    {
        HaloRecord h;
        h.position = Vector3f(0, 0, z);
        h.size = 2.0f;
        h.layerMask = layer;
        halos.push_back(h);
    };
    add(-2.0f, 1);      // exactly at z = -radius: drawn
    add(-1.9f, 1);      // nearer: skipped
    add(-5.0f, 1 << 3); // layer outside the mask
    dynamic_array<HaloRecord> visible(kMemTempAlloc);
    dynamic_array<uint32_t> batches(kMemTempAlloc);
    CollectHaloBatches(halos, Matrix4x4f::identity, 0x7, visible, batches);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], 21u);
    EXPECT_EQ(visible[0].viewPosition, Vector3f(0, 0, -2.0f));

    halos.clear();
    for (int i = 0; i < 65; ++i)
        add(-10.0f - static_cast<float>(i), 1);
    // The output arrays go in again without being cleared; the sizes expected below hold only if
    // the call replaces their contents.
    CollectHaloBatches(halos, Matrix4x4f::identity, 0xFFFFFFFFu, visible, batches);
    ASSERT_EQ(batches.size(), 2u);
    // Batches are counted in vertices: 64 halos x 21 = 1344, and the 65th halo gets a batch of its
    // own.
    EXPECT_EQ(batches[0], 1344u);
    EXPECT_EQ(batches[1], 21u);
    EXPECT_EQ(visible[64].position.z, -74.0f);
}

TEST_F(FlareTest, FlaresDrawOncePerRunOfOneTexture)
{
    const auto runs = [](std::vector<int32_t> ids)
    {
        int n = 0;
        for (size_t start = 0; start < ids.size(); start = FlareRunEnd(ids.data(), ids.size(), start))
            ++n;
        return n;
    };
    // The second 7 is not merged with the first, since only neighbours share a run.
    EXPECT_EQ(runs({7, 8, 7}), 3);
    EXPECT_EQ(runs({7, 7, 8}), 2);
    EXPECT_EQ(runs({7}), 1);
}

// One chunk's 16-bit indices reach 16,384 elements: a camera's flares past that split into
// batches of whole flares (one flare of the most elements filling a batch alone did blank out
// every flare of its camera).
TEST_F(FlareTest, FlaresSplitIntoBatchesOfOneChunkEach)
{
    constexpr uint32_t kMax = kMaxDrawnFlareElements;
    const struct
    {
        std::vector<uint32_t> elements;
        // Each end is the index one past a batch. 16381 + 3 = 16384 still fits, so only the third
        // flare starts a new batch; flares without elements take no room, so {0, kMax, 0} stays
        // whole.
        std::vector<size_t> ends;
    } cases[] = {
        {{2, 1, 7}, {3}},           {{kMax, 2, 1}, {1, 3}}, {{2, kMax, 1}, {1, 2, 3}},
        {{kMax - 3, 3, 1}, {2, 3}}, {{0, kMax, 0}, {3}},
    };
    for (const auto& c : cases)
    {
        std::vector<FlareDrawRecord> draws(c.elements.size());
        for (size_t i = 0; i < draws.size(); ++i)
            draws[i].elementCount = c.elements[i];
        std::vector<size_t> ends;
        for (size_t start = 0; start < draws.size(); start = ends.back())
            ends.push_back(FlareBatchEnd(draws.data(), draws.size(), start));
        EXPECT_EQ(ends, c.ends) << c.elements[0] << ", " << c.elements[1] << ", " << c.elements[2];
    }
}

TEST_F(FlareTest, ElementsLieOnTheLineThroughTheScreenCentre)
{
    FlareElement elements[2];
    elements[0].m_Position = 0.0f;
    elements[1].m_Position = 2.0f;
    elements[1].m_Zoom = false;
    FlareDrawRecord record{};
    record.view = Matrix4x4f::identity;
    record.brightness = 1.0f;
    record.color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    record.positionOrDirection = Vector3f(2, 1, -10);
    record.elements = elements;
    record.elementCount = 2;
    FlareVertex v[8];
    BuildFlareQuads(record, v);
    // Half sizes: e x size x 0.01 (x brightness when zoomed), e = -10.
    const float w = -10.0f * 0.5f * 0.01f;
    EXPECT_FLOAT_EQ(v[0].position.x, 2.0f - w);
    EXPECT_FLOAT_EQ(v[0].position.y, 1.0f - w);
    EXPECT_FLOAT_EQ(v[2].position.x, 2.0f + w);
    EXPECT_FLOAT_EQ(v[4].position.x, -2.0f - w); // position 2: mirrored through the centre
    EXPECT_FLOAT_EQ(v[4].position.y, -1.0f - w);
    EXPECT_FLOAT_EQ(v[4].position.z, -10.0f);
    // Light colour x the element's (1, 1, 1, 0), faded by the gamma brightness of 1.
    EXPECT_EQ(v[0].color, 0x004080FFu);
    // Texture corners of image 0, layout 0: (umax, vmin), (umin, vmin), (umin, vmax), (umax, vmax).
    EXPECT_EQ(v[1].u, 0.0f);
    EXPECT_EQ(v[1].v, 1.0f);
    EXPECT_EQ(v[3].u, 1.0f);
    EXPECT_EQ(v[3].v, 0.5f);

    struct Case
    {
        // Negative brightness clamps to 0, small values take a linear part (0.001 x 12.92 =
        // 0.01292), and values above 1 follow the power curve without a cap.
        float in, out;
    } gamma[] = {{-1, 0}, {0, 0}, {0.001f, 0.01292f}, {1, 1}, {4, std::pow(4.0f, 0.45454547f)}};
    for (const Case& c : gamma)
        EXPECT_NEAR(FlareGammaBrightness(c.in), c.out, 1e-6f) << c.in;
}
} // namespace
