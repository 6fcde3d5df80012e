// A camera's depth textures: which ones its mode and path ask for, what they are while the camera
// renders (pooled, named, of the camera's pixel size, cleared, published as globals), that they go
// back to the pool afterwards, and when "SOFTPARTICLES_ON" is on. The command buffers of every
// camera event at their points of the render; its shadow-map cache's life, and the deferred
// camera's G-buffer (its targets, clears, lights, reflections and fallbacks).
#include "CameraTestSupport.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Cameras/Environment/Skybox.h"
#include "Runtime/Cameras/RenderLoops/DeferredReflections.h"
#include "Runtime/Cameras/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/MotionVectors.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderKeywords.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Runtime/Graphics/CommandStreamWriter.h"
#include "Tests/Runtime/Shaders/ShaderRuntimeTestSupport.h"

#include <algorithm>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{
// Passes each call on to the recording base, so its own records stay complete, and adds what the
// tests need for ordering: clears with their colour, markers for the winding calls, and a "draws"
// entry in the log shared with the camera messages. A clear's depth and stencil values are not
// kept.
class ClearRecordingDevice : public GfxDeviceRecording
{
  public:
    void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override
    {
        GfxDeviceRecording::Clear(flags, color, depth, stencil);
        clears.push_back({flags, color[0], color[1], color[2]});
    }
    // Right after the depth and replacement passes (and after the render): logged as flags 0.
    void SetNegativeScaleWinding(bool negative) override
    {
        GfxDeviceRecording::SetNegativeScaleWinding(negative);
        clears.push_back({0, 0.0f, 0.0f, 0.0f});
    }
    // The forward loop's draws (and the depth pass's) are handed to the device here.
    void ExecuteAsync(int count, DeviceAsyncFunc func, void* const* records, void* userData,
                      const JobFence& dependency) override
    {
        // Goes into the same log as the messages, callbacks and command buffers, which is what
        // lets a test check where the draws fall between them.
        CameraEventLog().push_back("draws");
        GfxDeviceRecording::ExecuteAsync(count, func, records, userData, dependency);
    }
    struct ClearRecord
    {
        uint32_t flags;
        float r, g, b;
    };
    // In call order. It grows over a test's renders, so tests that compare frames empty it before
    // each one.
    std::vector<ClearRecord> clears;
};

// Runs a check while the camera's render function runs (depth textures exist then).
class CheckingRenderFunction final : public Camera::PerformRenderFunction
{
  public:
    explicit CheckingRenderFunction(std::function<void(Camera&)> check) : m_Check(std::move(check)) {}
    // Takes the place of the normal drawing step: the path number and the cull results are
    // ignored, and whatever happens in this step is up to the check.
    void operator()(Camera& camera, int, CullResults&) override { m_Check(camera); }

  private:
    std::function<void(Camera&)> m_Check;
};

// Gives -1 when the property is not in the global context at all. Since the fixture starts from an
// empty context, -1 means that nothing has published the texture during the test.
int32_t GlobalTextureID(const char* name)
{
    const PassContext* context = GetGlobalPassContextPtr();
    const int at = context->properties.FindProperty(PropertyIDFromName(name), kShaderPropTexture);
    return at >= 0 ? context->properties.GetTextureValue(at).textureID : -1;
}

bool SoftParticlesOn()
{
    return GetGlobalPassContextPtr()->keywords.IsEnabled(ShaderKeywordRegistry::GetIndex("SOFTPARTICLES_ON"));
}

// A shader of one sub-shader with `passes` passes.
Shader* MakePassesShader(const char* name, int passes)
{
    // The first pass is named "L" and the later ones "F". Each gets a program pair before the
    // finished list is handed to the builder.
    TestShaderBuilder builder(name);
    std::vector<SerializedPass> list;
    for (int p = 0; p < passes; ++p)
    {
        list.push_back(MakeTestPass(p == 0 ? "L" : "F", nullptr));
        // Changes the element inside the list. back() is asked for anew in each turn because
        // push_back may move the elements.
        builder.AddProgramPair(list.back(), kGood);
    }
    builder.AddSubShader(list);
    return LoadShaderFromBytes(builder.Bytes());
}

// Graphics settings whose deferred shader has `passes` passes (none: no shader).
GraphicsSettings* MakeDeferredSettings(int passes)
{
    // A count of 0 leaves the deferred shader unassigned, 1 gives a shader that is refused, and 2
    // is the smallest count that is accepted.
    auto* settings = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (passes > 0)
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader =
            MakePassesShader("Test/DeferredShading", passes);
    return settings;
}

// Installs the recording device as both current devices, and makes the global pass context and the
// render buffer pool if nobody has. Flags remember which of the two were made here, so that the
// destructor removes only those. Tests render either through Render(), which swaps the drawing
// step for a check, or through the render manager for a whole frame.
class CameraDepthTextureTest : public CameraTest
{
  protected:
    CameraDepthTextureTest()
        : m_Device(&SetGfxDevice, &device, GetGfxDevicePtr()), m_RealDevice(&SetRealGfxDevice, &device, nullptr)
    {
        if (GetGlobalPassContextPtr() == nullptr)
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
        // The global context outlives the test (graphics start-up made it): each test starts from
        // no globals, as a fresh context has, and leaves the ones it found.
        m_SavedGlobals.CopyFrom(*GetGlobalPassContextPtr());
        // The copy above has to be taken first, since this wipes the globals it saves.
        GetGlobalPassContextPtr()->CopyFrom(PassContext());
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = true;
        if (GetRenderBufferManagerPtr() == nullptr)
        {
            InitRenderBufferManager();
            m_MadePool = true;
        }
    }
    ~CameraDepthTextureTest() override
    {
        // The destructor's body runs before the members are destroyed, so the pool is emptied
        // while the recording device is still installed.
        if (m_MadePool)
            CleanupRenderBufferManager();
        if (m_MadeContext)
            DestroyGlobalPassContext();
        else if (PassContext* global = GetGlobalPassContextPtr())
            global->CopyFrom(m_SavedGlobals);
    }
    // Culls and renders the camera as the render manager does, running `check` in the render step.
    void Render(Camera& camera, const std::function<void(Camera&)>& check)
    {
        // The camera is made current before culling and cleared after rendering. The cull results
        // live on this stack frame, so a check must not keep references to them past the call.
        RenderManager& manager = GetRenderManager();
        manager.SetCurrentCamera(&camera);
        CullResults results;
        camera.Cull(results);
        CheckingRenderFunction function(check);
        camera.RenderCamera(results, kRenderFlagSetupViewport, &function);
        manager.SetCurrentCamera(nullptr);
    }

