// Camera stacks: which enabled cameras share a stack (same viewport, target and display, in list
// order), what a stack's flags gather from its cameras, and where a stack draws (the back buffer,
// the cameras' own target, or an intermediate texture).
#include "CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/ImageFilterHooks.h"
#include "Runtime/Rendering/Camera/CameraStacks.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/Shaders/Runtime/ShaderRuntimeTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// What each filter call read and wrote.
std::vector<std::pair<Object*, Object*>>& FilterCalls()
{
    // Built on the first call and kept until the process ends, so all tests share it; the
    // fixture's constructor clears it to keep one test's calls out of the next.
    static std::vector<std::pair<Object*, Object*>> calls;
    return calls;
}

// A plain function with no state of its own, hence the shared list. It copies no pixels; a null
// destination stands for the screen.
void RecordingFilter(Component&, Object* source, Object* destination)
{
    FilterCalls().emplace_back(source, destination);
}

// A small fixed screen: a camera with the full viewport is 64 by 48 pixels, the size expected of
// the intermediate texture.
class StackScreen : public ScreenManager
{
  public:
    int GetWidth() const override { return 64; }
    int GetHeight() const override { return 48; }
};

// Installs a recording device, a 64 by 48 screen and a new render buffer pool for each test. As
// the pool is always the fixture's own, tests can compare its taken count with zero. `device` is
// declared before the scoped globals that point to it and so outlives them.
class CameraStackTest : public CameraTest
{
  protected:
    CameraStackTest()
        : m_Device(&SetGfxDevice, &device, GetGfxDevicePtr()), m_RealDevice(&SetRealGfxDevice, &device, nullptr)
    {
        GetGraphicsCaps().npotRenderTextures = 1; // filters run
        GetGraphicsCaps().hasDeferredPath = true;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32] = true;
        if (GetGlobalPassContextPtr() == nullptr)
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
        // The fixture keeps no pointer to the screen; it is taken down through
        // CleanupScreenManager in the destructor.
        InitScreenManager(new StackScreen());
        InitRenderBufferManager();
        FilterCalls().clear();
    }
    ~CameraStackTest() override
    {
        // Teardown runs in the reverse order of set-up: pool, screen manager, then the context if
        // it was made here.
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
        // Callers pass the same vector again and again and expect only the new stacks in it, so
        // the build has to replace the old contents.
        BuildCameraStacks(GetRenderManager().GetOnScreenCameras(), stacks);
        std::string text;
        for (const CameraStack& stack : stacks)
        {
            if (!text.empty())
                text += "|";
            for (size_t i = 0; i < stack.cameras.size(); ++i)
            {
                // A stack holds instance IDs, not pointers. The result is used without a null
                // check, so the cameras must still exist when the text is made.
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
    // Has the same viewport as C and D, so once it is enabled again only its display keeps it out
    // of their stack.
    Camera* off = BackBufferCamera("Off", 3);
    BackBufferCamera("C", 4);
    BackBufferCamera("D", 5);
    off->SetEnabled(false);
    std::vector<CameraStack> stacks;
    EXPECT_EQ("A B|Corner|C D", Stacks(stacks));

    // Another display or another viewport value splits; equal descriptions further on do not join
    // an earlier stack.
    off->SetEnabled(true);
    off->SetTargetDisplay(1);
    EXPECT_EQ("A B|Corner|Off|C D", Stacks(stacks));
}

TEST_F(CameraStackTest, AStacksTargetFollowsItsCamerasFiltersPathAndTarget)
{
    Camera* first = BackBufferCamera("First", 0);
    Camera* second = BackBufferCamera("Second", 1);
    std::vector<CameraStack> stacks;
    // The changes pile up, so the rows must run in this order. The filter from the second row is
    // still there in the last one, which shows that explicit colour buffers win over a filter.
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
             RenderSurfaceHandle color = &screen;
             // Both cameras get the same buffer; with different targets they would no longer share
             // one stack and the size check would fail.
             first->SetTargetBuffers(&color, 1, nullptr);
             second->SetTargetBuffers(&color, 1, nullptr);
             first->SetRenderingPath(1);
         },
         kStackTargetCameraTarget},
    };
    for (const auto& c : cases)
    {
        c.change();
        // Called for the rebuild, not the text: the flags are gathered when a stack is built, so
        // each change needs a new build before Setup.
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
    // The filter still asks for an intermediate although the last row drew to the cameras' own
    // target: the flag gathers wishes, while GetTargetType gives the decision.
    EXPECT_TRUE(stacks[0].needsIntermediate);
}

TEST_F(CameraStackTest, AnIntermediateStackSharesOnePooledTextureThatTheLastCamerasFiltersPutOnTheScreen)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Camera* first = BackBufferCamera("First", 0);
    Camera* last = BackBufferCamera("Last", 1);
    // Clearing depth alone keeps the first camera's colours in the texture that both cameras
    // share.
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
        EXPECT_EQ(intermediate, state.GetStackFinalTarget(true));
        EXPECT_EQ(intermediate, state.GetStackFinalTarget(false)) << "later cameras still draw";
        state.SetCurrentCamera(last);
        EXPECT_EQ(intermediate, state.GetStackTarget()) << "one texture for the stack";
        EXPECT_EQ(nullptr, state.GetStackFinalTarget(false)) << "the last camera's own target: the screen";
        // The stack's texture stays taken until this call, so it must come before the count is
        // compared with zero.
        state.ReleaseStackTextures();
        EXPECT_EQ(0u, pool.GetTakenCount());
    }

    // A frame: both cameras draw into one intermediate, the last one's filter reads it onto the
    // screen, and it goes back to the pool when the stack ends.
    std::vector<RenderTexture*> drawnInto;
    // Each action captures its own camera by value, since the loop variable changes, but the list
    // by reference, so the list has to outlive both frames.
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
    ASSERT_EQ(1u, FilterCalls().size());
    // The filter reads the very texture both cameras drew into and writes to null, the screen.
    EXPECT_EQ(drawnInto[0], FilterCalls()[0].first);
    EXPECT_EQ(nullptr, FilterCalls()[0].second);
    EXPECT_EQ(0u, pool.GetTakenCount());
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentStackState());

    // Without the filter the stack draws straight to the screen.
    last->RemoveImageFilter(last->GetImageFilters(false)[0]);
    // The recorders stay attached and would append to the first frame's entries, so the list is
    // emptied before the second frame.
    drawnInto.clear();
    GetRenderManager().RenderCameras(0);
    // Two null entries show that both cameras did render, each without a target texture.
    EXPECT_EQ((std::vector<RenderTexture*>{nullptr, nullptr}), drawnInto);
}
