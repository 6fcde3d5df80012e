// Portals: the destination camera's off-axis frustum for a viewer in the window frame (and the
// collapsed windows whose matrix is not set), the viewing side, eyepiece and face fade, and the
// camera animator's blend-in and finish with the portal play node's one Finished and one block.
#include "Game/Camera/Goggles.h"
#include "Game/Core/GameController.h"
#include "Game/Scripts/Nodes/PlayAnimationNodes.h"
#include "Game/Scripts/Scene/Portal.h"
#include "Managed/TarvoEngine/Material.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <cmath>
#include <functional>

namespace GameTest
{
namespace
{
using TarvoEngine::Vector3;

// Checks portals by comparing a PortalSurface's destination camera with numbers worked out by
// hand, and by stepping a clock through fades and camera flights. Surface builds a window at the
// origin and a destination with its camera, and Viewer supplies the camera that looks in. The
// projection tests pass that viewer to UpdateProjection directly, while the visibility test moves
// it and calls UpdateVisibility. The last two tests drive PlayPortalAnimationNode with a
// PortalCameraAnimator and count the input blocks held by a GameController, which therefore has to
// exist before the node's first In.
class PortalTest : public AnimationFixture
{
  protected:
    void TearDown() override
    {
        AnimationFixture::TearDown();
        // The materials are created natively and held here as raw pointers, so they are destroyed
        // by hand, after the base teardown.
        for (::Material* m : materials)
            DestroySingleObject(m);
    }
    qv::Ref<TarvoEngine::GameObject> Placed(const char* name, Vector3 position)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(position);
        return go;
    }
    qv::Ref<TarvoEngine::Camera> Viewer(Vector3 position)
    {
        qv::Ref<TarvoEngine::GameObject> go = Placed("Viewer", position);
        // UpdateVisibility is given no viewer, unlike UpdateProjection, so this camera is marked
        // as the main one.
        go->set_tag(QV_STR(u"MainCamera"));
        return go->AddComponent<TarvoEngine::Camera>();
    }
    // A surface at the origin (its own window frame) with a mesh renderer and a material, and a
    // destination at (50, 0, 0) holding the destination camera below it.
    qv::Ref<Game::PortalSurface> Surface(float scale = 1.0f)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Surface");
        qv::Ref<Game::PortalSurface> surface = go->AddComponent<Game::PortalSurface>();
        // At the origin and unrotated, the window makes a viewer's world position equal to its
        // position in the window frame, so the tests can use the same numbers for both.
        surface->window = go->get_transform();
        qv::Ref<TarvoEngine::GameObject> destination = Placed("Destination", Vector3{50, 0, 0});
        surface->destination = destination->AddComponent<Game::PortalDestination>();
        surface->destination->scale = scale;
        qv::Ref<TarvoEngine::GameObject> far = Make("Destination Camera");
        // With false the camera keeps its local values and lands on the destination; keeping the
        // world position would leave it at local x -50.
        far->get_transform()->SetParent(destination->get_transform(), false);
        far->AddComponent<TarvoEngine::Camera>();
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(go.get()));
        ::Component* renderer = ::AddComponent<MeshRenderer>(native);
        ::Material* material = Material::CreateMaterial(nullptr, 0);
        // Each surface gets a material of its own, so a fade value set on one never shows on
        // another.
        materials.push_back(material);
        surface->surfaceRenderer = qv::AsObject<TarvoEngine::Renderer>(GetOrCreateScriptingWrapper(renderer));
        surface->surfaceRenderer->set_sharedMaterial(
            qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(material)));
        return surface;
    }
    static float Fade(const qv::Ref<Game::PortalSurface>& s)
    {
        return s->surfaceRenderer->get_sharedMaterial()->GetFloat(Game::GraphRuntimeLiterals::PortalFadeProperty());
    }

    std::vector<::Material*> materials;
};