    // Declared ahead of the scoped globals that point to it: members are destroyed in reverse
    // order, so the earlier devices are back in place before this one goes.
    ClearRecordingDevice device;
    ScopedGraphicsCapsCopy m_Caps;

  private:
    ScopedGlobal<GfxDevice*> m_Device;
    ScopedGlobal<GfxDevice*> m_RealDevice;
    // Read back only when the context already existed; a context made by the fixture is destroyed
    // instead.
    PassContext m_SavedGlobals;
    bool m_MadeContext = false;
    bool m_MadePool = false;
};

TEST_F(CameraDepthTextureTest, TheDepthTextureLivesWhileTheCameraRendersAndIsPublished)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Camera* camera = MakeCamera("Cam");
    // Half the width and half the height. The 512 by 384 expected below therefore comes from a
    // full size of 1024 by 768.
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.5f, 0.5f});
    camera->SetDepthTextureMode(1);
    MakeRenderer("Box", Vector3f(0.0f, 0.0f, 10.0f));
    // The pool is shared and may already have textures out, so the test compares against this
    // count rather than against zero.
    const size_t takenBefore = pool.GetTakenCount();
    bool checked = false;
    Render(*camera,
           [&](Camera& c)
           {
               // Set before the assertions: a failing ASSERT leaves only the lambda, and the flag
               // later proves that the check ran at all.
               checked = true;
               RenderTexture* depth = c.GetDepthTexture();
               ASSERT_NE(depth, nullptr);
               EXPECT_STREQ(depth->GetName(), "Camera DepthTexture");
               EXPECT_EQ(depth->GetColorFormat(), kRTFormatDepth);
               EXPECT_EQ(depth->GetWidth(), 512) << "the camera's pixel size";
               EXPECT_EQ(depth->GetHeight(), 384);
               EXPECT_EQ(GlobalTextureID("_CameraDepthTexture"), depth->GetTextureID().m_ID);
               EXPECT_EQ(GlobalTextureID("_LastCameraDepthTexture"), depth->GetTextureID().m_ID);
               EXPECT_EQ(c.GetDepthNormalsTexture(), nullptr);
               EXPECT_EQ(pool.GetTakenCount(), takenBefore + 1);
           });
    ASSERT_TRUE(checked);
    EXPECT_EQ(camera->GetDepthTexture(), nullptr);
    EXPECT_EQ(pool.GetTakenCount(), takenBefore) << "back in the pool after the render";
    // Its clear: everything, to white.
    ASSERT_FALSE(device.clears.empty());
    // Flags 7 has all three bits set: colour, depth and stencil.
    EXPECT_EQ(device.clears.front().flags, 7u);
    EXPECT_EQ(device.clears.front().r, 1.0f);
    EXPECT_EQ(device.clears.front().b, 1.0f);
}

TEST_F(CameraDepthTextureTest, ItsShadowMapCacheKeepsOneMapALightWhileItRendersAndGivesThemBackAfterwards)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Camera* camera = MakeCamera("Cam");
    MakeRenderer("Box", Vector3f(0.0f, 0.0f, 10.0f));
    const size_t takenBefore = pool.GetTakenCount();
    // Each call takes one 64 by 64 depth texture out of the pool. Nothing in the test gives it
    // back; that is left to the cache the map is inserted into.
    const auto map = [&pool]()
    {
        ShadowReceiverData data;
        data.map = pool.GetTempBuffer(64, 64, kDepthFormat24, kRTFormatDepth, 0, 1, 0, 1);
        return data;
    };
    bool checked = false;
    Render(*camera,
           [&](Camera& c)
           {
               checked = true;
               ShadowMapCache& cache = c.GetShadowCache();
               const ShadowReceiverData spot = map();
               ASSERT_NE(spot.map, nullptr);
               EXPECT_TRUE(cache.Insert(7, spot));
               // Insert takes charge of the map even when it returns false. If a refused map
               // stayed out of the pool, the count below would be higher than takenBefore + 1.
               EXPECT_FALSE(cache.Insert(7, map())) << "the light's second map goes back at once";
               EXPECT_FALSE(cache.Insert(0, map())) << "a light without an identifier is not kept";
               ASSERT_NE(cache.Find(7), nullptr);
               EXPECT_EQ(cache.Find(7)->map, spot.map);
               EXPECT_EQ(cache.Find(8), nullptr);
               EXPECT_TRUE(cache.Holds(spot.map));
               EXPECT_FALSE(cache.Holds(nullptr));
               EXPECT_EQ(pool.GetTakenCount(), takenBefore + 1) << "only the kept map is out of the pool";
           });
    ASSERT_TRUE(checked);
    // Read after RenderCamera has returned, so the emptying is the camera's doing and not the
    // check's.
    EXPECT_EQ(camera->GetShadowCache().size(), 0u) << "emptied by the render's clean-up";
    EXPECT_EQ(pool.GetTakenCount(), takenBefore) << "its map back in the pool";
}

