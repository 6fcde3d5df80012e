/*
 * Renders cameras against a recording graphics device and checks the order of script callbacks,
 * the clears, viewports and matrices that reach the device, and what happens when a callback
 * destroys, re-enters or invalidates the camera it runs under. The fixture installs its device as
 * both the current and the real one, so results are read from the device's lists and from the
 * shared event log. RenderFrame empties that log before it draws, while tests that call Render,
 * Cull or RenderCamera directly clear it themselves. Code that must run in mid-render is hung on a
 * recorder's or listener's action.
 */
#include "CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace
{
// Keeps the viewports and scissor rectangles it is given and the colours it clears with.
class ViewportDevice : public GfxDeviceRecording
{
  public:
    void SetViewport(const RectInt& rect) override
    {
        GfxDeviceRecording::SetViewport(rect);
        viewports.push_back(rect);
    }
    void SetScissorRect(const RectInt& rect) override
    {
        GfxDeviceRecording::SetScissorRect(rect);
        scissors.push_back(rect);
    }
    void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override
    {
        GfxDeviceRecording::Clear(flags, color, depth, stencil);
        // Of the colour only red is kept, so a test that wants to recognise a background gives it
        // a distinctive red such as 0.25 or 0.5.
        clears.push_back({flags, color[0]});
    }
    std::vector<RectInt> viewports, scissors;
    std::vector<std::pair<uint32_t, float>> clears;
};

class CameraRenderTest : public CameraTest
{
  protected:
    CameraRenderTest()
        : m_Device(&SetGfxDevice, &device, GetGfxDevicePtr()), m_RealDevice(&SetRealGfxDevice, &device, nullptr)
    {
    }
    // Runs the offscreen cameras before the on-screen ones and returns a copy of the log, so the
    // result holds this frame's events only and survives the next clear.
    std::vector<std::string> RenderFrame()
    {
        CameraEventLog().clear();
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
        return CameraEventLog();
    }

    // Declared ahead of the two scopes below: members are built in this order and destroyed in
    // reverse, so the device exists before its address is installed and outlives both scopes.
    ViewportDevice device;

  private:
    ScopedGlobal<GfxDevice*> m_Device;
    ScopedGlobal<GfxDevice*> m_RealDevice;
};

TEST_F(CameraRenderTest, CallbacksRunInOrderAndOnlyVisibleRenderersHearOnWillRenderObject)
{
    Camera* camera = MakeCamera("Cam");
    AddRecorder(*camera);
    MakeRenderer("Ahead", Vector3f(0.0f, 0.0f, 10.0f), true);
    MakeRenderer("Behind", Vector3f(0.0f, 0.0f, -10.0f), true);
    AddRenderObjectListener("Listener");
    // OnWillRenderObject falls between the camera's first two messages because visibility is
    // settled by the cull, which OnPreCull precedes and OnPreRender follows. The renderer at z =
    // -10 fails the cull and leaves no entry.
    EXPECT_THAT(RenderFrame(), ElementsAre("Cam:OnPreCull", "Ahead:OnWillRenderObject", "Cam:OnPreRender",
                                           "Cam:OnPostRender", "Listener:OnRenderObject"));
}

// A callback of the cull or the render that destroys the camera or its game object is refused
// (the camera's state is on the stack); one that destroys another visible renderer is not, and
// the walk goes on without it.
TEST_F(CameraRenderTest, CallbacksThatDestroyTheCameraAreRefusedAndOtherRenderersGoSafely)
{
    enum Target
    {
        kCamera,
        kCameraObject,
        kOtherRenderer
    };
    struct Case
    {
        const char* message;
        Target target;
    } cases[] = {
        {"OnPreCull", kCamera},          {"OnPreCull", kCameraObject},           {"OnPostRender", kCamera},
        {"OnPostRender", kCameraObject}, {"OnWillRenderObject", kCamera},        {"OnWillRenderObject", kCameraObject},
        {"OnPreRender", kCameraObject},  {"OnWillRenderObject", kOtherRenderer},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.message) + " " + std::to_string(int(c.target)));
        Camera* camera = MakeCamera("Cam");
        CameraCallbackRecorder* onCamera = AddRecorder(*camera);
        CameraTestRenderer* first = MakeRenderer("First", Vector3f(0.0f, 0.0f, 10.0f), true);
        CameraCallbackRecorder* onFirst = AddRecorder(*first);
        CameraTestRenderer* second = MakeRenderer("Second", Vector3f(0.0f, 1.0f, 10.0f), true);
        AddRecorder(*second);
        // The game objects are destroyed further down by the test, and in one case already inside
        // the callback, so they are withdrawn here from what the fixture cleans up at its end.
        for (Component* c :
             {static_cast<Component*>(camera), static_cast<Component*>(first), static_cast<Component*>(second)})
            ForgetObject(&c->GetGameObject());
        // IDs are taken while everything is alive. Afterwards a pointer cannot tell whether its
        // object still exists, but a lookup by ID gives null for a destroyed one.
        const int32_t cameraID = camera->GetInstanceID();
        const int32_t secondID = second->GetGameObject().GetInstanceID();
        Object* victim = c.target == kCamera         ? static_cast<Object*>(camera)
                         : c.target == kCameraObject ? static_cast<Object*>(&camera->GetGameObject())
                                                     : static_cast<Object*>(&second->GetGameObject());
        // Limits the handler to one attempt per case. A second refused attempt would log the
        // message again and break the count of exactly 1; after the frame the flag also proves
        // that the callback ran at all.
        bool done = false;
        // The message is copied into the lambda while the victim and the flag are referred to, so
        // the action is valid only within this iteration; both recorders drop it before the
        // objects are destroyed.
        auto destroy = [&, message = std::string(c.message)](const char* m)
        {
            if (done || message != m)
                return;
            done = true;
            // As a script's DestroyImmediate does.
            if (CheckDestroyAllowed(victim))
                DestroyObjectChecked(victim, false);
        };
        (std::strcmp(c.message, "OnWillRenderObject") == 0 ? onFirst : onCamera)->action = destroy;
        ConsoleCapture console;
        RenderFrame();
        EXPECT_TRUE(done);
        // A renderer other than the one being called may go at once and silently; the camera or
        // its object stays and leaves one logged refusal. The text is the same for the component
        // and the game object because both go by the name "Cam".
        if (c.target == kOtherRenderer)
        {
            EXPECT_EQ(InstanceIDToObjectNoLoad(secondID), nullptr);
            EXPECT_EQ(console.Count("is not allowed at this time"), 0u) << console.Text();
        }
        else
        {
            EXPECT_EQ(InstanceIDToObjectNoLoad(cameraID), camera) << "the camera is kept";
            EXPECT_EQ(console.Count("Destroying object \"Cam\" is not allowed at this time."), 1u) << console.Text();
            EXPECT_EQ(camera->GetHideFlags() & kHideFlagDontAllowDestruction, 0u) << "the guard ends with the render";
        }
        onCamera->action = nullptr;
        onFirst->action = nullptr;
        DestroyObjectChecked(&camera->GetGameObject(), false);
        DestroyObjectChecked(&first->GetGameObject(), false);
        // The last case has destroyed this object already, so it is reached by its ID and skipped
        // when the lookup gives null; the pointer second may dangle here.
        if (Object* o = InstanceIDToObjectNoLoad(secondID))
            DestroyObjectChecked(o, false);
    }
}