TEST_F(PortalTest, TheDestinationCameraFramesTheWindowFromTheViewersPlace)
{
    const struct
    {
        TarvoEngine::Vector2 windowSize;
        float scale;
    } cases[] = {{{1.0f, 1.0f}, 1.0f}, {{0.5f, 0.25f}, 2.0f}};
    // The viewer stands off centre on both axes, so a symmetric frustum would fail the checks.
    qv::Ref<TarvoEngine::Camera> viewer = Viewer(Vector3{0.2f, 0.1f, -2.0f});
    for (const auto& c : cases)
    {
        qv::Ref<Game::PortalSurface> surface = Surface(c.scale);
        surface->windowSize = c.windowSize;
        surface->UpdateProjection(viewer);
        qv::Ref<TarvoEngine::Camera> camera = surface->GetPortalCamera();
        // The camera takes the viewer's place in the window frame unscaled: x is 0.2 in the second
        // case too, where the scale is 2.
        const Vector3 local = camera->get_transform()->get_localPosition();
        EXPECT_NEAR(local.x, 0.2f, 1e-5);
        EXPECT_NEAR(local.z, -2.0f, 1e-5);
        // ax and ay are the window's centre as seen from the viewer, and windowSize counts as half
        // extents. Case one gives l -1.2, r 0.8, b -1.1, t 0.9. In case two the scale turns 0.5 by
        // 0.25 into 1 by 0.5, so l and r stay and b, t become -0.6, 0.4.
        const float s = c.scale, ax = -0.2f, ay = -0.1f;
        const float l = ax - s * c.windowSize.x, r = ax + s * c.windowSize.x;
        const float b = ay - s * c.windowSize.y, t = ay + s * c.windowSize.y;
        // The near plane lies in the window, 2 in front of the viewer, so the window's edges serve
        // as the frustum's edges without rescaling.
        const float n = 2.0f, f = camera->get_farClipPlane();
        EXPECT_NEAR(surface->get_frustumLeft(), l, 1e-5);
        EXPECT_NEAR(surface->get_frustumRight(), r, 1e-5);
        EXPECT_NEAR(surface->get_frustumBottom(), b, 1e-5);
        EXPECT_NEAR(surface->get_frustumTop(), t, 1e-5);
        EXPECT_NEAR(surface->get_frustumNear(), n, 1e-5);
        EXPECT_FLOAT_EQ(surface->get_frustumFar(), f);
        // The usual off-axis perspective matrix, row by row. In case one the first row is 2, 0,
        // -0.2, 0: 2 * 2 / 2 on the diagonal and (0.8 - 1.2) / 2 for the sideways shift.
        const float rows[4][4] = {{2 * n / (r - l), 0, (r + l) / (r - l), 0},
                                  {0, 2 * n / (t - b), (t + b) / (t - b), 0},
                                  {0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)},
                                  {0, 0, -1, 0}};
        const TarvoEngine::Matrix4x4 m = camera->get_projectionMatrix();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(m.get_Item(row, column), rows[row][column], 1e-5) << row << "," << column;
    }
}

TEST_F(PortalTest, ACollapsedWindowKeepsTheCamerasProjectionAndWarnsOnce)
{
    const struct
    {
        TarvoEngine::Vector2 windowSize;
        float scale;
    } cases[] = {{{1.0f, 1.0f}, 0.0f}, {{0.0f, 1.0f}, 1.0f}};
    // In both cases r - l is 0, the divisor of the matrix's first row. The second case keeps its
    // height, so one collapsed axis is enough to refuse the matrix.
    qv::Ref<TarvoEngine::Camera> viewer = Viewer(Vector3{0.2f, 0.1f, -2.0f});
    for (const auto& c : cases)
    {
        LogLines().clear();
        qv::Ref<Game::PortalSurface> surface = Surface();
        // A good window first, so that the matrix to be kept is one the portal set and not the
        // camera's default.
        surface->UpdateProjection(viewer);
        const TarvoEngine::Matrix4x4 before = surface->GetPortalCamera()->get_projectionMatrix();
        surface->windowSize = c.windowSize;
        surface->destination->scale = c.scale;
        surface->UpdateProjection(viewer);
        // The second call must add no line to the log. Each case has a new surface, and each of
        // those warns once for itself.
        surface->UpdateProjection(viewer);
        EXPECT_FLOAT_EQ(surface->get_frustumLeft(), surface->get_frustumRight()) << "the frustum collapses";
        // The edges are still updated although the matrix is not: both fall on the window's
        // centre, 0 - 0.2.
        EXPECT_FLOAT_EQ(surface->get_frustumLeft(), -0.2f);
        const TarvoEngine::Matrix4x4 after = surface->GetPortalCamera()->get_projectionMatrix();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(after.get_Item(i), before.get_Item(i)) << i;
        ASSERT_EQ(LogLines().size(), 1u);
        EXPECT_EQ(LogLines()[0].substr(0, 2), "2 ");
        EXPECT_NE(LogLines()[0].find("Surface"), std::string::npos) << LogLines()[0];
    }
}

