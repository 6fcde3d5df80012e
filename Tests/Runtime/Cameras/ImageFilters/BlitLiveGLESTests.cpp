// Blits and image-filter chains on the machine's OpenGL ES driver, read back pixel by pixel: the
// copy material found by name, upside-down sources, grabs of the framebuffer, every pass in order,
// refused passes and materials, multi-tap state, chains of native filters through pooled
// temporaries (composition, the opaque chain's copy back, a pool that gives nothing), a camera
// whose filter inverts its frame, a hand-made canvas batch drawn by a camera, and a command buffer
// between a camera's opaque and transparent objects.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/ImageFilters/ImageFilters.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Graphics/CommandStreamWriter.h"
#include "Tests/Runtime/Shaders/ShaderLiveGLESSupport.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace
{
// Position through the device matrices, one texture coordinate; the fragment stage is the body.
#define TARVO_BLIT_GLSL(FRAGMENT_BODY)                                                                                 \
    "#ifdef VERTEX\n"                                                                                                  \
    "#version 300 es\n"                                                                                                \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "in highp vec4 _glesVertex;\n"                                                                                     \
    "in highp vec4 _glesMultiTexCoord0;\n"                                                                             \
    "out highp vec2 uv;\n"                                                                                             \
    "void main() {\n"                                                                                                  \
    "  gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"                                          \
    "  uv = _glesMultiTexCoord0.xy;\n"                                                                                 \
    "}\n"                                                                                                              \
    "#endif\n"                                                                                                         \
    "#ifdef FRAGMENT\n"                                                                                                \
    "#version 300 es\n"                                                                                                \
    "uniform lowp sampler2D _MainTex;\n"                                                                               \
    "uniform mediump vec4 _Color;\n"                                                                                   \
    "in highp vec2 uv;\n"                                                                                              \
    "out mediump vec4 color;\n"                                                                                        \
    "void main() { mediump vec4 c = texture(_MainTex, uv); " FRAGMENT_BODY " }\n"                                      \
    "#endif\n"

// Each body runs after `c` has been sampled from _MainTex and has to assign `color`. The
// colour-only body still adds `c * 0.0`, so the sampler stays part of the expression although the
// result is _Color alone.
const char* const kBlitCopyGLSL = TARVO_BLIT_GLSL("color = c;");
const char* const kBlitInvertGLSL = TARVO_BLIT_GLSL("color = vec4(1.0 - c.rgb, 1.0);");
// Rotates the channels, so (r, g, b) becomes (g, b, r): (0, 1, 0.5) comes out as (1, 0.5, 0).
// Applied before or after a tint with unequal channels it gives different colours, which makes the
// order of a chain visible.
const char* const kBlitSwizzleGLSL = TARVO_BLIT_GLSL("color = vec4(c.gbr, 1.0);");
const char* const kBlitTintGLSL = TARVO_BLIT_GLSL("color = vec4(c.rgb * _Color.rgb, 1.0);");
const char* const kBlitColorGLSL = TARVO_BLIT_GLSL("color = _Color + c * 0.0;");
// A second texture and a gain that the shader's property block does not declare.
const char* const kBlitSecondGLSL =
    "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 tarvo_ObjectToWorld;\nuniform highp mat4 tarvo_MatrixVP;\n"
    "in highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\nout highp vec2 uv;\nvoid main() {\n"
    "  gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n  uv = _glesMultiTexCoord0.xy;\n}\n"
    "#endif\n#ifdef FRAGMENT\n#version 300 es\nuniform lowp sampler2D _MainTex;\nuniform lowp sampler2D _Second;\n"
    "uniform mediump float _Gain;\nin highp vec2 uv;\nout mediump vec4 color;\n"
    "void main() { color = vec4(texture(_Second, uv).rgb * _Gain + texture(_MainTex, uv).rgb * 0.0, 1.0); }\n"
    "#endif\n";
#undef TARVO_BLIT_GLSL

// Channels are 0 to 255 and alpha is left out. They are ints rather than bytes so that the
// differences taken in Near can go negative without wrapping.
struct BlitRgb
{
    int r, g, b;
};

// The colour of checker cell (i, j) of 8 x 8 pixel cells: unique per cell, so flips and shifts show.
BlitRgb BlitCheckerCell(int i, int j)
{
    // Red grows with the column and green with the row counted from the bottom. Cell (3, 5) is
    // (96, 160, 255), while a transposed read would find (160, 96, 255). The largest value is 7 *
    // 32 = 224, so nothing overflows a byte.
    return BlitRgb{i * 32, j * 32, (i + j) % 2 == 0 ? 255 : 0};
}

// Fixture that puts a live device into a state where ImageFilters can blit: a pass context, the
// texture classes, the temporary buffer pool and a ScriptMapper in the manager slot through which
// the copy shader is found. Tests run inside one open device frame. Shaders, materials, textures
// and game objects made through the helpers are recorded in lists, so a test may return early
// without cleaning up.
class BlitLiveTest : public ShaderLiveGLESTest
{
  protected:
    void SetUp() override
    {
        ShaderLiveGLESTest::SetUp();
        // The base fixture skips or fails when it has no usable device. GoogleTest still calls
        // TearDown after such a return, which is why TearDown checks m_Device before it touches
        // the state created below.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The pass context is global and may already exist. It is created only when absent, and
        // m_MadeContext makes TearDown destroy it only in that case.
        if (GetGlobalPassContextPtr() == nullptr)
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
        Texture::InitializeClass();
        RenderTexture::InitializeClass();
        InitRenderBufferManager();
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_MapperSlot = std::make_unique<ScopedManagerSlot>(kScriptMapper, m_Mapper);
        // Called before the shader is registered here, and again in TearDown before the material
        // is destroyed, so a copy material belonging to one test is not handed out in the next.
        ImageFilters::ForgetCopyMaterials();
        // Only the plain copy shader is registered under its lookup name. A blit that needs
        // another copy variant, such as the one for depth sources, finds none;
        // AMissingCopyShaderIsReportedOnceAndTheBlitDrawsNothing depends on that.
        m_Mapper->AddShader(LiveShader("Hidden/BlitCopy", kBlitCopyGLSL)->GetInstanceID(), "Hidden/BlitCopy");
        Material* copy = ImageFilters::GetCopyMaterial(ImageFilters::kCopyPlain);
        ASSERT_NE(nullptr, copy);
        // The material was made by the lookup and not by NewMaterial, so it is added by hand to
        // the list that TearDown destroys.
        m_Materials.push_back(copy);
        // The frame stays open for the whole test and is closed by EndFrame in TearDown. The
        // viewport matches the default 64 x 64 of NewTarget and the corner of the back buffer that
        // Pixels reads.
        D().BeginFrame();
        D().SetViewport(RectInt{0, 0, 64, 64});
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // Lives until the end of the block, so messages logged while things are being
            // destroyed are captured here.
            ConsoleCapture quiet;
            D().EndFrame();
            ImageFilters::ForgetCopyMaterials();
            // Materials go first, then the textures they may refer to, then the game objects. The
            // buffer pool and the RenderTexture class are shut down only after the textures of the
            // test are gone.
            for (Material* material : m_Materials)
                DestroySingleObject(material);
            for (Object* object : m_Objects)
                DestroySingleObject(object);
            for (GameObject* go : m_GameObjects)
                DestroyGameObjectTree(go);
            CleanupRenderBufferManager();
            RenderTexture::CleanupClass();
            // The slot is emptied before the mapper is destroyed; otherwise the manager table
            // would still point at a dead object.
            m_MapperSlot.reset();
            DestroySingleObject(m_Mapper);
            if (m_MadeContext)
                DestroyGlobalPassContext();
        }
        ShaderLiveGLESTest::TearDown();
    }

    // Passes: no culling, depth test always; the extra passes add their colour.
    Shader* LiveShader(const char* name, const char* glsl, int passCount = 1)
    {
        // Builds a serialized shader in memory and loads it from its bytes, so it takes the same
        // path as a shader from a file. It declares only _Color, _MainTex and _BlurOffsets; other
        // uniforms in the GLSL are therefore outside its property block.
        TestShaderBuilder builder(name);
        for (const char* property : {"_Color", "_MainTex", "_BlurOffsets"})
        {
            SerializedProperty p;
            p.m_Name = property;
            // The second character picks the type: 'M' in _MainTex gives a texture, while 'C' in
            // _Color and 'B' in _BlurOffsets give colours. A further texture property would need a
            // name starting with _M or a different test here.
            p.m_Type = property[1] == 'M' ? kSerializedPropTexture : kSerializedPropColor;
            p.m_DefValue[0] = p.m_DefValue[1] = p.m_DefValue[2] = p.m_DefValue[3] = 1.0f;
            p.m_DefTexture.m_DefaultName = "white";
            p.m_DefTexture.m_TexDim = 2;
            builder.Parsed().m_PropInfo.m_Props.push_back(p);
        }
        std::vector<SerializedPass> passes;
        for (int i = 0; i < passCount; ++i)
        {
            SerializedPass pass = MakeTestPass("P", nullptr);
            pass.m_State.culling.val = 0;
            pass.m_State.zTest.val = 8;
            pass.m_State.zWrite.val = 0;
            if (i > 0)
                pass.m_State.rtBlend[0].destBlend.val = 1; // one: add to what is there
            builder.AddProgramPair(pass, glsl);
            passes.push_back(pass);
        }
        builder.AddSubShader(passes);
        m_Shaders.push_back(LoadShaderFromBytes(builder.Bytes()));
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. The same holds for the other helpers that
        // return something.
        EXPECT_TRUE(m_Shaders.back()->IsSupported());
        return m_Shaders.back();
    }
    // Loads a fresh shader on each call, so two materials from this helper share no state through
    // their shader. TearDown destroys the material, so callers must not.
    Material* NewMaterial(const char* glsl, int passCount = 1, const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
    {
        Material* material = Material::CreateMaterial(LiveShader("Test/Blit", glsl, passCount), 0);
        // The name is part of a contract: the refused-pass test looks for "Test Blit" inside the
        // logged message.
        material->SetName("Test Blit");
        material->SetColor(FastPropertyName("_Color").index, color);
        m_Materials.push_back(material);
        return material;
    }
    // Makes a render texture with device surfaces behind it. The size has to be set before Create,
    // which allocates for the size it finds. The texture belongs to m_Objects afterwards.
    RenderTexture* NewTarget(int width = 64, int height = 64)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        texture->OnAfterLoad(4);
        texture->SetWidth(width);
        texture->SetHeight(height);
        EXPECT_TRUE(texture->Create());
        m_Objects.push_back(texture);
        return texture;
    }
    // Clears colour and depth and leaves `target` as the active render target. A null target is
    // the back buffer. Tests that depend on what is active must set it again after calling this.
    void Fill(RenderTexture* target, float r, float g, float b)
    {
        RenderTexture::SetActive(target);
        const float color[4] = {r, g, b, 1.0f};
        D().Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }
    // Paints the cells with scissored clears, so the test image needs no shader, quad or texture
    // coordinate and cannot inherit an error from the blit being tested.
    void FillChecker(RenderTexture* target)
    {
        RenderTexture::SetActive(target);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
            {
                const BlitRgb c = BlitCheckerCell(i, j);
                const float color[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
                D().SetScissorRect(RectInt{i * 8, j * 8, 8, 8});
                D().Clear(kGfxClearColor, color, 1.0f, 0);
            }
        // The last cell leaves the scissor at (56, 56, 8, 8). Were it still enabled, later clears
        // and draws would touch only that corner.
        D().DisableScissor();
    }
    // Every pixel of the target (or the back buffer's 64 x 64), row by row from the bottom.
    std::vector<BlitRgb> Pixels(RenderTexture* target, int width = 64, int height = 64)
    {
        // Reading back changes the active target, so a check on RenderTexture::GetActive has to
        // come before a call to this method.
        RenderTexture::SetActive(target);
        std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
        EXPECT_TRUE(D().ReadbackScreenPixels(0, 0, width, height, rgba.data()));
        std::vector<BlitRgb> out;
        // Steps four bytes at a time and drops alpha, so a wrong alpha goes unnoticed by the tests
        // that compare pixels.
        for (size_t p = 0; p < rgba.size(); p += 4)
            out.push_back(BlitRgb{rgba[p], rgba[p + 1], rgba[p + 2]});
        return out;
    }
    static bool Near(const BlitRgb& a, const BlitRgb& b)
    {
        // The slack of 2 absorbs rounding on the way through an 8-bit target: 0.5 may be read back
        // as 127 or 128, and both match an expected 128. Neighbouring checker cells differ by at
        // least 32 in a channel, so it cannot hide a shift.
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    }
    // Counts the pixels of `got` that differ from want(x, y) by more than 2, printing the first.
    int Mismatches(const std::vector<BlitRgb>& got, int width, const std::function<BlitRgb(int, int)>& want)
    {
        int bad = 0;
        for (size_t p = 0; p < got.size(); ++p)
        {
            // `width` has to be the width the pixels were read with, since it alone turns the
            // index back into a position: with 64, index 130 is x = 130 % 64 = 2 and y = 130 / 64
            // = 2.
            const int x = static_cast<int>(p) % width, y = static_cast<int>(p) / width;
            const BlitRgb w = want(x, y);
            // The increment sits behind the &&, so it runs only for a pixel that differs. The old
            // value is 0 just once, which prints the first mismatch while all are still counted.
            if (!Near(got[p], w) && bad++ == 0)
                ADD_FAILURE() << "at (" << x << ", " << y << "): " << got[p].r << "," << got[p].g << "," << got[p].b
                              << " want " << w.r << "," << w.g << "," << w.b;
        }
        return bad;
    }
    PassContext& Context() { return *GetGlobalPassContextPtr(); }

    ScriptMapper* m_Mapper = nullptr;
    std::unique_ptr<ScopedManagerSlot> m_MapperSlot;
    // Raw pointers owned by the fixture: whatever is pushed here or into the two lists below is
    // destroyed in TearDown, including after a failed ASSERT.
    std::vector<Material*> m_Materials;
    std::vector<Object*> m_Objects;
    std::vector<GameObject*> m_GameObjects;
    bool m_MadeContext = false;
};

// A native filter: blits its source into its destination with the material kept for its owner.
std::map<const Component*, Material*>& BlitFilterMaterials()
{
    // The filter callback is a plain function that receives only its owner, so the material
    // travels through this map, keyed by that owner. Being static, it outlives a test;
    // FilterChainLiveTest::SetUp empties it.
    static std::map<const Component*, Material*> materials;
    return materials;
}
std::vector<std::pair<Object*, Object*>>& BlitFilterCalls()
{
    // Source and destination of each filter call, in call order. A null entry stands for the
    // screen. The copies a chain makes by itself are not filter calls and do not show up here.
    static std::vector<std::pair<Object*, Object*>> calls;
    return calls;
}
void BlitMaterialFilter(Component& owner, Object* source, Object* destination)
{
    // The owner must have been registered by FilterChainLiveTest::Filter. For an unknown one,
    // operator[] would insert a null material, which is then dereferenced. The casts rely on the
    // chain handing over render textures or null.
    BlitFilterCalls().emplace_back(source, destination);
    ImageFilters::BlitMaterial(*GetGlobalPassContextPtr(), static_cast<RenderTexture*>(source),
                               static_cast<RenderTexture*>(destination), 0, *BlitFilterMaterials()[&owner], -1,
                               ImageFilters::kBlitSetRenderTarget, -1, Vector2f(1, 1), Vector2f(0, 0));
}
} // namespace

