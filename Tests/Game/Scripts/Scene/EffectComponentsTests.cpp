// The effect components: the particle player's choice (systems never started included) and its
// saved record; the pointer pan in real time (the range raised to 0.1, easing back from the centre,
// a screen without size); the plane projection's one shared instance and its plane or near-plane
// geometry in local space (the plane winning, zero near-plane axes keeping their values); the clip
// plane's normal and distance.
#include "Game/Scripts/Scene/PanWithMouse.h"
#include "Game/Scripts/Scene/ParticlePlayer.h"
#include "Game/Scripts/Scene/PlaneProjectionMaterial.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/ScopedRealTime.h"

#include <limits>
#include <optional>

namespace GameTest::EffectComponentsSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;
namespace L = Game::GraphRuntimeLiterals;

// The initializer runs for its side effect, adding the particle system class to the suite's list
// during static initialization; the bool only gives the call a place to stand.
const bool s_EffectParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

Vector3& PointerAt()
{
    static Vector3 at;
    return at;
}
void PointerPosition(Vector3& p)
{
    p = PointerAt();
}
int32_t NoScreenSize()
{
    return 0;
}

class EffectComponentsTest : public MaterialFixture
{
  protected:
    void TearDown() override
    {
        // The base fixture is torn down before the shaders are destroyed, because the materials
        // handed to its natives list were created from them.
        MaterialFixture::TearDown();
        for (::Shader* s : shaders)
            DestroySingleObject(s);
    }
    qv::Ref<TarvoEngine::ParticleSystem> System(const char* name)
    {
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(Make(name).get()));
        ParticleSystem* ps = ::AddComponent<ParticleSystem>(native);
        // Turned off so that a system plays only when the player under test starts it.
        ps->GetSettings().playOnAwake = false;
        return qv::AsObject<TarvoEngine::ParticleSystem>(GetOrCreateScriptingWrapper(ps));
    }
    qv::Ref<TarvoEngine::Material> MaterialOf(const char* shaderName, const char* name)
    {
        // Each call produces a new shader object, even for a name used before, so two materials
        // made with the same name do not share a shader until one is assigned to the other.
        auto* shader =
            static_cast<::Shader*>(Object::Produce(::TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetName(shaderName);
        shaders.push_back(shader);
        ::Material* m = ::Material::CreateMaterial(shader, 0);
        m->SetName(name);
        natives.push_back(m);
        return qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(m));
    }
    static void ExpectVector(const Vector4& v, Vector3 expected, const char* what)
    {
        EXPECT_NEAR(v.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(v.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(v.z, expected.z, 1e-4f) << what;
        // Compared exactly: the vectors are expected with a w of plain 0, which also tells a
        // written value from one with all four components preset.
        EXPECT_EQ(v.w, 0.0f) << what;
    }
    std::vector<::Shader*> shaders;
};

TEST_F(EffectComponentsTest, StoppingNeverStartedSystemsRecordsTheChoiceAndALoadReplaysOrStopsThem)
{
    qv::Ref<Game::ParticlePlayer> player = Add<Game::ParticlePlayer>(Make("Sparks"));
    qv::Ref<TarvoEngine::ParticleSystem> systems[] = {System("A"), System("B")};
    for (const auto& s : systems)
        player->Systems->Add(s);
    // An empty slot in the list, which every later SetPlaying, Start and LoadState has to get
    // past.
    player->Systems->Add(nullptr);
    // Set directly, without starting a system, so the following SetPlaying(false) finds nothing to
    // stop and must still change the recorded choice.
    player->Playing = true;
    player->SetPlaying(false);
    EXPECT_FALSE(player->get_Playing());
    for (const auto& s : systems)
        EXPECT_FALSE(s->get_isPlaying());

    for (const bool saved : {true, false})
    {
        player->SetPlaying(saved);
        qv::Ref<Game::SavedState> record = player->CaptureState();
        EXPECT_EQ(qv::FullNameOf(record->GetClass()), "ParticlePlayerState");
        // Start is made to choose the opposite of the record. With saved true, the systems are
        // stopped here and only the load can set them playing again.
        player->PlayOnStart = !saved;
        player->Start();
        // Asserted before the load, since otherwise the checks after it could pass without
        // LoadState doing anything.
        ASSERT_EQ(systems[0]->get_isPlaying(), !saved);
        player->LoadState(record, 1);
        EXPECT_EQ(player->get_Playing(), saved) << saved;
        for (const auto& s : systems)
            EXPECT_EQ(s->get_isPlaying(), saved) << saved;
    }
}

TEST_F(EffectComponentsTest, ThePanEasesTowardThePointerInRealTimeAndBackToItsStartFromTheCentre)
{
    ScopedRealTime clock(5.0f);
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_INTERNAL_get_mousePosition)> mouse(
        TarvoEngine::icall::Input_INTERNAL_get_mousePosition, &PointerPosition);
    // With a scaled frame time of 0, a pan driven by game time would never move, so the motion
    // below has to come from the real clock.
    s_DeltaTime = 0.0f; // the game stands still
    qv::Ref<TarvoEngine::GameObject> go = Make("Panned");
    const Quaternion start = Quaternion::Euler(10.0f, 20.0f, 0.0f);
    go->get_transform()->set_localRotation(start);
    qv::Ref<Game::PanWithMouse> pan = Add<Game::PanWithMouse>(go);
    pan->Range = 0.0f;
    pan->Start();
    auto frames = [&](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The clock moves before Update, so each frame sees 0.05 s of real time pass.
            ScopedRealTime::Now() += 0.05f;
            pan->Update();
        }
    };
    // The right edge of the 1000 x 500 screen, half way up.
    PointerAt() = Vector3{1000.0f, 250.0f, 0.0f};
    frames(1);
    EXPECT_EQ(pan->Range, 0.1f) << "a range below 0.1 is raised in the first frame";
    qv::Ref<Game::PanWithMouse> unset = Add<Game::PanWithMouse>(Make("Unset"));
    // NaN compares false with everything, so a plain "less than 0.1" test would let it through.
    unset->Range = std::numeric_limits<float>::quiet_NaN();
    unset->Start();
    unset->Update();
    EXPECT_EQ(unset->Range, 0.1f) << "not a number, from scene data";
    // 60 frames of 0.05 s are 3 s, enough for the easing to settle. The pointer is at half height,
    // so the turn is about the vertical axis alone.
    frames(60);
    EXPECT_NEAR(pan->get_Current().x, 1.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(go->get_transform()->get_localRotation(), start), 5.0f, 0.05f)
        << "the full turn about the vertical axis";
    PointerAt() = Vector3{500.0f, 250.0f, 0.0f};
    frames(1);
    EXPECT_GT(pan->get_Current().x, 0.5f) << "eased, not at once";
    // Another 6 s, so that what is left of the eased offset falls under the 0.01 degree limit.
    frames(120);
    EXPECT_LT(Quaternion::Angle(go->get_transform()->get_localRotation(), start), 0.01f);

    // Replaced only from here on, so the frames above still had a screen 1000 wide; with a width
    // of 0 the pointer's share of the screen cannot be computed.
    ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)> empty(TarvoEngine::icall::Screen_get_width,
                                                                             &NoScreenSize);
    const Quaternion before = go->get_transform()->get_localRotation();
    // Far from the centre, so a pan that still followed the pointer would show up as a change of
    // rotation. The exact 0 also rules out NaN, which equals nothing.
    PointerAt() = Vector3{0.0f, 0.0f, 0.0f};
    frames(10);
    EXPECT_EQ(Quaternion::Angle(go->get_transform()->get_localRotation(), before), 0.0f) << "a screen of width 0";
}