TEST_F(CameraDepthTextureTest, TheCommandBuffersOfItsEventsRunAroundTheDepthPassAndReleaseAfterTheRender)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Camera* camera = MakeCamera("Cam");
    camera->SetDepthTextureMode(1);
    MakeRenderer("Box", Vector3f(0.0f, 0.0f, 10.0f));
    // Each event's buffer clears to its own grey; the first also takes a temporary it never frees.
    for (int event = 0; event < 4; ++event)
    {
        auto* buffer = TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "event");
        CommandStreamWriter writer(*buffer);
        if (event == 0)
            writer.GetTempRT("_EventTemp", 16, 16);
        // The red value is 0.1 times the event number plus one: event 0 clears to 0.1, event 1 to
        // 0.2. The 0.3 and 0.4 of events 2 and 3 must not show up.
        writer.ClearRenderTarget(1, 0.1f * static_cast<float>(event + 1), 0.0f, 0.0f);
        camera->GetCommandBuffers().AddCommandBuffer(event, buffer, 0xFFFFFFFFu);
        // Drops the test's own reference once the camera's list has the buffer. The list keeps it
        // alive for the render and still counts it afterwards.
        buffer->Release(kMemRenderer);
    }
    GetGraphicsCaps().clearsPartialViewports = true; // the buffers' clears reach the device's Clear
    const size_t takenBefore = pool.GetTakenCount();
    int32_t depthAtEnd = -1;
    // The identifier is copied during the render, because the camera no longer has a depth texture
    // when the call returns.
    Render(*camera, [&](Camera& c) { depthAtEnd = c.GetDepthTexture()->GetTextureID().m_ID; });
    // The depth texture's own clear, event 0 before the pass, event 1 after it; the depth-normals
    // events stay silent without that pass.
    ASSERT_EQ(device.clears.size(), 5u);
    EXPECT_EQ(device.clears[0].flags, 7u);
    EXPECT_FLOAT_EQ(device.clears[1].r, 0.1f);
    EXPECT_EQ(device.clears[2].flags, 0u) << "the end of the depth pass";
    EXPECT_FLOAT_EQ(device.clears[3].r, 0.2f);
    EXPECT_EQ(device.clears[4].flags, 0u) << "the end of the render";
    // The global goes on naming the texture after it has returned to the pool; the render does not
    // reset it.
    EXPECT_EQ(GlobalTextureID("_CameraDepthTexture"), depthAtEnd);
    EXPECT_EQ(pool.GetTakenCount(), takenBefore) << "the buffer's temporary went back after the render";
    // Running the buffers does not use them up: all four stay attached for the next frame.
    EXPECT_EQ(camera->GetCommandBuffers().GetCommandBufferCount(), 4);
}

TEST_F(CameraDepthTextureTest, AScriptRenderPutsTheCallersDepthTexturesBack)
{
    Camera* camera = MakeCamera("Cam");
    camera->SetDepthTextureMode(1);
    PassContext& context = *GetGlobalPassContextPtr();
    const int32_t depthID = PropertyIDFromName("_CameraDepthTexture");
    const int32_t normalsID = PropertyIDFromName("_CameraDepthNormalsTexture");
    // A made-up identifier plays the texture of a caller that is itself in the middle of a render.
    // The depth-normals global is left unset, so both kinds of starting state are covered.
    context.properties.SetTextureID(depthID, 4242, 2, 0);
    int32_t during = -1;
    AddRecorder(*camera)->action = [&](const char* message)
    {
        // OnPostRender comes while the camera's own textures are still published, which makes it a
        // place to see the value before the caller's is put back.
        if (std::string(message) == "OnPostRender")
            during = GlobalTextureID("_CameraDepthTexture");
    };
    // Renders through the camera's own entry point, not through the fixture's helper. It is this
    // call that has to save and restore the globals.
    camera->Render();
    EXPECT_NE(during, 4242) << "the camera's own texture while it renders";
    EXPECT_EQ(GlobalTextureID("_CameraDepthTexture"), 4242);
    // Two results count as restored: the property is absent, or it is there with identifier 0.
    const int normals = context.properties.FindProperty(normalsID, kShaderPropTexture);
    EXPECT_TRUE(normals < 0 || context.properties.GetTextureValue(normals).textureID == 0);
}

TEST_F(CameraDepthTextureTest, NothingIsTakenWithoutAModeOrADepthFormat)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Camera* camera = MakeCamera("Cam");
    // Each row gives the requested mode, whether the device supports the depth format, the path (1
    // forward, 3 deferred) and whether a depth texture is expected. The rows share one camera, so
    // each turn sets all three inputs afresh.
    const struct
    {
        int mode;
        bool depthFormat;
        int path;
        bool depth;
    } cases[] = {
        {0, true, 1, false},
        {1, false, 1, false}, // the device has no depth render textures
        {1, true, 1, true},
        // Depth normals need the graphics settings' depth-normals shader; none is assigned.
        {2, true, 1, false},
        // A deferred camera always renders the depth texture (no device hands out the G-buffer's).
        {0, true, 3, true},
        {0, false, 3, false},
    };
    GetGraphicsCaps().hasDeferredPath = true;
    // Two passes make the deferred shader acceptable. Without it the rows with path 3 would fall
    // back to forward and would not test the deferred rule.
    ScopedManager settingsScope(kGraphicsSettings, MakeDeferredSettings(2));
    for (const auto& c : cases)
    {
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = c.depthFormat;
        camera->SetDepthTextureMode(c.mode);
        camera->SetRenderingPath(c.path);
        // The created count catches a texture that was made and given straight back, which a null
        // pointer in the check would not show. It is compared only in the rows that expect no
        // depth.
        const int createdBefore = pool.GetCreatedCount();
        bool checked = false;
        Render(*camera,
               [&](Camera& cam)
               {
                   checked = true;
                   EXPECT_EQ(cam.GetDepthTexture() != nullptr, c.depth) << "mode " << c.mode << " path " << c.path;
                   EXPECT_EQ(cam.GetDepthNormalsTexture(), nullptr);
               });
        EXPECT_TRUE(checked);
        if (!c.depth)
        {
            EXPECT_EQ(pool.GetCreatedCount(), createdBefore) << "mode " << c.mode;
        }
    }
    // The deferred material outlives the settings it came from. Left alone, it would let a later
    // test render deferred without a usable shader.
    DestroySingleObject(GetDeferredShadingMaterial());
}