TEST_F(CameraRenderTest, TheStaticScriptHooksFollowTheirMessagesAndSkipEyeRenders)
{
    CameraScriptHooks hooks;
    hooks.preRender = [](Camera& c) { CameraEventLog().push_back(std::string(c.GetGameObject().GetName()) + ":pre"); };
    hooks.postRender = [](Camera& c)
    { CameraEventLog().push_back(std::string(c.GetGameObject().GetName()) + ":post"); };
    ScopedGlobal<CameraScriptHooks> scope(&SetCameraScriptHooks, hooks, GetCameraScriptHooks());
    Camera* camera = MakeCamera("Cam");
    AddRecorder(*camera);
    AddRenderObjectListener("Listener");
    EXPECT_THAT(RenderFrame(), ElementsAre("Cam:OnPreCull", "Cam:OnPreRender", "Cam:pre", "Cam:OnPostRender",
                                           "Cam:post", "Listener:OnRenderObject"));

    // An eye of a stereo pair (flag 0x40) runs neither the messages nor the hooks.
    CameraEventLog().clear();
    CullResults results;
    // Cull takes no render flags, so OnPreCull is still logged. The skip flag acts on the draw
    // alone: it removes OnPreRender, OnPostRender and both hooks, while the render object listener
    // still hears its message.
    camera->Cull(results);
    camera->RenderCamera(results, kRenderFlagSetupViewport | kRenderFlagSkipCallbacks);
    EXPECT_THAT(CameraEventLog(), ElementsAre("Cam:OnPreCull", "Listener:OnRenderObject"));
}

