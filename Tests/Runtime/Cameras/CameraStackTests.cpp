// Camera stacks: which enabled cameras share a stack (same viewport, target and display, in list
// order), what a stack's flags gather from its cameras, where a stack draws (the back buffer, the
// cameras' own target, or an intermediate texture; for stereo the eye textures or intermediates of
// them), its cache of temporary built-in textures, and a camera's stereo render through a VR
// module of the tests.
#include "CameraTestSupport.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Modules/ImageFilterHooks.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/VRInterfaces.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Runtime/Graphics/CommandStreamWriter.h"
#include "Tests/Runtime/Shaders/ShaderRuntimeTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// What each filter call read and wrote.
std::vector<std::pair<Object*, Object*>>& FilterCalls()
{
    // Kept across tests, so the fixture empties it. The entries are only compared by address,
    // since a pooled texture may have gone back before a test looks.
    static std::vector<std::pair<Object*, Object*>> calls;
    return calls;
}

void RecordingFilter(Component&, Object* source, Object* destination)
{
    FilterCalls().emplace_back(source, destination);
}

class StackScreen : public ScreenManager
{
  public:
    int GetWidth() const override { return 64; }
    int GetHeight() const override { return 48; }
};

// Beyond the recording device, a stack needs a screen for its size, a pool for its textures and a
// pass context for shader globals, so the fixture brings up all three and takes them down in
// reverse order.
class CameraStackTest : public CameraTest
{
  protected:
    CameraStackTest()
        : m_Device(&SetGfxDevice, &device, GetGfxDevicePtr()), m_RealDevice(&SetRealGfxDevice, &device, nullptr)
    {
        // Changes global capabilities; m_Caps is constructed before this body runs and so holds
        // the values from before these changes.
        GetGraphicsCaps().npotRenderTextures = 1; // filters run
        GetGraphicsCaps().hasDeferredPath = true;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32] = true;
        // The context may exist already. m_MadeContext records whether this fixture made it, so
        // the destructor does not destroy one that belongs to others.
        if (GetGlobalPassContextPtr() == nullptr)
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
        InitScreenManager(new StackScreen());
        InitRenderBufferManager();
        FilterCalls().clear();
    }
    ~CameraStackTest() override
    {
        // This body runs before the members are destroyed, so the recording device is still
        // installed while the pool is taken down.
        CleanupRenderBufferManager();
        CleanupScreenManager();
        if (m_MadeContext)
            DestroyGlobalPassContext();
    }
    // An on-screen camera drawing to the back buffer.
    Camera* BackBufferCamera(const char* name, float depth, const Rectf& viewport = Rectf{0, 0, 1, 1})
    {
        Camera* camera = MakeCamera(name, depth, false);
        camera->SetNormalizedViewportRect(viewport);
        return camera;
    }
    void AddFilter(Camera& camera)
    {
        ImageFilter filter;
        filter.owner = &camera;
        filter.render = &RecordingFilter;
        camera.AddImageFilter(filter);
    }
    // The stacks of the manager's on-screen list as names, e.g. "A B|C".
    std::string Stacks(std::vector<CameraStack>& stacks)
    {
        // Refills the caller's vector, so a test can call this after each change and then go on
        // with stacks[0].
        BuildCameraStacks(GetRenderManager().GetOnScreenCameras(), stacks);
        std::string text;
        for (const CameraStack& stack : stacks)
        {
            if (!text.empty())
                text += "|";
            for (size_t i = 0; i < stack.cameras.size(); ++i)
            {
                Object* camera = InstanceIDToObjectNoLoad(stack.cameras[i]);
                text += (i > 0 ? " " : "") + std::string(static_cast<Camera*>(camera)->GetGameObject().GetName());
            }
        }
        return text;
    }

    GfxDeviceRecording device;
    ScopedGraphicsCapsCopy m_Caps;

  private:
    ScopedGlobal<GfxDevice*> m_Device;
    ScopedGlobal<GfxDevice*> m_RealDevice;
    bool m_MadeContext = false;
};
} // namespace