TEST_F(CameraDepthTextureTest, ADeferredCameraWithoutAUsableDeferredShaderRendersForwardWithOneWarning)
{
    GetGraphicsCaps().hasDeferredPath = true;
    // The warning is logged once per history, so one logged by an earlier test would leave the
    // count at 0 instead of 1.
    ClearLogMessageOnceHistory();
    // A kept material is enough for path 3 to be granted, as the last step of this test shows, so
    // the refusals can only be seen without one.
    if (Material* kept = GetDeferredShadingMaterial())
        DestroySingleObject(kept); // an earlier test's
    Camera* camera = MakeCamera("Deferred cam");
    camera->SetRenderingPath(3);
    {
        ConsoleCapture console;
        ScopedManager settingsScope(kGraphicsSettings, MakeDeferredSettings(0));
        EXPECT_EQ(CalculateRenderingPath(*camera, 3), 1) << "no shader: forward, the opaque objects drawn";
        // Asked a second time so that the count of 1 means something: both calls fall back, but
        // only the first one warns.
        EXPECT_EQ(CalculateRenderingPath(*camera, 3), 1);
        EXPECT_EQ(console.Count("camera 'Deferred cam' renders forward"), 1u) << console.Text();
    }
    {
        ConsoleCapture console;
        ScopedManager settingsScope(kGraphicsSettings, MakeDeferredSettings(1));
        EXPECT_EQ(CalculateRenderingPath(*camera, 3), 1) << "one pass is refused";
        EXPECT_TRUE(console.Contains("needs to have at least 2 passes")) << console.Text();
    }
    // Held outside the scope because the next step compares it with the material found under other
    // settings.
    Material* accepted = nullptr;
    {
        ScopedManager settingsScope(kGraphicsSettings, MakeDeferredSettings(2));
        EXPECT_EQ(CalculateRenderingPath(*camera, 3), 3);
        accepted = GetDeferredShadingMaterial();
        ASSERT_NE(accepted, nullptr);
        EXPECT_EQ(accepted->GetHideFlags(), 61u);
    }
    {
        ConsoleCapture console;
        ScopedManager settingsScope(kGraphicsSettings, MakeDeferredSettings(1));
        // The order matters: the same one-pass shader was refused above, when no material existed.
        // Now the one made from the two-pass shader is still there and is used again.
        EXPECT_EQ(CalculateRenderingPath(*camera, 3), 3) << "a refused shader keeps the earlier material";
        EXPECT_EQ(GetDeferredShadingMaterial(), accepted);
    }
    EXPECT_EQ(CalculateRenderingPath(*camera, 1), 1);
    DestroySingleObject(accepted);
}

TEST_F(CameraDepthTextureTest, SoftParticlesNeedTheQualityLevelsSwitchAPerspectiveViewAndTheDepthTexture)
{
    auto* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The defaults supply the switch that is the first of the three conditions; the assertion
    // after it guards the cases below, which would otherwise expect false for the wrong reason.
    quality->ResetDefaults(); // the current level has soft particles on
    ASSERT_TRUE(quality->GetCurrent().softParticles);
    {
        // The slot is closed before the quality settings are destroyed, so the manager table does
        // not point to a dead object.
        ScopedManagerSlot slot(kQualitySettings, quality);
        Camera* camera = MakeCamera("Cam");
        const struct
        {
            int mode;
            bool orthographic;
            bool soft;
        } cases[] = {{1, false, true}, {0, false, false}, {1, true, false}};
        // Only the first row meets all conditions. The second lacks the depth texture, and the
        // third has it but looks through an orthographic view.
        for (const auto& c : cases)
        {
            camera->SetDepthTextureMode(c.mode);
            camera->SetOrthographic(c.orthographic);
            // Starts as the opposite of the expected value, so a check that did not run fails the
            // comparison.
            bool soft = !c.soft;
            Render(*camera, [&](Camera&) { soft = SoftParticlesOn(); });
            EXPECT_EQ(soft, c.soft) << "mode " << c.mode << " orthographic " << c.orthographic;
        }
    }
    DestroySingleObject(quality);
}
} // namespace

namespace
{
// Command buffers tell they ran through the plug-in callback command: event * 100 + their place.
void LogCommandBufferRun(int eventID)
{
    // Undoes the packing: 1101 logs "event 11.1" and 1000 logs "event 10.0". The place has to stay
    // below 100, or it would spill into the event number.
    CameraEventLog().push_back("event " + std::to_string(eventID / 100) + "." + std::to_string(eventID % 100));
}

// The user data is a pointer to an int owned by the test, read at the time of the call; the int
// has to outlive the render.
void LogRenderEventCallback(Camera&, void* userData)
{
    CameraEventLog().push_back("callback " + std::to_string(*static_cast<int*>(userData)));
}

// Only logs and leaves both textures untouched, so it marks the moment an opaque filter runs
// without changing the image.
void LogOpaqueFilter(Component&, Object*, Object*)
{
    CameraEventLog().push_back("opaque filter");
}

void LogFilter(Component&, Object*, Object*)
{
    CameraEventLog().push_back("filter");
}
} // namespace