// Drawing and command buffers see the camera being rendered (its view and target), and no camera
// outside a render.
TEST_F(CameraRenderTest, ImmediateDrawingSeesTheRenderingCamera)
{
    const DrawingCameraHooks& drawing = GetDrawingCameraHooks();
    ASSERT_NE(drawing.getWorldToCameraMatrix, nullptr) << "installed by the graphics settings' class";
    ASSERT_NE(drawing.getBuiltinRenderTextures, nullptr);
    // Static because the hook below captures nothing, and statics need no capture. They keep their
    // values between runs of the test in one process, hence the reset of the counter.
    static Matrix4x4f s_Seen;
    static RenderTexture* s_Targets[kBuiltinRenderTextureTypeCount];
    static int s_Answers;
    s_Answers = 0;
    CameraScriptHooks hooks;
    hooks.preRender = [](Camera&)
    {
        const DrawingCameraHooks& h = GetDrawingCameraHooks();
        s_Answers += h.getWorldToCameraMatrix(s_Seen) ? 1 : 0;
        // A marker that is never dereferenced. With it in place, null at index 2 afterwards proves
        // that the hook wrote the entry instead of leaving it as it was.
        s_Targets[2] = reinterpret_cast<RenderTexture*>(uintptr_t(1));
        s_Answers += h.getBuiltinRenderTextures(s_Targets) ? 1 : 0;
    };
    ScopedGlobal<CameraScriptHooks> scope(&SetCameraScriptHooks, hooks, GetCameraScriptHooks());
    Camera* camera = MakeCamera("Cam");
    camera->GetGameObject().QueryTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    RenderFrame();
    EXPECT_EQ(s_Answers, 2);
    EXPECT_EQ(0, std::memcmp(s_Seen.GetPtr(), camera->GetWorldToCameraMatrix().GetPtr(), sizeof(s_Seen)));
    EXPECT_FLOAT_EQ(s_Seen.Get(0, 3), -1.0f) << "the view of a camera at (1, 2, 3)";
    EXPECT_EQ(s_Targets[2], nullptr) << "no target texture: the back buffer";
    for (int i = 3; i < kBuiltinRenderTextureTypeCount; ++i)
        EXPECT_EQ(s_Targets[i], nullptr) << i;

    Matrix4x4f outside;
    RenderTexture* targets[kBuiltinRenderTextureTypeCount];
    EXPECT_FALSE(drawing.getWorldToCameraMatrix(outside));
    EXPECT_FALSE(drawing.getBuiltinRenderTextures(targets));
}

TEST_F(CameraRenderTest, OnRenderObjectReachesEveryListenerOnceWhileTheListChanges)
{
    MakeCamera("Cam");
    RenderObjectListener* first = AddRenderObjectListener("First");
    RenderObjectListener* second = AddRenderObjectListener("Second");
    RenderObjectListener* third = AddRenderObjectListener("Third");
    // The first takes the third out and joins again (at the end of the list as it is rebuilt, in
    // front of the second, not yet moved back): the third is not called, nobody is called twice.
    first->action = [&]
    {
        third->SetEnabled(false);
        first->SetEnabled(false);
        first->SetEnabled(true);
    };
    EXPECT_THAT(RenderFrame(), ElementsAre("First:OnRenderObject", "Second:OnRenderObject"));
    // Drops the action so that the second frame only walks the list. The order is still First,
    // Second: rejoining in mid-walk did not move the first one behind the second.
    first->action = nullptr;
    EXPECT_THAT(RenderFrame(), ElementsAre("First:OnRenderObject", "Second:OnRenderObject"));
    second->SetEnabled(false);
    EXPECT_THAT(RenderFrame(), ElementsAre("First:OnRenderObject"));
}