TEST_F(CameraStackTest, NeighboursWithOneTargetDescriptionShareAStackAndDisabledCamerasAreLeftOut)
{
    BackBufferCamera("A", 0);
    BackBufferCamera("B", 1);
    BackBufferCamera("Corner", 2, Rectf{0, 0, 0.5f, 0.5f});
    Camera* off = BackBufferCamera("Off", 3);
    BackBufferCamera("C", 4);
    BackBufferCamera("D", 5);
    off->SetEnabled(false);
    std::vector<CameraStack> stacks;
    EXPECT_EQ("A B|Corner|C D", Stacks(stacks));

    // Another display or another viewport value splits; equal descriptions further on do not join
    // an earlier stack.
    off->SetEnabled(true);
    // Off now sits alone between Corner and C. A B and C D have equal descriptions, but joining
    // them would draw C and D before Corner, against the depth order.
    off->SetTargetDisplay(1);
    EXPECT_EQ("A B|Corner|Off|C D", Stacks(stacks));
}

TEST_F(CameraStackTest, AStacksTargetFollowsItsCamerasFiltersPathAndTarget)
{
    Camera* first = BackBufferCamera("First", 0);
    Camera* second = BackBufferCamera("Second", 1);
    std::vector<CameraStack> stacks;
    // The changes pile up on the same two cameras, so the order of the cases matters. In the last
    // one the second camera still has its filter, which shows that explicit colour buffers outrank
    // the need for an intermediate.
    const struct
    {
        const char* name;
        std::function<void()> change;
        int type;
    } cases[] = {
        {"forward without filters: straight to the back buffer", [] {}, kStackTargetBackBuffer},
        {"a filter on any camera: the whole stack through an intermediate", [&] { AddFilter(*second); },
         kStackTargetIntermediate},
        {"a deferred camera: an intermediate", [&] { first->SetRenderingPath(3); }, kStackTargetIntermediate},
        {"explicit colour buffers: the cameras' own",
         [&]
         {
             // Both cameras get the same buffer; with different targets they would fall into two
             // stacks and fail the size check.
             RenderSurfaceHandle color = &screen;
             first->SetTargetBuffers(&color, 1, nullptr);
             second->SetTargetBuffers(&color, 1, nullptr);
             first->SetRenderingPath(1);
         },
         kStackTargetCameraTarget},
    };
    for (const auto& c : cases)
    {
        c.change();
        // The flags and the target description are gathered when the stack is built, so it must be
        // rebuilt after each change.
        Stacks(stacks);
        ASSERT_EQ(1u, stacks.size()) << c.name;
        CameraStackRenderingState state;
        state.Setup(stacks[0], true);
        EXPECT_EQ(c.type, state.GetTargetType()) << c.name;
        EXPECT_EQ(first, state.GetFirstCamera());
        EXPECT_EQ(second, state.GetLastCamera());
    }
    // Deferred cameras never multisample; the HDR wish needs the tier's consent (no settings: none).
    Stacks(stacks);
    EXPECT_FALSE(stacks[0].msaa);
    EXPECT_FALSE(stacks[0].hdr);
    // The filter on the second camera still raises this wish, although the last set-up chose the
    // cameras' own target: the flag is gathered from the cameras, while the final choice is made
    // in Setup.
    EXPECT_TRUE(stacks[0].needsIntermediate);
}

