// The planar mirror: its matrices (the reflection, the camera-space clip plane and the oblique
// near plane that clips exactly at the mirror), and its life with real reflection renders: no
// camera without a live enabled renderer and material, one reflection camera per rendering camera
// sharing one texture, a new texture when the size changes, released on disable, no recursion, and
// the guard, the pixel-light count and the culling restored when a step throws; bad sizes and
// scales render nothing and keep the materials (one warning).
#include "Game/Core/GameNames.h"
#include "Game/Scripts/Scene/PlanarMirror.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/MaterialTestSupport.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>

namespace PlanarMirrorTests
{
using Game::PlanarMirror;
using TarvoEngine::Camera;
using TarvoEngine::Matrix4x4;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

class PlanarMirrorMathsTest : public GameTest::GameFixture
{
};

TEST_F(PlanarMirrorMathsTest, TheReflectionSignsAndTheObliqueNearPlane)
{
    Matrix4x4 r = Matrix4x4::get_identity();
    PlanarMirror::ReflectionMatrix(r, Vector4{0, 1, 0, 0});
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(r.get_Item(row, col), row != col ? 0.0f : row == 1 ? -1.0f : 1.0f) << row << col;
    // A plane off the origin mirrors its points onto themselves and the origin to twice the distance.
    PlanarMirror::ReflectionMatrix(r, Vector4{0, 1, 0, -2});
    EXPECT_EQ(r.MultiplyPoint(Vector3{3, 2, 1}), (Vector3{3, 2, 1}));
    EXPECT_EQ(r.MultiplyPoint(Vector3{0, 0, 0}), (Vector3{0, 4, 0}));

    const struct
    {
        float in, out;
    } signs[] = {{-0.5f, -1.0f}, {0.0f, 0.0f}, {2.0f, 1.0f}};
    for (const auto& s : signs)
        EXPECT_EQ(PlanarMirror::SignOf(s.in), s.out) << s.in;

    // A perspective projection (60 degrees, aspect 1, near 0.3, far 100) and a slanted plane through
    // (0, 0, -5) in camera space, facing away from the camera.
    const float f = 1.0f / std::tan(30.0f * TarvoEngine::Mathf::Deg2Rad), nearZ = 0.3f, farZ = 100.0f;
    Matrix4x4 p = Matrix4x4::get_zero();
    p.m00 = f;
    p.m11 = f;
    p.m22 = -(farZ + nearZ) / (farZ - nearZ);
    p.m23 = -2.0f * farZ * nearZ / (farZ - nearZ);
    p.m32 = -1.0f;
    const Vector3 n = Vector3{0.0f, 0.3f, -1.0f}.get_normalized();
    const Vector4 clip{n.x, n.y, n.z, Vector3::Dot(n, Vector3{0, 0, 5})};
    Matrix4x4 oblique = p;
    ASSERT_TRUE(PlanarMirror::ObliqueProjection(oblique, clip));
    const struct
    {
        const char* what;
        Vector3 point;
        int side; // 0 on the near plane, -1 outside before it, 1 inside
    } points[] = {
        {"on the plane", {0.0f, 1.0f, -4.7f}, 0},
        {"on the plane, aside", {1.5f, -2.0f, -5.6f}, 0},
        {"behind it (nearer the camera)", {0.0f, 0.0f, -4.0f}, -1},
        {"beyond it", {0.0f, 0.0f, -8.0f}, 1},
    };
    for (const auto& c : points)
    {
        const Vector4 h = oblique * Vector4{c.point.x, c.point.y, c.point.z, 1.0f};
        if (c.side == 0)
        {
            EXPECT_NEAR(h.z, -h.w, 1e-4f) << c.what;
        }
        else
        {
            EXPECT_EQ(h.z > -h.w, c.side > 0) << c.what;
        }
        // The other rows are the projection's own.
        const Vector4 plain = p * Vector4{c.point.x, c.point.y, c.point.z, 1.0f};
        EXPECT_EQ(h.x, plain.x);
        EXPECT_EQ(h.w, plain.w);
    }
    // A plane through the eye has no oblique form: the projection stays.
    Matrix4x4 kept = p;
    EXPECT_FALSE(PlanarMirror::ObliqueProjection(kept, Vector4{0, 0, 0, 0}));
    EXPECT_TRUE(kept.Equals(p));
}

class PlanarMirrorTest : public GameTest::MaterialFixture
{
  protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        // The reflection cameras really render, on the null device.
        m_DeviceScope.emplace(&SetGfxDevice, &m_Device, GetGfxDevicePtr());
        m_RealDeviceScope.emplace(&SetRealGfxDevice, &m_Device, nullptr);
        m_Caps = GetGraphicsCaps();
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32] = true;
        m_PreviousQuality = GetManagerByIndexUnchecked(kQualitySettings);
        m_Quality = Object::Produce(::TypeOf<::QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Quality->ResetDefaults();
        SetManagerByIndex(kQualitySettings, m_Quality);
        TarvoEngine::QualitySettings::set_pixelLightCount(3);
        main = Camera::get_main();
        placeholder = TarvoEngine::Texture2D::Create(4, 4);
    }
    void TearDown() override
    {
        for (const qv::Ref<PlanarMirror>& m : m_Mirrors)
            if (qv::IsLive(m.get()))
                m->OnDisable();
        TarvoEngine::Object::DestroyImmediate(placeholder);
        for (const qv::Ref<TarvoEngine::Mesh>& mesh : m_Meshes)
            TarvoEngine::Object::DestroyImmediate(mesh);
        MaterialFixture::TearDown();
        SetManagerByIndex(kQualitySettings, m_PreviousQuality);
        DestroySingleObject(m_Quality);
        GetGraphicsCaps() = m_Caps;
        m_RealDeviceScope.reset();
        m_DeviceScope.reset();
    }
    // A mirror quad at y 0 facing up; its first material carries the reflection-texture property.
    qv::Ref<PlanarMirror> Mirror(const char* name, int32_t slots = 2)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::Renderer> r = RendererOn(go, slots);
        if (slots > 0)
        {
            // As a shader declaring the property would: a texture slot, holding the placeholder.
            qv::Ref<TarvoEngine::Material> first = r->get_sharedMaterials()->Data()[0];
            FastPropertyName name;
            name.index = TarvoEngine::Shader::PropertyToID(TextureProperty());
            static_cast<::Material*>(GetCachedNativePointer(first.get()))->GetSavedProperties().m_TexEnvs[name];
            first->SetTextureScale(TextureProperty(), TarvoEngine::Vector2{1, 1});
            first->SetTexture(TextureProperty(), placeholder);
        }
        qv::Ref<PlanarMirror> m = Add<PlanarMirror>(go);
        m_Mirrors.push_back(m);
        return m;
    }
    // A quad mesh on the mirror's object: `origin` plus the two edges.
    void Surface(const qv::Ref<PlanarMirror>& mirror, Vector3 origin, Vector3 first, Vector3 second)
    {
        qv::Ref<TarvoEngine::Mesh> mesh = TarvoEngine::Mesh::Create();
        auto v = qv::Array<Vector3>::New(4);
        v->Data()[0] = origin;
        v->Data()[1] = origin + first;
        v->Data()[2] = origin + first + second;
        v->Data()[3] = origin + second;
        auto t = qv::Array<int32_t>::New(6);
        const int32_t order[] = {0, 1, 2, 0, 2, 3};
        std::copy(std::begin(order), std::end(order), t->Data());
        mesh->set_vertices(v);
        mesh->set_triangles(t);
        mesh->RecalculateBounds();
        Add<TarvoEngine::MeshFilter>(mirror->get_gameObject())->set_sharedMesh(mesh);
        m_Meshes.push_back(mesh);
    }
    qv::Ref<Camera> SecondCamera()
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Second Camera");
        go->get_transform()->set_position(Vector3{2, 3, -6});
        return Add<Camera>(go);
    }
    static qv::Ref<System::String> TextureProperty()
    {
        return System::String::FromUtf8(Game::Names::kMirrorReflectionTextureProperty);
    }
    static qv::Ref<System::String> MatrixProperty()
    {
        return System::String::FromUtf8(Game::Names::kMirrorProjectionMatrixProperty);
    }
    static qv::Ref<TarvoEngine::Material> MaterialOf(const qv::Ref<PlanarMirror>& m, int32_t i)
    {
        return m->get_gameObject()->GetComponent<TarvoEngine::Renderer>()->get_sharedMaterials()->Data()[i];
    }
    // The texture the material holds under the reflection property, by instance ID.
    static int32_t TextureIdOf(const qv::Ref<TarvoEngine::Material>& material)
    {
        auto* native = static_cast<::Material*>(GetCachedNativePointer(material.get()));
        return native->GetTextureInstanceID(TarvoEngine::Shader::PropertyToID(TextureProperty()));
    }
    static size_t Warnings(const char* text)
    {
        size_t n = 0;
        for (const std::string& line : GameTest::LogLines())
            if (line.rfind("2 ", 0) == 0 && line.find(text) != std::string::npos)
                ++n;
        return n;
    }

    qv::Ref<Camera> main;
    qv::Ref<TarvoEngine::Texture2D> placeholder;
    std::vector<qv::Ref<PlanarMirror>> m_Mirrors;
    std::vector<qv::Ref<TarvoEngine::Mesh>> m_Meshes;
    GraphicsCaps m_Caps;
    Object* m_PreviousQuality = nullptr;
    Object* m_Quality = nullptr;
    GfxDeviceNull m_Device;
    std::optional<ScopedGlobal<GfxDevice*>> m_DeviceScope, m_RealDeviceScope;
};