TEST_F(CameraDepthTextureTest, EachEventsCommandBuffersRunInListOrderAtTheirPointOfTheRender)
{
    Camera* camera = MakeCamera("Cam");
    AddRecorder(*camera);
    AddRenderObjectListener("Listener");
    // A sky the camera draws after its opaque objects.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteSixSidedSkyShaderForTools("Test/EventSky", bytes));
    Shader* skyShader = LoadShaderFromBytes(bytes);
    Material* sky = Material::CreateMaterial(skyShader, 0);
    AddComponent<Skybox>(&camera->GetGameObject())->SetMaterial(sky);
    ASSERT_EQ(camera->GetSkyboxMaterial(), sky);
    camera->SetClearFlags(kCameraClearSkybox);
    Component* owner = camera->GetGameObject().QueryTransform();
    // The two filters differ only in their function and the last flag. That flag moves the first
    // one in among the opaque steps, between events 12 and 13, while the other runs between 18 and
    // 19.
    ImageFilter opaqueFilter{owner, &LogOpaqueFilter, false, true};
    ImageFilter filter{owner, &LogFilter, false, false};
    camera->AddImageFilter(opaqueFilter);
    camera->AddImageFilter(filter);
    GetGraphicsCaps().npotRenderTextures = 2; // image effects run
    int callbackEvents[3] = {0, 1, 2};
    // The loop variable is a reference, so the address passed on is that of the array element,
    // which stays valid through the render. The address of a copy would not.
    for (int& e : callbackEvents)
        camera->AddRenderEventCallback(e, &LogRenderEventCallback, &e);
    // One buffer for every event, a second one after it on event 11.
    auto addBuffer = [&](int event, int place)
    {
        // Packs the event and the place into the one integer the callback command carries. The
        // release afterwards leaves the camera's list as the owner.
        auto* buffer = TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "point");
        CommandStreamWriter(*buffer).PluginCallback(&LogCommandBufferRun, event * 100 + place);
        camera->GetCommandBuffers().AddCommandBuffer(event, buffer, 0xFFFFFFFFu);
        buffer->Release(kMemRenderer);
    };
    for (int event = 0; event < kCameraCommandBufferEventCount; ++event)
        addBuffer(event, 0);
    // Added after the loop, so this buffer stands second in the list of event 11 and must log
    // "event 11.1" right after "event 11.0".
    addBuffer(kCameraEventAfterForwardOpaque, 1);

    // Drops whatever the setup logged. The order checked below is that of the render, not of the
    // event numbers: 14 and 15 come before 12, and callback 1 comes before callback 0.
    CameraEventLog().clear();
    GetRenderManager().RenderCameras(0);
    // The depth-texture events need a depth texture and the G-buffer, lighting, final-pass and
    // reflection events the deferred loops: none of those run here.
    EXPECT_THAT(CameraEventLog(),
                ElementsAre("Cam:OnPreCull", "Cam:OnPreRender", "callback 1", "event 10.0", "draws", "event 11.0",
                            "event 11.1", "event 14.0", "event 15.0", "event 12.0", "opaque filter", "event 13.0",
                            "callback 0", "event 16.0", "draws", "callback 2", "event 17.0", "Cam:OnPostRender",
                            "Listener:OnRenderObject", "event 18.0", "filter", "event 19.0", "event 20.0"));
    camera->RemoveImageFilter(opaqueFilter);
    camera->RemoveImageFilter(filter);
    camera->GetCommandBuffers().RemoveAllCommandBuffers();
    DestroySingleObject(sky);
    DestroySingleObject(skyShader);
}

TEST_F(CameraDepthTextureTest, MotionVectorsGoIntoTheStacksTextureOnlyWhenTheCameraTheDeviceAndThePoolAllowIt)
{
    TestShaderBuilder builder("Test/MotionBuiltin");
    SerializedPass object = MakeTestPass("O", "MotionVectors");
    builder.AddProgramPair(object, kGood);
    SerializedPass camera = MakeTestPass("C", nullptr);
    builder.AddProgramPair(camera, kGood);
    SerializedPass cameraOwnDepth = MakeTestPass("D", nullptr);
    builder.AddProgramPair(cameraOwnDepth, kGood);
    builder.AddSubShader({object, camera, cameraOwnDepth});
    Shader* shader = LoadShaderFromBytes(builder.Bytes());
    auto* settings = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader = shader;
    ScopedManager settingsScope(kGraphicsSettings, settings);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = caps.maxTextureSize = 4096;
    caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    caps.npotRenderTextures = 2;
    Camera* cam = MakeCamera("Cam");
    cam->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.5f, 0.5f});
    MakeRenderer("Box", Vector3f(0.0f, 0.0f, 10.0f));
    // The targets are 64 by 32 and differ only in their sample count, so a different result below
    // can only come from that.
    auto makeTarget = [](int samples)
    {
        auto* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        texture->SetWidth(64);
        texture->SetHeight(32);
        texture->SetAntiAliasing(samples);
        return texture;
    };
    RenderTexture* target = makeTarget(1);
    RenderTexture* multisampled = makeTarget(4);

    // Runs the pass in a one-camera stack; `before` runs first in the stack.
    auto run = [&](const std::function<void(CameraStackRenderingState&)>& before)
    {
        // The texture's properties are copied out while the stack scope is open. After that the
        // texture pointer is only compared with null, as the stack may have given the texture
        // back.
        MotionVectorPassStats stats;
        int textureFormat = -1, textureDepth = -1, width = 0, height = 0;
        Render(*cam,
               [&](Camera& c)
               {
                   // Opens a stack for this one camera, giving the render manager a current stack
                   // state. Both the `before` hook and the pass take their temporary textures from
                   // it.
                   CameraStackScope stack(c);
                   if (before)
                       before(*GetRenderManager().GetCurrentStackState());
                   CullResults results;
                   // Culls again inside the step, because the function handed to Render does not
                   // pass on the outer results.
                   c.Cull(results);
                   SharedRendererScene* scene = SharedRendererScene::Build(results);
                   RenderLoopContext* context = CreateRenderLoopContext(c, results, *scene);
                   BuildRenderObjectRecords(*context);
                   // Forgets the calls made while setting up, so that the counts read later cover
                   // only the motion vector pass.
                   device.ClearCalls();
                   stats = RenderMotionVectors(*context);
                   if (stats.texture != nullptr)
                   {
                       textureFormat = stats.texture->GetColorFormat();
                       textureDepth = stats.texture->GetDepthFormat();
                       width = stats.texture->GetWidth();
                       height = stats.texture->GetHeight();
                       EXPECT_EQ(GlobalTextureID("_CameraMotionVectorsTexture"), stats.texture->GetTextureID().m_ID);
                   }
                   // Released before the local cull results and the stack scope it was built from
                   // go out of scope.
                   context->Release();
               });
        // In order: got a texture, uses its own depth, colour format, depth format, width, height.
        // Without a texture the formats stay -1 and the sizes 0.
        return std::make_tuple(stats.texture != nullptr, stats.ownDepth, textureFormat, textureDepth, width, height);
    };
    GetGraphicsCaps().supportsRenderTextureFormat[13] = false;
    // Stays in force for all the runs below; from here on only the device, the pool and the target
    // change.
    cam->SetDepthTextureMode(5);
    EXPECT_FALSE(std::get<0>(run(nullptr))) << "the device renders no half floats";
    GetGraphicsCaps().supportsRenderTextureFormat[13] = true;
    {
        ConsoleCapture console;
        // Asks the stack for a texture with arguments that yield null, before the pass runs. The
        // pass then gets none from that same stack either, which stands for a pool that cannot
        // deliver.
        const auto failed =
            run([](CameraStackRenderingState& stack)
                { EXPECT_EQ(stack.GetTemporaryBuiltinRenderTexture(15, 8, 8, 0, 13, 0, 1, 3, 0), nullptr); });
        EXPECT_FALSE(std::get<0>(failed)) << "the pool gave no texture: the pass is skipped";
        EXPECT_EQ(0u, device.CountCalls(kGfxOp_DrawBuffers) + device.CountCalls(kGfxOp_ImmediateEnd))
            << "nothing drawn into the camera's target";
        // Checked before the first run that succeeds: afterwards the global would hold that run's
        // texture, and -1 could no longer be expected.
        EXPECT_EQ(GlobalTextureID("_CameraMotionVectorsTexture"), -1) << "the global keeps its value";
    }
    EXPECT_EQ(run(nullptr), std::make_tuple(true, true, 13, static_cast<int>(kDepthFormat24), 512, 384))
        << "on screen: the camera's pixel size with a depth buffer of its own";
    cam->SetTargetTexture(target);
    // The full 64 by 32 although the viewport is half of each side: sharing the target's depth
    // buffer goes with sharing its size.
    EXPECT_EQ(run(nullptr), std::make_tuple(true, false, 13, static_cast<int>(kDepthFormatNone), 64, 32))
        << "a target with one sample lends its size and depth";
    cam->SetTargetTexture(multisampled);
    // With a depth buffer of its own the texture follows the viewport again: half of 64 by 32 is
    // 32 by 16.
    EXPECT_EQ(run(nullptr), std::make_tuple(true, true, 13, static_cast<int>(kDepthFormat24), 32, 16))
        << "a multisampled target: the camera's pixel size, its own depth";
    // The camera and the active render texture let go of the targets before these are destroyed.
    cam->SetTargetTexture(nullptr);
    RenderTexture::SetActive(nullptr);
    // The pooled textures were made on this device: they go while it is here.
    GetRenderBufferManager().Cleanup();
    DestroySingleObject(target);
    DestroySingleObject(multisampled);
    DestroySingleObject(settings);
    DestroySingleObject(shader);
}