TEST_F(CameraRenderTest, ReentryIsRefusedWithItsMessage)
{
    Camera* camera = MakeCamera("Cam");
    CameraCallbackRecorder* recorder = AddRecorder(*camera);
    CameraTestRenderer* ahead = MakeRenderer("Ahead", Vector3f(0.0f, 0.0f, 10.0f), true);
    ahead->GetGameObject().QueryComponent<CameraCallbackRecorder>()->action = [&](const char*)
    {
        CullResults nested;
        camera->Cull(nested);
    };
    recorder->action = [&](const char* message)
    {
        // The recorder runs its action for each of the camera's messages; without this condition
        // OnPreCull would already start a nested render.
        if (std::string(message) == "OnPreRender")
            camera->Render();
    };
    ConsoleCapture console;
    RenderFrame();
    EXPECT_TRUE(console.Contains("Recursive culling with the same camera is not possible.")) << console.Text();
    EXPECT_TRUE(console.Contains("Attempting to render from a camera that is currently rendering. Create a copy of "
                                 "the camera (Camera.CopyFrom) if you wish to do this."))
        << console.Text();
}

TEST_F(CameraRenderTest, ACameraInvalidatedOrDestroyedFromOnPreRenderDrawsNothing)
{
    Camera* camera = MakeCamera("Cam");
    CameraCallbackRecorder* recorder = AddRecorder(*camera);
    // Starts as true so that the expectation of false also fails when the callback never ran.
    bool destroyAllowed = true;
    recorder->action = [&](const char* message)
    {
        if (std::string(message) != "OnPreRender")
            return;
        // Only asks and logs the refusal; nothing is destroyed, so the render goes on to its
        // validity check with a live camera.
        destroyAllowed = CheckDestroyAllowed(camera);
        // A viewport of zero size leaves the camera nothing to draw into, so the check after
        // OnPreRender stops the render: no clear and no OnPostRender.
        camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.0f, 0.0f});
    };
    ConsoleCapture console;
    EXPECT_THAT(RenderFrame(), ElementsAre("Cam:OnPreCull", "Cam:OnPreRender"));
    EXPECT_FALSE(destroyAllowed);
    EXPECT_TRUE(console.Contains("Destroying object \"Cam\" is not allowed at this time.")) << console.Text();
    EXPECT_TRUE(console.Contains("After executing OnPreRender callback Camera is no longer valid to render."))
        << console.Text();
    EXPECT_TRUE(device.clears.empty());
    // The flag is gone again: the camera can be destroyed afterwards.
    EXPECT_TRUE(CheckDestroyAllowed(camera));
}

TEST_F(CameraRenderTest, ClearsStayInsideTheCameraRectangle)
{
    // The second argument is the depth, by which cameras are drawn in ascending order, so the
    // recorded clears can be matched to them by index: Full, then Half, and None must add no
    // entry.
    Camera* full = MakeCamera("Full", 0.0f);
    full->SetClearFlags(kCameraClearSolidColor);
    full->SetBackgroundColor(ColorRGBAf(0.25f, 0.0f, 0.0f, 1.0f));
    Camera* half = MakeCamera("Half", 1.0f);
    half->SetClearFlags(kCameraClearDepthOnly);
    half->SetNormalizedViewportRect(Rectf{0.5f, 0.0f, 0.5f, 1.0f});
    Camera* none = MakeCamera("None", 2.0f);
    none->SetClearFlags(kCameraClearNothing);
    RenderFrame();
    ASSERT_EQ(device.clears.size(), 2u);
    // 7 is the 6 for depth and stencil plus 1 for colour.
    EXPECT_EQ(device.clears[0], (std::pair<uint32_t, float>{7u, 0.25f}));
    EXPECT_EQ(device.clears[1].first, 6u); // depth and stencil only
    // The screen is 1024 x 768; Half starts at 0.5 * 1024 = 512 and is 512 wide. The scissor is
    // what keeps a device clear, which would otherwise cover the whole target, inside that part.
    EXPECT_THAT(device.scissors, ElementsAre(RectInt{0, 0, 1024, 768}, RectInt{512, 0, 512, 768}));
}