TEST_F(CameraStackTest, AnIntermediateStackSharesOnePooledTextureThatTheLastCamerasFiltersPutOnTheScreen)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Camera* first = BackBufferCamera("First", 0);
    Camera* last = BackBufferCamera("Last", 1);
    last->SetClearFlags(kCameraClearDepthOnly);
    AddFilter(*last);
    std::vector<CameraStack> stacks;
    Stacks(stacks);
    ASSERT_EQ(1u, stacks.size());
    {
        CameraStackRenderingState state;
        state.Setup(stacks[0], true);
        // The answers below depend on the current camera, so it has to be set before a target is
        // asked for.
        state.SetCurrentCamera(first);
        RenderTexture* intermediate = state.GetStackTarget();
        ASSERT_NE(nullptr, intermediate);
        EXPECT_EQ(64, intermediate->GetWidth()) << "the cameras' pixel size";
        EXPECT_EQ(48, intermediate->GetHeight());
        // With true the call gives the image that filters read, with false the place where the
        // finished image goes. For the first camera of this stack both are the intermediate.
        EXPECT_EQ(intermediate, state.GetStackFinalTarget(true));
        EXPECT_EQ(intermediate, state.GetStackFinalTarget(false)) << "later cameras still draw";
        state.SetCurrentCamera(last);
        EXPECT_EQ(intermediate, state.GetStackTarget()) << "one texture for the stack";
        EXPECT_EQ(nullptr, state.GetStackFinalTarget(false)) << "the last camera's own target: the screen";
        // This state was set up outside the render manager, so its texture is given back by hand
        // and the frame below starts with nothing taken from the pool.
        state.ReleaseStackTextures();
        EXPECT_EQ(0u, pool.GetTakenCount());
    }

    // A frame: both cameras draw into one intermediate, the last one's filter reads it onto the
    // screen, and it goes back to the pool when the stack ends.
    std::vector<RenderTexture*> drawnInto;
    // The target is read in OnPostRender, while it is still set on the camera. The lambda copies
    // the camera pointer, because the loop variable ends with its pass, and refers to drawnInto.
    for (Camera* camera : {first, last})
        AddRecorder(*camera)->action = [&drawnInto, camera](const char* message)
        {
            if (std::string(message) == "OnPostRender")
                drawnInto.push_back(camera->GetCurrentTargetTexture());
        };
    GetRenderManager().RenderCameras(0);
    ASSERT_EQ(2u, drawnInto.size());
    EXPECT_NE(nullptr, drawnInto[0]);
    EXPECT_EQ(drawnInto[0], drawnInto[1]);
    // The first camera has no filter, so one call is recorded for the whole stack: from the shared
    // texture to the screen.
    ASSERT_EQ(1u, FilterCalls().size());
    EXPECT_EQ(drawnInto[0], FilterCalls()[0].first);
    EXPECT_EQ(nullptr, FilterCalls()[0].second);
    EXPECT_EQ(0u, pool.GetTakenCount());
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentStackState());

    // Without the filter the stack draws straight to the screen.
    last->RemoveImageFilter(last->GetImageFilters(false)[0]);
    // The recorders are still in place and would append to the first frame's two entries.
    drawnInto.clear();
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ((std::vector<RenderTexture*>{nullptr, nullptr}), drawnInto);
}

TEST_F(CameraStackTest, AnEarlierCamerasFiltersWriteTheScreenWhenNoLaterCameraNeedsTheIntermediate)
{
    // The first camera's filter, then the last camera: where the filter writes and where the last
    // camera draws. When the last camera clears depth and runs no filter, the first one's image goes
    // straight to the screen and the last draws there (no copy back into the intermediate and out);
    // otherwise the image comes back into the intermediate, where the last camera draws.
    enum Expect
    {
        kScreen,
        kIntermediate,
        // Stands for any other texture. A filter that reads the intermediate cannot usefully write
        // it as well, so an image that must return there goes through a separate one first.
        kTemporary,
    };
    // To draw on the screen directly, the last camera has to clear depth itself, because the first
    // one's depth stays behind in the intermediate. Depth only and solid colour both do so;
    // clearing nothing does not, and so needs the intermediate. A viewport that covers just half
    // the width keeps the intermediate too.
    const struct
    {
        const char* name;
        uint32_t lastClear;
        bool lastFilter;
        Rectf viewport;
        Expect firstWrites;
        Expect lastDraws;
    } cases[] = {
        {"depth only", kCameraClearDepthOnly, false, Rectf{0, 0, 1, 1}, kScreen, kScreen},
        {"solid colour", kCameraClearSolidColor, false, Rectf{0, 0, 1, 1}, kScreen, kScreen},
        {"clears nothing", kCameraClearNothing, false, Rectf{0, 0, 1, 1}, kTemporary, kIntermediate},
        {"a filter of its own", kCameraClearDepthOnly, true, Rectf{0, 0, 1, 1}, kTemporary, kIntermediate},
        {"part of the screen", kCameraClearDepthOnly, false, Rectf{0.25f, 0, 0.5f, 1}, kTemporary, kIntermediate},
    };
    for (const auto& c : cases)
    {
        // Each case makes a new pair of cameras; the old pair is only disabled at the end of its
        // case, which is enough to keep it out of the next stack.
        Camera* first = BackBufferCamera("First", 0, c.viewport);
        Camera* last = BackBufferCamera("Last", 1, c.viewport);
        last->SetClearFlags(c.lastClear);
        AddFilter(*first);
        if (c.lastFilter)
            AddFilter(*last);
        std::vector<RenderTexture*> drawnInto;
        for (Camera* camera : {first, last})
            AddRecorder(*camera)->action = [&drawnInto, camera](const char* message)
            {
                if (std::string(message) == "OnPostRender")
                    drawnInto.push_back(camera->GetCurrentTargetTexture());
            };
        FilterCalls().clear();
        GetRenderManager().RenderCameras(0);
        ASSERT_EQ(2u, drawnInto.size()) << c.name;
        RenderTexture* intermediate = drawnInto[0];
        ASSERT_NE(nullptr, intermediate) << c.name;
        ASSERT_EQ(c.lastFilter ? 2u : 1u, FilterCalls().size()) << c.name;
        EXPECT_EQ(intermediate, FilterCalls()[0].first) << c.name;
        Object* written = FilterCalls()[0].second;
        const Expect writes = written == nullptr ? kScreen : written == intermediate ? kIntermediate : kTemporary;
        EXPECT_EQ(c.firstWrites, writes) << c.name;
        const Expect draws = drawnInto[1] == nullptr        ? kScreen
                             : drawnInto[1] == intermediate ? kIntermediate
                                                            : kTemporary;
        EXPECT_EQ(c.lastDraws, draws) << c.name;
        if (c.lastFilter)
        {
            // The last camera's own filter ends the chain: the first filter's image came back into
            // the intermediate, the last camera drew over it, and this call takes the result to
            // the screen.
            EXPECT_EQ(intermediate, FilterCalls()[1].first) << c.name;
            EXPECT_EQ(nullptr, FilterCalls()[1].second) << c.name;
        }
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << c.name;
        first->SetEnabled(false);
        last->SetEnabled(false);
    }
}

