// Render textures on the machine's OpenGL ES driver: sample counts from the driver, a multisampled
// target resolved when it is switched away from, a target drawn into and sampled on the back
// buffer, and the back buffer taking over from a released active target. Pixels are read back.
#include "GraphicsTestSupport.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Tests/Runtime/GfxDevice/GLES/EngineDeviceFixture.h"
#include "Tests/Runtime/GfxDevice/GLES/TintedTextureProgram.h"

#include <cstdlib>

namespace
{
struct Rgba
{
    int r, g, b, a;
};

// The engine's device with the texture classes' globals, the surface map and the pool.
class RenderTextureLiveGLESTest : public EngineGLESDeviceTest
{
  protected:
    void SetUp() override
    {
        EngineGLESDeviceTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
        // tested here before anything uses the device.
        if (IsSkipped() || HasFatalFailure())
            return;
        Texture::InitializeClass();
        RenderTexture::InitializeClass();
        InitRenderBufferManager();
        D().BeginFrame();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when there may be no device to clean
        // up.
        if (m_Device != nullptr)
        {
            ConsoleCapture quiet;
            D().EndFrame();
            // The pool destroys its own textures. They are never put in m_Objects, so the loop
            // below does not destroy them again. Class cleanup comes last, when the textures are
            // gone.
            CleanupRenderBufferManager();
            for (Object* object : m_Objects)
                DestroySingleObject(object);
            RenderTexture::CleanupClass();
        }
        EngineGLESDeviceTest::TearDown();
    }

    // Produces an object and records it in m_Objects. TearDown destroys it, so a test must not do
    // so itself.
    template <typename T> T* New()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        object->ResetDefaults();
        m_Objects.push_back(object);
        return object;
    }
    // Only describes the target. Surfaces are made by Create or by the first SetActive, and the
    // size has to be set before that, because the setters refuse a created texture.
    RenderTexture* NewTarget(int width, int height)
    {
        RenderTexture* texture = New<RenderTexture>();
        texture->OnAfterLoad(4);
        texture->SetWidth(width);
        texture->SetHeight(height);
        return texture;
    }

    void Clear(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1.0f};
        D().Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }

    // A quad from (x0, y0) to (x1, y1) in clip space, textured 0..1, drawn with the texture
    // times the colour.
    void DrawQuad(const Texture& texture, const Vector4f& color, float x0, float y0, float x1, float y1)
    {
        // Built on the first draw and kept for the test's later draws, so tests that draw nothing
        // never compile it.
        if (m_Program == nullptr)
            m_Program = Program(kTintedTextureGLSL, m_ProgramParams, "RenderTextureLive");
        // A fatal assertion leaves only this helper; the calling test runs on and then fails at
        // its pixel checks too.
        ASSERT_NE(m_Program, nullptr);
        ShaderPropertySheet sheet;
        sheet.SetTexture(PropertyIDFromName("_MainTex"), &texture);
        sheet.SetVector(PropertyIDFromName("_Color"), color, 0);
        SetPlainStates();
        SetPass(m_Program, m_ProgramParams, &sheet);
        D().ImmediateBegin(kPrimitiveQuads, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));
        // Each row is x, y, u, v. The low corner gets (0, 0) and the high corner (1, 1), so a
        // target keeps its orientation when it is drawn.
        const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
        for (const float* c : corners)
        {
            // The texture coordinate is set before the vertex it belongs to.
            D().ImmediateTexCoordAll(c[2], c[3], 0.0f);
            D().ImmediateVertex(c[0], c[1], 0.0f);
        }
        D().ImmediateEnd();
    }

    Rgba Pixel(int x, int y)
    {
        // Zeroed so that a failed readback gives black and not stray values, besides failing the
        // expectation.
        uint8_t rgba[4] = {};
        EXPECT_TRUE(D().ReadbackScreenPixels(x, y, 1, 1, rgba));
        return Rgba{rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    // Allows 2 steps of rounding per channel: 253 passes for 255, 252 does not. Alpha is not
    // compared.
    static void ExpectNear(const Rgba& got, const Rgba& want, const char* where)
    {
        EXPECT_LE(std::abs(got.r - want.r), 2) << where;
        EXPECT_LE(std::abs(got.g - want.g), 2) << where;
        EXPECT_LE(std::abs(got.b - want.b), 2) << where;
    }

    GpuProgram* m_Program = nullptr;
    const GpuProgramParameters* m_ProgramParams = nullptr;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(RenderTextureLiveGLESTest, DriverLimitsReachTheCapabilityRecord)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_GT(caps.maxRenderTextureSize, 0);
    EXPECT_LE(caps.maxRenderTextureSize, caps.maxTextureSize);
    // A bit's value is the sample count it stands for, so 1 is single-sampled and 8 is eight
    // samples.
    EXPECT_NE(caps.msaaSampleCountMask[0] & 1, 0);
    // All bits set: depth format 0, no depth buffer, never limits the sample count.
    EXPECT_EQ(caps.msaaDepthSampleCountMask[0], -1);
    if (caps.glesMaxSamples < 8)
    {
        EXPECT_EQ(caps.msaaSampleCountMask[0] & 8, 0);
    }
}

TEST_F(RenderTextureLiveGLESTest, MultisampledTargetClearedRedResolvesWhenSwitchedAway)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Colour format 0 and depth format 2 are the defaults that NewTarget leaves in place, so these
    // are the masks that matter here.
    if ((caps.msaaSampleCountMask[0] & 4) == 0 || (caps.msaaDepthSampleCountMask[2] & 4) == 0)
        GTEST_SKIP() << "the driver has no 4-sample colour and depth buffers";
    RenderTexture* target = NewTarget(32, 32);
    target->SetAntiAliasing(8);
    ConsoleCapture console;
    ASSERT_TRUE(target->Create());
    // The driver takes at most 4 (llvmpipe): 8 falls back to 4.
    const int expected = (caps.msaaSampleCountMask[0] & 8) && (caps.msaaDepthSampleCountMask[2] & 8) ? 8 : 4;
    EXPECT_EQ(target->GetColorSurfaceHandle()->samples, expected);
    ASSERT_NE(target->GetResolvedColorSurfaceHandle(), nullptr);

    ASSERT_TRUE(RenderTexture::SetActive(target));
    Clear(1, 0, 0);
    RenderTexture::SetActive(nullptr);
    // Blue in the back buffer tells the two apart: if the readback below hit the wrong surface, it
    // would not find red.
    Clear(0, 0, 1);
    // Read the resolve surface itself: it holds red only if the switch resolved.
    RenderTargetSetup setup = {};
    // Bound directly on the device, since activating the texture would bind its multisampled
    // surface instead of the resolved one.
    setup.color[0] = target->GetResolvedColorSurfaceHandle();
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    D().SetRenderTargets(setup);
    ExpectNear(Pixel(5, 5), Rgba{255, 0, 0, 255}, "resolved");
    ExpectNear(Pixel(31, 31), Rgba{255, 0, 0, 255}, "resolved corner");
    EXPECT_EQ(MessagesOf(console), "");
}