TEST_F(PlanarMirrorTest, OneReflectionCameraPerRenderingCameraAllDrawingIntoOneTexture)
{
    qv::Ref<PlanarMirror> mirror = Mirror("Mirror");
    mirror->RenderReflection(main);
    ASSERT_EQ(mirror->get_ReflectionCameras()->get_Count(), 1);
    qv::Ref<TarvoEngine::RenderTexture> texture = mirror->get_ReflectionTexture();
    ASSERT_TRUE(qv::IsLive(texture.get()));
    EXPECT_EQ(texture->get_width(), 256);
    EXPECT_EQ(texture->get_height(), 256);
    EXPECT_EQ(TextureIdOf(MaterialOf(mirror, 0)), texture->GetInstanceID());
    EXPECT_FALSE(MaterialOf(mirror, 1)->HasProperty(TextureProperty())) << "only materials with the property";
    EXPECT_TRUE(MaterialOf(mirror, 1)->HasProperty(MatrixProperty())) << "the matrix goes to every material";
    qv::Ref<Camera> reflection = qv::As<Camera>(mirror->get_ReflectionCameras()->get_Item(main));
    ASSERT_TRUE(qv::IsLive(reflection.get()));
    EXPECT_FALSE(reflection->get_enabled()) << "it renders only on request";
    EXPECT_EQ(reflection->get_targetTexture().get(), texture.get());
    EXPECT_EQ(reflection->get_cullingMask(), ~PlanarMirror::kHiddenLayerMask) << "layer 4 never reflects";
    EXPECT_TRUE(qv::IsLive(reflection->get_gameObject()->GetComponent<TarvoEngine::Skybox>().get()));
    EXPECT_EQ(int32_t(reflection->get_gameObject()->get_hideFlags()), 61);
    // The reflection camera rendered the mirror too: the guard kept it from a camera of its own.
    mirror->RenderReflection(main);
    EXPECT_EQ(mirror->get_ReflectionCameras()->get_Count(), 1) << "the same camera again";
    mirror->RenderReflection(SecondCamera());
    EXPECT_EQ(mirror->get_ReflectionCameras()->get_Count(), 2);
    EXPECT_EQ(mirror->get_ReflectionTexture().get(), texture.get()) << "one texture for both";
    EXPECT_EQ(TarvoEngine::QualitySettings::get_pixelLightCount(), 3) << "restored after each render";
    EXPECT_FALSE(PlanarMirror::get_InsideRendering());

    // A new size replaces the texture at the next render; a disable releases all.
    mirror->textureSize = 512;
    EXPECT_EQ(mirror->get_ReflectionTexture().get(), texture.get()) << "not before the next render";
    mirror->RenderReflection(main);
    EXPECT_FALSE(qv::IsLive(texture.get()));
    EXPECT_EQ(mirror->get_ReflectionTexture()->get_width(), 512);
    mirror->OnDisable();
    EXPECT_TRUE(mirror->get_ReflectionTexture().IsNull());
    EXPECT_EQ(mirror->get_ReflectionCameras()->get_Count(), 0);
    EXPECT_FALSE(qv::IsLive(reflection.get()));
}