TEST_F(PortalTest, TheViewingSideTheEyepieceAndTheFocusedFaceDecideAndFade)
{
    FrameClock clock;
    qv::Ref<TarvoEngine::Camera> viewer = Viewer(Vector3{0.0f, 0.0f, -2.0f});
    qv::Ref<Game::PortalSurface> surface = Surface();
    surface->gogglesOnly = false;
    // The reference stands between the viewer at z -2 and the window at 0; moving the viewer to z
    // 2 puts it on the other side.
    surface->facingReference = Placed("Facing", Vector3{0.0f, 0.0f, -1.0f})->get_transform();
    surface->face = Add<Game::Face>(Make("Face"));
    // Start picks the fade's first direction from the face, so the face has to be assigned before
    // this call.
    surface->Start();
    EXPECT_FALSE(surface->fadingIn) << "with a face the portal starts fading out";
    surface->face->Enter();
    qv::Ref<TarvoEngine::Camera> camera = surface->GetPortalCamera();

    viewer->get_transform()->set_position(Vector3{0.0f, 0.0f, 2.0f});
    surface->UpdateVisibility();
    EXPECT_FALSE(camera->get_enabled()) << "a viewer behind the facing reference";
    // Plants a half-finished fade; without it a value of 0 after turning back would not prove a
    // reset.
    surface->surfaceRenderer->get_sharedMaterial()->SetFloat(Game::GraphRuntimeLiterals::PortalFadeProperty(), 0.5f);
    viewer->get_transform()->set_position(Vector3{0.0f, 0.0f, -2.0f});
    surface->UpdateVisibility();
    EXPECT_TRUE(camera->get_enabled());
    EXPECT_EQ(Fade(surface), 0.0f) << "turning back resets the fade";
    // Steps of 0.1 s give 0.9 at frame 9. The eleventh step makes up for rounding in the sum of
    // ten, and the exact 1 afterwards shows that the fade is clamped and does not reach 1.1.
    for (int frame = 1; frame <= 11; ++frame)
    {
        clock.Step(0.1);
        surface->UpdateVisibility();
        if (frame == 9)
        {
            EXPECT_NEAR(Fade(surface), 0.9f, 1e-4);
        }
    }
    EXPECT_EQ(Fade(surface), 1.0f) << "one second of fading in";
    surface->face->Exit();
    clock.Step(0.25);
    surface->UpdateVisibility();
    EXPECT_NEAR(Fade(surface), 0.75f, 1e-4) << "an unfocused face fades out";

    surface->gogglesOnly = true;
    surface->UpdateVisibility();
    EXPECT_FALSE(camera->get_enabled()) << "no eyepiece controller: the eyepiece is off";
    qv::Ref<Game::Goggles> goggles = Add<Game::Goggles>(Make("Goggles"));
    goggles->SetOn(true);
    surface->UpdateVisibility();
    EXPECT_TRUE(camera->get_enabled());

    qv::Ref<Game::VisibilityMessage> hide = qv::New<Game::VisibilityMessage>();
    // The message is sent as constructed, with no field set, and that already means hidden. It
    // clears only the flag checked next; the camera follows at the next UpdateVisibility.
    surface->get_gameObject()->SendMessage(Game::VisibilityMessage::MessageName(), hide,
                                           TarvoEngine::SendMessageOptions::RequireReceiver);
    EXPECT_FALSE(surface->active);
    surface->UpdateVisibility();
    EXPECT_FALSE(camera->get_enabled()) << "hidden by the visibility message";
}