TEST_F(CameraStackTest, ACameraKnowsWhetherItsCurrentTargetIsHDR)
{
    Camera* camera = BackBufferCamera("Camera", 0);
    AddFilter(*camera); // an intermediate target
    std::vector<bool> usingHDR;
    AddRecorder(*camera)->action = [&usingHDR, camera](const char* message)
    {
        if (std::string(message) == "OnPostRender")
            usingHDR.push_back(camera->GetUsingHDRTarget());
    };
    GetRenderManager().RenderCameras(0);
    // The tier consents and the device has half floats: the intermediate takes that format.
    bool& halfFloats = GetGraphicsCaps().supportsRenderTextureFormat[2];
    const bool hadHalfFloats = halfFloats;
    halfFloats = true;
    auto* settings = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    {
        // The scope must end before the settings are destroyed, or the manager slot would still
        // point at a dead object.
        ScopedManager scope(kGraphicsSettings, settings);
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            settings->GetTierSettingsForEdit(tier).useHDR = true;
        GetRenderManager().RenderCameras(0);
    }
    DestroySingleObject(settings);
    halfFloats = hadHalfFloats;
    EXPECT_EQ((std::vector<bool>{false, true}), usingHDR);
}

TEST_F(CameraStackTest, AStackCachesOneTemporaryBuiltinTexturePerTypeUntilItsTexturesGoBack)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Camera* camera = BackBufferCamera("Cam", 0);
    std::vector<CameraStack> stacks;
    Stacks(stacks);
    ASSERT_EQ(1u, stacks.size());
    CameraStackRenderingState state;
    state.Setup(stacks[0], true);
    state.SetCurrentCamera(camera);
    RenderTexture* five = state.GetTemporaryBuiltinRenderTexture(5, 32, 16, 0, kRTFormatARGB32, 0, 1, 1, 0);
    ASSERT_NE(nullptr, five);
    EXPECT_EQ(32, five->GetWidth());
    // Later requests of the type get the same texture, whatever they ask for.
    EXPECT_EQ(five, state.GetTemporaryBuiltinRenderTexture(5, 64, 64, 2, kRTFormatARGB32, 0, 1, 1, 0));
    // 19 is the highest type with a slot. Being a different type, it gets its own texture, so the
    // pool has now lent two, and the repeated request for type 5 took none.
    RenderTexture* last = state.GetTemporaryBuiltinRenderTexture(19, 8, 8, 0, kRTFormatARGB32, 0, 1, 1, 0);
    ASSERT_NE(nullptr, last);
    EXPECT_NE(five, last);
    EXPECT_EQ(2u, pool.GetTakenCount());
    // Type 1 is whatever is active when asked; types outside 0..19 are none.
    RenderTexture::SetActive(five);
    EXPECT_EQ(five, state.GetTemporaryBuiltinRenderTexture(1, 8, 8, 0, kRTFormatARGB32, 0, 1, 1, 0));
    // Type 1 is looked up at the time of the request and not cached: it was five just before and
    // is null now. It takes nothing from the pool either, whose count stays at 2.
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(nullptr, state.GetTemporaryBuiltinRenderTexture(1, 8, 8, 0, kRTFormatARGB32, 0, 1, 1, 0));
    EXPECT_EQ(nullptr, state.GetTemporaryBuiltinRenderTexture(20, 8, 8, 0, kRTFormatARGB32, 0, 1, 1, 0));
    EXPECT_EQ(nullptr, state.GetTemporaryBuiltinRenderTexture(-1, 8, 8, 0, kRTFormatARGB32, 0, 1, 1, 0));
    EXPECT_EQ(2u, pool.GetTakenCount());
    // A texture the pool cannot give (3 samples) is warned about once; the type stays without one.
    {
        ConsoleCapture console;
        EXPECT_EQ(nullptr, state.GetTemporaryBuiltinRenderTexture(7, 16, 8, 0, kRTFormatARGB32, 0, 1, 3, 0));
        // This request has valid arguments but still gets null, because the failure is remembered
        // for the type. The message therefore names 16x8, the size of the first request, and not
        // 16x16.
        EXPECT_EQ(nullptr, state.GetTemporaryBuiltinRenderTexture(7, 16, 16, 0, kRTFormatARGB32, 0, 1, 1, 0));
        const std::string message = "Failed to create temporary builtin render texture (type 7 size 16x8 color "
                                    "format 0 depth format 0)";
        const std::string text = console.Text();
        ASSERT_NE(std::string::npos, text.find(message)) << text;
        EXPECT_EQ(std::string::npos, text.find("Failed", text.find(message) + 1)) << text;
    }
    state.ReleaseStackTextures();
    EXPECT_EQ(0u, pool.GetTakenCount());
    // Releasing also empties the per-type slots. Otherwise the next request for type 5 would
    // return a texture the pool may already have lent to someone else.
    EXPECT_EQ(nullptr, state.GetBuiltinTemp(5));
    RenderTexture* again = state.GetTemporaryBuiltinRenderTexture(5, 16, 16, 0, kRTFormatARGB32, 0, 1, 1, 0);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(16, again->GetWidth()) << "a new one after the release";
    state.ReleaseStackTextures();
    EXPECT_EQ(0u, pool.GetTakenCount());
}