TEST_F(CameraRenderTest, ClearTypesChooseTheirBitsAndASkyLeavesTheColourToIt)
{
    // With colorOnly the depth and stencil bits are masked out of the usual result: 7 becomes 1
    // and 6 becomes 0, and at 0 the device is not called. Type 9 is none of the known types and
    // also clears nothing.
    const struct
    {
        uint32_t type;
        bool skybox, colorOnly;
        uint32_t flags; // 0: no clear at all
    } cases[] = {
        {kCameraClearSkybox, true, false, 6},  // the sky draws over the colour
        {kCameraClearSkybox, false, false, 7}, // no sky material: a full clear
        {kCameraClearSolidColor, true, false, 7},
        {kCameraClearDepthOnly, false, false, 6},
        {kCameraClearNothing, false, false, 0},
        {kCameraClearSolidColor, false, true, 1},
        {kCameraClearDepthOnly, false, true, 0},
        {kCameraClearSkybox, true, true, 0},
        {9, false, false, 0},
    };
    for (const auto& c : cases)
    {
        device.clears.clear();
        device.scissors.clear();
        // Calls the function without a camera; the rectangle's left edge of 10.2 reaches the
        // scissor as 10.
        ClearCameraTarget(c.type, ColorRGBAf(0.5f, 0.0f, 0.0f, 1.0f), c.skybox, c.colorOnly,
                          Rectf{10.2f, 20.0f, 100.0f, 50.0f});
        if (c.flags == 0)
        {
            EXPECT_TRUE(device.clears.empty()) << "type " << c.type;
            continue;
        }
        ASSERT_EQ(device.clears.size(), 1u) << "type " << c.type;
        EXPECT_EQ(device.clears[0].first, c.flags) << "type " << c.type;
        EXPECT_EQ(device.clears[0].second, 0.5f);
        EXPECT_THAT(device.scissors, ElementsAre(RectInt{10, 20, 100, 50}));
    }
    // No camera has a sky material yet: a skybox camera clears fully with its background.
    Camera* camera = MakeCamera("Cam");
    EXPECT_EQ(camera->GetSkyboxMaterial(), nullptr);
    device.clears.clear();
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.0f, 0.0f, 1.0f));
    camera->Clear();
    EXPECT_THAT(device.clears, ElementsAre(std::pair<uint32_t, float>{7u, 0.25f}));
}

TEST_F(CameraRenderTest, AScriptRenderSetsTheCameraViewportAndRestoresTheDevice)
{
    Camera* camera = MakeCamera("Cam");
    // On 1024 x 768 this rectangle is x = 0.25 * 1024 = 256, y = 0.25 * 768 = 192, size 512 x 384.
    camera->SetNormalizedViewportRect(Rectf{0.25f, 0.25f, 0.5f, 0.5f});
    camera->SetEnabled(false); // script renders draw disabled cameras too
    // An odd viewport that the camera would not choose marks the state to be restored. The list is
    // emptied right after, so its first entry is the camera's own and its last the restored one.
    device.SetViewport(RectInt{1, 2, 3, 4});
    device.viewports.clear();
    CameraEventLog().clear();
    AddRecorder(*camera);
    camera->Render();
    EXPECT_THAT(CameraEventLog(), ElementsAre("Cam:OnPreCull", "Cam:OnPreRender", "Cam:OnPostRender"));
    ASSERT_GE(device.viewports.size(), 2u);
    EXPECT_EQ(device.viewports.front(), (RectInt{256, 192, 512, 384}));
    EXPECT_EQ(device.viewports.back(), (RectInt{1, 2, 3, 4}));
    EXPECT_EQ(device.clears.size(), 1u);
}
} // namespace