TEST_F(BlitLiveTest, ACheckerIsCopiedExactly)
{
    RenderTexture* source = NewTarget();
    FillChecker(source);
    // Same size and format: the device copies without drawing; half the size: the quad is drawn.
    const struct
    {
        int size;
        bool drawn;
    } cases[] = {{64, false}, {32, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        RenderTexture* destination = NewTarget(c.size, c.size);
        Fill(destination, 0, 0, 0);
        // The counter runs on through the frame, so only the change across the blit says whether a
        // quad was drawn.
        const uint32_t before = D().GetFrameStats().renderThread.drawCalls;
        ImageFilters::Blit(Context(), source, destination, 0, false);
        EXPECT_EQ(c.drawn, D().GetFrameStats().renderThread.drawCalls != before);
        // Checked before Pixels, which would make the destination active by itself.
        EXPECT_EQ(destination, RenderTexture::GetActive()) << "the blit leaves its destination active";
        // For the 32 x 32 target a cell is 4 pixels: pixel (13, 6) belongs to cell (3, 1). The
        // centre of column x lies at source position 2x + 1, between texels 2x and 2x + 1. Both
        // are in the same 8-pixel cell, so even a filtered read mixes no colours.
        const int cell = c.size / 8;
        EXPECT_EQ(0, Mismatches(Pixels(destination, c.size, c.size), c.size,
                                [cell](int x, int y) { return BlitCheckerCell(x / cell, y / cell); }));
    }
}

TEST_F(BlitLiveTest, AnUpsideDownSourceComesOutUpright)
{
    RenderTexture* source = NewTarget();
    RenderTexture* destination = NewTarget();
    FillChecker(source);
    // Stored upside down: its texel height is negative (never so on OpenGL conventions).
    GetGraphicsCaps().usesOpenGLConventions = false;
    // The convention flag is off only around this call, long enough for the texture to take its
    // negative texel height. The blit itself runs with the flag the real device needs.
    source->CorrectVerticalTexelSize(false);
    GetGraphicsCaps().usesOpenGLConventions = true;
    // The pixels are in fact stored upright and only the marker says otherwise, so the correction
    // shows as a flip: destination row 0 holds source row 63, which is cell row 7.
    ImageFilters::Blit(Context(), source, destination, 0, false);
    EXPECT_EQ(0,
              Mismatches(Pixels(destination), 64, [](int x, int y) { return BlitCheckerCell(x / 8, (63 - y) / 8); }));
}

TEST_F(BlitLiveTest, AnUnscaledTextureInAPaddedDeviceTextureIsCopiedFromItsImageOnly)
{
    // Without non-power-of-two textures a 48 x 48 texture kept unscaled (usage code 6) sits in the
    // corner of a 64 x 64 device texture, its edges repeated into the rest.
    ScopedGraphicsCapsCopy caps;
    GetGraphicsCaps().npotTextures = 0;
    auto* texture =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetDefaults();
    // Recorded before the first ASSERT below, so a test that returns early still has the texture
    // destroyed.
    m_Objects.push_back(texture);
    texture->SetUsageMode(kTextureUsageNoRescale);
    texture->SetFilterMode(0);
    ASSERT_TRUE(texture->InitTexture(48, 48, kTexFormatRGBA32, 0, 1, -1, 0));
    uint8_t* pixels = texture->GetCPUImage()->GetData();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
        {
            // Rows are tightly packed at four bytes a pixel: (24, 1) starts at byte (48 + 24) * 4
            // = 288. The left 24 columns are red and the rest green, which gives one edge whose
            // position tells which area was sampled.
            uint8_t* p = pixels + (y * 48 + x) * 4;
            p[0] = x < 24 ? 255 : 0;
            p[1] = x < 24 ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    texture->UpdateImageData();
    // Makes sure the padding really happened. With a device texture of 48 x 48, image and texture
    // would coincide and the comparison below would prove nothing.
    ASSERT_EQ(64, texture->GetGPUWidth());
    ASSERT_EQ(48, texture->GetDataWidth());
    RenderTexture* destination = NewTarget();
    ImageFilters::Blit(Context(), texture, destination, 0, false);
    // The image's halves over the target's halves (the whole device texture would put the edge at
    // column 24).
    EXPECT_EQ(0, Mismatches(Pixels(destination), 64,
                            [](int x, int) {
                                return x < 32 ? BlitRgb{255, 0, 0} : BlitRgb{0, 255, 0};
                            }));
}

TEST_F(BlitLiveTest, ATextureOntoItselfIsLeftAlone)
{
    RenderTexture* texture = NewTarget();
    FillChecker(texture);
    RenderTexture* other = NewTarget();
    // A different target is made active so that a blit which sets its destination before noticing
    // that it equals the source would be caught.
    RenderTexture::SetActive(other);
    ImageFilters::Blit(Context(), texture, texture, 0, false);
    EXPECT_EQ(other, RenderTexture::GetActive()) << "not even the target changes";
    EXPECT_EQ(0, Mismatches(Pixels(texture), 64, [](int x, int y) { return BlitCheckerCell(x / 8, y / 8); }));
}

TEST_F(BlitLiveTest, WithoutASourceTheCurrentCamerasViewportOfTheFramebufferIsGrabbed)
{
    RenderTexture* screen = NewTarget();
    FillChecker(screen);
    // No current camera: the destination's size from the corner.
    RenderTexture* whole = NewTarget(16, 16);
    // A null source reads whatever is active at that moment, so the screen has to be active right
    // before the blit. The 16 x 16 destination then covers the four cells around the corner.
    RenderTexture::SetActive(screen);
    ImageFilters::Blit(Context(), nullptr, whole, 0, false);
    EXPECT_EQ(0, Mismatches(Pixels(whole, 16, 16), 16, [](int x, int y) { return BlitCheckerCell(x / 8, y / 8); }));

    // The current camera covers the upper right quarter of its 64 x 64 target.
    GameObject* go = MakeGameObject("Camera", false);
    m_GameObjects.push_back(go);
    Camera* camera = AddComponent<Camera>(go);
    camera->SetTargetTexture(screen);
    camera->SetNormalizedViewportRect(Rectf{0.5f, 0.5f, 0.5f, 0.5f});
    ASSERT_NE(nullptr, GetRenderManagerPtr());
    // No camera is rendering here, so the current one is set by hand and reset right after the
    // blit. Its viewport of 0.5 on a 64-pixel target starts at pixel 32, so destination pixel (0,
    // 0) shows cell (4, 4).
    GetRenderManager().SetCurrentCamera(camera);
    RenderTexture* quarter = NewTarget(32, 32);
    RenderTexture::SetActive(screen);
    ImageFilters::Blit(Context(), nullptr, quarter, 0, false);
    GetRenderManager().SetCurrentCamera(nullptr);
    EXPECT_EQ(0, Mismatches(Pixels(quarter, 32, 32), 32,
                            [](int x, int y) { return BlitCheckerCell((x + 32) / 8, (y + 32) / 8); }));
}

TEST_F(BlitLiveTest, PassMinusOneDrawsEveryPassInOrder)
{
    RenderTexture* source = NewTarget();
    RenderTexture* destination = NewTarget();
    Fill(source, 0, 0, 0);
    // Pass 0 writes the colour, pass 1 adds it: only that order gives twice the colour.
    Material* material = NewMaterial(kBlitColorGLSL, 2, ColorRGBAf(0.25f, 0.0f, 0.5f, 1.0f));
    const struct
    {
        int pass;
        BlitRgb want;
    } cases[] = {{-1, {128, 0, 255}}, {0, {64, 0, 128}}, {1, {64, 0, 128}}};
    for (const auto& c : cases)
    {
        // The green fill separates replacing from adding: pass 0 alone, and both passes together,
        // leave no green, while pass 1 alone keeps it at 255. With both passes red is 0.25 + 0.25,
        // about 128, and blue 0.5 + 0.5, which is 255.
        Fill(destination, 0, 1, 0);
        ImageFilters::BlitMaterial(Context(), source, destination, 0, *material, c.pass,
                                   ImageFilters::kBlitSetRenderTarget, -1, Vector2f(1, 1), Vector2f(0, 0));
        SCOPED_TRACE(c.pass);
        const BlitRgb want = c.pass == 1 ? BlitRgb{64, 255, 128} : c.want; // pass 1 alone adds to green
        EXPECT_EQ(0, Mismatches(Pixels(destination), 64, [&](int, int) { return want; }));
    }
}

TEST_F(BlitLiveTest, ValuesSetOutsideTheDeclaredPropertiesReachEveryBlit)
{
    RenderTexture* source = NewTarget();
    RenderTexture* second = NewTarget();
    RenderTexture* destination = NewTarget();
    Fill(source, 1, 0, 0);
    Fill(second, 0, 1, 0);
    Material* material = NewMaterial(kBlitSecondGLSL);
    TextureReferenceRecord record;
    ASSERT_TRUE(ResolveSavedTexture(second->GetInstanceID(), record));
    material->SetTexture(FastPropertyName("_Second").index, second->GetInstanceID(), &record);
    // The result is green 1 * 0.5, about 128. The source is red and multiplied by zero, so red in
    // the result would mean that _Second was read from the wrong texture.
    material->SetFloat(FastPropertyName("_Gain").index, 0.5f);
    // An image effect sets them once and blits every frame.
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        // The blue fill wipes the result of the frame before, so the second round passes only if
        // the values are still applied on the second blit.
        Fill(destination, 0, 0, 1);
        ImageFilters::BlitMaterial(Context(), source, destination, 0, *material, 0, ImageFilters::kBlitSetRenderTarget,
                                   -1, Vector2f(1, 1), Vector2f(0, 0));
        EXPECT_EQ(0, Mismatches(Pixels(destination), 64, [](int, int) { return BlitRgb{0, 128, 0}; }));
    }
}

TEST_F(BlitLiveTest, APassPastTheSubShaderIsRefusedWithItsMessageAndDrawsNothing)
{
    RenderTexture* source = NewTarget();
    RenderTexture* destination = NewTarget();
    Fill(source, 1, 1, 1);
    Fill(destination, 0, 0, 1);
    Material* material = NewMaterial(kBlitCopyGLSL, 2);
    ConsoleCapture console;
    // With two passes 0 and 1 are valid and -1 means all of them. 2 is the first index past the
    // end, and -2 shows that other negative numbers are not taken for -1. The white source would
    // be visible on the blue target if one of them drew.
    for (int pass : {2, 7, -2})
        ImageFilters::BlitMaterial(Context(), source, destination, 0, *material, pass,
                                   ImageFilters::kBlitSetRenderTarget, -1, Vector2f(1, 1), Vector2f(0, 0));
    const std::string text = console.Text();
    EXPECT_NE(std::string::npos,
              text.find("Invalid pass number (2) for Graphics.Blit (Material \"Test Blit\" with 2 passes)"))
        << text;
    EXPECT_NE(std::string::npos, text.find("Invalid pass number (7)")) << text;
    EXPECT_NE(std::string::npos, text.find("Invalid pass number (-2)")) << text;
    EXPECT_EQ(0, Mismatches(Pixels(destination), 64, [](int, int) { return BlitRgb{0, 0, 255}; }));
}

TEST_F(BlitLiveTest, AMissingCopyShaderIsReportedOnceAndTheBlitDrawsNothing)
{
    RenderTexture* source = NewTarget();
    RenderTexture* destination = NewTarget();
    Fill(source, 1, 1, 1);
    Fill(destination, 0, 0, 1);
    // The once-only history outlives a test. Had an earlier one logged this message already,
    // nothing would arrive in the capture below.
    ClearLogMessageOnceHistory();
    ConsoleCapture console;
    // Depth sources need the depth copy, which no shader provides here.
    RenderTexture* depth = NewTarget();
    // NewTarget has already created the surfaces in the default colour format, so they are
    // released before the format is changed.
    depth->Release();
    depth->SetColorFormat(kRTFormatDepth);
    for (int i = 0; i < 3; ++i)
        ImageFilters::Blit(Context(), depth, destination, 0, false);
    const std::string text = console.Text();
    const std::string message = "Unable to use Blit. Shader is not yet initialized!";
    ASSERT_NE(std::string::npos, text.find(message)) << text;
    // Searches again from one character past the first hit; npos means that the three blits logged
    // the message a single time.
    EXPECT_EQ(std::string::npos, text.find(message, text.find(message) + 1)) << "once: " << text;
    EXPECT_EQ(0, Mismatches(Pixels(destination), 64, [](int, int) { return BlitRgb{0, 0, 255}; }));
}

TEST_F(BlitLiveTest, AMultiTapBlitLeavesTheFirstTapAndTheFlipMarkerAndNoMainTexture)
{
    RenderTexture* source = NewTarget();
    RenderTexture* destination = NewTarget();
    FillChecker(source);
    Material* material = NewMaterial(kBlitCopyGLSL);
    const int32_t mainTex = FastPropertyName("_MainTex").index;
    const int32_t offsets = FastPropertyName("_BlurOffsets").index;
    // Set on purpose, so that the 0 read after the blit shows that the blit cleared the slot and
    // not that it was empty from the start.
    material->SetTexture(mainTex, source->GetInstanceID(), nullptr);
    // Six different taps, but the copy shader reads only the first coordinate set, so the image
    // moves by (2, 3) texels. Column 6 reads texel 8 and already shows cell 1; column 62 would
    // read texel 64 and is clamped to 63.
    const Vector2f taps[6] = {{2, 3}, {-1, 0}, {0, 1}, {1, 1}, {5, 5}, {6, 6}};
    ImageFilters::BlitMultiTap(Context(), source, destination, 0, *material, 6, taps, -1);
    EXPECT_EQ(0, material->GetTextureInstanceID(mainTex));
    // The offsets property carries two things: red and green hold x and y of the first tap, and
    // alpha is the flip marker, 0 for an upright source and 1 for an upside-down one.
    const ColorRGBAf first = material->GetColor(offsets);
    EXPECT_EQ(2.0f, first.r);
    EXPECT_EQ(3.0f, first.g);
    EXPECT_EQ(0.0f, first.a);
    // The copy shader reads the first tap's coordinates: the checker shifted by (2, 3) pixels.
    EXPECT_EQ(0, Mismatches(Pixels(destination), 64,
                            [](int x, int y)
                            { return BlitCheckerCell(std::min(x + 2, 63) / 8, std::min(y + 3, 63) / 8); }));

    // Upside down: the marker is set.
    GetGraphicsCaps().usesOpenGLConventions = false;
    source->CorrectVerticalTexelSize(false);
    GetGraphicsCaps().usesOpenGLConventions = true;
    ImageFilters::BlitMultiTap(Context(), source, destination, 0, *material, 1, taps, -1);
    EXPECT_EQ(1.0f, material->GetColor(offsets).a);
}

TEST_F(BlitLiveTest, AMultiTapBlitWithoutOffsetsUsesNoTapAndDraws)
{
    RenderTexture* source = NewTarget();
    RenderTexture* destination = NewTarget();
    Fill(source, 1, 0, 0);
    Fill(destination, 0, 0, 1);
    Material* material = NewMaterial(kBlitColorGLSL, 1, ColorRGBAf(0, 1, 0, 1));
    // 9 is neither the property's default of 1 nor the expected 0, so finding 0 afterwards proves
    // that the blit wrote the value even without taps. The shader ignores texture coordinates, so
    // green means only that the quad was drawn.
    material->SetColor(FastPropertyName("_BlurOffsets").index, ColorRGBAf(9, 9, 9, 9));
    ImageFilters::BlitMultiTap(Context(), source, destination, 0, *material, 0, nullptr, -1);
    const ColorRGBAf offsets = material->GetColor(FastPropertyName("_BlurOffsets").index);
    EXPECT_EQ(0.0f, offsets.r);
    EXPECT_EQ(0.0f, offsets.g);
    EXPECT_EQ(0, Mismatches(Pixels(destination), 64, [](int, int) { return BlitRgb{0, 255, 0}; }));
}

// ---- Chains ----

namespace
{
// Adds image filters to the blit fixture. Each filter runs BlitMaterialFilter with its own
// material, and the calls are recorded, so a test can check both the pixels and the route the
// chain took through its temporaries.
class FilterChainLiveTest : public BlitLiveTest
{
  protected:
    void SetUp() override
    {
        BlitLiveTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both containers are function statics shared by the tests of a process. What is left in
        // them refers to objects an earlier test destroyed, so they are emptied before use.
        BlitFilterCalls().clear();
        BlitFilterMaterials().clear();
    }
    ImageFilter Filter(const char* glsl, const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
    {
        GameObject* go = MakeGameObject("Owner", false);
        m_GameObjects.push_back(go);
        // The transform of a new game object serves as the owner, which gives each filter its own
        // key in the material map. Two filters sharing an owner would overwrite each other's
        // material.
        Component* owner = go->QueryTransform();
        BlitFilterMaterials()[owner] = NewMaterial(glsl, 1, color);
        ImageFilter filter;
        filter.owner = owner;
        filter.render = &BlitMaterialFilter;
        return filter;
    }
};
} // namespace

TEST_F(FilterChainLiveTest, ThreeFiltersComposeInOrder)
{
    RenderTexture* source = NewTarget();
    RenderTexture* destination = NewTarget();
    Fill(source, 1, 0, 0);
    Fill(destination, 0, 0, 0);
    // The colours are chosen so that order matters. Tinting before inverting would turn red into
    // (0.5, 0, 0), then (0.5, 1, 1), and end as (1, 1, 0.5) after the swizzle.
    dynamic_array<ImageFilter> chain(kMemTempAlloc);
    chain.push_back(Filter(kBlitInvertGLSL));                                   // (0, 1, 1)
    chain.push_back(Filter(kBlitTintGLSL, ColorRGBAf(0.5f, 1.0f, 0.5f, 1.0f))); // (0, 1, 0.5)
    chain.push_back(Filter(kBlitSwizzleGLSL));                                  // (1, 0.5, 0)
    const int takenBefore = static_cast<int>(GetRenderBufferManager().GetTakenCount());
    ImageFilters::RunChain(Context(), source, destination, chain);
    EXPECT_EQ(0, Mismatches(Pixels(destination), 64, [](int, int) { return BlitRgb{255, 128, 0}; }));
    // The indexing below needs three entries, hence ASSERT. Each filter then has to read exactly
    // what the one before it wrote, with the real source and destination only at the two ends.
    ASSERT_EQ(3u, BlitFilterCalls().size());
    EXPECT_EQ(source, BlitFilterCalls()[0].first);
    EXPECT_EQ(BlitFilterCalls()[0].second, BlitFilterCalls()[1].first);
    EXPECT_EQ(BlitFilterCalls()[1].second, BlitFilterCalls()[2].first);
    EXPECT_EQ(destination, BlitFilterCalls()[2].second);
    EXPECT_STREQ("ImageEffects Temp", static_cast<RenderTexture*>(BlitFilterCalls()[1].first)->GetName());
    EXPECT_EQ(takenBefore, static_cast<int>(GetRenderBufferManager().GetTakenCount())) << "temporaries go back";
}

TEST_F(FilterChainLiveTest, AChainOfOneFromATargetIntoItselfDrawsIntoATemporaryAndCopiesBack)
{
    RenderTexture* target = NewTarget();
    Fill(target, 1, 0, 0);
    dynamic_array<ImageFilter> chain(kMemTempAlloc);
    chain.push_back(Filter(kBlitInvertGLSL));
    ImageFilters::RunChain(Context(), target, target, chain);
    ASSERT_EQ(1u, BlitFilterCalls().size());
    EXPECT_EQ(target, BlitFilterCalls()[0].first);
    ASSERT_NE(nullptr, BlitFilterCalls()[0].second);
    EXPECT_NE(target, BlitFilterCalls()[0].second);
    EXPECT_STREQ("ImageEffects Temp", static_cast<RenderTexture*>(BlitFilterCalls()[0].second)->GetName());
    // The only filter call wrote into the temporary, so cyan in the target itself can come only
    // from the copy back.
    EXPECT_EQ(0, Mismatches(Pixels(target), 64, [](int, int) { return BlitRgb{0, 255, 255}; }));
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

TEST_F(FilterChainLiveTest, AFilterWithoutATemporaryIsSkippedAndNothingReachesTheScreen)
{
    // Screen-sized temporaries need a current camera; there is none, so the pool gives nothing.
    Fill(nullptr, 0, 0, 1);
    dynamic_array<ImageFilter> chain(kMemTempAlloc);
    chain.push_back(Filter(kBlitInvertGLSL));
    chain.push_back(Filter(kBlitSwizzleGLSL));
    ClearLogMessageOnceHistory();
    ConsoleCapture console;
    // Run twice with two filters each, so four filters are skipped while the message may appear
    // only once.
    ImageFilters::RunChain(Context(), nullptr, nullptr, chain);
    ImageFilters::RunChain(Context(), nullptr, nullptr, chain);
    const std::string text = console.Text();
    const std::string message = "Image effect skipped: no temporary render texture could be made for it.";
    ASSERT_NE(std::string::npos, text.find(message)) << text;
    EXPECT_EQ(std::string::npos, text.find(message, text.find(message) + 1)) << "logged once: " << text;
    // Both were skipped: the last one would have drawn from the screen onto it through a temporary.
    EXPECT_EQ(0u, BlitFilterCalls().size());
    EXPECT_EQ(0, Mismatches(Pixels(nullptr), 64, [](int, int) { return BlitRgb{0, 0, 255}; }));
}

TEST_F(FilterChainLiveTest, ACameraWhoseFilterInvertsTurnsItsRedFrameCyan)
{
    GameObject* go = MakeGameObject("Camera", false);
    m_GameObjects.push_back(go);
    Camera* camera = AddComponent<Camera>(go);
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
    camera->SetNormalizedViewportRect(Rectf{0, 0, 1, 1});
    // With nothing but the cleared background in view, both settings must give the same picture.
    // The call list is emptied in each round so that the count of one refers to that round.
    for (bool opaque : {false, true})
    {
        SCOPED_TRACE(opaque ? "opaque" : "normal");
        BlitFilterCalls().clear();
        RenderTexture* target = NewTarget();
        Fill(target, 0, 0, 0);
        camera->SetTargetTexture(target);
        ImageFilter filter = Filter(kBlitInvertGLSL);
        filter.opaque = opaque;
        camera->AddImageFilter(filter);
        camera->Render();
        // The same filter value is used to remove it, so the next round starts with a camera that
        // has none.
        camera->RemoveImageFilter(filter);
        EXPECT_EQ(1u, BlitFilterCalls().size());
        EXPECT_EQ(0, Mismatches(Pixels(target), 64, [](int, int) { return BlitRgb{0, 255, 255}; }));
        // The camera lets go of the target first, because TearDown destroys the textures before
        // the game objects.
        camera->SetTargetTexture(nullptr);
    }
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

namespace
{
// The back buffer's corner the tests read: 64 x 64.
class LiveScreen64 : public ScreenManager
{
  public:
    int GetWidth() const override { return 64; }
    int GetHeight() const override { return 64; }
};

// Ties the screen manager to a scope, so it is cleaned up even when a failed ASSERT leaves the
// test early.
struct ScopedLiveScreen64
{
    ScopedLiveScreen64() { InitScreenManager(new LiveScreen64()); }
    ~ScopedLiveScreen64() { CleanupScreenManager(); }
};
} // namespace

TEST_F(FilterChainLiveTest, AStackWithAFilterStartsFromTheScreenWhenItsFirstCameraKeepsColour)
{
    ScopedLiveScreen64 screen;
    auto makeCamera = [&](const char* name, float depth, uint32_t clear, const Rectf& viewport)
    {
        GameObject* go = MakeGameObject(name, false);
        m_GameObjects.push_back(go);
        Camera* camera = AddComponent<Camera>(go);
        camera->SetDepth(depth);
        camera->SetClearFlags(clear);
        // Both cameras get the red background, but it matters only for the first: the second
        // clears depth alone, so whatever colour it starts with must come from the screen.
        camera->SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
        camera->SetNormalizedViewportRect(viewport);
        // RenderCameras picks its cameras itself, unlike the tests that call Render directly, so
        // the object has to be active. It is activated last, when the camera is fully set up.
        go->Activate();
        return camera;
    };
    // A red screen, then a stack over its upper half that only clears depth and inverts.
    makeCamera("Red", 0, kCameraClearSolidColor, Rectf{0, 0, 1, 1});
    Camera* upper = makeCamera("Upper", 1, kCameraClearDepthOnly, Rectf{0, 0.5f, 1, 0.5f});
    upper->AddImageFilter(Filter(kBlitInvertGLSL));
    Fill(nullptr, 0, 0, 0);
    GetRenderManager().RenderCameras(0);
    ASSERT_EQ(1u, BlitFilterCalls().size());
    EXPECT_NE(nullptr, BlitFilterCalls()[0].first) << "the upper stack drew into an intermediate";
    EXPECT_EQ(nullptr, BlitFilterCalls()[0].second);
    // The second viewport starts at 0.5 * 64 = row 32. Cyan there shows that the intermediate
    // began with the red already on the screen; had it begun black, the inverted half would be
    // white.
    EXPECT_EQ(0, Mismatches(Pixels(nullptr), 64,
                            [](int, int y) {
                                return y < 32 ? BlitRgb{255, 0, 0} : BlitRgb{0, 255, 255};
                            }));
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

// ---- Canvas batches ----

namespace
{
// Takes neither texture coordinates nor a texture, since the quad built in AddCanvasQuad has
// positions only.
const char* const kCanvasColorGLSL =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "in highp vec4 _glesVertex;\n"
    "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform mediump vec4 _Color;\n"
    "out mediump vec4 color;\n"
    "void main() { color = _Color; }\n"
    "#endif\n";
} // namespace

namespace
{
class CanvasLiveTest : public BlitLiveTest
{
  protected:
    // One quad from (0, 0) to (1, 1) five units in front of the camera, drawn with `material`: the
    // upper right quarter of the target of an orthographic camera of size 1.
    CanvasBatchIntermediateRenderer* AddCanvasQuad(Camera& camera, Material* material, CanvasBatchList& canvas)
    {
        // Corners run (0, 0), (1, 0), (1, 1), (0, 1), and the two triangles share the diagonal
        // from corner 0 to corner 2. A vertex is three floats, which is the stride of 12 bytes
        // passed below.
        static const float kQuad[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        static const uint16_t kIndices[] = {0, 1, 2, 0, 2, 3};
        VertexChannelLayout layout;
        // Zeroing the whole layout first leaves the channels that are not set below without data.
        std::memset(&layout, 0, sizeof(layout));
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        CanvasGeometryHolder* vertices =
            TARVO_NEW(CanvasGeometryHolder, kMemGeometry)(Buffer(1, kQuad, sizeof(kQuad), 12));
        CanvasGeometryHolder* indices =
            TARVO_NEW(CanvasGeometryHolder, kMemGeometry)(Buffer(2, kIndices, sizeof(kIndices), 2));
        m_Buffers.clear(); // the holders delete them
        CanvasBatchIntermediateRenderer::CreateArgs args;
        args.canvas = &canvas;
        args.vertices = vertices;
        args.indices = indices;
        args.declaration = D().GetVertexDeclaration(layout);
        args.vertexStride = 12;
        // An orthographic camera of size 1 sees -1 to 1 across 64 pixels, so x = 0 lands on pixel
        // (0 + 1) / 2 * 64 = 32 and x = 1 on the right edge. The bounds are centre and half
        // extent, both 0.5, which spans 0 to 1.
        args.matrix.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
        args.localBounds = AABB(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.5f, 0.5f, 0.0f));
        args.materialInstanceID = material->GetInstanceID();
        CanvasBatchIntermediateRenderer* batch =
            CanvasBatchIntermediateRenderer::Create(args, camera.GetIntermediateRenderers());
        EXPECT_NE(nullptr, batch);
        // A failed Create is reported but cannot end this function, so the null case is stepped
        // over and the references below are still released.
        if (batch != nullptr)
        {
            DrawBuffersRange range{};
            range.topology = kPrimitiveTriangles;
            range.indexCount = 6;
            range.vertexCount = 4;
            batch->AddSubBatch(range, nullptr);
        }
        // Drops the references held by this function. The returned batch sits in the camera's list
        // of intermediate renderers, which is cleared once the camera has rendered, so the pointer
        // must not be used after that.
        vertices->Release(kMemGeometry);
        indices->Release(kMemGeometry);
        return batch;
    }
    // An orthographic camera of size 1 drawing into a new 64 x 64 target over `background`.
    Camera* OrthographicCamera(const ColorRGBAf& background, RenderTexture*& target)
    {
        GameObject* go = MakeGameObject("Camera", false);
        m_GameObjects.push_back(go);
        Camera* camera = AddComponent<Camera>(go);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(background);
        camera->SetNormalizedViewportRect(Rectf{0, 0, 1, 1});
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        // The new target goes back through the out parameter, and the fixture keeps ownership.
        // Tests detach it from the camera when they are done.
        target = NewTarget();
        camera->SetTargetTexture(target);
        return camera;
    }
};
} // namespace

TEST_F(CanvasLiveTest, AHandMadeCanvasBatchDrawsItsQuadWhereItsBoundsSay)
{
    Material* green = Material::CreateMaterial(LiveShader("Test/CanvasGreen", kCanvasColorGLSL), 0);
    green->SetColor(FastPropertyName("_Color").index, ColorRGBAf(0, 1, 0, 1));
    m_Materials.push_back(green);
    RenderTexture* target = nullptr;
    Camera* camera = OrthographicCamera(ColorRGBAf(0, 0, 0, 1), target);
    CanvasBatchList canvas;
    ASSERT_NE(nullptr, AddCanvasQuad(*camera, green, canvas));

    camera->Render();
    // A batch lasts for one rendering. Afterwards it must be gone from the camera's list and also
    // from the canvas, which is a local here and must not be left with a link to a destroyed
    // batch.
    EXPECT_EQ(0u, camera->GetIntermediateRenderers().Size()) << "cleared after the camera rendered";
    EXPECT_TRUE(canvas.IsEmpty());
    EXPECT_EQ(0, Mismatches(Pixels(target), 64,
                            [](int x, int y) {
                                return x >= 32 && y >= 32 ? BlitRgb{0, 255, 0} : BlitRgb{0, 0, 0};
                            }));
    camera->SetTargetTexture(nullptr);
}

TEST_F(CanvasLiveTest, ABufferAfterTheOpaqueObjectsClearsUnderTheTransparentOnes)
{
    // Half-transparent blue, blended over what is there, in the transparent queue.
    TestShaderBuilder builder("Test/CanvasBlend");
    SerializedPass pass = MakeTestPass("P", nullptr);
    pass.m_State.culling.val = 0;
    pass.m_State.zTest.val = 8;
    pass.m_State.zWrite.val = 0;
    // With an alpha of 0.5 the quad contributes half its blue and keeps half of what is below, so
    // the colour underneath can be read from the result.
    pass.m_State.rtBlend[0].srcBlend.val = kGfxBlendSrcAlpha;
    pass.m_State.rtBlend[0].destBlend.val = kGfxBlendOneMinusSrcAlpha;
    builder.AddProgramPair(pass, kCanvasColorGLSL);
    builder.AddSubShader({pass});
    m_Shaders.push_back(LoadShaderFromBytes(builder.Bytes()));
    Material* blue = Material::CreateMaterial(m_Shaders.back(), 0);
    blue->SetColor(FastPropertyName("_Color").index, ColorRGBAf(0, 0, 1, 0.5f));
    blue->SetRenderQueue(3000);
    m_Materials.push_back(blue);
    RenderTexture* target = nullptr;
    Camera* camera = OrthographicCamera(ColorRGBAf(1, 0, 0, 1), target);
    CanvasBatchList canvas;
    ASSERT_NE(nullptr, AddCanvasQuad(*camera, blue, canvas));
    RenderingCommandBuffer* green = TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "green");
    // Clears colour only, to opaque green. The picture tells when it ran: without it the quad
    // would be blended over red as (128, 0, 128), and after the transparent objects it would have
    // wiped the quad too.
    CommandStreamWriter(*green).ClearRenderTarget(kGfxClearColor, 0, 1, 0);
    camera->GetCommandBuffers().AddCommandBuffer(kCameraEventAfterForwardOpaque, green, 0xFFFFFFFFu);
    // Gives up the local reference once the camera's list has the buffer; Render still uses it
    // from there, until RemoveAllCommandBuffers below.
    green->Release(kMemRenderer);

    camera->Render();
    // Red cleared away, the blue quad blended over the green.
    EXPECT_EQ(0, Mismatches(Pixels(target), 64,
                            [](int x, int y) {
                                return x >= 32 && y >= 32 ? BlitRgb{0, 128, 128} : BlitRgb{0, 255, 0};
                            }));
    camera->GetCommandBuffers().RemoveAllCommandBuffers();
    camera->SetTargetTexture(nullptr);
}

TEST_F(FilterChainLiveTest, AnOpaqueFilterRunsAfterTheOpaqueObjectsBeforeTheOthers)
{
    GameObject* go = MakeGameObject("Camera", false);
    m_GameObjects.push_back(go);
    Camera* camera = AddComponent<Camera>(go);
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
    camera->SetNormalizedViewportRect(Rectf{0, 0, 1, 1});
    RenderTexture* target = NewTarget();
    camera->SetTargetTexture(target);
    // Inverting, then halving red: (0, 1, 1). The other order would give (0.5, 1, 1).
    ImageFilter tint = Filter(kBlitTintGLSL, ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f));
    ImageFilter invert = Filter(kBlitInvertGLSL);
    invert.opaque = true;
    // The tint is added first although it has to run second, so the expected colour can come only
    // from the opaque flag and not from the order in which the filters were added.
    camera->AddImageFilter(tint);
    camera->AddImageFilter(invert);
    camera->Render();
    camera->RemoveImageFilter(tint);
    camera->RemoveImageFilter(invert);
    ASSERT_EQ(2u, BlitFilterCalls().size());
    EXPECT_EQ(0, Mismatches(Pixels(target), 64, [](int, int) { return BlitRgb{0, 255, 255}; }));
    camera->SetTargetTexture(nullptr);
}