TEST_F(CameraStackTest, CommandBuffersReachTheStacksBuiltinTexturesWhileItsCamerasRender)
{
    Camera* camera = BackBufferCamera("Cam", 0);
    // The camera asks for built-in type 6 (of its own size) before it draws; a buffer then
    // publishes types 6 and 9 (never asked for: not found, nothing published).
    RenderTexture* six = nullptr;
    AddRecorder(*camera)->action = [&six](const char* message)
    {
        // A current stack state exists only while a stack renders, so the request has to come from
        // a callback. OnPreRender runs ahead of the forward opaque event at which the buffer is
        // executed.
        if (std::string(message) == "OnPreRender")
            six = GetRenderManager().GetCurrentStackState()->GetTemporaryBuiltinRenderTexture(
                6, -1, -1, 0, kRTFormatARGB32, 0, 1, 1, 0);
    };
    auto* buffer = TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "builtins");
    CommandStreamWriter writer(*buffer);
    writer.SetGlobalTexture("_BuiltinSix", 0, 6, -1);
    writer.SetGlobalTexture("_BuiltinNine", 0, 9, -1);
    // The camera now holds the buffer, so the test gives up its own reference right after; the
    // camera's is dropped by the last line of the test.
    camera->GetCommandBuffers().AddCommandBuffer(kCameraEventBeforeForwardOpaque, buffer, 0xFFFFFFFFu);
    buffer->Release(kMemRenderer);
    // The not-found message is one that is logged once; clearing the history makes sure that an
    // earlier test has not used it up.
    ClearLogMessageOnceHistory();
    ConsoleCapture console;
    GetRenderManager().RenderCameras(0);
    ASSERT_NE(nullptr, six);
    EXPECT_EQ(64, six->GetWidth()) << "-1: the rendering camera's pixel size";
    EXPECT_EQ(48, six->GetHeight());
    const ShaderPropertySheet& globals = GetGlobalPassContextPtr()->properties;
    // Gives an index into the sheet, negative when the property is not there. Type 9 must stay
    // absent and not be published as an empty texture.
    const int at = globals.FindProperty(FastPropertyName("_BuiltinSix").index, kShaderPropTexture);
    ASSERT_GE(at, 0);
    EXPECT_EQ(six->GetTextureID().m_ID, globals.GetTextureValue(at).textureID);
    EXPECT_LT(globals.FindProperty(FastPropertyName("_BuiltinNine").index, kShaderPropTexture), 0);
    EXPECT_TRUE(console.Contains("CommandBuffer: built-in render texture type 9 not found while executing builtins"))
        << console.Text();
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "the stack's textures went back with it";
    camera->GetCommandBuffers().RemoveAllCommandBuffers();
}

