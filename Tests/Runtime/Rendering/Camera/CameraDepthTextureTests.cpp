// A camera's depth textures: which ones its mode and path ask for, what they are while the camera
// renders (pooled, named, of the camera's pixel size, cleared, published as globals), that they go
// back to the pool afterwards, and when "SOFTPARTICLES_ON" is on.
#include "CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Rendering/Camera/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Runtime/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Graphics/CommandStreamWriter.h"
#include "Tests/Runtime/Shaders/Runtime/ShaderRuntimeTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// Keeps one ordered log of what reaches the device: each clear with its flags and colour, and a
// zero-flag entry for each winding call. The position of an entry then tells whether it came
// before, between or after the passes. Each override calls the base first, so the base recording
// goes on as usual.
class ClearRecordingDevice : public GfxDeviceRecording
{
  public:
    void Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override
    {
        GfxDeviceRecording::Clear(flags, color, depth, stencil);
        // Alpha, depth and stencil are dropped; the tests tell clears apart by flags and colour
        // alone.
        clears.push_back({flags, color[0], color[1], color[2]});
    }
    // Right after the depth and replacement passes (and after the render): logged as flags 0.
    void SetNegativeScaleWinding(bool negative) override
    {
        GfxDeviceRecording::SetNegativeScaleWinding(negative);
        clears.push_back({0, 0.0f, 0.0f, 0.0f});
    }
    struct ClearRecord
    {
        uint32_t flags;
        float r, g, b;
    };
    // The fixture never empties this list. Indices count from the first call after construction,
    // and each test gets a fresh fixture and so a fresh list.
    std::vector<ClearRecord> clears;
};

// Runs a check while the camera's render function runs (depth textures exist then).
class CheckingRenderFunction final : public Camera::PerformRenderFunction
{
  public:
    explicit CheckingRenderFunction(std::function<void(Camera&)> check) : m_Check(std::move(check)) {}
    // Runs the check and draws nothing itself, so the logged clears come from the camera's own
    // work around this step or from its command buffers.
    void operator()(Camera& camera, int, CullResults&) override { m_Check(camera); }

  private:
    std::function<void(Camera&)> m_Check;
};

// Gives -1 when the global sheet has no such texture property, which differs from a property that
// is present with ID 0. The context is used without a null check, so the fixture must have been
// built first.
int32_t GlobalTextureID(const char* name)
{
    const PassContext* context = GetGlobalPassContextPtr();
    const int at = context->properties.FindProperty(PropertyIDFromName(name), kShaderPropTexture);
    return at >= 0 ? context->properties.GetTextureValue(at).textureID : -1;
}

// Reads the keyword as it stands at the moment of the call, so a test has to ask inside the render
// callback to learn the value used for that camera.
bool SoftParticlesOn()
{
    return GetGlobalPassContextPtr()->keywords.IsEnabled(ShaderKeywordRegistry::GetIndex("SOFTPARTICLES_ON"));
}

// Puts the recording device in both device slots and supplies a pass context and a render buffer
// pool if there are none. Member order matters: `device` is declared before the scoped globals
// that point to it, so it is built before them and destroyed after them. The destructor body runs
// before any member goes, so the pool is cleaned up while the device still exists.
class CameraDepthTextureTest : public CameraTest
{
  protected:
    CameraDepthTextureTest()
        : m_Device(&SetGfxDevice, &device, GetGfxDevicePtr()), m_RealDevice(&SetRealGfxDevice, &device, nullptr)
    {
        // A context that already exists is used as it is; the flag makes the destructor destroy
        // only one made here. The pool below follows the same rule.
        if (GetGlobalPassContextPtr() == nullptr)
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
        // The body runs after all members are built, so `m_Caps` already exists when this
        // capability is changed.
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = true;
        if (GetRenderBufferManagerPtr() == nullptr)
        {
            InitRenderBufferManager();
            m_MadePool = true;
        }
    }
    ~CameraDepthTextureTest() override
    {
        if (m_MadePool)
            CleanupRenderBufferManager();
        if (m_MadeContext)
            DestroyGlobalPassContext();
    }
    // Culls and renders the camera as the render manager does, running `check` in the render step.
    void Render(Camera& camera, const std::function<void(Camera&)>& check)
    {
        RenderManager& manager = GetRenderManager();
        // The current camera is set before culling and reset to null after the render, so both
        // steps run with it in place.
        manager.SetCurrentCamera(&camera);
        CullResults results;
        // RenderCamera takes the results that Cull has just been given, so the two calls must stay
        // in this order and share one object.
        camera.Cull(results);
        // Lives on the stack and is passed by address, which is enough because it is used only
        // during the call below.
        CheckingRenderFunction function(check);
        camera.RenderCamera(results, kRenderFlagSetupViewport, &function);
        manager.SetCurrentCamera(nullptr);
    }