// A deferred camera over one box with a command buffer on every event (a solid colour clear, no
// sky), under graphics settings whose deferred shader has its two passes.
class DeferredCameraTest : public CameraDepthTextureTest
{
  protected:
    // The settings are installed in the initialiser list, after the base has set up the device and
    // before the body makes the camera, so they are there for whatever the camera asks of them.
    DeferredCameraTest() : m_Settings(kGraphicsSettings, MakeDeferredSettings(2))
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDeferredPath = true;
        caps.maxRenderTextureSize = caps.maxTextureSize = 4096;
        // More than the five targets the G-buffer can use, so the target count limits nothing
        // unless a test lowers it.
        caps.maxRenderTargets = 8;
        caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
        caps.npotRenderTextures = 2;
        camera = MakeCamera("Deferred cam");
        camera->SetRenderingPath(3);
        camera->SetClearFlags(kCameraClearSolidColor);
        MakeRenderer("Box", Vector3f(0.0f, 0.0f, 10.0f));
        for (int event = 0; event < kCameraCommandBufferEventCount; ++event)
        {
            auto* buffer = TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "point");
            // Place 0 for each event, so a log entry "event 5.0" means that event 5 was reached
            // once.
            CommandStreamWriter(*buffer).PluginCallback(&LogCommandBufferRun, event * 100);
            camera->GetCommandBuffers().AddCommandBuffer(event, buffer, 0xFFFFFFFFu);
            buffer->Release(kMemRenderer);
        }
    }
    // Runs before the base destructor and before the settings member is released, so the device,
    // the pool and the settings are all still in place here.
    ~DeferredCameraTest() override
    {
        camera->GetCommandBuffers().RemoveAllCommandBuffers();
        DestroySingleObject(GetDeferredShadingMaterial());
        // The G-buffer's textures are destroyed while their device is there.
        GetRenderBufferManager().GarbageCollect(-1);
    }

    Camera* camera = nullptr;

  private:
    ScopedManager m_Settings;
};

// The forward part of a frame without a sky: opaque objects, opaque effects, transparent objects,
// effects.
#define TARVO_FORWARD_EVENTS                                                                                           \
    "event 10.0", "draws", "event 11.0", "event 12.0", "event 13.0", "event 16.0", "draws", "event 17.0",              \
        "event 18.0", "event 19.0", "event 20.0"

TEST_F(DeferredCameraTest, ItDrawsItsGBufferLightsItAndLeavesTheRestToTheForwardLoop)
{
    // Clear flags: the camera's colour (2) clears everything in the G-buffer; nothing (4) keeps the
    // depth and stencil the targets are bound with.
    for (const uint32_t clearFlags : {2u, 4u})
    {
        // Both kinds of clear must log the same sequence; only the clear of the G-buffer differs.
        camera->SetClearFlags(clearFlags);
        device.clears.clear();
        CameraEventLog().clear();
        const int createdBefore = GetRenderBufferManager().GetCreatedCount();
        // A whole frame through the render manager. The fixture's Render() would put a check in
        // place of the deferred and forward loops under test.
        GetRenderManager().RenderCameras(0);
        // The box's shader has no G-buffer pass: the forward loop draws it after the lights.
        // The camera's depth texture is drawn first, as for every deferred camera.
        EXPECT_THAT(CameraEventLog(),
                    ElementsAre("event 0.0", "event 1.0", "event 4.0", "draws", "event 5.0", "event 6.0", "event 7.0",
                                "event 8.0", "event 9.0", TARVO_FORWARD_EVENTS))
            << "clear flags " << clearFlags;
        // The G-buffer's clear to transparent black: of colour alone, or with depth and stencil.
        const auto blackClears = [&](uint32_t flags)
        {
            return std::count_if(device.clears.begin(), device.clears.end(),
                                 [flags](const ClearRecordingDevice::ClearRecord& c)
                                 { return c.flags == flags && c.r == 0.0f && c.g == 0.0f && c.b == 0.0f; });
        };
        // Exactly one of the two counts is 1: clear flags 2 give one black clear with flags 7,
        // clear flags 4 give one with flags 1.
        EXPECT_EQ(blackClears(7u), clearFlags == 4u ? 0 : 1) << "clear flags " << clearFlags;
        EXPECT_EQ(blackClears(1u), clearFlags == 4u ? 1 : 0) << "clear flags " << clearFlags;
        // Counted only in the first turn. The second finds these textures in the pool and has no
        // need to make them.
        if (clearFlags == 2u)
        {
            // The intermediate, the four G-buffer targets and the depth copy.
            EXPECT_EQ(GetRenderBufferManager().GetCreatedCount(), createdBefore + 6);
        }
    }
}