namespace
{
// A VR module of the tests: stereo on, eyes 32 x 24 of its own textures, each eye's view moved
// along x by the eye number; it logs the eyes it is told about.
class TestVRModule : public IVRModule
{
  public:
    bool IsStereoActive() const override { return active; }
    bool RendersEyes() const override { return true; }
    int GetRenderingMode() const override { return 1; }
    float GetEyeAspect(int, const Rectf&) const override { return 1.5f; }
    Matrix4x4f GetEyeViewMatrix(const Camera&, int eye) const override
    {
        Matrix4x4f m;
        // Eye 0 gets x = 10 and eye 1 gets x = 11, which the eye function later logs as "draw at
        // 10" and "draw at 11".
        m.SetTranslate(Vector3f(static_cast<float>(eye) + 10.0f, 0.0f, 0.0f));
        return m;
    }
    Matrix4x4f GetEyeProjectionMatrix(const Camera&, int) const override
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
    void GetCombinedCullingMatrices(const Camera&, Matrix4x4f& view, Matrix4x4f& projection) const override
    {
        // 20 lies outside both eye values, so a culling view left on the camera during an eye's
        // draw would show up in the log.
        view.SetTranslate(Vector3f(20.0f, 0.0f, 0.0f));
        projection.SetIdentity();
    }
    void SetCombinedCulling(bool on) override { log.push_back(on ? "combined" : "per eye"); }
    void BeginEye(Camera&, int eye) override { log.push_back("begin " + std::to_string(eye)); }
    void EndEye(Camera&, int eye) override { log.push_back("end " + std::to_string(eye)); }
    VREyeTextureDesc GetEyeTextureDesc() const override { return VREyeTextureDesc{32, 24, 4, dimension}; }
    RenderTexture* GetEyeTexture(int eye) const override { return eyes[eye == 1 ? 1 : 0]; }
    bool DeviceResolvesMultisampled(int) const override { return resolves; }
    void CameraFinished(Camera&) override { log.push_back("camera finished"); }
    void EndStereoFrame() override { log.push_back("frame ended"); }

    bool active = true;
    bool resolves = false;
    int dimension = 2;
    RenderTexture* eyes[2] = {};
    std::vector<std::string> log;
};

// Logs each eye it draws with the view the camera has then.
class LoggingEyeFunction final : public Camera::PerformEyeRenderFunction
{
  public:
    // Shares the module's log, so draws appear between the begin and end entries of their eye. The
    // log must outlive this object.
    explicit LoggingEyeFunction(std::vector<std::string>& log) : m_Log(log) {}
    void operator()(Camera* camera, CullResults* results, uint32_t) override
    {
        // The view's x translation identifies the eye. The suffix for null results makes the log
        // comparison fail if an eye is drawn without them.
        m_Log.push_back("draw at " + std::to_string(static_cast<int>(camera->GetWorldToCameraMatrix().Get(0, 3))) +
                        (results != nullptr ? "" : " without results"));
    }