    ClearRecordingDevice device;
    ScopedGraphicsCapsCopy m_Caps;

  private:
    ScopedGlobal<GfxDevice*> m_Device;
    ScopedGlobal<GfxDevice*> m_RealDevice;
    bool m_MadeContext = false;
    bool m_MadePool = false;
};

TEST_F(CameraDepthTextureTest, TheDepthTextureLivesWhileTheCameraRendersAndIsPublished)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Camera* camera = MakeCamera("Cam");
    // Half the view in each direction has to give the 512 by 384 checked below, so the full view
    // here is 1024 by 768.
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.5f, 0.5f});
    camera->SetDepthTextureMode(1);
    MakeRenderer("Box", Vector3f(0.0f, 0.0f, 10.0f));
    // The pool may have existed before the fixture, so the counts are compared with this baseline
    // and not with zero.
    const size_t takenBefore = pool.GetTakenCount();
    bool checked = false;
    Render(*camera,
           [&](Camera& c)
           {
               // Set before the first assertion: a failed ASSERT in a lambda leaves only the
               // lambda, and without the flag a callback that never ran would look like success.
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
               // Exactly one more texture is out, so the depth texture is the only one taken from
               // the pool at this point.
               EXPECT_EQ(pool.GetTakenCount(), takenBefore + 1);
           });
    ASSERT_TRUE(checked);
    EXPECT_EQ(camera->GetDepthTexture(), nullptr);
    EXPECT_EQ(pool.GetTakenCount(), takenBefore) << "back in the pool after the render";
    // Its clear: everything, to white.
    ASSERT_FALSE(device.clears.empty());
    // The front entry is the one to check, since later entries may be winding markers with flags 0
    // and colour 0.
    EXPECT_EQ(device.clears.front().flags, 7u);
    EXPECT_EQ(device.clears.front().r, 1.0f);
    EXPECT_EQ(device.clears.front().b, 1.0f);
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
        // The red value names the event: 0.1 for event 0, 0.2 for event 1, 0.3 and 0.4 for events
        // 2 and 3.
        writer.ClearRenderTarget(1, 0.1f * static_cast<float>(event + 1), 0.0f, 0.0f);
        camera->GetCommandBuffers().AddCommandBuffer(event, buffer, 0xFFFFFFFFu);
        // Gives up the test's own reference; from here on the camera's list has to keep the buffer
        // alive for the render.
        buffer->Release(kMemRenderer);
    }
    GetGraphicsCaps().clearsPartialViewports = true; // the buffers' clears reach the device's Clear
    const size_t takenBefore = pool.GetTakenCount();
    // The ID is saved during the render because the camera no longer returns its depth texture
    // afterwards.
    int32_t depthAtEnd = -1;
    Render(*camera, [&](Camera& c) { depthAtEnd = c.GetDepthTexture()->GetTextureID().m_ID; });
    // The depth texture's own clear, event 0 before the pass, event 1 after it; the depth-normals
    // events stay silent without that pass.
    ASSERT_EQ(device.clears.size(), 5u);
    // Entries 0 to 4 are the texture's clear, event 0, a marker, event 1, a marker. A clear of 0.3
    // or 0.4 would mean that a depth-normals event had run.
    EXPECT_EQ(device.clears[0].flags, 7u);
    EXPECT_FLOAT_EQ(device.clears[1].r, 0.1f);
    EXPECT_EQ(device.clears[2].flags, 0u) << "the end of the depth pass";
    EXPECT_FLOAT_EQ(device.clears[3].r, 0.2f);
    EXPECT_EQ(device.clears[4].flags, 0u) << "the end of the render";
    // The global still holds the ID after the render, although the texture itself is back in the
    // pool.
    EXPECT_EQ(GlobalTextureID("_CameraDepthTexture"), depthAtEnd);
    EXPECT_EQ(pool.GetTakenCount(), takenBefore) << "the buffer's temporary went back after the render";
    // Rendering does not use the buffers up: all four stay attached to the camera.
    EXPECT_EQ(camera->GetCommandBuffers().GetCommandBufferCount(), 4);
}