TEST_F(PlanarMirrorTest, WithoutALiveEnabledRendererMaterialOrCameraNothingIsMade)
{
    const struct
    {
        const char* what;
        int32_t slots;
        bool rendererEnabled, componentEnabled, camera, inRange;
        int32_t size;
    } cases[] = {
        {"a disabled renderer", 2, false, true, true, true, 256},
        {"no material", 0, true, true, true, true, 256},
        {"a disabled component", 2, true, false, true, true, 256},
        {"no current camera", 2, true, true, false, true, 256},
        {"textureSize 0", 2, true, true, true, false, 0},
        {"textureSize 8192", 2, true, true, true, false, 8192},
    };
    for (const auto& c : cases)
    {
        GameTest::LogLines().clear();
        qv::Ref<PlanarMirror> mirror = Mirror(c.what, c.slots);
        mirror->get_gameObject()->GetComponent<TarvoEngine::Renderer>()->set_enabled(c.rendererEnabled);
        mirror->set_enabled(c.componentEnabled);
        mirror->textureSize = c.size;
        for (int i = 0; i < 3; ++i)
            mirror->RenderReflection(c.camera ? main : nullptr);
        EXPECT_EQ(mirror->get_ReflectionCameras()->get_Count(), 0) << c.what;
        EXPECT_TRUE(mirror->get_ReflectionTexture().IsNull()) << c.what;
        if (c.slots > 0)
        {
            EXPECT_FALSE(MaterialOf(mirror, 1)->HasProperty(MatrixProperty())) << c.what;
        }
        EXPECT_EQ(Warnings("textureSize outside 1-4096"), c.inRange ? 0u : 1u) << c.what;
    }
}

