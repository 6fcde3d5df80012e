// Lit drawing through the forward loop on the machine's OpenGL ES driver (64 x 64, read back): a
// sphere under a directional light (the base pass's main light) and a point light (one additive
// pass) with the lit shader the data generator writes, compared at five pixels with the shader's
// formula evaluated on the exact sphere; and the same with the point light's culling mask leaving
// out the sphere's layer, where only the directional light and the ambient remain. A quad with
// lightmap index 0 of a flat 4 x 4 lightmap shows the lightmap's colour, decoded by its shader. A
// spot light with a cookie lights a quad through the cookie's pattern. The lit cases run with the
// data generator's shader (a variant per light type) and with its texts alone (run-time branches).
#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Cameras/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Graphics/ImmediateDrawingLiveSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Vertical and horizontal field of view in degrees (the target is square). A unit sphere at
// distance 4 has a half-angle of asin(1/4), about 14.5 degrees, so it just fits inside the 15
// degree half-view: its outline has a radius of about 30.8 pixels around the screen's centre.
constexpr float kFov = 30.0f;
const Vector3f kSphereCenter(0.0f, 0.0f, 4.0f);
// Set as _Color on both materials and multiplied in again by the expected values. The three
// channels differ, so a swapped channel would show.
const ColorRGBAf kAlbedo(0.9f, 0.8f, 0.7f, 1.0f);
constexpr float kAmbient = 0.1f;

// Builds a unit sphere around the origin, so that a vertex's position is also its normal. The
// caller owns the mesh and destroys it. The grid has 49 x 97 = 4753 vertices, which 16-bit indices
// can address; finer rings or segments must keep it below 65536.
Mesh* MakeSphere()
{
    const int rings = 48, segments = 96;
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    // Both loops include their end value: the column at phi = 2 pi repeats the one at phi = 0, so
    // the last segment closes the sphere without wrapping its indices.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            const float theta = static_cast<float>(M_PI) * static_cast<float>(r) / rings;
            const float phi = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s) / segments;
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            positions.push_back(n);
            normals.push_back(n);
        }
    // A row holds segments + 1 vertices, the repeated seam column included, so at(1, 0) is 97.
    auto at = [&](int r, int s) { return static_cast<uint16_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // Counter-clockwise seen from outside.
            const uint16_t a = at(r, s), c = at(r + 1, s), d = at(r + 1, s + 1), e = at(r, s + 1);
            const uint16_t t[6] = {a, c, e, e, c, d};
            for (int k = 0; k < 6; k += 3)
            {
                // The winding is found per triangle instead of assumed. The sphere is centred on
                // the origin, so the sum of the corners points outwards, and a negative dot
                // product means the last two corners must be swapped. At the top pole a and e
                // coincide; that triangle's cross product is zero, it is kept as it stands and
                // covers no pixels.
                const Vector3f n = Cross(positions[t[k + 1]] - positions[t[k]], positions[t[k + 2]] - positions[t[k]]);
                const Vector3f mid = positions[t[k]] + positions[t[k + 1]] + positions[t[k + 2]];
                if (Dot(n, mid) >= 0.0f)
                    indices.insert(indices.end(), {t[k], t[k + 1], t[k + 2]});
                else
                    indices.insert(indices.end(), {t[k], t[k + 2], t[k + 1]});
            }
        }
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetDefaults();
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                     kMeshIndices16Bit);
    mesh->RecalculateBounds();
    return mesh;
}

// Makes a light record without a Light component. The caller holds a reference and gives it back
// with Release. The basis is built from the world's up axis, so forward must not be parallel to
// (0, 1, 0), where the cross product would be zero; forward (0, 0, 1) gives the identity basis.
SharedLightData* MakeLight(int32_t type, const Vector3f& position, const Vector3f& forward, float range,
                           const ColorRGBAf& color)
{
    SharedLightData* d = TARVO_NEW(SharedLightData, kMemRenderer)();
    d->m_Type = type;
    d->m_Range = range;
    d->m_Color = color;
    const Vector3f z = Normalize(forward);
    const Vector3f x = Normalize(Cross(Vector3f(0, 1, 0), z));
    const Vector3f y = Cross(z, x);
    Matrix4x4f toWorld, toLight;
    toWorld.SetPositionAndBasis(position, x, y, z);
    Matrix4x4f::Invert_Full(toWorld, toLight);
    d->UpdateMatrices(toWorld, toLight);
    // Comes last, once type, range, colour and matrices are in place. A caller that changes the
    // record's fields afterwards calls it again, as the spot light test does for its angle and
    // cookie.
    d->Precalc(false, 1);
    return d;
}