TEST_F(PortalTest, TheAnimatorBlendsInAndWithoutAnEndTransformFinishesTheFrameAfterTheClip)
{
    FrameClock clock;
    qv::Ref<Game::GameController> controller = Add<Game::GameController>(Make("Game Controller"));
    qv::Ref<TarvoEngine::Camera> viewer = Viewer(Vector3{0.0f, 0.0f, -2.0f});
    qv::Ref<Game::PortalCameraAnimator> animator = Add<Game::PortalCameraAnimator>(viewer->get_gameObject());
    qv::Ref<TarvoEngine::GameObject> flight = Animated("Flight", {Clip("fly", 3.0f)});
    flight->AddComponent<TarvoEngine::Camera>()->set_nearClipPlane(0.05f);
    qv::Ref<Game::PlayPortalAnimationNode> node = qv::New<Game::PlayPortalAnimationNode>();
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    node->add_Finished(
        qv::MakeDelegate<Game::PlayPortalAnimationNode::Handler, &NodeEventProbe::Finished>(probe.get()));

    // The null is the missing end transform, 0.5 the blend speed and the first true the request
    // for an input block. At that speed the blend takes 2 s, 20 frames of 0.1 s, and so ends well
    // before the 3 s clip.
    node->In(animator, flight, Text("fly"), nullptr, 0.5f, true, false);
    EXPECT_TRUE(animator->busy);
    EXPECT_EQ(controller->InputBlockCount(), 1);
    int clipEndedAt = -1, finishedAt = -1;
    // The bound of 40 frames ends the loop even if Finished never comes.
    for (int frame = 1; frame <= 40 && finishedAt < 0; ++frame)
    {
        Frame();
        clock.Step(0.1);
        // The clip is sampled before the animator runs, so clipEndedAt is the first frame in which
        // the animator can notice the end. The node runs last and can report it in that same
        // frame; run before the animator, it would be one frame late.
        if (clipEndedAt < 0 && !IsPlaying(flight, "fly"))
            clipEndedAt = frame;
        animator->Update();
        node->Update();
        if (frame == 19)
        {
            // Frame 19 stands at about 0.95. Frame 20 is left unchecked because rounding may put
            // it on either side of 1.
            EXPECT_LT(animator->blend, 1.0f);
        }
        if (frame == 21)
        {
            EXPECT_EQ(animator->blend, 1.0f) << "1 / blendSpeed seconds";
        }
        if (Heard("Finished") == 1 && finishedAt < 0)
            finishedAt = frame;
    }
    EXPECT_EQ(finishedAt, clipEndedAt) << "the animator finishes in the frame that finds the clip ended";
    EXPECT_FALSE(animator->busy);
    EXPECT_EQ(animator->blend, 0.0f);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    const Vector3 at = viewer->get_transform()->get_position();
    EXPECT_NEAR(at.x, flight->get_transform()->get_position().x, 1e-3) << "left where the animation put it";
    // Further updates after the end must not raise Finished again, so the count below stays at 1.
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame();
        animator->Update();
        node->Update();
    }
    EXPECT_EQ(Heard("Finished"), 1u);

    // Without an animator the node warns (level 1) and holds nothing; a missing clip is silent.
    LogLines().clear();
    node->In(nullptr, flight, Text("fly"), nullptr, 0.5f, true, false);
    node->In(animator, flight, Text("none"), nullptr, 0.5f, true, false);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("Flight"), std::string::npos) << LogLines()[0];
    // Both calls asked for a block, so 0 shows that an In that cannot start takes none.
    EXPECT_EQ(controller->InputBlockCount(), 0);
}
TEST_F(PortalTest, ThePortalNodeGivesItsOneBlockBackOnEveryWayItsWatchEnds)
{
    qv::Ref<Game::GameController> controller = Add<Game::GameController>(Make("Game Controller"));
    qv::Ref<TarvoEngine::Camera> viewer = Viewer(Vector3{0.0f, 0.0f, -2.0f});
    qv::Ref<Game::PortalCameraAnimator> animator = Add<Game::PortalCameraAnimator>(viewer->get_gameObject());
    qv::Ref<TarvoEngine::GameObject> flight = Animated("Flight", {Clip("fly", 3.0f)});
    qv::Ref<Game::PlayPortalAnimationNode> node = qv::New<Game::PlayPortalAnimationNode>();
    const struct
    {
        const char* way;
        // The entries capture by reference, so they act on whichever animator the loop currently
        // holds, not on the one present when the table was built.
        std::function<void()> end;
    } cases[] = {
        {"re-In without block", [&] { node->In(animator, flight, Text("fly"), nullptr, 1.0f, false, false); }},
        {"re-In on a missing clip", [&] { node->In(animator, flight, Text("none"), nullptr, 1.0f, true, false); }},
        {"node destroyed", [&] { node->OnDestroy(); }},
        {"animator destroyed",
         [&]
         {
             TarvoEngine::Object::DestroyImmediate(animator);
             // The node notices the dead animator only in its own Update, so the block comes back
             // here and not in the destruction.
             node->Update();
         }},
    };
    for (const auto& c : cases)
    {
        // Replaces an animator that an earlier case destroyed, so the order of the table does not
        // matter.
        if (!qv::IsLive(animator.get()))
            animator = Add<Game::PortalCameraAnimator>(viewer->get_gameObject());
        node->In(animator, flight, Text("fly"), nullptr, 1.0f, true, false);
        // The second In takes over from a watch that already holds a block: the count must be 1,
        // neither 2 nor 0.
        node->In(animator, flight, Text("fly"), nullptr, 1.0f, true, false);
        EXPECT_EQ(controller->InputBlockCount(), 1) << c.way << ": at most one block";
        c.end();
        EXPECT_EQ(controller->InputBlockCount(), 0) << c.way;
        // For the destroyed node this is a second OnDestroy, which must not give a block back
        // again.
        node->OnDestroy();
    }
    // The loop never clears the log, so this one count covers every case, the repeated OnDestroy
    // included.
    EXPECT_EQ(
        std::count_if(LogLines().begin(), LogLines().end(), [](const std::string& l) { return l.rfind("0 ", 0) == 0; }),
        0)
        << "never given back more often than taken";
}
} // namespace
} // namespace GameTest
