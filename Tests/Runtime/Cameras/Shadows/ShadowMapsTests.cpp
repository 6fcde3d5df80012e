// The draw order of shadow casters: depth keys clamped to 0..16383, statically batched nodes by their
// first sub-mesh, then mesh and material, two-sided casters after one-sided ones of their material;
// the screen-space collection's pass choice and its refusal without a shader; the cube faces a caster
// is drawn in and the share of the casters each drawing job takes; the billboard vectors casters are
// drawn with in each shadow view of a point and a spot light, and the camera's put back after the map.
#include "Runtime/Cameras/BillboardParams.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Lights/ActiveLights.h"
#include "Runtime/Cameras/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Cameras/Shadows/ShadowCasterCulling.h"
#include "Runtime/Cameras/Shadows/ShadowMaps.h"
#include "Runtime/Cameras/Shadows/ShadowMatrices.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderKeywords.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Meshes/MeshTestSupport.h"
#include "Tests/Runtime/Shaders/MaterialTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

TEST(ShadowCasterSortKey, DepthSubMeshMeshMaterialAndTwoSidedBits)
{
    const struct
    {
        const char* what;
        float depth;
        int32_t subMeshStart, subMeshCount, subMesh, mode;
        uint64_t low24;
    } cases[] = {
        {"in front of the near plane", -0.5f, 0, 0, 0, 1, 0},
        {"beyond the far plane", 1.5f, 0, 0, 0, 1, 16383},
        {"half way", 0.5f, 0, 0, 3, 1, (3u << 16) | 8191u},
        {"statically batched", 0.5f, 7, 2, 1, 1, 7},
        {"two-sided", 0.25f, 0, 0, 0, 2, 4095},
    };
    for (const auto& c : cases)
    {
        RenderNode node;
        node.worldAABB = AABB(Vector3f(0.3f, -0.2f, c.depth), Vector3f(1, 1, 1));
        node.subMeshStart = c.subMeshStart;
        node.subMeshCount = c.subMeshCount;
        node.meshID = 0x12345;
        node.rendererFlags = static_cast<uint32_t>(c.mode) << kShadowCastingShift;
        const ShadowCasterItem item{c.subMesh, 0, nullptr, nullptr};
        const uint64_t key = ShadowCasterSortKey(node, item, 0xABCDEF12u, Matrix4x4f::identity);
        EXPECT_EQ(key & 0xFFFFFFu, c.low24) << c.what;
        EXPECT_EQ((key >> 24) & 0xFFFFu, 0x2345u) << c.what;
        EXPECT_EQ((key >> 40) & 0x7FFFFFu, 0xABCDEF12u & 0x7FFFFFu) << c.what;
        EXPECT_EQ(key >> 63, c.mode == 2 ? 1u : 0u) << c.what;
    }
    // One material, one caster two-sided: the one-sided one sorts first whatever their depths.
    RenderNode near, far;
    near.worldAABB = AABB(Vector3f(0, 0, 0.1f), Vector3f(1, 1, 1));
    near.rendererFlags = 2u << kShadowCastingShift;
    far.worldAABB = AABB(Vector3f(0, 0, 0.9f), Vector3f(1, 1, 1));
    far.rendererFlags = 1u << kShadowCastingShift;
    const ShadowCasterItem item{0, 0, nullptr, nullptr};
    EXPECT_LT(ShadowCasterSortKey(far, item, 5, Matrix4x4f::identity),
              ShadowCasterSortKey(near, item, 5, Matrix4x4f::identity));
}

TEST(ScreenSpaceShadows, FilterPassesSoftRuleAndTheDisabledMessageOnce)
{
    const struct
    {
        bool soft, inverse;
        std::vector<std::string> expected;
    } cases[] = {
        {true, true, {"PCF_5x5_FORCE_INV_PROJECTION_IN_PS", "PCF_5x5"}},
        {true, false, {"PCF_5x5"}},
        {false, true, {"HardShadow_FORCE_INV_PROJECTION_IN_PS"}},
        {false, false, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> names;
        for (const char* const* n = ScreenSpaceShadowFilterNames(c.soft, c.inverse); n[0][0] != '\0'; ++n)
            names.push_back(n[0]);
        EXPECT_EQ(names, c.expected) << c.soft << c.inverse;
    }
    EXPECT_TRUE(ScreenSpaceSoftShadows(true, true, 2, 50.0f, 2, 30));
    EXPECT_FALSE(ScreenSpaceSoftShadows(true, true, 2, 50.0f, 2, 25)); // shader level below 30: hard
    EXPECT_FALSE(ScreenSpaceSoftShadows(true, true, 1, 50.0f, 2, 50));
    EXPECT_FALSE(ScreenSpaceSoftShadows(true, false, 2, 50.0f, 2, 50));

    // No graphics settings name a shader here: null for every light, the message once.
    ResetScreenSpaceShadows();
    ConsoleCapture console;
    SharedLightData light;
    ShaderKeywordSet keywords;
    GameObject* go = MakeGameObject("Cam", true);
    Camera* camera = AddComponent<Camera>(go);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CollectScreenSpaceShadows(*camera, light, nullptr, 1, 1, keywords), nullptr);
    EXPECT_EQ(console.Count("Screenspace cascaded shadow map support is disabled in graphics settings"), 1u)
        << console.Text();
    DestroyGameObjectTree(go);
    ResetScreenSpaceShadows();
}