// Holds one sphere, two materials and two lights for the lit tests. A test picks the material and
// the point light's culling mask, calls Draw, then compares pixels with Reference, which works the
// same lighting out on the CPU. Material and mask persist between draws, so a test sets them
// before relying on them.
class LitForwardLoopLiveTest : public ImmediateDrawingLiveTest
{
  protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before anything that needs the device is made.
        ImmediateDrawingLiveTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The data folder's shader, and its texts alone (what a light type without a variant runs).
        GlslShaderForTools variants = ForwardLitShaderForTools("Test/ForwardLit");
        // The copy differs in its name and in lightTypeVariants, so both shaders have to give the
        // same pixels from the same texts.
        GlslShaderForTools branches = variants;
        branches.name = "Test/ForwardLitBranches";
        branches.lightTypeVariants = false;
        for (const GlslShaderForTools& desc : {variants, branches})
        {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(WriteGlslShaderForTools(desc, bytes));
            m_Shaders.push_back(LoadShaderFromBytes(bytes));
            ASSERT_TRUE(m_Shaders.back()->IsSupported());
            m_Materials.push_back(NewMaterial(m_Shaders.back()));
            m_Materials.back()->SetColor(FastPropertyName("_Color").index, kAlbedo);
        }
        m_Mesh = MakeSphere();
        m_Object = MakeGameObject("Sphere", false);
        m_Object->QueryTransform()->SetPosition(kSphereCenter);
        MeshRenderer* renderer = m_Renderer = AddComponent<MeshRenderer>(m_Object);
        renderer->SetSharedMesh(m_Mesh->GetInstanceID());
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, m_Materials[0]->GetInstanceID());
        // No update manager runs here: the renderer's transform data is set as it would make it.
        TransformInfo& info = renderer->GetTransformInfo();
        // The world matrix repeats the position given to the transform above; the two must agree
        // with kSphereCenter, which Reference also uses. The boxes are given as centre and half
        // size, hence 1 on each axis for a unit sphere.
        info.worldMatrix.SetTranslate(kSphereCenter);
        info.transformType = 1;
        info.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        info.worldAABB = AABB(kSphereCenter, Vector3f(1, 1, 1));
        m_Entry = SceneEntry{renderer, 0, -1, 0, 0};
        m_Projection.SetPerspective(kFov, 1.0f, 0.3f, 100.0f);
        // The world's camera looks along +z while the projection expects view space to look along
        // -z, so z is negated: the sphere's centre at z = 4 lands at -4 in view space. Screen x
        // and y keep their direction, but the mirroring reverses triangle winding.
        m_View.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        // Shines to the right, down and away from the camera, so the upper left of the visible
        // side is the brightest. MakeLight normalizes the direction.
        m_Sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.5f, -0.6f, 0.6f), 10.0f,
                          ColorRGBAf(0.7f, 0.7f, 0.6f, 1.0f));
        // Up, right and in front of the sphere, about 2.15 from its centre and so about 1.15 from
        // the nearest surface point, well within its range of 4.
        m_Point = MakeLight(kLightPoint, Vector3f(1.2f, 0.8f, 2.4f), Vector3f(0, 0, 1), 4.0f,
                            ColorRGBAf(1.0f, 0.6f, 0.3f, 1.0f));
    }
    void TearDown() override
    {
        // After a skip there is no device and the members below were not set, so there is nothing
        // to free. The object goes before the mesh its renderer refers to.
        if (m_Device != nullptr)
        {
            DestroyGameObjectTree(m_Object);
            DestroySingleObject(m_Mesh);
            m_Sun->Release();
            m_Point->Release();
        }
        ImmediateDrawingLiveTest::TearDown();
    }

    // Renders the sphere once with the current material and light state. The culling result, the
    // shared scene and the loop context are built anew on each call, so a changed culling mask
    // takes effect with the next Draw.
    void Draw()
    {
        ClearAll(0, 0, 0);
        D().SetProjectionMatrix(m_Projection);
        CullResults results;
        AABB bounds = AABB::Zero();
        results.parameters.rendererLists[kCullListScene] = {&bounds, &m_Entry, 1};
        results.parameters.worldToCamera = m_View;
        results.AllocateVisibleLists();
        // The visible list is filled in by hand, with entry 0 as its one member, in place of a
        // renderer culling pass.
        results.visible[kCullListScene].indices[0] = 0;
        results.visible[kCullListScene].count = 1;
        LightCullingSetup setup;
        setup.worldToClip = m_Projection;
        // Projection times view, in that order, so the planes extracted from the product are in
        // world space, where the lights' positions are given.
        setup.worldToClip *= m_View;
        ExtractFrustumPlanes(setup.worldToClip, setup.planes);
        setup.planeCount = 6;
        SharedLightData* lights[2] = {m_Sun, m_Point};
        // Fills results.activeLights and therefore has to run before Build, which makes the scene
        // from these results.
        CullLightRecords(setup, lights, 2, results.activeLights);
        SharedRendererScene* scene = SharedRendererScene::Build(results);
        ASSERT_EQ(1, scene->renderNodeQueue.GetSize());
        // The indices are nine apart, one for each colour channel. With the other coefficients
        // untouched this stands for the flat kAmbient that Reference adds to red, green and blue.
        // It has to be written between Build, which makes the snapshot, and the render call.
        scene->lightingSnapshot.ambientSH[0] = scene->lightingSnapshot.ambientSH[9] =
            scene->lightingSnapshot.ambientSH[18] = kAmbient;
        // The context is reference counted and ends with Release, not delete. The scene gets an
        // extra reference before its pointer is stored in the context.
        RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
        scene->Retain();
        context->sharedScene = scene;
        context->nodeQueue = &scene->renderNodeQueue;
        context->viewMatrix = m_View;
        context->cameraRect = Rectf{0.0f, 0.0f, 64.0f, 64.0f}; // the additive passes' scissor
        // Turns the scene's nodes into the object list that the loop draws, so the queue and the
        // view matrix have to be set on the context first.
        BuildRenderObjectRecords(*context);
        ASSERT_EQ(1u, context->opaqueObjects.size());
        RenderForwardShaderLoop(*context, context->opaqueObjects, results, true, false, false, 0);
        context->Release();
    }

    // The shader's formula on the exact sphere at the pixel's centre.
    LivePixel Reference(int x, int y, bool withPoint) const
    {
        // Half the view's height at distance 1, about 0.268. Pixel 40 has its centre at 40.5 / 32
        // - 1 = 0.266 of that, so its ray runs through x = 0.071 at z = 1. Adding 0.5 aims at the
        // pixel's centre; y grows upwards.
        const float t = std::tan(kFov * 0.5f * static_cast<float>(M_PI) / 180.0f);
        const Vector3f dir =
            Normalize(Vector3f(((x + 0.5f) / 32.0f - 1.0f) * t, ((y + 0.5f) / 32.0f - 1.0f) * t, 1.0f));
        // |s dir - c|^2 = 1, the nearer root.
        const float b = Dot(dir, kSphereCenter);
        // For a ray through the middle of the screen b is 4 and disc is 16 - 15 = 1, so the hit
        // lies at distance 4 - 1 = 3, the sphere's front. A negative value would mean that the ray
        // misses, and the square root below needs it positive.
        const float disc = b * b - (Dot(kSphereCenter, kSphereCenter) - 1.0f);
        EXPECT_GT(disc, 0.0f) << "the pixel lies on the sphere";
        const Vector3f p = dir * (b - std::sqrt(disc));
        const Vector3f n = Normalize(p - kSphereCenter);
        float rgb[3] = {kAmbient, kAmbient, kAmbient};
        // Read from the record the light prepared, not from m_Color, so whatever Precalc does to
        // the colour is part of the expectation.
        const Vector4f& sunColor = m_Sun->shaderRecord.color;
        // GetForward points away from the light, so it is negated to face it; the clamp keeps
        // surfaces turned away at zero instead of darkening them.
        const float sunNdl = std::max(Dot(n, -m_Sun->GetForward()), 0.0f);
        for (int c = 0; c < 3; ++c)
            rgb[c] += sunColor[c] * sunNdl;
        if (withPoint)
        {
            const Vector3f toLight = m_Point->GetPosition() - p;
            const float ndl = std::max(Dot(n, Normalize(toLight)), 0.0f);
            // Falls from 1 at the light to 1 / 26, about 0.04, at the full range; at half the
            // range it is 1 / 7.25, about 0.14. It does not reach zero at the range.
            const float atten = 1.0f / (1.0f + 25.0f * Dot(toLight, toLight) / (m_Point->m_Range * m_Point->m_Range));
            for (int c = 0; c < 3; ++c)
                rgb[c] += m_Point->shaderRecord.color[c] * ndl * atten;
        }
        const float albedo[3] = {kAlbedo.r, kAlbedo.g, kAlbedo.b};
        int out[3];
        // The sum is clamped before scaling, and 0.5 makes the cast round to nearest: ambient
        // alone in red gives 0.9 x 0.1 x 255 = 22.95, stored as 23.
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<int>(std::clamp(albedo[c] * rgb[c], 0.0f, 1.0f) * 255.0f + 0.5f);
        return LivePixel{out[0], out[1], out[2]};
    }

    // Needs a Draw beforehand whose point light mask matches withPoint. The pixels lie within
    // about 12 of the centre, far from the outline, where the faceted mesh and the exact sphere
    // would differ most.
    void ExpectFivePixels(bool withPoint)
    {
        const int points[5][2] = {{32, 32}, {24, 40}, {40, 24}, {38, 38}, {26, 26}};
        for (const auto& p : points)
        {
            SCOPED_TRACE(testing::Message() << "pixel " << p[0] << "," << p[1]);
            ExpectNear(Pixel(p[0], p[1]), Reference(p[0], p[1], withPoint), withPoint ? "both lights" : "sun only");
        }
    }

    // In the order SetUp makes them: first the shader with light type variants, then the one with
    // run-time branches.
    std::vector<Material*> m_Materials;
    Mesh* m_Mesh = nullptr;
    GameObject* m_Object = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    // A member because Draw hands its address to the culling results; it names m_Renderer, whose
    // material the tests exchange.
    SceneEntry m_Entry{};
    // Used for drawing and for light culling. Reference does not read them but derives its rays
    // from kFov, so a change to either matrix has to be repeated there.
    Matrix4x4f m_Projection, m_View;
    SharedLightData* m_Sun = nullptr;
    SharedLightData* m_Point = nullptr;
};
} // namespace

