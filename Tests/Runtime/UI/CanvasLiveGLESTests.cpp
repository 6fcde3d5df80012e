// Canvases drawn on the machine's OpenGL ES driver (64 x 64, read back) through the player's
// frame: the canvas steps, then the frame's render step, whose display hook draws the overlays.
#include "Classes/PlayerRendering.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Tests/Runtime/Graphics/ImmediateDrawingLiveSupport.h"
#include "Tests/Runtime/UI/UITestSupport.h"

namespace
{
// The vertex colour; with clipping on, nothing outside the clip rectangle (canvas space).
const char* const kCanvasGLSL = "#ifdef VERTEX\n"
                                "#version 300 es\n"
                                "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                "uniform highp mat4 tarvo_MatrixVP;\n"
                                "in highp vec4 _glesVertex;\n"
                                "in lowp vec4 _glesColor;\n"
                                "out lowp vec4 tint;\n"
                                "out highp vec2 local;\n"
                                "void main() {\n"
                                "  gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                                "  tint = _glesColor;\n"
                                "  local = _glesVertex.xy;\n"
                                "}\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "#version 300 es\n"
                                "uniform highp vec4 _ClipRect;\n"
                                "uniform mediump float _UseClipRect;\n"
                                "in lowp vec4 tint;\n"
                                "in highp vec2 local;\n"
                                "out mediump vec4 color;\n"
                                "void main() {\n"
                                "  if (_UseClipRect > 0.5 && (local.x < _ClipRect.x || local.y < _ClipRect.y ||\n"
                                "      local.x >= _ClipRect.z || local.y >= _ClipRect.w)) discard;\n"
                                "  color = tint;\n"
                                "}\n"
                                "#endif\n";

// Reports the 64 x 64 size of the surface that is read back. An overlay root takes its size from
// the screen, so one canvas unit covers one pixel here and canvas x falls at pixel x + 32.
class LiveScreen : public ScreenManager
{
  public:
    int GetWidth() const override { return 64; }
    int GetHeight() const override { return 64; }
};

// Adds a screen, one shared material and a clearing camera to the live device, with helpers for
// canvases and coloured quads. Objects are remembered by instance ID, so that TearDown can look
// them up again and pass over those already gone. A test builds its scene, calls Frame and then
// reads pixels.
class CanvasLiveTest : public ImmediateDrawingLiveTest
{
  protected:
    void SetUp() override
    {
        ImmediateDrawingLiveTest::SetUp();
        // A skip or fatal failure in the base's SetUp returns from that function alone, so it has
        // to be asked for again before anything here uses the device.
        if (IsSkipped() || HasFatalFailure())
            return;
        InitScreenManager(new LiveScreen());
        m_Material = NewMaterial(LiveShader("Test/Canvas", kCanvasGLSL));
        // The screen's camera clears to blue; it draws nothing of its own.
        GameObject* go = MakeGameObject("Camera", false);
        // The camera is the first root recorded. TearDown walks the list backwards and so destroys
        // it after the canvases, which may refer to it.
        m_Roots.push_back(go->GetInstanceID());
        m_Camera = static_cast<Camera*>(AddComponent(*go, TypeOf<Camera>()));
        m_Camera->SetClearFlags(kCameraClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
        m_Camera->SetNormalizedViewportRect(Rectf{0, 0, 1, 1});
        go->Activate();
    }
    void TearDown() override
    {
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
            if (Object* o = InstanceIDToObjectNoLoad(*it))
                DestroyGameObjectTree(static_cast<GameObject*>(o));
        // The meshes belong to no game object tree, so they are destroyed one by one, after the
        // renderers that used them.
        for (int32_t id : m_Meshes)
            if (Object* o = InstanceIDToObjectNoLoad(id))
                DestroySingleObject(o);
        if (m_Device != nullptr)
            CleanupScreenManager();
        // Comes last, in the reverse order of SetUp, so that the objects above are destroyed
        // before the base takes its own part down.
        ImmediateDrawingLiveTest::TearDown();
    }

    // Leaves activation to the caller, who can first add and set up components. A child is not
    // recorded in m_Roots, because destroying the tree of its root takes it along.
    GameObject* NewObject(const char* name, GameObject* parent)
    {
        GameObject* go = MakeGameObject(name, false);
        AddComponent(*go, TypeOf<RectTransform>());
        if (parent != nullptr)
            go->QueryTransform()->SetParent(parent->QueryTransform(), 0);
        else
            m_Roots.push_back(go->GetInstanceID());
        return go;
    }
    // Despite the name, passing a camera gives a camera canvas. Mode and camera are set before
    // Activate, so the canvas has both when its object becomes active.
    Canvas* OverlayCanvas(const char* name, int16_t order, Camera* camera = nullptr)
    {
        GameObject* go = NewObject(name, nullptr);
        Canvas* canvas = static_cast<Canvas*>(AddComponent(*go, TypeOf<Canvas>()));
        canvas->SetRenderMode(camera != nullptr ? kCanvasCamera : kCanvasOverlay);
        if (camera != nullptr)
            canvas->SetCamera(camera);
        go->Activate();
        canvas->SetSortingOrder(order);
        return canvas;
    }
    // A quad in canvas space (the overlay root's origin is the screen's centre) of one colour.
    CanvasRenderer* Image(Canvas& canvas, float x0, float y0, float x1, float y1, const ColorRGBAf& color)
    {
        GameObject* go = NewObject("Image", &canvas.GetGameObject());
        CanvasRenderer* renderer = static_cast<CanvasRenderer*>(AddComponent(*go, TypeOf<CanvasRenderer>()));
        go->Activate();
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->ResetDefaults();
        m_Meshes.push_back(mesh->GetInstanceID());
        // The corners run lower left, upper left, upper right, lower right. Triangles 0, 1, 2 and
        // 2, 3, 0 share the diagonal between corners 0 and 2 and together fill the rectangle.
        const Vector3f positions[4] = {Vector3f(x0, y0, 0), Vector3f(x0, y1, 0), Vector3f(x1, y1, 0),
                                       Vector3f(x1, y0, 0)};
        mesh->SetVertices(positions, 4);
        mesh->SetSubMeshCount(1, false);
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
        // Has to precede SetMesh, which copies the mesh's bounds to the renderer's side.
        mesh->RecalculateBounds();
        renderer->SetMesh(mesh);
        // The count comes before the material, because an index that is not below the count is
        // refused.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m_Material, 0);
        renderer->SetColor(color);
        return renderer;
    }
    // The frame from the late canvas-rectangle step to the render step; black until the camera
    // clears.
    void Frame()
    {
        // Black differs from the camera's blue, so a pixel that nothing reached can be told from
        // one the camera cleared.
        ClearAll(0, 0, 0);
        // The steps run in the order of a frame: canvas rectangles are brought up to date, the two
        // hooks follow, and the render step draws last from what they prepared.
        GetPlayerLoopStepTable().steps[kStepCanvasUpdateSecond]();
        PlayerLoopWillRenderHookStep();
        PlayerLoopBeforeRenderHookStep();
        RenderFrameStep();
    }

    Material* m_Material = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<int32_t> m_Roots;
    std::vector<int32_t> m_Meshes;
};

const LivePixel kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

TEST_F(CanvasLiveTest, AnOverlayImageCoversExactlyItsRectangle)
{
    Canvas* canvas = OverlayCanvas("Canvas", 0);
    Image(*canvas, -32, -32, 0, 0, ColorRGBAf(1, 0, 0, 1)); // the lower-left quarter
    // Created before the frame, so that messages logged while drawing are captured and the check
    // for an empty console covers them.
    ConsoleCapture console;
    Frame();
    // The points lie on both sides of the image's edges. Canvas 0 falls at pixel 32, so 31 is the
    // last row and column inside and 32 the first outside.
    const struct
    {
        int x, y;
        LivePixel want;
    } pixels[] = {{0, 0, kRed}, {31, 31, kRed}, {16, 16, kRed}, {32, 31, kBlue}, {31, 32, kBlue}, {48, 48, kBlue}};
    for (const auto& p : pixels)
        ExpectNear(Pixel(p.x, p.y), p.want, (std::to_string(p.x) + "," + std::to_string(p.y)).c_str());
    EXPECT_EQ(8.0f, GetCanvasZTestMode()) << "overlays draw with the always mode";
    EXPECT_EQ("", console.Text());
}

TEST_F(CanvasLiveTest, RectClippingCutsTheImageToTheClipRectangle)
{
    Canvas* canvas = OverlayCanvas("Canvas", 0);
    CanvasRenderer* image = Image(*canvas, -32, -32, 32, 32, ColorRGBAf(1, 0, 0, 1));
    const float clip[4] = {-16, -16, 32, 16}; // x, y, width, height: pixels 16..47 by 16..31
    // The shader compares against two corners, so width and height have to become a far corner on
    // the way: -16 + 32 = 16 and -16 + 16 = 0. Pixel (20, 40) has its centre at canvas y 8.5,
    // above 0, and is cut.
    image->EnableRectClipping(clip);
    Frame();
    ExpectNear(Pixel(20, 20), kRed, "inside");
    // The centre of this pixel is canvas (15.5, -0.5), just inside the far corner (16, 0).
    ExpectNear(Pixel(47, 31), kRed, "inside, top right corner");
    ExpectNear(Pixel(8, 20), kBlue, "left of the clip");
    ExpectNear(Pixel(20, 40), kBlue, "above the clip");
    ExpectNear(Pixel(20, 8), kBlue, "below the clip");
}

TEST_F(CanvasLiveTest, AnOverlayOfHigherOrderDrawsOverAndAChangeIsRedrawn)
{
    // The canvas with the higher order is created first, so drawing in order of creation would put
    // it underneath and fail.
    Canvas* upper = OverlayCanvas("Upper", 5);
    Canvas* lower = OverlayCanvas("Lower", 1);
    // Upper covers pixels 16 to 63 and Lower 0 to 47 on both axes, which makes 16 to 47 the
    // overlap.
    Image(*upper, -16, -16, 32, 32, ColorRGBAf(0, 1, 0, 1));
    CanvasRenderer* red = Image(*lower, -32, -32, 16, 16, ColorRGBAf(1, 0, 0, 1));
    Frame();
    ExpectNear(Pixel(8, 8), kRed, "the lower canvas alone");
    ExpectNear(Pixel(32, 32), kGreen, "the overlap shows the higher order");
    ExpectNear(Pixel(56, 56), kGreen, "the upper canvas alone");
    // Nothing else changes between the two frames, so the setter alone must lead to new vertex
    // colours.
    red->SetColor(ColorRGBAf(0, 0, 0, 1));
    Frame();
    ExpectNear(Pixel(8, 8), LivePixel{0, 0, 0}, "the new colour after a rebuild");
}

// The canvas lies on the camera's plane, filling its view: the same rectangle lands as on an
// overlay, drawn while the camera renders (canvases handed over with the less-equal mode).
TEST_F(CanvasLiveTest, ACameraCanvasAppearsInItsCamerasFrame)
{
    Canvas* canvas = OverlayCanvas("CameraCanvas", 0, m_Camera);
    ASSERT_EQ(kCanvasCamera, canvas->GetRenderMode());
    // Canvas 0 to 32 lands on pixels 32 to 63 as on an overlay, provided placement scales the
    // canvas so that one unit covers one pixel of the camera's view.
    Image(*canvas, 0, 0, 32, 32, ColorRGBAf(1, 0, 0, 1)); // the upper-right quarter
    ConsoleCapture console;
    Frame();
    ExpectNear(Pixel(48, 48), kRed, "inside");
    ExpectNear(Pixel(32, 32), kRed, "lower-left corner of the image");
    ExpectNear(Pixel(16, 16), kBlue, "outside, the camera's clear");
    ExpectNear(Pixel(48, 16), kBlue, "below the image");
    EXPECT_EQ("", console.Text());
}
} // namespace