TEST(ShadowMapDrawing, CubeFacesDrawOnlyTheCastersInsideTheirSidePlanes)
{
    // A point light at (1, 2, 3): small boxes straight along each axis lie in that face alone, one on
    // the +X/+Y edge of two faces in both, one around the light in all six.
    const Vector3f light(1, 2, 3);
    Matrix4x4f views[6], projection;
    CalculatePointShadowFaces(light, 10.0f, 0.05f, views, projection);
    const struct
    {
        const char* what;
        Vector3f offset, extent;
        uint32_t mask;
    } cases[] = {
        {"+X", Vector3f(5, 0, 0), Vector3f(0.1f, 0.1f, 0.1f), 1u},
        {"-X", Vector3f(-5, 0, 0), Vector3f(0.1f, 0.1f, 0.1f), 2u},
        {"+Y", Vector3f(0, 5, 0), Vector3f(0.1f, 0.1f, 0.1f), 4u},
        {"-Y", Vector3f(0, -5, 0), Vector3f(0.1f, 0.1f, 0.1f), 8u},
        {"+Z", Vector3f(0, 0, 5), Vector3f(0.1f, 0.1f, 0.1f), 16u},
        {"-Z", Vector3f(0, 0, -5), Vector3f(0.1f, 0.1f, 0.1f), 32u},
        {"the +X/+Y edge", Vector3f(5, 5, 0), Vector3f(0.1f, 0.1f, 0.1f), 1u | 4u},
        {"around the light", Vector3f(0, 0, 0), Vector3f(2, 2, 2), 63u},
    };
    std::vector<AABB> boxes;
    for (const auto& c : cases)
        boxes.push_back(AABB(light + c.offset, c.extent));
    std::vector<ShadowCasterNode> casters;
    for (size_t i = 0; i < boxes.size(); ++i)
        casters.push_back(ShadowCasterNode{&boxes[i], static_cast<uint32_t>(i), 1u, 0, 1});
    std::vector<uint32_t> masks(casters.size(), 0xFFu);
    CalculateCubeFaceCasterMasks(views, projection, casters.data(), casters.size(), masks.data());
    for (size_t i = 0; i < casters.size(); ++i)
        EXPECT_EQ(masks[i], cases[i].mask) << cases[i].what;
}

TEST(ShadowMapDrawing, JobsShareTheCastersEvenlyUpToTheDeviceLimit)
{
    const struct
    {
        uint32_t casters, limit;
        int jobs;
    } cases[] = {
        {0, 4, 0},    {1, 4, 1},    {128, 4, 1},  {129, 4, 2},
        {1000, 4, 4}, {1000, 0, 1}, {1000, 3, 3}, {100000, 64, kMaxShadowDrawJobs},
    };
    for (const auto& c : cases)
    {
        uint32_t begin[kMaxShadowDrawJobs], end[kMaxShadowDrawJobs];
        const int jobs = SplitShadowDrawJobs(c.casters, c.limit, begin, end);
        ASSERT_EQ(jobs, c.jobs) << c.casters << " casters, limit " << c.limit;
        // Contiguous, covering every caster once; even shares, the last with the rest.
        uint32_t next = 0;
        for (int j = 0; j < jobs; ++j)
        {
            EXPECT_EQ(begin[j], next);
            EXPECT_EQ(end[j] - begin[j], j + 1 < jobs ? c.casters / c.jobs : c.casters - next);
            next = end[j];
        }
        EXPECT_EQ(next, jobs != 0 ? c.casters : 0u);
    }
}