// Both cases in one test: a second device in the same process meets a stale vertex declaration of
// the mesh path (a cache outside this change).
TEST_F(LitForwardLoopLiveTest, ASphereUnderADirectionalAndAPointLightMatchesTheShaderFormula)
{
    for (Material* material : m_Materials)
    {
        SCOPED_TRACE(material->GetShader()->GetName());
        m_Renderer->SetMaterial(0, material->GetInstanceID());
        // Reset for every material, because the pass before leaves layer 0 masked out.
        m_Point->m_CullingMask = ~0u;
        Draw();
        ExpectFivePixels(true);
        // The point light adds somewhere: the pixel nearest to it differs from the sun-only value.
        const LivePixel both = Reference(40, 40, true), sun = Reference(40, 40, false);
        // Shows that the comparison can tell the two cases apart: were the two references nearly
        // equal, a missing point light would go unnoticed.
        EXPECT_GT(std::abs(both.r - sun.r), 10);
        ExpectNear(Pixel(40, 40), both, "nearest the point light");
        // The pixel is 29.5 away from the centre on both axes, about 41.7 diagonally, outside the
        // outline's radius of 30.8.
        ExpectNear(Pixel(2, 2), LivePixel{0, 0, 0}, "beside the sphere");

        // The point light's culling mask leaves out the sphere's layer (0): only the sun and the ambient.
        m_Point->m_CullingMask = ~1u;
        Draw();
        ExpectFivePixels(false);
        ExpectNear(Pixel(40, 40), sun, "nearest the point light, masked out");
    }
}