TEST_F(CameraRenderTest, AReplacementRenderSkipsTheScriptCallbacksAndOnRenderObject)
{
    Camera* camera = MakeCamera("Cam");
    AddRecorder(*camera);
    AddRenderObjectListener("Listener");
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    CameraEventLog().clear();
    // The replacement render still culls, which explains the one OnPreCull. The ordinary Render
    // that follows logs everything again, so the shader given here is not kept by the camera.
    camera->RenderWithReplacement(shader, "RenderType");
    EXPECT_THAT(CameraEventLog(), ElementsAre("Cam:OnPreCull"));
    CameraEventLog().clear();
    camera->Render();
    EXPECT_THAT(CameraEventLog(),
                ElementsAre("Cam:OnPreCull", "Cam:OnPreRender", "Cam:OnPostRender", "Listener:OnRenderObject"));

    // The camera's own replacement is used by every cull while its shader is alive.
    camera->SetReplacementShader(shader->GetInstanceID(), "RenderType");
    {
        CullResults results;
        camera->Cull(results);
        EXPECT_EQ(shader, results.replacementShader);
        EXPECT_EQ(ShaderTagRegistry::GetID("RenderType"), results.replacementTag);
    }
    DestroySingleObject(shader);
    // The camera was given the shader's instance ID and not a pointer, so after the destruction
    // the cull finds nothing and resets the tag along with the shader.
    CullResults results;
    camera->Cull(results);
    EXPECT_EQ(nullptr, results.replacementShader);
    EXPECT_EQ(0, results.replacementTag);
}

// Stereo: no VR module exists, so a stereo render culls and draws nothing; the eye render function
// draws an eye through the camera's render step, and nothing for a null camera or null results.
namespace
{
struct CountingEyeFunction : Camera::PerformEyeRenderFunction
{
    void operator()(Camera*, CullResults*, uint32_t) override { ++calls; }
    int calls = 0;
};
} // namespace

TEST_F(CameraRenderTest, TheEyeRenderFunctionDrawsAnEyeAndNothingWithoutACameraOrResults)
{
    Camera* camera = MakeCamera("Cam");
    AddRecorder(*camera);
    // 50 serves as a marker: the null calls return before they change the camera, so the value has
    // to be the same afterwards.
    camera->SetFieldOfView(50.0f);
    CullResults results;
    camera->Cull(results);
    Camera::DefaultPerformEyeRenderFunction eye;
    CameraEventLog().clear();
    const size_t clears = device.clears.size();
    eye(nullptr, &results, kRenderFlagSetupViewport);
    eye(camera, nullptr, kRenderFlagSetupViewport);
    EXPECT_TRUE(CameraEventLog().empty());
    EXPECT_EQ(clears, device.clears.size());
    EXPECT_EQ(50.0f, camera->GetFieldOfView());
    EXPECT_FALSE(camera->IsRendering());
    // The cull ran before the log was cleared and the eye function does not cull again, so
    // OnPreCull is missing here.
    eye(camera, &results, kRenderFlagSetupViewport);
    EXPECT_THAT(CameraEventLog(), ElementsAre("Cam:OnPreRender", "Cam:OnPostRender"));
}

// The device's view and projection while the render function draws.
namespace
{
// Takes the place of the drawing step and reads the device at that moment, after the render has
// set its matrices.
struct MatrixCapture : Camera::PerformRenderFunction
{
    void operator()(Camera&, int, CullResults&) override
    {
        view = GetGfxDevice().GetViewMatrix();
        projection = GetGfxDevice().GetProjectionMatrix();
    }
    Matrix4x4f view, projection;
};
} // namespace