  private:
    std::vector<std::string>& m_Log;
};
} // namespace

TEST_F(CameraStackTest, AStereoRenderDrawsTheTargetEyesThroughTheModuleAndNothingWithoutOne)
{
    Camera* camera = BackBufferCamera("Eyes", 0.0f);
    const Matrix4x4f viewBefore = camera->GetWorldToCameraMatrix();
    // With both eyes one cull serves them, so "combined" comes once ahead of the first eye; a
    // single eye is culled for itself. Mirror mode is "combined" too, though it draws eye 0 only.
    const struct
    {
        int targetEye;
        bool mirror, module;
        std::vector<std::string> log;
    } cases[] = {
        {3, false, true, {"combined", "begin 0", "draw at 10", "end 0", "begin 1", "draw at 11", "end 1"}},
        {1, false, true, {"per eye", "begin 0", "draw at 10", "end 0"}}, // the left eye only
        {2, false, true, {"per eye", "begin 1", "draw at 11", "end 1"}}, // the right eye only
        {3, true, true, {"combined", "begin 0", "draw at 10", "end 0"}}, // mirror mode: eye 0
        {3, false, false, {}},                                           // no module: nothing at all
    };
    for (const auto& c : cases)
    {
        // A new module per case starts with an empty log. It is declared before the scope that
        // installs it, so it is uninstalled before it is destroyed.
        TestVRModule vr;
        const ScopedGlobal<IVRModule*> module(SetVRModule, c.module ? &vr : nullptr, GetVRModule());
        camera->SetTargetEye(c.targetEye);
        camera->SetStereoMirrorMode(c.mirror);
        EXPECT_EQ(c.module, camera->GetStereoEnabled());
        LoggingEyeFunction eyes(vr.log);
        camera->RenderStereo(kRenderFlagSetupViewport, 0, &eyes);
        EXPECT_EQ(vr.log, c.log) << "target eye " << c.targetEye << (c.mirror ? " mirrored" : "");
        if (c.module)
        {
            // With a module the flag is down again once the eyes are drawn; the last case, without
            // one, leaves it raised, which the end of the test relies on.
            EXPECT_FALSE(camera->GetStereoIntoTarget());
            EXPECT_TRUE(camera->IsAspectImplicit()) << "the aspect follows the viewport again";
            EXPECT_EQ(camera->GetWorldToCameraMatrix().Get(0, 3), viewBefore.Get(0, 3)) << "the view comes back";
        }
    }
    camera->SetStereoMirrorMode(false);
    camera->SetTargetEye(3);
    {
        TestVRModule vr;
        const ScopedGlobal<IVRModule*> module(SetVRModule, &vr, GetVRModule());
        // Two separate conditions: the camera must target an eye and the module must be active.
        // Restoring the eye before switching the module off tests the second one alone.
        camera->SetTargetEye(0);
        EXPECT_FALSE(camera->GetStereoEnabled()) << "a camera targeting no eye is mono";
        camera->SetTargetEye(3);
        vr.active = false;
        EXPECT_FALSE(camera->GetStereoEnabled()) << "the module renders no stereo";
    }
    // The eye function itself: null arguments draw nothing and leave the camera as it was.
    EXPECT_TRUE(camera->GetStereoIntoTarget()) << "without a module the raised flag stays";
    Camera::DefaultPerformEyeRenderFunction function;
    CullResults results;
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();
    function(nullptr, &results, 4);
    function(camera, nullptr, 4);
    EXPECT_TRUE(camera->GetStereoIntoTarget());
    EXPECT_EQ(camera->GetWorldToCameraMatrix().Get(0, 3), view.Get(0, 3));
}