TEST_F(DeferredCameraTest, AShadowMaskLightGivesAFifthTargetClearedToWhiteWhereTheDeviceHasFiveTargets)
{
    GameObject* go = MakeObject("Sun", false);
    auto* sun = static_cast<Light*>(Object::Produce(TypeOf<Light>(), 0, kMemBaseObject, kCreateObjectDefault));
    sun->ResetDefaults();
    sun->SetType(kLightDirectional);
    LightBakingOutput baking;
    // The shadow mask bit is what calls for the extra target; an ordinary light would leave both
    // renders below with four.
    baking.lightmappingMask = 4 | kLightmappingMaskShadowMask; // mixed, with the shadow mask
    sun->SetBakingOutput(baking);
    go->AddComponentInternal(sun);
    // The light is fully configured and attached by the time its object becomes active.
    go->Activate();
    // Per device: G-buffer textures made, colour clears to white, whether "_CameraGBufferTexture4" is
    // bound. With four targets the objects with a static lightmap go forward instead (mode 2).
    struct Outcome
    {
        int created;
        long whites;
        bool fifthBound;
    };
    const auto render = [&](int maxTargets)
    {
        GetGraphicsCaps().maxRenderTargets = maxTargets;
        device.clears.clear();
        // Only the difference is returned, as the pool keeps its textures from one render to the
        // next.
        const int createdBefore = GetRenderBufferManager().GetCreatedCount();
        GetRenderManager().RenderCameras(0);
        const long whites = std::count_if(device.clears.begin(), device.clears.end(),
                                          [](const ClearRecordingDevice::ClearRecord& c)
                                          { return (c.flags & 1u) != 0 && c.r == 1.0f && c.g == 1.0f && c.b == 1.0f; });
        return Outcome{GetRenderBufferManager().GetCreatedCount() - createdBefore, whites,
                       GlobalTextureID("_CameraGBufferTexture4") != -1};
    };
    // Four targets have to come first. The second render then reuses those six textures and makes
    // just the fifth target, giving 6 and 1; in the other order the first would need 7 and the
    // second none. The bound test relies on this too, since a global that has been set keeps its
    // value.
    const Outcome four = render(4), five = render(8);
    // The intermediate, the G-buffer's targets and the depth copy; the fifth target made once.
    EXPECT_EQ(four.created, 6);
    EXPECT_EQ(five.created, 1);
    EXPECT_FALSE(four.fifthBound);
    EXPECT_TRUE(five.fifthBound);
    // Compared as a difference because the camera's depth texture is also cleared to white in both
    // renders.
    EXPECT_EQ(five.whites, four.whites + 1) << "the fifth target's clear to white";
}

TEST_F(DeferredCameraTest, ItsDepthNormalsAreCombinedFromTheGBufferWhenTheShaderIsThere)
{
    // An empty shader table takes the slot, so the combine shader cannot be found until the test
    // adds it.
    auto* mapper =
        static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    ScopedManager slot(kScriptMapper, mapper);
    camera->SetDepthTextureMode(2);
    const auto texturesNamed = [](const char* name)
    {
        // Pooled textures remain objects after the frame, so they can still be found and counted
        // by name once the render is over.
        dynamic_array<Object*> textures(kMemTempAlloc);
        FindObjectsOfType(TypeOf<RenderTexture>(), textures, false);
        return std::count_if(textures.begin(), textures.end(),
                             [name](Object* o) { return std::string(o->GetName()) == name; });
    };
    const auto combineClears = [&]()
    {
        // A colour-only clear to (0.5, 0.5, 1). The other clears use black or white, so this
        // colour picks out the combine.
        return std::count_if(device.clears.begin(), device.clears.end(),
                             [](const ClearRecordingDevice::ClearRecord& c)
                             { return c.flags == 1u && c.r == 0.5f && c.g == 0.5f && c.b == 1.0f; });
    };
    // Without the shader: no texture, nothing cleared, the globals keep their value.
    device.clears.clear();
    // The case without the shader has to run first: its checks expect that no texture and no
    // global exist yet, and both would remain after a successful combine.
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(texturesNamed("Camera DepthNormals"), 0);
    EXPECT_EQ(combineClears(), 0);
    EXPECT_EQ(GlobalTextureID("_CameraDepthNormalsTexture"), -1);

    Shader* combine = MakePassesShader("Hidden/Internal-CombineDepthNormals", 1);
    // The shader is looked up by name through the table, so loading it is not enough; it must be
    // registered too.
    mapper->AddShader(combine->GetInstanceID(), "Hidden/Internal-CombineDepthNormals");
    device.clears.clear();
    CameraEventLog().clear();
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(texturesNamed("Camera DepthNormals"), 1);
    EXPECT_EQ(combineClears(), 1) << "cleared to the far plane's encoding";
    EXPECT_NE(GlobalTextureID("_CameraDepthNormalsTexture"), -1);
    EXPECT_EQ(GlobalTextureID("_LastCameraDepthNormalsTexture"), GlobalTextureID("_CameraDepthNormalsTexture"));
    // The camera's own depth-normals pass (events 2 and 3) gives way to the combine.
    EXPECT_EQ(std::count(CameraEventLog().begin(), CameraEventLog().end(), "event 2.0"), 0);
    camera->SetDepthTextureMode(0);
    // The material goes before the shader it was made from.
    DestroySingleObject(GetCombineDepthNormalsMaterial());
    DestroySingleObject(combine);
    DestroySingleObject(mapper);
}