TEST_F(PlanarMirrorTest, AThrowingStepOrADegenerateScaleLeavesTheGuardLightsAndMaterialsAsTheyWere)
{
    // A null material slot after the first: setting the properties throws midway.
    qv::Ref<PlanarMirror> broken = Mirror("Broken Mirror");
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> slots =
        broken->get_gameObject()->GetComponent<TarvoEngine::Renderer>()->get_sharedMaterials();
    slots->Data()[1] = nullptr;
    broken->get_gameObject()->GetComponent<TarvoEngine::Renderer>()->set_sharedMaterials(slots);
    EXPECT_ANY_THROW(broken->RenderReflection(main));
    EXPECT_FALSE(PlanarMirror::get_InsideRendering()) << "one error never switches the mirrors off";
    EXPECT_EQ(TarvoEngine::QualitySettings::get_pixelLightCount(), 3);
    qv::Ref<PlanarMirror> other = Mirror("Other Mirror");
    other->RenderReflection(main);
    EXPECT_EQ(other->get_ReflectionCameras()->get_Count(), 1) << "the next mirror still renders";

    // A zero scale axis: no reflection, the materials untouched, one warning.
    GameTest::LogLines().clear();
    qv::Ref<PlanarMirror> flat = Mirror("Flat Mirror");
    flat->get_transform()->set_localScale(Vector3{1, 0, 1});
    for (int i = 0; i < 3; ++i)
        flat->RenderReflection(main);
    EXPECT_EQ(TextureIdOf(MaterialOf(flat, 0)), placeholder->GetInstanceID());
    EXPECT_FALSE(MaterialOf(flat, 1)->HasProperty(MatrixProperty()));
    EXPECT_EQ(Warnings("degenerate projection"), 1u);
    EXPECT_FALSE(PlanarMirror::get_InsideRendering());
}
TEST_F(PlanarMirrorTest, AMirrorThatAReflectionCameraDrawsRendersNoReflectionForIt)
{
    // A floor mirror and a wall mirror above it, both in the main camera's view: the floor's
    // reflection camera draws the wall, whose callback then finds the guard set.
    main->get_transform()->set_position(Vector3{0, 3, -10});
    main->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(15, 0, 0));
    qv::Ref<PlanarMirror> floor = Mirror("Floor Mirror");
    Surface(floor, Vector3{-5, 0, -5}, Vector3{0, 0, 20}, Vector3{10, 0, 0});
    qv::Ref<PlanarMirror> wall = Mirror("Wall Mirror");
    wall->normal = Vector3{0, 0, -1};
    Surface(wall, Vector3{-1, 1, 5}, Vector3{0, 2, 0}, Vector3{2, 0, 0});
    main->Render();
    ASSERT_EQ(floor->get_ReflectionCameras()->get_Count(), 1);
    ASSERT_EQ(wall->get_ReflectionCameras()->get_Count(), 1) << "none for the floor's reflection camera";
    EXPECT_TRUE(wall->get_ReflectionCameras()->ContainsKey(main));
    EXPECT_FALSE(PlanarMirror::get_InsideRendering());
}
} // namespace PlanarMirrorTests