TEST_F(CameraRenderTest, TheRenderSetsUpTheMatricesItIsGivenElseTheCamerasAtThatMoment)
{
    Camera* camera = MakeCamera("Cam");
    camera->GetGameObject().QueryTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    const CameraRenderingParams own = camera->GetRenderMatrices();
    EXPECT_EQ(own.position, Vector3f(1.0f, 2.0f, 3.0f)) << "the world position of the camera-to-world matrix";
    EXPECT_EQ(own.worldToCamera.Get(0, 3), camera->GetWorldToCameraMatrix().Get(0, 3));

    CameraRenderingParams eye = own;
    // The camera's own view x is -1, so a 7 in the device can only have come from these
    // parameters.
    eye.worldToCamera.SetTranslate(Vector3f(7.0f, 0.0f, 0.0f));
    eye.projection.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    const struct
    {
        const CameraRenderingParams* given;
        float viewX, projectionX;
    } cases[] = {
        {nullptr, own.worldToCamera.Get(0, 3), own.projection.Get(0, 0)},
        {&eye, 7.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        CullResults results;
        camera->Cull(results);
        MatrixCapture capture;
        camera->RenderCamera(results, kRenderFlagSetupViewport, &capture, c.given);
        EXPECT_EQ(capture.view.Get(0, 3), c.viewX) << (c.given != nullptr ? "given" : "own");
        EXPECT_EQ(capture.projection.Get(0, 0), c.projectionX) << (c.given != nullptr ? "given" : "own");
    }
    EXPECT_EQ(camera->GetWorldToCameraMatrix().Get(0, 3), own.worldToCamera.Get(0, 3)) << "the camera keeps its own";

    // The eye render function takes the matrices the stereo render applied to the camera.
    Matrix4x4f eyeView;
    eyeView.SetTranslate(Vector3f(-4.0f, 0.0f, 0.0f));
    camera->SetWorldToCameraMatrix(eyeView);
    CullResults results;
    camera->Cull(results);
    Camera::DefaultPerformEyeRenderFunction function;
    function(camera, &results, kRenderFlagSetupViewport);
    EXPECT_EQ(GetGfxDevice().GetViewMatrix().Get(0, 3), -4.0f);
}

TEST_F(CameraRenderTest, WithoutAVRModuleAStereoRenderCullsAndDrawsNothing)
{
    Camera* camera = MakeCamera("Cam");
    AddRecorder(*camera);
    CountingEyeFunction eyes;
    CameraEventLog().clear();
    // Without an eye function the call returns before it raises the stereo flag; with one it
    // raises the flag and then finds no eyes to draw.
    camera->RenderStereo(kRenderFlagSetupViewport, 0, nullptr);
    EXPECT_FALSE(camera->GetStereoIntoTarget()) << "nothing without an eye function";
    camera->RenderStereo(kRenderFlagSetupViewport, 0, &eyes);
    EXPECT_EQ(0, eyes.calls);
    EXPECT_TRUE(CameraEventLog().empty());
    EXPECT_TRUE(camera->GetStereoIntoTarget());
    EXPECT_FALSE(camera->UsesSinglePassStereo());

    // The eyes a module would be driven through, and when one cull serves both.
    const struct
    {
        // first and end form a half-open range of eyes: target 3 gives eyes 0 and 1, target 1
        // gives 0, target 2 gives 1. In both mirrored cases it is eye 0 alone, even for target 2.
        int targetEye;
        bool mirror;
        int first, end;
    } cases[] = {{3, false, 0, 2}, {1, false, 0, 1}, {2, false, 1, 2}, {3, true, 0, 1}, {2, true, 0, 1}};
    for (const auto& c : cases)
    {
        int first = -1, end = -1;
        Camera::GetStereoEyeRange(c.targetEye, c.mirror, first, end);
        EXPECT_EQ(c.first, first) << c.targetEye << " " << c.mirror;
        EXPECT_EQ(c.end, end) << c.targetEye << " " << c.mirror;
        camera->SetTargetEye(c.targetEye);
        camera->SetStereoMirrorMode(c.mirror);
        // With no module, only the mirror setting turns combined culling on, so the result equals
        // c.mirror for every target eye listed.
        EXPECT_EQ(c.mirror, camera->UsesCombinedStereoCulling()) << "no camera is stereo without a module";
    }
}