TEST_F(DeferredCameraTest, WhereTheDeviceCopiesTheGBuffersDepthItDrawsNoDepthPassUnlessAskedForTheTexture)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Remembered along with the renderer so that all three can be put back at the end; the
    // fixture's own clean-up then sees the device as it was.
    const bool depthTextures = caps.hasDepthTextures, depthFormat = caps.supportsRenderTextureFormat[kRTFormatDepth];
    caps.hasDepthTextures = caps.supportsRenderTextureFormat[kRTFormatDepth] = true;
    const int renderer = device.GetRenderer();
    // The other tests here run on the device's usual renderer and see events 0 and 1 on a deferred
    // frame. This renderer together with the two depth capabilities is what lets the copy replace
    // that pass.
    device.SetRenderer(kGfxRendererOpenGLES3);
    // Mode 1: the camera asks for the texture itself, whose forward objects the copy would lack.
    for (const int mode : {0, 1})
    {
        camera->SetDepthTextureMode(mode);
        CameraEventLog().clear();
        GetRenderManager().RenderCameras(0);
        const std::vector<std::string>& log = CameraEventLog();
        // The check for mode 1 reads the third entry, so a shorter log must end the test before it
        // is indexed.
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0] == "event 0.0", mode == 1) << "mode " << mode;
        // With the depth pass the log begins with events 0, 1 and 4, so event 4 is at index 2.
        // Without it, event 4 comes first.
        EXPECT_EQ(log[mode == 1 ? 2 : 0], "event 4.0") << "mode " << mode;
    }
    camera->SetDepthTextureMode(0);
    device.SetRenderer(renderer);
    caps.hasDepthTextures = depthTextures;
    caps.supportsRenderTextureFormat[kRTFormatDepth] = depthFormat;
}

TEST_F(DeferredCameraTest, InHDRItsOwnTargetIsTheLightingTargetAndNoFinalPassDraws)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // Sets all tiers, so the outcome does not depend on which one the device is given.
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        settings->GetTierSettingsForEdit(tier).useHDR = true;
    GetGraphicsCaps().supportsRenderTextureFormat[2] = true; // half floats
    CameraEventLog().clear();
    const int createdBefore = GetRenderBufferManager().GetCreatedCount();
    GetRenderManager().RenderCameras(0);
    // Events 8 and 9 back to back; the HDR intermediate, three G-buffer targets of the pool (the
    // lighting target is the intermediate) and the depth copy.
    EXPECT_THAT(CameraEventLog(), ElementsAre("event 0.0", "event 1.0", "event 4.0", "draws", "event 5.0", "event 6.0",
                                              "event 7.0", "event 8.0", "event 9.0", TARVO_FORWARD_EVENTS));
    // 1 + 3 + 1 = 5, one fewer than the 6 of a frame without HDR.
    EXPECT_EQ(GetRenderBufferManager().GetCreatedCount(), createdBefore + 5);
}

TEST_F(DeferredCameraTest, WithoutTargetsFromThePoolItRendersForwardForTheFrameWithOneWarning)
{
    // The pool cannot make the camera's targets (a size it holds none of, not a power of two).
    GetGraphicsCaps().npotRenderTextures = 0;
    // A quarter of 1024 by 768 is 256 by 192, and 192 is not a power of two.
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.25f, 0.25f});
    ClearLogMessageOnceHistory();
    ConsoleCapture console;
    // Two frames, because each must fall back again while the warning appears only in the first.
    // Events 0 and 1 still run, and events 4 to 9 are missing from both.
    for (int frame = 0; frame < 2; ++frame)
    {
        CameraEventLog().clear();
        GetRenderManager().RenderCameras(0);
        EXPECT_THAT(CameraEventLog(), ElementsAre("event 0.0", "event 1.0", TARVO_FORWARD_EVENTS)) << "frame " << frame;
    }
    EXPECT_EQ(console.Count("renders forward this frame"), 1u);
}
TEST_F(DeferredCameraTest, ItsReflectionsDrawBetweenTheGBufferAndTheLightsAndASecondPassCompositesThem)
{
    struct Case
    {
        int passes; // of the reflections shader; 0: none
        int mode;   // the setting's mode; 0 switches the reflections off
        bool drawn, composited;
    };
    // The composite runs last: its texture stays bound afterwards.
    const Case cases[] = {{0, 1, false, false}, {2, 0, false, false}, {1, 1, true, false}, {2, 1, true, true}};
    for (const Case& c : cases)
    {
        BuiltinShaderSettings& setting =
            GetGraphicsSettingsPtr()->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections);
        setting.m_Shader = c.passes > 0 ? MakePassesShader("Test/DeferredReflections", c.passes) : nullptr;
        setting.m_Mode = c.mode;
        CameraEventLog().clear();
        GetRenderManager().RenderCameras(0);
        // Built piece by piece, as events 21 and 22 appear only when reflections are drawn, and
        // then between event 5 and event 6.
        std::vector<std::string> expected = {"event 0.0", "event 1.0", "event 4.0", "draws", "event 5.0"};
        if (c.drawn)
            expected.insert(expected.end(), {"event 21.0", "event 22.0"});
        expected.insert(expected.end(), {"event 6.0", "event 7.0", "event 8.0", "event 9.0", TARVO_FORWARD_EVENTS});
        EXPECT_THAT(CameraEventLog(), ElementsAreArray(expected)) << c.passes << " passes, mode " << c.mode;
        // A composited frame leaves the texture in the globals, and these are not reset between
        // the cases. The rows that expect -1 therefore have to come before the one that
        // composites.
        EXPECT_EQ(GlobalTextureID("_CameraReflectionsTexture") != -1, c.composited)
            << c.passes << " passes, mode " << c.mode;
        // Destroyed after each case so that the next one has to make its material from its own
        // shader, with its own number of passes.
        if (Material* material = GetDeferredReflectionsMaterial())
            DestroySingleObject(material);
    }
}
#undef TARVO_FORWARD_EVENTS