TEST_F(CameraStackTest, StereoStacksDrawThroughAnIntermediateTheEyeTexturesOrResolvedEyeIntermediates)
{
    TestVRModule vr;
    const ScopedGlobal<IVRModule*> module(SetVRModule, &vr, GetVRModule());
    RenderTexture* eyes[2];
    for (RenderTexture*& eye : eyes)
    {
        eye = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        eye->ResetDefaults();
        eye->SetWidth(32);
        eye->SetHeight(24);
    }
    vr.eyes[0] = eyes[0];
    vr.eyes[1] = eyes[1];
    Camera* camera = BackBufferCamera("Eyes", 0.0f);
    camera->SetTargetEye(1);
    // Drawing straight to the eye textures (4) needs the first stack, a viewport over the whole
    // eye and no HDR; failing one of these gives an intermediate (3). Multisampled stacks on 2D or
    // 2D-array eyes get intermediates to resolve (5), unless the device resolves them itself.
    const struct
    {
        const char* what;
        Rectf viewport;
        bool firstStack, hdr, msaa, resolves;
        int dimension, type;
    } cases[] = {
        {"the whole screen", {0, 0, 1, 1}, true, false, false, false, 2, 4},
        {"part of it", {0, 0, 0.5f, 1}, true, false, false, false, 2, 3},
        {"a later stack", {0, 0, 1, 1}, false, false, false, false, 2, 3},
        {"HDR", {0, 0, 1, 1}, true, true, false, false, 2, 3},
        {"multisampled 2D eyes", {0, 0, 1, 1}, true, false, true, false, 2, 5},
        {"multisampled eyes the device resolves", {0, 0, 1, 1}, true, false, true, true, 2, 4},
        {"multisampled 2D-array eyes", {0, 0, 1, 1}, true, false, true, false, 5, 5},
        {"multisampled eyes of another kind", {0, 0, 1, 1}, true, false, true, false, 3, 4},
    };
    for (const auto& c : cases)
    {
        vr.resolves = c.resolves;
        vr.dimension = c.dimension;
        // The module and the viewport are set first because DescribeCameraTarget reads the camera
        // as it is at that moment.
        camera->SetNormalizedViewportRect(c.viewport);
        // Built by hand, not by BuildCameraStacks, so that hdr and msaa can be set without
        // matching camera or tier settings.
        CameraStack stack;
        stack.cameras.push_back(camera->GetInstanceID());
        stack.description = DescribeCameraTarget(*camera);
        ASSERT_TRUE(stack.description.stereo) << c.what;
        stack.hdr = c.hdr;
        stack.msaa = c.msaa;
        CameraStackRenderingState state;
        state.Setup(stack, c.firstStack);
        EXPECT_EQ(state.GetTargetType(), c.type) << c.what;
        EXPECT_EQ(state.GetLeftEyeCamera(), camera) << "the last camera targets the left eye";
        EXPECT_EQ(state.GetRightEyeCamera(), nullptr);
    }
    // Type 3: the eyes' intermediates take the eye size scaled by the viewport; an eye camera's
    // final image goes to its eye texture, the filters' reads come from the intermediate.
    vr.dimension = 2;
    // Half the width of a 32 x 24 eye: 0.5 * 32 = 16 wide and still 24 high.
    camera->SetNormalizedViewportRect(Rectf{0, 0, 0.5f, 1});
    CameraStack stack;
    stack.cameras.push_back(camera->GetInstanceID());
    stack.description = DescribeCameraTarget(*camera);
    CameraStackRenderingState state;
    state.Setup(stack, true);
    state.SetCurrentCamera(camera);
    ASSERT_EQ(state.GetTargetType(), kStackTargetStereoIntermediate);
    RenderTexture* left = state.GetStackTarget();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetWidth(), 16);
    EXPECT_EQ(left->GetHeight(), 24);
    // Targets are answered for the eye index in force, so the same call gives another texture now,
    // even though the camera itself targets the left eye.
    state.SetEyeIndex(1);
    RenderTexture* right = state.GetStackTarget();
    EXPECT_NE(right, left) << "one intermediate per 2D eye";
    EXPECT_EQ(state.GetStackFinalTarget(false), eyes[1]);
    EXPECT_EQ(state.GetStackFinalTarget(true), right);
    EXPECT_EQ(state.GetStackFinalTargetForEvents(), eyes[1]);
    // Tells the module first that the camera is finished and then that the frame is over. The log
    // has just these two entries because the set-ups and target queries above did not reach the
    // module's logging methods.
    state.EndCameraStack();
    EXPECT_EQ(vr.log, (std::vector<std::string>{"camera finished", "frame ended"}));
    state.ReleaseStackTextures();
    for (RenderTexture* eye : eyes)
        DestroySingleObject(eye);
}
