// The shader utilities: the drivers feed only the materials of their shader's name (the renderer's
// own copies), in world or local space, the plane's normal and distance, the transform driver's
// named outputs only; a target without a renderer warns; the level of detail follows the quality
// level, written only on a change; the warm-up renders each marked material once per light added,
// nothing without lights (still logging each material), skips a marker index past the materials
// with an assertion, and gives its target texture back.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/Scene/ShaderUtilities.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::ShaderUtilitiesSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// The components reach the quality level, the global level of detail and the camera's render call
// through internal calls, which SetUp swaps for the three functions below. A test sets the quality
// here and afterwards reads what was written and how often a render was asked for. SetUp clears
// all three, so the counts belong to one test.
int32_t g_Quality = 0;
std::vector<int32_t> g_Lods;
int g_Renders = 0;
int32_t GetQuality()
{
    return g_Quality;
}
// Keeps every write in order rather than the last value, so a repeated write of the same level of
// detail is seen too.
void SetLod(int32_t lod)
{
    g_Lods.push_back(lod);
}
// Only counts: nothing is drawn, so the warm-up can run without a working graphics device behind
// the camera.
void CountRender(qv::Ref<TarvoEngine::Camera>)
{
    ++g_Renders;
}

// Compared with a tolerance, because rotating a unit vector leaves tiny remainders where an exact
// 0 is expected. A component that is not a number makes the result false.
bool Near(Vector4 a, Vector4 b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f &&
           std::fabs(a.w - b.w) < 1e-4f;
}

class ShaderUtilitiesTest : public MaterialFixture
{
  protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        g_Quality = 0;
        g_Lods.clear();
        g_Renders = 0;
        quality.emplace(TarvoEngine::icall::QualitySettings_GetQualityLevel, &GetQuality);
        lod.emplace(TarvoEngine::icall::Shader_set_globalMaximumLOD, &SetLod);
        render.emplace(TarvoEngine::icall::Camera_Render, &CountRender);
    }
    void TearDown() override
    {
        render.reset();
        lod.reset();
        quality.reset();
        MaterialFixture::TearDown();
        // The materials handed to natives are built on these shaders, so the shaders stay alive
        // until the base TearDown has run.
        for (::Shader* s : shaders)
            DestroySingleObject(s);
    }
    // The two names serve different checks: the drivers choose materials by the shader's name,
    // while the warm-up logs the material's. Each call makes a new shader, so two vases share
    // shader names but no shader object.
    qv::Ref<TarvoEngine::Material> Of(const char* shader, const char* name)
    {
        auto* s =
            static_cast<::Shader*>(Object::Produce(::TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        s->SetName(shader);
        shaders.push_back(s);
        ::Material* m = ::Material::CreateMaterial(s, 0);
        m->SetName(name);
        // Registered with the base fixture, while the shader is kept in this class's own list.
        natives.push_back(m);
        return qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(m));
    }
    // "Vase" with a glass and a wood material.
    qv::Ref<TarvoEngine::GameObject> Vase()
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Vase");
        qv::Ref<TarvoEngine::Renderer> r = RendererOn(go, 2);
        auto list = qv::Array<qv::Ref<TarvoEngine::Material>>::New(2);
        // The order matters to the tests: slot 0 is the glass that gets driven and slot 1 the wood
        // that must stay untouched.
        list->Data()[0] = Of("Glass", "Vase Glass");
        list->Data()[1] = Of("Wood", "Vase Wood");
        r->set_sharedMaterials(list);
        return go;
    }
    // Reads the renderer's own materials and not the shared ones set in Vase, since the drivers
    // write to those copies.
    static qv::Ref<TarvoEngine::Material> Slot(const qv::Ref<TarvoEngine::GameObject>& go, int32_t i)
    {
        return go->GetComponent<TarvoEngine::Renderer>()->get_materials()->Data()[i];
    }
    static Vector4 VectorOf(const qv::Ref<TarvoEngine::GameObject>& go, int32_t slot, const char* name)
    {
        return Slot(go, slot)->GetVector(Text(name));
    }
    std::vector<::Shader*> shaders;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::QualitySettings_GetQualityLevel)>> quality;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Shader_set_globalMaximumLOD)>> lod;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Camera_Render)>> render;
};