TEST_F(EffectComponentsTest, TheSlotsOfTheConfiguredShaderShareOneInstanceAndAnotherShaderKeepsItsMaterial)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Projected");
    qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(go, 0);
    qv::Ref<TarvoEngine::Material> configured = MaterialOf("Test/Projection", "Window");
    qv::Ref<TarvoEngine::Material> other = MaterialOf("Test/Other", "Frame");
    auto slots = qv::Array<qv::Ref<TarvoEngine::Material>>::New(3);
    slots->Data()[0] = configured;
    slots->Data()[1] = MaterialOf("Test/Projection", "Window copy");
    // Now slots 0 and 1 are different materials with the same shader object, which shows that
    // slots are matched by shader and not by material.
    slots->Data()[1]->set_shader(configured->get_shader());
    slots->Data()[2] = other;
    renderer->set_sharedMaterials(slots);
    qv::Ref<Game::PlaneProjectionMaterial> projection = Add<Game::PlaneProjectionMaterial>(go);
    projection->ProjectedMaterial = configured;
    // Start puts the shared instance into ProjectedMaterial, so the slots are compared with that
    // field afterwards, while `configured` still refers to the material it was made from.
    projection->Start();
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> after = renderer->get_sharedMaterials();
    ASSERT_EQ(after->Length(), 3);
    EXPECT_EQ(after->Data()[0].get(), projection->ProjectedMaterial.get());
    EXPECT_EQ(after->Data()[1].get(), projection->ProjectedMaterial.get());
    EXPECT_EQ(after->Data()[2].get(), other.get());
    EXPECT_NE(projection->ProjectedMaterial.get(), configured.get());
    EXPECT_EQ(projection->ProjectedMaterial->get_name()->ToUtf8(), "Window" + L::ProjectedMaterialSuffix()->ToUtf8());
}