namespace
{
// The lightmap at the first texture coordinates under the lightmap scale-offset, decoded as double
// low dynamic range (twice the stored colour).
const char* const kLightmappedGLSL = "#ifdef VERTEX\n"
                                     "#version 300 es\n"
                                     "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                     "uniform highp mat4 tarvo_MatrixVP;\n"
                                     "uniform highp vec4 tarvo_LightmapST;\n"
                                     "in highp vec4 _glesVertex;\n"
                                     "in highp vec4 _glesMultiTexCoord0;\n"
                                     "out highp vec2 uv;\n"
                                     "void main() {\n"
                                     "  gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                                     "  uv = _glesMultiTexCoord0.xy * tarvo_LightmapST.xy + tarvo_LightmapST.zw;\n"
                                     "}\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "#version 300 es\n"
                                     "uniform lowp sampler2D tarvo_Lightmap;\n"
                                     "in highp vec2 uv;\n"
                                     "out mediump vec4 color;\n"
                                     "void main() { color = vec4(2.0 * texture(tarvo_Lightmap, uv).rgb, 1.0); }\n"
                                     "#endif\n";
} // namespace

TEST_F(ImmediateDrawingLiveTest, AQuadWithLightmapZeroShowsTheLightmapsDecodedColour)
{
    // Doubled by the shader to 80, 180 and 120, all below 255, so nothing is clamped and each
    // channel keeps its own value.
    const uint8_t stored[3] = {40, 90, 60};
    auto* lightmap =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    lightmap->ResetDefaults();
    ASSERT_TRUE(lightmap->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    // The texels are written to the CPU copy, four bytes each, and UpdateImageData has to follow
    // for the texture to take them. All 16 are equal, so neither filtering nor the lightmap's
    // scale and offset can change the colour.
    uint8_t* pixels = lightmap->GetCPUImage()->GetData();
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            pixels[i * 4 + c] = c < 3 ? stored[c] : 255;
    lightmap->UpdateImageData();
    auto* settings = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->ResetDefaults();
    dynamic_array<LightmapData> lightmaps(1, kMemTempAlloc);
    lightmaps[0].m_Lightmap = PPtr<Texture2D>(lightmap);
    settings->SetLightmaps(lightmaps);
    {
        // The settings must be in their slot before Build runs, as the scene's lightmaps come from
        // there. The block closes before the settings and the texture are destroyed, so the slot
        // is gone first.
        ScopedManager slot(kLightmapSettings, settings);
        Material* material = NewMaterial(LiveShader("Test/Lightmapped", kLightmappedGLSL));
        ASSERT_NE(nullptr, material);
        // The unit square's middle, position and first texture coordinates.
        auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->ResetDefaults();
        // Under the orthographic projection the quad covers 0.2 x 64 = 12.8 to 51.2 pixels on both
        // axes: pixel 32 is inside, pixel 4 outside.
        const Vector3f corners[4] = {{0.2f, 0.2f, 0}, {0.8f, 0.2f, 0}, {0.8f, 0.8f, 0}, {0.2f, 0.8f, 0}};
        const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(corners, 4);
        mesh->SetUVs(0, uvs, 2, 4);
        ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
        mesh->RecalculateBounds();
        GameObject* go = MakeGameObject("Lightmapped", false);
        MeshRenderer* renderer = AddComponent<MeshRenderer>(go);
        renderer->SetSharedMesh(mesh->GetInstanceID());
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, material->GetInstanceID());
        TransformInfo& info = renderer->GetTransformInfo();
        info.worldMatrix.SetIdentity();
        info.transformType = 1;
        // Picks the first and only entry of the list given to the settings. No lights are culled
        // into the results, so the colour comes from the lightmap alone.
        info.lightmapIndex = 0;
        info.localAABB = info.worldAABB = AABB(Vector3f(0.5f, 0.5f, 0), Vector3f(0.3f, 0.3f, 0));
        SceneEntry entry{renderer, 0, -1, 0, 0};
        AABB bounds = AABB::Zero();

        ClearAll(0, 0, 0);
        GLLoadOrtho(D());
        {
            CullResults results;
            results.parameters.rendererLists[kCullListScene] = {&bounds, &entry, 1};
            results.parameters.worldToCamera.SetIdentity();
            results.AllocateVisibleLists();
            results.visible[kCullListScene].indices[0] = 0;
            results.visible[kCullListScene].count = 1;
            SharedRendererScene* scene = SharedRendererScene::Build(results);
            // Checked before drawing, so that settings which did not reach the scene are told
            // apart from a wrong colour.
            ASSERT_NE(nullptr, scene->lightmaps);
            RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
            scene->Retain();
            context->sharedScene = scene;
            context->nodeQueue = &scene->renderNodeQueue;
            context->viewMatrix.SetIdentity();
            BuildRenderObjectRecords(*context);
            ASSERT_EQ(1u, context->opaqueObjects.size());
            RenderForwardShaderLoop(*context, context->opaqueObjects, results, true, false, false, 0);
            context->Release();
        }
        ExpectNear(Pixel(32, 32), LivePixel{80, 180, 120}, "the lightmap, decoded");
        ExpectNear(Pixel(4, 4), LivePixel{0, 0, 0}, "beside the quad");
        DestroyGameObjectTree(go);
        DestroySingleObject(mesh);
    }
    DestroySingleObject(settings);
    DestroySingleObject(lightmap);
}