TEST_F(CameraDepthTextureTest, AScriptRenderPutsTheCallersDepthTexturesBack)
{
    Camera* camera = MakeCamera("Cam");
    camera->SetDepthTextureMode(1);
    PassContext& context = *GetGlobalPassContextPtr();
    const int32_t depthID = PropertyIDFromName("_CameraDepthTexture");
    const int32_t normalsID = PropertyIDFromName("_CameraDepthNormalsTexture");
    // 4242 is a made-up ID playing the caller's texture; it only has to be recognisable after the
    // render.
    context.properties.SetTextureID(depthID, 4242, 2, 0);
    int32_t during = -1;
    AddRecorder(*camera)->action = [&](const char* message)
    {
        if (std::string(message) == "OnPostRender")
            during = GlobalTextureID("_CameraDepthTexture");
    };
    camera->Render();
    EXPECT_NE(during, 4242) << "the camera's own texture while it renders";
    EXPECT_EQ(GlobalTextureID("_CameraDepthTexture"), 4242);
    // The caller never set this one, so "put back" may mean either no property at all or a
    // property with ID 0.
    const int normals = context.properties.FindProperty(normalsID, kShaderPropTexture);
    EXPECT_TRUE(normals < 0 || context.properties.GetTextureValue(normals).textureID == 0);
}

TEST_F(CameraDepthTextureTest, NothingIsTakenWithoutAModeOrADepthFormat)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Camera* camera = MakeCamera("Cam");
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
    for (const auto& c : cases)
    {
        // Camera and capabilities are shared by all rows, so each row sets mode, format and path
        // anew and inherits nothing from the row before.
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = c.depthFormat;
        camera->SetDepthTextureMode(c.mode);
        camera->SetRenderingPath(c.path);
        // The created count is used because the taken count falls back after a render and would
        // not show a texture that had come and gone.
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
}

TEST_F(CameraDepthTextureTest, SoftParticlesNeedTheQualityLevelsSwitchAPerspectiveViewAndTheDepthTexture)
{
    auto* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->ResetDefaults(); // the current level has soft particles on
    ASSERT_TRUE(quality->GetCurrent().softParticles);
    {
        // The inner block ends the slot's life before `quality` is destroyed at the end of the
        // test.
        ScopedManagerSlot slot(kQualitySettings, quality);
        Camera* camera = MakeCamera("Cam");
        // Each row that expects false differs from the first in one value, the mode or the
        // projection, so each condition is tested alone.
        const struct
        {
            int mode;
            bool orthographic;
            bool soft;
        } cases[] = {{1, false, true}, {0, false, false}, {1, true, false}};
        for (const auto& c : cases)
        {
            camera->SetDepthTextureMode(c.mode);
            camera->SetOrthographic(c.orthographic);
            // Starts as the opposite of the expected value, so a callback that never runs fails
            // the check.
            bool soft = !c.soft;
            Render(*camera, [&](Camera&) { soft = SoftParticlesOn(); });
            EXPECT_EQ(soft, c.soft) << "mode " << c.mode << " orthographic " << c.orthographic;
        }
    }
    DestroySingleObject(quality);
}
} // namespace