TEST_F(EffectComponentsTest, ThePlaneWinsOverTheCameraAndItsGeometryIsGivenInTheObjectsLocalSpace)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Projected");
    qv::Ref<Game::PlaneProjectionMaterial> projection = Add<Game::PlaneProjectionMaterial>(go);
    projection->ProjectedMaterial = MaterialOf("Test/Projection", "Window");
    qv::Ref<TarvoEngine::GameObject> plane = Make("Unit Plane");
    qv::Ref<TarvoEngine::GameObject> source = Make("Direction");
    // A quarter turn about up takes forward from z to x, hence the expected direction (1, 0, 0).
    source->get_transform()->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    projection->PlaneTransform = plane->get_transform();
    projection->DirectionSource = source->get_transform();
    // Set along with the plane so that both sources are available: origin, normal and axes must
    // come from the plane, while the eye is the camera's position.
    projection->ProjectionCamera = TarvoEngine::Camera::get_main();
    // Start is not called in this test, so ProjectedMaterial is still the material assigned above
    // and `m` stays valid for reading the properties.
    qv::Ref<TarvoEngine::Material> m = projection->ProjectedMaterial;
    const struct
    {
        Vector3 at, origin, eye;
    } cases[] = {
        // A unit plane at the origin: the corner of its 10 x 10 mesh; the main camera at (0, 0, -10).
        {{0.0f, 0.0f, 0.0f}, {-5.0f, 0.0f, -5.0f}, {0.0f, 0.0f, -10.0f}},
        {{1.0f, 2.0f, 3.0f}, {-6.0f, -2.0f, -8.0f}, {-1.0f, -2.0f, -13.0f}},
    };
    for (const auto& c : cases)
    {
        // The object is moved but not turned, so local points are world points minus its position:
        // (-5, 0, -5) - (1, 2, 3) = (-6, -2, -8). Normal, axes and direction must not change with
        // it.
        go->get_transform()->set_position(c.at);
        projection->Update();
        ExpectVector(m->GetVector(L::ProjectionOriginProperty()), c.origin, "origin");
        ExpectVector(m->GetVector(L::ProjectionNormalProperty()), {0.0f, 1.0f, 0.0f}, "normal");
        ExpectVector(m->GetVector(L::ProjectionFirstAxisProperty()), {1.0f, 0.0f, 0.0f}, "first axis");
        ExpectVector(m->GetVector(L::ProjectionSecondAxisProperty()), {0.0f, 0.0f, 1.0f}, "second axis");
        ExpectVector(m->GetVector(L::ProjectionEyeProperty()), c.eye, "eye");
        ExpectVector(m->GetVector(L::ProjectionDirectionProperty()), {1.0f, 0.0f, 0.0f}, "direction");
    }
    // The corner scales with the plane, -5 * 2 = -10 and -5 * 3 = -15, and the axes take the
    // lengths 2 and 3 instead of being normalized. The object returns to the origin so that local
    // and world agree.
    plane->get_transform()->set_localScale(Vector3{2.0f, 1.0f, 3.0f});
    go->get_transform()->set_position(Vector3{0.0f, 0.0f, 0.0f});
    projection->Update();
    ExpectVector(m->GetVector(L::ProjectionOriginProperty()), {-10.0f, 0.0f, -15.0f}, "scaled origin");
    ExpectVector(m->GetVector(L::ProjectionFirstAxisProperty()), {2.0f, 0.0f, 0.0f}, "scaled first axis");
    ExpectVector(m->GetVector(L::ProjectionSecondAxisProperty()), {0.0f, 0.0f, 3.0f}, "scaled second axis");
}