namespace
{
// A 4 x 4 cookie in four flat quadrants of two by two texels (alpha 255, 0, 128 and 64 from the
// bottom left, anticlockwise), so that filtering inside a quadrant gives its own value.
uint8_t CookieQuadrantAlpha(int tx, int ty)
{
    // Texels 0 and 1 fall in the lower half of an axis, 2 and 3 in the upper: texel (1, 3) is top
    // left and gives 64, texel (2, 0) is bottom right and gives 0.
    static const uint8_t alphas[2][2] = {{255, 64}, {0, 128}}; // [right][top]
    return alphas[tx >= 2 ? 1 : 0][ty >= 2 ? 1 : 0];
}
} // namespace

// A spot light at the camera, looking the same way with the camera's cone (30 degrees), so that its
// cookie spans the screen: a lit quad across the view shows the cookie's four quadrants through the
// generated shader's additive pass, each pixel matching the shader's formula with the cookie's alpha.
TEST_F(LitForwardLoopLiveTest, ASpotLightsCookieShapesTheLightOnAQuad)
{
    auto* cookie =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    cookie->ResetDefaults();
    ASSERT_TRUE(cookie->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    uint8_t* texels = cookie->GetCPUImage()->GetData();
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
        {
            // Rows follow each other from the bottom, four bytes a texel: texel (2, 1) starts at
            // byte (4 + 2) x 4 = 24. Colour stays white, so the pattern is in alpha alone.
            uint8_t* t = texels + (ty * 4 + tx) * 4;
            t[0] = t[1] = t[2] = 255;
            t[3] = CookieQuadrantAlpha(tx, ty);
        }
    cookie->UpdateImageData();

    constexpr float kQuadZ = 4.0f;
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetDefaults();
    // The view reaches 0.268 x 4 = 1.07 to each side at this depth, so a wall reaching 2 fills the
    // screen and every pixel tested lies on it.
    const Vector3f corners[4] = {{-2, -2, kQuadZ}, {2, -2, kQuadZ}, {2, 2, kQuadZ}, {-2, 2, kQuadZ}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    // Wound the other way round from the lightmapped quad, because m_View mirrors z. The cross
    // product of a triangle's edges points to -z, towards the camera, like the normals above and
    // like the sphere's outward winding.
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(corners, 4);
    mesh->SetNormals(normals, 4);
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    mesh->RecalculateBounds();
    GameObject* go = MakeGameObject("Wall", false);
    MeshRenderer* renderer = AddComponent<MeshRenderer>(go);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetMaterialCount(1);
    TransformInfo& info = renderer->GetTransformInfo();
    info.worldMatrix.SetIdentity();
    info.transformType = 1;
    info.localAABB = info.worldAABB = AABB(Vector3f(0, 0, kQuadZ), Vector3f(2, 2, 0.01f));

    SharedLightData* spot =
        MakeLight(kLightSpot, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 20.0f, ColorRGBAf(0.9f, 0.7f, 0.5f, 1.0f));
    // MakeLight knows neither the cone nor the cookie and has already run Precalc, so it is run
    // again after these fields are set. The angle equals the camera's, which is what makes the
    // cookie span the screen exactly.
    spot->m_SpotAngle = kFov;
    spot->cookiePresent = true;
    FillCookieTextureInfo(spot->cookieInfo, cookie);
    spot->Precalc(false, 1);

    // The scene is built again for each material, in the same steps as Draw. The fixture's sphere
    // and its two lights are left out of the lists, so the wall gets the ambient and the spot
    // light alone.
    for (Material* material : m_Materials)
    {
        SCOPED_TRACE(material->GetShader()->GetName());
        renderer->SetMaterial(0, material->GetInstanceID());
        ClearAll(0, 0, 0);
        D().SetProjectionMatrix(m_Projection);
        {
            CullResults results;
            SceneEntry entry{renderer, 0, -1, 0, 0};
            AABB bounds = AABB::Zero();
            results.parameters.rendererLists[kCullListScene] = {&bounds, &entry, 1};
            results.parameters.worldToCamera = m_View;
            results.AllocateVisibleLists();
            results.visible[kCullListScene].indices[0] = 0;
            results.visible[kCullListScene].count = 1;
            LightCullingSetup setup;
            setup.worldToClip = m_Projection;
            setup.worldToClip *= m_View;
            ExtractFrustumPlanes(setup.worldToClip, setup.planes);
            setup.planeCount = 6;
            SharedLightData* lights[1] = {spot};
            CullLightRecords(setup, lights, 1, results.activeLights);
            SharedRendererScene* scene = SharedRendererScene::Build(results);
            ASSERT_EQ(1, scene->renderNodeQueue.GetSize());
            scene->lightingSnapshot.ambientSH[0] = scene->lightingSnapshot.ambientSH[9] =
                scene->lightingSnapshot.ambientSH[18] = kAmbient;
            RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
            scene->Retain();
            context->sharedScene = scene;
            context->nodeQueue = &scene->renderNodeQueue;
            context->viewMatrix = m_View;
            context->cameraRect = Rectf{0.0f, 0.0f, 64.0f, 64.0f}; // the additive passes' scissor
            BuildRenderObjectRecords(*context);
            ASSERT_EQ(1u, context->opaqueObjects.size());
            RenderForwardShaderLoop(*context, context->opaqueObjects, results, true, false, false, 0);
            context->Release();
        }

        // Pixel (x, y) sees the wall at ((x + 0.5) / 32 - 1) t z (and likewise y), which the spot's cone
        // maps to the cookie coordinate (x + 0.5) / 64.
        const float t = std::tan(kFov * 0.5f * static_cast<float>(M_PI) / 180.0f);
        // Two pixels for each quadrant. A texel covers 16 pixels, and filtering blends equal
        // texels for coordinates 8 to 23 and 40 to 55; all values here stay in those ranges, away
        // from the borders between quadrants.
        const int pixels[][2] = {{12, 12}, {20, 16}, {44, 12}, {52, 20}, {12, 44}, {20, 52}, {44, 44}, {52, 52}};
        for (const auto& px : pixels)
        {
            const Vector3f p(((px[0] + 0.5f) / 32.0f - 1.0f) * t * kQuadZ, ((px[1] + 0.5f) / 32.0f - 1.0f) * t * kQuadZ,
                             kQuadZ);
            // Dividing by 16 turns a pixel into its texel. Pixel (44, 12) is texel (2, 0) with
            // alpha 0, so the ambient alone is left and the expected colour is 23, 20, 18.
            const float alpha = CookieQuadrantAlpha(px[0] / 16, px[1] / 16) / 255.0f;
            const Vector3f toLight = spot->GetPosition() - p;
            const float ndl = std::max(Dot(Vector3f(0, 0, -1), Normalize(toLight)), 0.0f);
            // The same falloff as in Reference. Straight ahead the wall is 4 away: 25 x 16 / 400 =
            // 1, so half the light arrives.
            const float atten = 1.0f / (1.0f + 25.0f * Dot(toLight, toLight) / (spot->m_Range * spot->m_Range));
            const float albedo[3] = {kAlbedo.r, kAlbedo.g, kAlbedo.b};
            int want[3];
            for (int c = 0; c < 3; ++c)
            {
                const float lit = kAmbient + spot->shaderRecord.color[c] * ndl * atten * alpha;
                want[c] = static_cast<int>(std::clamp(albedo[c] * lit, 0.0f, 1.0f) * 255.0f + 0.5f);
            }
            SCOPED_TRACE(testing::Message() << "pixel " << px[0] << "," << px[1] << ", cookie alpha " << alpha);
            ExpectNear(Pixel(px[0], px[1]), LivePixel{want[0], want[1], want[2]}, "through the cookie");
        }
    }
    // The light goes before the cookie its record was filled from, and the wall before its mesh.
    spot->Release();
    DestroyGameObjectTree(go);
    DestroySingleObject(mesh);
    DestroySingleObject(cookie);
}
