// Screen-space placement of overlay and camera roots.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/UI/UITestSupport.h"

#include <cmath>
#include <optional>

namespace
{
// Checks where overlay and camera roots are put and how large they become, given the screen or
// display size, the scale factor and the camera's view. Some checks rely on setters such as
// SetScaleFactor and SetPlaneDistance to place a root at once, others call the placement methods
// directly. Cameras draw to a surface made up by the fixture, whose height enters the expected
// scale. Canvases that must be left alone get an odd position first, which has to survive the
// call.
class CanvasPlacement : public UITest
{
  protected:
    // The target is set before the camera joins the object, and the object is activated last. The
    // one surface is shared, so a second camera made in the same test would also change the size
    // of the first one's target.
    Camera* MakeCamera(const char* name, int pixelHeight, GameObject* parent = nullptr)
    {
        GameObject* go = MakeObject(name, parent);
        auto* camera = static_cast<Camera*>(Object::Produce(TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault));
        camera->ResetDefaults();
        surface.width = 800;
        surface.height = pixelHeight;
        surface.colorSurface = 1;
        RenderSurfaceHandle color = &surface;
        camera->SetTargetBuffers(&color, 1, nullptr);
        go->AddComponentInternal(camera);
        go->Activate();
        return camera;
    }

    // A member and not a local, because the camera is handed a pointer to it that has to stay
    // valid after MakeCamera returns.
    RenderSurfaceBase surface{};
};

TEST_F(CanvasPlacement, AnOverlayRootFillsTheScreenInScaledPixelsAndIsNotMovedAgain)
{
    Canvas* canvas = MakeCanvas("Overlay");
    canvas->GetTransform().SetLocalPosition(Vector3f(3, 4, 5));
    canvas->SetScaleFactor(2.0f);
    RectTransform& rect = static_cast<RectTransform&>(canvas->GetTransform());
    // 1024 x 768 pixels at scale 2 are 512 x 384 canvas units. The position is the screen's centre
    // in pixels and equals the size here just because the scale is 2.
    EXPECT_FLOAT_EQ(512.0f, rect.GetSizeDelta().x);
    EXPECT_FLOAT_EQ(384.0f, rect.GetSizeDelta().y);
    EXPECT_FLOAT_EQ(512.0f, rect.GetAnchoredPosition().x);
    EXPECT_FLOAT_EQ(384.0f, rect.GetAnchoredPosition().y);
    const Vector3f position = rect.GetPosition();
    EXPECT_FLOAT_EQ(512.0f, position.x);
    EXPECT_FLOAT_EQ(384.0f, position.y);
    EXPECT_FLOAT_EQ(0.0f, position.z);
    const Vector3f scale = rect.GetLocalScale();
    EXPECT_EQ(2.0f, scale.x);
    EXPECT_EQ(2.0f, scale.y);
    EXPECT_EQ(2.0f, scale.z);

    UIMessageCounter* counter = AddCounter(&canvas->GetGameObject());
    // Cleared so that a flag found after the second placement must have been raised by it.
    canvas->GetRenderData().flags = 0;
    canvas->UpdateCanvasRectTransform(false);
    EXPECT_EQ(0, counter->transformChanged) << "a placed root causes no notification";
    EXPECT_EQ(0, counter->dimensionsChanged);
    EXPECT_EQ(0, canvas->GetRenderData().flags);
}

TEST_F(CanvasPlacement, WorldModeAndNestedCanvasesAreLeftAlone)
{
    Canvas* world = MakeCanvas("World", nullptr, kCanvasWorld);
    world->GetTransform().SetLocalPosition(Vector3f(3, 4, 5));
    world->UpdateCanvasRectTransform(true);
    EXPECT_EQ(5.0f, world->GetTransform().GetLocalPosition().z);
    // The mode asks for an overlay, but being nested is what counts: the position stays as set.
    Canvas* nested = MakeCanvas("Nested", &world->GetGameObject(), kCanvasOverlay);
    nested->GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    nested->UpdateCanvasRectTransform(true);
    EXPECT_EQ(3.0f, nested->GetTransform().GetLocalPosition().z);
}

// Sizes grow with the index, so a result tells which display was asked for. Index 0 would give 0 x
// 0, which shows if the main display were ever taken from this list.
struct TwoDisplays
{
    static int Count() { return 2; }
    static bool Size(int index, int* width, int* height)
    {
        *width = 640 * index;
        *height = 480 * index;
        return true;
    }
};

TEST_F(CanvasPlacement, TheTargetDisplayUsesTheShellsListAndTheScreenPastIt)
{
    const CanvasDisplayQueries queries = {&TwoDisplays::Count, &TwoDisplays::Size};
    // Optional, so that reset() can remove the hook before the last check, while the scope still
    // removes it on an early exit.
    std::optional<ScopedGlobal<const CanvasDisplayQueries*>> installed;
    installed.emplace(&SetCanvasDisplayQueries, &queries, nullptr);
    struct Case
    {
        int8_t display;
        float width;
        float height;
    };
    // With a count of 2, index 1 is the one case answered by the list. Index 0, index 2 just past
    // the end and the negative index fall back to the screen.
    for (const Case& c : {Case{0, 1024, 768}, Case{1, 640, 480}, Case{2, 1024, 768}, Case{-1, 1024, 768}})
    {
        const Vector2f size = Canvas::GetDisplaySize(c.display);
        EXPECT_EQ(c.width, size.x) << int(c.display);
        EXPECT_EQ(c.height, size.y) << int(c.display);
        Canvas* canvas = MakeCanvas("OnDisplay");
        canvas->SetTargetDisplay(c.display);
        canvas->UpdateCanvasRectTransform(false);
        EXPECT_EQ(c.width, static_cast<RectTransform&>(canvas->GetTransform()).GetSizeDelta().x) << int(c.display);
    }
    installed.reset();
    EXPECT_EQ(1024.0f, Canvas::GetDisplaySize(1).x) << "without the hook every display is the screen";
}

TEST_F(CanvasPlacement, ACameraRootFillsThePerspectiveViewAtThePlaneDistance)
{
    Camera* camera = MakeCamera("Camera", 1000);
    camera->SetFieldOfView(60.0f);
    camera->GetGameObject().QueryTransform()->SetPosition(Vector3f(1, 2, 3));
    GameObject* go = MakeObject("CameraCanvas");
    Canvas* canvas = Add<Canvas>(go);
    canvas->SetRenderMode(kCanvasCamera);
    canvas->SetCamera(camera);
    go->Activate();
    ASSERT_EQ(kCanvasCamera, canvas->GetRenderMode());
    canvas->SetScaleFactor(1.5f);

    // The view's height at distance 100 is 2 * 100 * tan(30°) = 115.47. Divided by 1000 pixels and
    // multiplied by the scale factor 1.5, this gives about 0.1732 per canvas unit.
    const double expected = 2.0 * 100.0 * std::tan(30.0 * M_PI / 180.0) / 1000.0 * 1.5;
    const Vector3f scale = canvas->GetTransform().GetLocalScale();
    EXPECT_NEAR(expected, scale.x, 1e-6);
    EXPECT_NEAR(expected, scale.z, 1e-6);
    RectTransform& rect = static_cast<RectTransform&>(canvas->GetTransform());
    // Size times scale gives back the view: 1000 / 1.5 = 666.67 units of 0.1732 are again 115.47
    // high.
    EXPECT_FLOAT_EQ(800.0f / 1.5f, rect.GetSizeDelta().x);
    EXPECT_FLOAT_EQ(1000.0f / 1.5f, rect.GetSizeDelta().y);
    const Vector3f position = rect.GetPosition();
    EXPECT_FLOAT_EQ(1.0f, position.x);
    EXPECT_FLOAT_EQ(2.0f, position.y);
    EXPECT_FLOAT_EQ(103.0f, position.z) << "the plane distance along the camera's forward";
}

TEST_F(CanvasPlacement, CameraRootsFollowTheOverlaysFarthestFirst)
{
    Camera* camera = MakeCamera("Camera", 600);
    auto makeCameraCanvas = [&](const char* name, float distance)
    {
        GameObject* go = MakeObject(name);
        Canvas* canvas = Add<Canvas>(go);
        canvas->SetRenderMode(kCanvasCamera);
        canvas->SetCamera(camera);
        canvas->SetPlaneDistance(distance);
        go->Activate();
        return canvas;
    };
    Canvas* near = makeCameraCanvas("Near", 10.0f);
    Canvas* far = makeCameraCanvas("Far", 50.0f);
    Canvas* overlay = MakeCanvas("Overlay");
    Manager().SortTopLevel();
    EXPECT_EQ((std::vector<Canvas*>{overlay, far, near}), TopLevel());
    // 80 puts Near behind Far at 50. SortTopLevel is not called again, so the setter has to do the
    // sorting.
    near->SetPlaneDistance(80.0f);
    EXPECT_EQ((std::vector<Canvas*>{overlay, near, far}), TopLevel()) << "a root's new distance sorts the list";
}

TEST_F(CanvasPlacement, ACameraBelowItsOwnCanvasDoesNotMoveIt)
{
    GameObject* go = MakeObject("CameraCanvas");
    Canvas* canvas = Add<Canvas>(go);
    canvas->SetRenderMode(kCanvasCamera);
    go->Activate();
    Camera* camera = MakeCamera("Camera", 1000, go);
    // This camera is a child of the canvas and moves with it, so placing the canvas by the camera
    // would shift the camera too and never settle.
    canvas->SetCamera(camera);
    canvas->GetTransform().SetPosition(Vector3f(7, 8, 9));
    // Placement reports through this mask, so zero afterwards means that it claims no change.
    uint32_t mask = 0;
    canvas->UpdateCameraPlacement(mask);
    EXPECT_EQ(0u, mask);
    const Vector3f position = canvas->GetTransform().GetPosition();
    EXPECT_EQ(7.0f, position.x);
    EXPECT_EQ(9.0f, position.z);
}
} // namespace