TEST_F(ShaderUtilitiesTest, TheDirectionDriverFeedsOnlyItsShadersMaterialsInWorldOrLocalSpace)
{
    const struct
    {
        // The last two names differ from the real one by a trailing space and by case. They must
        // match nothing, so the comparison has to be exact.
        const char* shader;
        bool localSpace;
        Vector4 glass; // the wood material is never driven
    } cases[] = {
        {"Glass", false, {1, 0, 0, 0}},
        {"Glass", true, {0, 0, -1, 0}},
        {"Glass ", false, {0, 0, 0, 0}},
        {"glass", false, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.shader << "' " << c.localSpace);
        qv::Ref<TarvoEngine::GameObject> vase = Vase();
        qv::Ref<TarvoEngine::GameObject> sun = Make("Sun");
        // A quarter turn about y takes forward from +z to +x, which is the world-space answer (1,
        // 0, 0).
        sun->get_transform()->set_rotation(Quaternion::AngleAxis(90.0f, Vector3{0, 1, 0}));
        qv::Ref<Game::ShaderDirectionDriver> driver = Add<Game::ShaderDirectionDriver>(Make("Driver"));
        // Local space means the driver's own. Undoing its -90 degrees turns the sun's (1, 0, 0) by
        // +90 to (0, 0, -1). The vase is not rotated, so using its space would leave (1, 0, 0).
        driver->get_transform()->set_rotation(Quaternion::AngleAxis(-90.0f, Vector3{0, 1, 0}));
        driver->target = vase;
        driver->shaderName = Text(c.shader);
        driver->source = sun->get_transform();
        driver->localSpace = c.localSpace;
        driver->propertyName = Text("_SunDir");
        driver->Start();
        driver->Update();
        // A vector nobody has set reads as zero, so zero here means that the driver did not write.
        EXPECT_TRUE(Near(VectorOf(vase, 0, "_SunDir"), c.glass));
        EXPECT_TRUE(Near(VectorOf(vase, 1, "_SunDir"), Vector4{0, 0, 0, 0}));
        // Without a source nothing is set.
        driver->source = nullptr;
        // A value that no direction can have, so even a driver that wrote zero for its missing
        // source would be noticed.
        Slot(vase, 0)->SetVector(Text("_SunDir"), Vector4{5, 5, 5, 5});
        driver->Update();
        EXPECT_TRUE(Near(VectorOf(vase, 0, "_SunDir"), Vector4{5, 5, 5, 5}));
    }
}

TEST_F(ShaderUtilitiesTest, ThePlaneAndTransformDriversSetTheirValuesAndOnlyNamedOutputs)
{
    qv::Ref<TarvoEngine::GameObject> vase = Vase();
    qv::Ref<TarvoEngine::GameObject> bare = Make("Bare");
    auto targets = qv::New<Game::GameObjectList>();
    targets->Add(vase);
    // The null entry has to be passed over silently: the single assertion counted below belongs to
    // the bare object.
    targets->Add(nullptr);
    targets->Add(bare);
    qv::Ref<TarvoEngine::GameObject> mirror = Make("Mirror");
    mirror->get_transform()->set_position(Vector3{0, 0, 3});
    // Turned round, the plane faces (0, 0, -1). Its distance is the normal dotted with the
    // position (0, 0, 3), which is -3.
    mirror->get_transform()->set_rotation(Quaternion::AngleAxis(180.0f, Vector3{0, 1, 0}));
    qv::Ref<Game::ShaderPlaneDriver> plane = Add<Game::ShaderPlaneDriver>(mirror);
    plane->targets = targets;
    plane->shaderName = Text("Glass");
    // Created before Start, because it has to be collecting when Start raises the assertion.
    FailedAsserts asserts;
    plane->Start();
    ASSERT_EQ(asserts.size(), 1u) << "the target without a renderer";
    EXPECT_NE(asserts[0].find("Bare"), std::string::npos);
    // One bad target must not stop the others: the vase is still driven after the assertion.
    plane->Update();
    EXPECT_TRUE(Near(VectorOf(vase, 0, Game::Names::kShaderPlaneNormal), Vector4{0, 0, -1, 0}));
    EXPECT_NEAR(Slot(vase, 0)->GetFloat(Text(Game::Names::kShaderPlaneDistance)), -3.0f, 1e-4f);

    // Same order as the wanted values further down, which are compared with these names by index.
    const char* names[] = {"_Fwd", "_Up", "_Right", "_Pos"};
    for (bool named : {false, true})
    {
        SCOPED_TRACE(named ? "forward and position named" : "no names");
        qv::Ref<TarvoEngine::GameObject> target = Vase();
        auto list = qv::New<Game::GameObjectList>();
        list->Add(target);
        qv::Ref<Game::ShaderTransformDriver> driver = Add<Game::ShaderTransformDriver>(Make("Pose"));
        // Three different components, so swapped axes would show.
        driver->get_transform()->set_position(Vector3{1, 2, 3});
        driver->targets = list;
        driver->shaderName = Text("Glass");
        if (named)
        {
            driver->forwardProperty = Text(names[0]);
            driver->positionProperty = Text(names[3]);
        }
        driver->Start();
        driver->Update();
        // The pose is not rotated, so forward is +z. Up and right are zero, not the axes they
        // really have, because those two outputs are never named.
        const Vector4 wanted[] = {{0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 3, 0}};
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Near(VectorOf(target, 0, names[i]), named ? wanted[i] : Vector4{0, 0, 0, 0})) << names[i];
    }
}