TEST_F(RenderTextureLiveGLESTest, TargetDrawnIntoIsSampledOnTheBackBuffer)
{
    // A single white texel makes each quad come out in exactly its tint colour.
    Texture2D* white = New<Texture2D>();
    ASSERT_TRUE(white->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, -1, 0));
    const ColorRGBA32 texel = {255, 255, 255, 255};
    white->SetPixels32(0, &texel, 1);
    white->UploadTexture();

    RenderTexture* target = NewTarget(64, 64);
    target->SetFilterMode(0);
    ConsoleCapture console;
    ASSERT_TRUE(RenderTexture::SetActive(target));
    EXPECT_EQ(D().GetViewport(), (RectInt{0, 0, 64, 64}));
    Clear(0, 0, 1);
    // The left half red, a green square in the top right quarter.
    DrawQuad(*white, Vector4f(1, 0, 0, 1), -1, -1, 0, 1);
    DrawQuad(*white, Vector4f(0, 1, 0, 1), 0, 0, 1, 1);

    RenderTexture::SetActive(nullptr);
    const RectInt viewport = D().GetViewport();
    ASSERT_GT(viewport.width, 0);
    Clear(0, 0, 0);
    // The white tint leaves the sampled colours as they are.
    DrawQuad(*target, Vector4f(1, 1, 1, 1), -1, -1, 1, 1);
    // The points lie well inside each region. Green above blue on the right also checks
    // orientation: a vertical flip would swap those two.
    const int w = viewport.width, h = viewport.height;
    ExpectNear(Pixel(w / 4, h / 2), Rgba{255, 0, 0, 255}, "left half");
    ExpectNear(Pixel(3 * w / 4, 3 * h / 4), Rgba{0, 255, 0, 255}, "top right");
    ExpectNear(Pixel(3 * w / 4, h / 4), Rgba{0, 0, 255, 255}, "bottom right");
    EXPECT_EQ(MessagesOf(console), "");
}

TEST_F(RenderTextureLiveGLESTest, ReleasingTheActiveTargetSendsLaterDrawsToTheBackBuffer)
{
    RenderTexture* target = NewTarget(16, 16);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    Clear(1, 0, 0);
    ConsoleCapture console;
    target->Release();
    EXPECT_EQ(MessagesOf(console), "Releasing render texture that is set to be RenderTexture.active!\n");
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // Cleared without another SetActive, so green in the back buffer shows that Release itself
    // changed the binding.
    Clear(0, 1, 0);
    EXPECT_TRUE(D().GetActiveRenderColorSurface(0)->backBuffer);
    const RectInt viewport = D().GetViewport();
    ExpectNear(Pixel(viewport.width / 2, viewport.height / 2), Rgba{0, 255, 0, 255}, "back buffer");
}

TEST_F(RenderTextureLiveGLESTest, PooledTargetsKeepTheirSurfaces)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* first = pool.GetTempBuffer(256, 256, 2, 0, 0, 1, 0, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsCreated());
    // Kept to show that reuse returns the same surface and does not release and recreate it under
    // the same texture object.
    RenderSurfaceHandle color = first->GetColorSurfaceHandle();
    pool.ReleaseTempBuffer(first);
    RenderTexture* again = pool.GetTempBuffer(256, 256, 2, 0, 0, 1, 0, 1);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->GetColorSurfaceHandle(), color);
    pool.ReleaseTempBuffer(again);
}