TEST_F(EffectComponentsTest, TheNearPlaneGivesTheAxesOverTheirSquaredLengthAndZeroAxesKeepTheirValues)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Projected");
    qv::Ref<Game::PlaneProjectionMaterial> projection = Add<Game::PlaneProjectionMaterial>(go);
    projection->ProjectedMaterial = MaterialOf("Test/Projection", "Window");
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    projection->ProjectionCamera = camera;
    qv::Ref<TarvoEngine::Material> m = projection->ProjectedMaterial;
    // No plane is set, so the near plane is used; the object stands at the origin unturned, so the
    // world points computed below can be compared directly.
    projection->Update();
    const float near = camera->get_nearClipPlane();
    const Vector3 c00 = camera->ViewportToWorldPoint(Vector3{0.0f, 0.0f, near});
    const Vector3 right = camera->ViewportToWorldPoint(Vector3{1.0f, 0.0f, near}) - c00;
    ExpectVector(m->GetVector(L::ProjectionOriginProperty()), c00, "the near plane's corner");
    ExpectVector(m->GetVector(L::ProjectionNormalProperty()), {0.0f, 0.0f, -1.0f}, "the camera's backward");
    // An edge divided by its squared length has a dot product of 1 with that edge. For an edge of
    // length 0.5 the axis would have length 2, and 0.5 * 2 = 1.
    const Vector4 first = m->GetVector(L::ProjectionFirstAxisProperty());
    EXPECT_NEAR(first.x * right.x + first.y * right.y + first.z * right.z, 1.0f, 1e-4f);

    // Values no update would produce, with w at 7 as well, so any write to these properties is
    // noticed.
    const Vector4 kept{7.0f, 7.0f, 7.0f, 7.0f};
    m->SetVector(L::ProjectionFirstAxisProperty(), kept);
    m->SetVector(L::ProjectionSecondAxisProperty(), kept);
    // At distance 0 the corners of the near plane fall together, so both edges have length 0 and
    // dividing by their square would give values that are not finite.
    camera->set_nearClipPlane(0.0f);
    projection->Update();
    for (auto property : {L::ProjectionFirstAxisProperty(), L::ProjectionSecondAxisProperty()})
    {
        const Vector4 v = m->GetVector(property);
        EXPECT_TRUE(v.x == 7.0f && v.y == 7.0f && v.z == 7.0f && v.w == 7.0f) << property->ToUtf8();
    }
}

TEST_F(EffectComponentsTest, TheClipPlaneSendsItsForwardAndItsDistanceToTheNamedShadersMaterials)
{
    qv::Ref<TarvoEngine::GameObject> target = Make("Clipped");
    qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(target, 0);
    auto slots = qv::Array<qv::Ref<TarvoEngine::Material>>::New(2);
    slots->Data()[0] = MaterialOf(L::ClipPlaneShader()->ToUtf8().c_str(), "Clip");
    slots->Data()[1] = MaterialOf("Test/Other", "Plain");
    renderer->set_sharedMaterials(slots);
    qv::Ref<TarvoEngine::GameObject> go = Make("Clip Plane");
    go->get_transform()->set_position(Vector3{0.0f, 0.0f, 3.0f});
    qv::Ref<Game::ClipPlaneMaterials> clip = Add<Game::ClipPlaneMaterials>(go);
    clip->Targets->Add(target);
    // A null target and one without a renderer sit beside the real one; Start must pass over both
    // and go on.
    clip->Targets->Add(nullptr);
    clip->Targets->Add(Make("No Renderer"));
    clip->Start();
    // Only the material with the clip plane shader is collected, although the renderer has two.
    ASSERT_EQ(clip->Materials->get_Count(), 1);
    clip->Update();
    // The component is compared with the renderer's own materials and not the shared ones, so the
    // values reach this renderer without altering the shared material.
    qv::Ref<TarvoEngine::Material> own = renderer->get_materials()->Data()[0];
    EXPECT_EQ(own.get(), clip->Materials->get_Item(0).get()) << "the renderer's own copy";
    // The plane stands at z = 3 and faces along z, so its distance from the origin along the
    // normal is 0 * 0 + 0 * 0 + 3 * 1 = 3.
    EXPECT_EQ(own->GetFloat(L::ClipPlaneDistanceProperty()), 3.0f);
    ExpectVector(own->GetVector(L::ClipPlaneNormalProperty()), {0.0f, 0.0f, 1.0f}, "normal");
}
} // namespace GameTest::EffectComponentsSuite