TEST_F(ShaderUtilitiesTest, TheLevelOfDetailFollowsTheQualityLevelOnlyWhenItChanges)
{
    qv::Ref<Game::ShaderLodByQuality> lods = Add<Game::ShaderLodByQuality>(Make("Lod"));
    EXPECT_EQ(lods->appliedLod, 600);
    // Seven updates give three writes. Level 0 is written at once because 100 differs from the
    // starting 600. Level 5 is written although 600 was the starting value, because 300 was
    // applied in between.
    for (int32_t level : {0, 0, 0, 2, 2, 5, 5})
    {
        g_Quality = level;
        lods->Update();
    }
    EXPECT_EQ(g_Lods, (std::vector<int32_t>{100, 300, 600}));
    qv::Ref<Game::ShaderLodByQuality> top = Add<Game::ShaderLodByQuality>(Make("Top"));
    top->Update();
    EXPECT_EQ(g_Lods.size(), 3u) << "level 5 is the start value: nothing written";
}

TEST_F(ShaderUtilitiesTest, TheWarmUpRendersEachMarkedMaterialPerLightAndGivesItsTargetBack)
{
    qv::Ref<TarvoEngine::GameObject> vase = Vase();
    qv::Ref<Game::ShaderWarmupTarget> all = Add<Game::ShaderWarmupTarget>(vase);
    all->allMaterials = true;
    qv::Ref<TarvoEngine::GameObject> cup = Vase();
    // Only the object is renamed; its materials are still called Vase Glass and Vase Wood. The
    // assertion text can thus be told apart, while the log shows the wood twice.
    cup->set_name(Text("Cup"));
    qv::Ref<Game::ShaderWarmupTarget> some = Add<Game::ShaderWarmupTarget>(cup);
    some->materialIndices = qv::Array<int32_t>::New(2);
    // The bad index comes first, so the wood at index 1 is only warmed if the loop goes on after
    // the assertion.
    some->materialIndices->Data()[0] = 9;
    some->materialIndices->Data()[1] = 1;
    qv::Ref<TarvoEngine::GameObject> rig = Make("Warm-up");
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(rig);
    qv::Ref<TarvoEngine::GameObject> preview = Make("Preview");
    RendererOn(preview, 1);
    FrameClock clock; // the warm-up's stopwatch reads real time
    // The target texture is made on the null device.
    GfxDeviceNull device;
    ScopedGlobal<GfxDevice*> deviceScope(&SetGfxDevice, &device, GetGfxDevicePtr());
    ScopedGlobal<GfxDevice*> realDeviceScope(&SetRealGfxDevice, &device, nullptr);
    // Both rounds use the same rig, markers and camera, so the second also shows that the first
    // left them usable.
    for (int32_t lightCount : {2, 0})
    {
        SCOPED_TRACE(lightCount);
        g_Renders = 0;
        qv::Ref<Game::ShaderWarmup> warmup = Add<Game::ShaderWarmup>(rig);
        warmup->warmupCamera = camera;
        warmup->previewObject = preview->get_transform();
        warmup->lights = qv::Array<qv::Ref<TarvoEngine::Behaviour>>::New(lightCount);
        for (int32_t i = 0; i < lightCount; ++i)
            warmup->lights->Data()[i] = Add<TarvoEngine::Light>(Make("Warm Lamp"));
        // The log is not cleared between rounds, so reading starts at the lines this round adds.
        const size_t logged = LogLines().size();
        FailedAsserts asserts;
        warmup->Start();
        ASSERT_EQ(asserts.size(), 1u) << "index 9 of 2";
        EXPECT_NE(asserts[0].find("Cup"), std::string::npos);
        std::vector<std::string> warmed;
        // Cuts each line down to what follows its first colon and space, which leaves the
        // material's name.
        for (size_t i = logged; i < LogLines().size(); ++i)
            if (LogLines()[i].find("Shader warm-up: ") != std::string::npos)
                warmed.push_back(LogLines()[i].substr(LogLines()[i].find(": ") + 2));
        // Each marker's materials (the other indices of a marker still used), in either marker order.
        ASSERT_EQ(warmed.size(), 3u);
        EXPECT_EQ(std::count(warmed.begin(), warmed.end(), "Vase Wood"), 2);
        // The vase gives two materials and the cup one: 3 * 2 = 6 renders with two lights, and
        // none without lights although all three names are still logged.
        EXPECT_EQ(g_Renders, 3 * lightCount);
        EXPECT_FALSE(camera->get_enabled());
        EXPECT_TRUE(camera->get_targetTexture().IsNull());
    }
}
} // namespace GameTest::ShaderUtilitiesSuite