TEST(ShadowMapDrawing, LightEventMasksOfTheMapAndEachPass)
{
    const struct
    {
        int lightType, pass;
        uint32_t mask;
    } cases[] = {
        {kLightPoint, -1, 63u},        {kLightPoint, 0, 1u},        {kLightPoint, 5, 32u},
        {kLightDirectional, -1, 960u}, {kLightDirectional, 0, 64u}, {kLightDirectional, 3, 512u},
        {kLightSpot, -1, 1024u},       {kLightSpot, 0, 1024u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShadowPassMask(c.lightType, c.pass), c.mask) << c.lightType << " pass " << c.pass;
}

namespace
{
constexpr int kBillboardVectors[3] = {kBillboardNormalVector, kBillboardTangentVector, kBillboardCameraParamsVector};

// What a draw sees: the view matrix, the three billboard vectors and the billboard keyword.
struct BillboardDraw
{
    Matrix4x4f view;
    float vectors[3][4];
    bool faceCameraPosition;
};

BillboardDraw ReadBillboardState(GfxDevice& device)
{
    BillboardDraw d{device.GetViewMatrix(), {}, false};
    for (int v = 0; v < 3; ++v)
        std::copy_n(device.GetBuiltinParamValues().vectors[kBillboardVectors[v]], 4, d.vectors[v]);
    d.faceCameraPosition = GetGlobalPassContextPtr()->keywords.IsEnabled(GetBillboardFaceCameraKeyword());
    return d;
}

class BillboardRecordingDevice : public StateRecordingDevice
{
  public:
    void DrawBuffers(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        StateRecordingDevice::DrawBuffers(indexBuffer, vertexBuffers, strides, streamCount, ranges, rangeCount,
                                          declaration);
        draws.push_back(ReadBillboardState(*this));
    }
    std::vector<BillboardDraw> draws;
};

// One shadow-casting mesh renderer and a light, drawn through the shadow-map preparation and
// rendering a camera's loop uses, on a device that reads the billboard state at every draw.
class ShadowMapBillboardTest : public MaterialTest
{
  protected:
    ShadowMapBillboardTest() : m_DeviceScope(&SetGfxDevice, &m_Device, GetGfxDevicePtr())
    {
        m_Device.SetRenderer(11);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasPointLightShadows = true;
        caps.pointShadowsUseColorFormat = true;
        caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
        caps.hasNativeShadowMaps = false;
        caps.supportsRenderTextureFormat[kRTFormatDepth] = true;
        caps.maxCubeMapSize = 512;
        if (GetRenderBufferManagerPtr() == nullptr)
        {
            InitRenderBufferManager();
            m_MadePool = true;
        }
    }
    ~ShadowMapBillboardTest() override
    {
        if (m_MadePool)
            CleanupRenderBufferManager();
    }
    void SetUp() override
    {
        m_Quality = static_cast<QualitySettings*>(
            Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->ResetDefaults();
        m_Quality->GetCurrentForEdit().shadows = 2;
        m_QualitySlot.emplace(kQualitySettings, m_Quality);
        m_Mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->ResetDefaults();
        ASSERT_NO_FATAL_FAILURE(MakeUploadedTriangle(*m_Mesh));
    }
    void TearDown() override
    {
        GetRenderBufferManager().GarbageCollect(-1); // the map's texture, while its device is current
        if (m_Object != nullptr)
            DestroyGameObjectTree(m_Object);
        DestroySingleObject(m_Mesh);
        DestroySingleObject(GetDefaultMaterial());
        m_QualitySlot.reset();
        DestroySingleObject(m_Quality);
    }

    // A caster whose box is around `at`, drawn with a shader that has a shadow-caster pass.
    void MakeCaster(const Vector3f& at)
    {
        TestShaderBuilder builder("Test/Caster");
        AddMaterialTestProperties(builder);
        SerializedPass caster = MakeTestPass("C", "ShadowCaster");
        builder.AddProgramPair(caster, kGood);
        builder.AddSubShader({caster});
        Material* material = NewMaterial(Load(builder));
        m_Object = MakeGameObject("Caster", false);
        MeshRenderer* renderer = AddComponent<MeshRenderer>(m_Object);
        renderer->SetSharedMesh(m_Mesh->GetInstanceID());
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, material->GetInstanceID());
        renderer->GetTransformInfo().worldAABB = AABB(at, Vector3f(1, 1, 1));
        m_Entry = SceneEntry{renderer, 0, -1, 0, 0};
        m_Bounds = renderer->GetTransformInfo().worldAABB;
    }

    // Prepares and renders `light`'s shadow map with the caster culled for it.
    void RenderShadowMapOf(SharedLightData& light)
    {
        CullResults results;
        results.parameters.rendererLists[kCullListScene] = {&m_Bounds, &m_Entry, 1};
        ActiveLight& active = results.activeLights.Append(light);
        active.onScreen = active.shadowsVisible = true;
        AcquireShadowCullData(results);
        AddShadowedLights(results, 0, 1);
        ASSERT_EQ(active.shadowIndex, 0);
        VisibleIndexList& casters = results.shadows->lights[0]->casters[kCullListScene];
        casters.indices = static_cast<int32_t*>(TARVO_MALLOC(kMemTempJobAlloc, sizeof(int32_t)));
        casters.indices[0] = 0;
        casters.count = casters.capacity = 1;
        const Vector3f p = light.GetPosition();
        ShadowMapJobHeader* header =
            PrepareShadowMap(results, active, MinMaxAABB(p - Vector3f(2, 2, 2), p + Vector3f(2, 2, 2)));
        ASSERT_NE(header, nullptr);
        RenderTexture* map = RenderShadowMap(*header);
        EXPECT_NE(map, nullptr);
        if (map != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(map);
        ReleaseShadowMapJobHeader(header);
    }

    ScopedGraphicsCapsCopy m_Caps;
    BillboardRecordingDevice m_Device;

  private:
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    std::optional<ScopedManagerSlot> m_QualitySlot;
    QualitySettings* m_Quality = nullptr;
    Mesh* m_Mesh = nullptr;
    GameObject* m_Object = nullptr;
    SceneEntry m_Entry{};
    AABB m_Bounds;
    bool m_MadePool = false;
};

TEST_F(ShadowMapBillboardTest, CastersSeeEachShadowViewsBillboardVectorsAndTheCamerasComeBackAfterTheMap)
{
    // The camera's billboard state, as its set-up leaves it (looking along -X, keyword off).
    Matrix4x4f cameraView = Matrix4x4f::identity;
    cameraView.Get(0, 0) = 0.0f;
    cameraView.Get(0, 2) = 1.0f;
    cameraView.Get(2, 0) = -1.0f;
    cameraView.Get(2, 2) = 0.0f;
    ASSERT_GE(GetBillboardFaceCameraKeyword(), 0);
    // One caster around the light: inside all six faces of the point light's cube.
    const Vector3f at(1, 2, 3);
    MakeCaster(at);
    // A point light's six faces: each its own view, the vectors of the identity view at the light's
    // position with the keyword on; a spot light's map: its view at the origin, the keyword off.
    const struct
    {
        const char* what;
        int type;
        size_t draws;
        bool faceCameraPosition;
    } cases[] = {{"point", kLightPoint, 6, true}, {"spot", kLightSpot, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetBillboardCameraParams(GetGlobalPassContextPtr()->keywords, m_Device.GetBuiltinParamValues(), false,
                                 cameraView, Vector3f(7, 8, 9));
        const BillboardDraw camera = ReadBillboardState(m_Device);
        SharedLightData* light = TARVO_NEW(SharedLightData, kMemRenderer)();
        light->m_Type = c.type;
        light->m_Range = 10.0f;
        light->m_Shadows.m_Type = 1;
        Matrix4x4f toWorld, toLight;
        toWorld.SetTranslate(at);
        toLight.SetTranslate(-at);
        light->UpdateMatrices(toWorld, toLight);
        light->Precalc(false, 1);
        Matrix4x4f views[6], projection, worldToShadow;
        if (c.type == kLightPoint)
            CalculatePointShadowFaces(at, light->m_Range, light->m_Shadows.m_NearPlane, views, projection);
        else
            CalculateSpotShadowMatrices(light->worldToLight, light->m_SpotAngle, light->m_Range,
                                        light->m_Shadows.m_NearPlane, GetGraphicsCaps().usesReversedZ, views[0],
                                        projection, worldToShadow);
        m_Device.draws.clear();
        RenderShadowMapOf(*light);
        light->Release();

        ASSERT_EQ(m_Device.draws.size(), c.draws) << "one caster draw per view";
        for (size_t d = 0; d < c.draws; ++d)
        {
            SCOPED_TRACE("view " + std::to_string(d));
            const BillboardDraw& draw = m_Device.draws[d];
            for (int i = 0; i < 16; ++i)
                EXPECT_FLOAT_EQ(draw.view.GetPtr()[i], views[d].GetPtr()[i]);
            BuiltinShaderParamValues expected{};
            ShaderKeywordSet keywords{};
            const Vector3f position = c.type == kLightPoint ? at : Vector3f(0, 0, 0);
            SetBillboardCameraParams(keywords, expected, c.faceCameraPosition,
                                     c.type == kLightPoint ? Matrix4x4f::identity : views[d], position);
            for (int v = 0; v < 3; ++v)
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(draw.vectors[v][i], expected.vectors[kBillboardVectors[v]][i], 1e-6f)
                        << "vector " << kBillboardVectors[v];
            EXPECT_EQ(Vector3f(draw.vectors[2][0], draw.vectors[2][1], draw.vectors[2][2]), position);
            EXPECT_EQ(draw.faceCameraPosition, c.faceCameraPosition);
        }
        // After the map: the camera's vectors and keyword, as they were.
        const BillboardDraw after = ReadBillboardState(m_Device);
        for (int v = 0; v < 3; ++v)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(after.vectors[v][i], camera.vectors[v][i]) << "vector " << kBillboardVectors[v];
        EXPECT_FALSE(after.faceCameraPosition);
    }
}
} // namespace
