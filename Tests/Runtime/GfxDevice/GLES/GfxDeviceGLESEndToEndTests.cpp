// The OpenGL ES device end to end, made as the player makes it and driven through GfxDevice
// operations only: buffers and declarations, a program from GLSL text, a target, clears, states,
// a set-pass and DrawBuffers; pixels read back with glReadPixels and through the frame sink.
#include "EngineDeviceFixture.h"
#include "GLESDeviceTestSupport.h"
#include "Platform/OpenGLES/GLEntryPoints.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "TintedTextureProgram.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <vector>

namespace
{
// Each stage sits in its own guarded block with its own #version line, because the two stages are
// compiled as separate shaders. The vertex stage passes the position through without a matrix, so
// test vertices are given directly in clip space. A three-float position gets w = 1 from GL, so no
// perspective divide moves it.
const char* const kSolidRedGLSL = "#ifdef VERTEX\n"
                                  "#version 300 es\n"
                                  "in highp vec4 _glesVertex;\n"
                                  "void main() { gl_Position = _glesVertex; }\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "#version 300 es\n"
                                  "out mediump vec4 fragColor;\n"
                                  "void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"
                                  "#endif\n";

struct ExpectedRgbaGLES
{
    int r, g, b, a;
};

// The engine's device at the size the frame sink starts with.
class GLESEndToEndTest : public EngineGLESDeviceTest
{
  protected:
    // The base SetUp can end the test early, but a skip or fatal failure there returns only from
    // that function. Checking both here keeps m_Device from being used when the base never
    // finished making it. The 64x64 size is a precondition for the tests that draw to the back
    // buffer, since their viewport and pixel coordinates are written for it.
    void SetUp() override
    {
        EngineGLESDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_Device->GetBackBufferWidthGLES(), 64);
        ASSERT_EQ(m_Device->GetBackBufferHeightGLES(), 64);
    }

    // Compares one RGBA8 pixel, counting y in the order in which the buffer stores its rows; for
    // ReadTarget that is from the bottom. With width 64, pixel (32, 28) starts at byte (28 * 64 +
    // 32) * 4 = 7296. There is no bounds check, so x and y must lie inside the image.
    static void ExpectPixel(const std::vector<uint8_t>& rgba, int width, int x, int y, ExpectedRgbaGLES expected)
    {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        // Copied into ints so that a failure prints numbers and not characters.
        const int got[4] = {p[0], p[1], p[2], p[3]};
        const int want[4] = {expected.r, expected.g, expected.b, expected.a};
        // The tolerance of 2 absorbs rounding when a float colour is stored in 8 bits: 0.5 is
        // 127.5 of 255 and may read back as 127 or 128.
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(got[c] - want[c]), 2)
                << "pixel (" << x << ", " << y << ") channel " << c << ": " << got[c] << " for " << want[c];
    }
};

// Describes interleaved vertices in a single buffer: three position floats at byte 0 and, on
// request, two texture coordinate floats at byte 12. That gives 12 or 20 bytes a vertex, which
// callers must match both in the buffer and in the strides array passed to DrawBuffers.
VertexChannelLayout EndToEndLayoutGLES(int stride, bool texCoord)
{
    VertexChannelLayout layout;
    // Channels not filled in below must read as absent, so the whole struct is zeroed first.
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    if (texCoord)
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
    (void)stride;
    return layout;
}

// Follows one image through three stages: GL pixels read from the back buffer, the frame the sink
// kept, and the PNG made from that frame. Each stage is compared with the one before it, so a
// failure shows where the image changed.
TEST_F(GLESEndToEndTest, RedTriangleOnBlueReachesTheBackBufferTheSinkAndThePng)
{
    // In a 64 pixel viewport a clip coordinate c lands at (c + 1) * 32, so the base runs from x =
    // 16 to 48 at y = 16 and the tip is at (32, 48).
    const float vertices[] = {-0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f, 0.0f, 0.5f, 0.0f};
    const uint16_t indices[] = {0, 1, 2};
    GfxBuffer* vertexBuffer = Buffer(1, vertices, sizeof(vertices), 12);
    GfxBuffer* indexBuffer = Buffer(2, indices, sizeof(indices), 2);
    VertexDeclaration* declaration = D().GetVertexDeclaration(EndToEndLayoutGLES(12, false));
    ASSERT_NE(declaration, nullptr);
    const GpuProgramParameters* params = nullptr;
    GpuProgram* program = Program(kSolidRedGLSL, params);
    ASSERT_NE(program, nullptr);

    // Created before the pass and the draw so that a message they log is there for the check
    // further down.
    ConsoleCapture capture;
    D().BeginFrame();
    const float blue[4] = {0, 0, 1, 1};
    D().SetViewport(RectInt{0, 0, 64, 64});
    D().Clear(kGfxClearColor | kGfxClearDepth, blue, 1.0f, 0);
    SetPlainStates();
    SetPass(program, params, nullptr);
    EXPECT_TRUE(D().IsShaderActive(kShaderVertex));
    const int strides[] = {12};
    // The 3 after the first 0 is the index count and the later 3 is the vertex count; the 1 is the
    // instance count. The quad test shows the two counts apart, with 6 indices over 4 vertices.
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0};
    D().DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, &range, 1, declaration);
    EXPECT_EQ(D().GetFrameStats().renderThread.drawCalls, 1u);
    EXPECT_EQ(D().GetFrameStats().renderThread.primitives, 1u);

    // Read before PresentFrame, because the back buffer's contents are not guaranteed to survive a
    // present. The copy is also the reference for the sink's frame below.
    const std::vector<uint8_t> pixels = ReadTarget(64, 64);
    const ExpectedRgbaGLES red{255, 0, 0, 255}, blueRgba{0, 0, 255, 255};
    ExpectPixel(pixels, 64, 32, 28, red);    // inside
    // At the centre of row 40 the triangle spans only x = 28.25 to 35.75, so this pixel also shows
    // that the tip points towards higher GL rows. An upside-down image would leave it blue.
    ExpectPixel(pixels, 64, 32, 40, red);    // inside, near the top vertex
    ExpectPixel(pixels, 64, 4, 4, blueRgba); // outside
    ExpectPixel(pixels, 64, 60, 60, blueRgba);
    ExpectPixel(pixels, 64, 14, 40, blueRgba); // left of the slanted edge
    EXPECT_FALSE(capture.Contains("Don't call SetShadersMainThread")) << capture.Text();

    D().EndFrame();
    D().PresentFrame();
    dynamic_array<uint8_t> frame(kMemTempAlloc);
    int w = 0, h = 0;
    ASSERT_TRUE(GetGLESFrameSink().GetLastFrame(frame, w, h));
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    // The sink keeps the top row first: row y there is GL row 63 - y.
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 5)
            ASSERT_EQ(std::memcmp(&frame[(y * 64 + x) * 4], &pixels[((63 - y) * 64 + x) * 4], 4), 0) << x << "," << y;
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(GetGLESFrameSink().EncodeLastFramePNG(png));
    std::vector<uint8_t> decoded;
    uint32_t dw = 0, dh = 0;
    ASSERT_TRUE(DecodePngGLES(png, decoded, dw, dh));
    ASSERT_EQ(dw, 64u);
    ASSERT_EQ(dh, 64u);
    // PNG is lossless, so this comparison is exact and covers all 64 * 64 * 4 = 16384 bytes. It
    // also requires the PNG to keep the sink's row order.
    EXPECT_EQ(decoded, std::vector<uint8_t>(frame.begin(), frame.end()));
}

TEST_F(GLESEndToEndTest, AnAttributeTheCompilerDropsDoesNotShiftTheOnesAfterIt)
{
    // The colour is declared but never read, so the linker drops it; the texture coordinate after
    // it must still read its own stream.
    const char* const source = "#ifdef VERTEX\n"
                               "#version 300 es\n"
                               "in highp vec4 _glesVertex;\n"
                               "in lowp vec4 _glesColor;\n"
                               "in highp vec4 _glesMultiTexCoord0;\n"
                               "out highp vec2 uv;\n"
                               "void main() { gl_Position = _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "#version 300 es\n"
                               "in highp vec2 uv;\n"
                               "out mediump vec4 fragColor;\n"
                               "void main() { fragColor = vec4(uv, 0.25, 1.0); }\n"
                               "#endif\n";
    const GpuProgramParameters* params = nullptr;
    GpuProgram* program = Program(source, params);
    ASSERT_NE(program, nullptr);
    const auto& glsl = static_cast<const GlslGpuProgramGLES&>(*program);
    // The mask still has the colour bit, so it reflects the attributes the text declares and not
    // the ones the linker kept.
    EXPECT_EQ(glsl.GetChannelMask(),
              (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
    // Position, colour and texture coordinate are declared in that order, so the third has
    // location 2. It must stay 2 even though location 1 has no active attribute behind it.
    EXPECT_EQ(glsl.GetChannelLocations()[kShaderChannelTexCoord0], 2);
    // GL returns -1 for an attribute that is not active. This is an EXPECT, so the pixel checks
    // still run if a driver keeps the attribute.
    EXPECT_LT(D().GetApi().gl.glGetAttribLocation(glsl.GetGLProgram(), "_glesColor"), 0)
        << "the driver kept the unused attribute; the case does not arise";

    // Position, colour (green bytes), texture coordinate (1, 0.5): 24 bytes a vertex.
    struct Vertex
    {
        // The members fall at bytes 0, 12 and 16 without padding, and the ChannelInfo offsets
        // below repeat those numbers by hand. Change both together.
        float x, y, z;
        uint8_t color[4];
        float u, v;
    };
    // The triangle reaches past the viewport, with its long edge through the top right corner, so
    // it covers each pixel. All three vertices share one texture coordinate, so the colour is the
    // same everywhere.
    const Vertex vertices[] = {{-1, -1, 0, {0, 255, 0, 255}, 1.0f, 0.5f},
                               {3, -1, 0, {0, 255, 0, 255}, 1.0f, 0.5f},
                               {-1, 3, 0, {0, 255, 0, 255}, 1.0f, 0.5f}};
    const uint16_t indices[] = {0, 1, 2};
    GfxBuffer* vertexBuffer = Buffer(1, vertices, sizeof(vertices), sizeof(Vertex));
    GfxBuffer* indexBuffer = Buffer(2, indices, sizeof(indices), 2);
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat, 2};
    VertexDeclaration* declaration = D().GetVertexDeclaration(layout);

    const float black[4] = {0, 0, 0, 1};
    D().SetViewport(RectInt{0, 0, 64, 64});
    D().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    SetPlainStates();
    SetPass(program, params, nullptr);
    const int strides[] = {static_cast<int>(sizeof(Vertex))};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0};
    D().DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, &range, 1, declaration);
    const std::vector<uint8_t> pixels = ReadTarget(64, 64);
    // The coordinate (1, 0.5) and the constant 0.25 give 255, 128, 64. Had the texture coordinate
    // read the green colour bytes instead, uv would be (0, 1) and the pixel would be 0, 255, 64.
    ExpectPixel(pixels, 64, 32, 32, ExpectedRgbaGLES{255, 128, 64, 255});
    ExpectPixel(pixels, 64, 2, 60, ExpectedRgbaGLES{255, 128, 64, 255});
}

TEST_F(GLESEndToEndTest, QuadSamplingATintedCheckerIntoARenderTexture)
{
    // 4x4 RGBA32 checker: white where x + y is even, blue elsewhere (row 0 at v = 0).
    uint8_t texels[4 * 4 * 4];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* t = &texels[(y * 4 + x) * 4];
            const bool white = (x + y) % 2 == 0;
            t[0] = t[1] = white ? 255 : 0;
            t[2] = t[3] = 255;
        }
    const TextureID texture = D().AllocateTextureID();
    m_Textures.push_back(texture);
    D().UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    // Point sampling keeps neighbouring texels from mixing. Pixel 20 samples at (20.5 - 16) / 8 =
    // 0.5625 texels, slightly off the texel centre, so linear filtering would lower red there from
    // 255 to about 225, far outside the tolerance.
    GfxTextureParams sampling;
    sampling.filter = 0; // point
    sampling.wrap = 1;   // clamp
    D().SetTextureParams(texture, kTexDim2D, sampling);

    // A 64x64 render texture with depth as the target.
    const TextureID targetTexture = D().AllocateTextureID();
    // The order of the two pushes matters: the setup below takes the colour surface as
    // m_Surfaces[0] and the depth surface as m_Surfaces[1].
    m_Surfaces.push_back(D().CreateRenderColorSurface(targetTexture, 64, 64, 1, 1, kTexDim2D, 0, 0));
    m_Surfaces.push_back(D().CreateRenderDepthSurface(TextureID(), 64, 64, 1, 1, kTexDim2D, 2, 0));
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = m_Surfaces[0];
    setup.colorCount = 1;
    setup.depth = m_Surfaces[1];
    // Set by hand because the memset has left it at 0.
    setup.cubemapFace = -1;
    D().SetRenderTargets(setup);

    // The quad covers the middle half: pixels 16..47, each texel 8x8 pixels.
    const float vertices[] = {-0.5f, -0.5f, 0, 0, 0, 0.5f, -0.5f, 0, 1, 0, 0.5f, 0.5f, 0, 1, 1, -0.5f, 0.5f, 0, 0, 1};
    // Two triangles share the diagonal from corner 0 to corner 2. Each vertex is x, y, z, u, v,
    // which is five floats or 20 bytes.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    GfxBuffer* vertexBuffer = Buffer(1, vertices, sizeof(vertices), 20);
    GfxBuffer* indexBuffer = Buffer(2, indices, sizeof(indices), 2);
    VertexDeclaration* declaration = D().GetVertexDeclaration(EndToEndLayoutGLES(20, true));
    const GpuProgramParameters* params = nullptr;
    GpuProgram* program = Program(kTintedTextureGLSL, params);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(params, nullptr);

    ShaderPropertySheet sheet;
    // The sheet is matched to the program by property name, so these names must be the ones the
    // GLSL text uses for its uniforms.
    sheet.SetVector(PropertyIDFromName("_Color"), Vector4f(1.0f, 0.5f, 0.25f, 1.0f), 0);
    sheet.SetTextureID(PropertyIDFromName("_MainTex"), texture.m_ID, kTexDim2D, 0);

    const float black[4] = {0, 0, 0, 1};
    D().SetViewport(RectInt{0, 0, 64, 64});
    D().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    SetPlainStates();
    SetPass(program, params, &sheet);
    const int strides[] = {20};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
    D().DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, &range, 1, declaration);

    const std::vector<uint8_t> pixels = ReadTarget(64, 64);
    // The tint multiplies the texel. White becomes (255, 127.5, 63.75), stored as 255, 128, 64,
    // and blue keeps only its third channel, 255 * 0.25, stored as 64.
    const ExpectedRgbaGLES tintedWhite{255, 128, 64, 255}, tintedBlue{0, 0, 64, 255}, clear{0, 0, 0, 255};
    // Samples the middle of each 8x8 block: texel (1, 0) is read at pixel (28, 20). This catches a
    // flipped or shifted texture as well as a wrong tint.
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
            ExpectPixel(pixels, 64, 16 + tx * 8 + 4, 16 + ty * 8 + 4, (tx + ty) % 2 == 0 ? tintedWhite : tintedBlue);
    ExpectPixel(pixels, 64, 4, 4, clear);
    ExpectPixel(pixels, 64, 60, 30, clear);
    ExpectPixel(pixels, 64, 30, 60, clear);

    // A new tint through the same program: only the property changes.
    sheet.SetVector(PropertyIDFromName("_Color"), Vector4f(0.0f, 1.0f, 0.0f, 1.0f), 0);
    // The changed sheet reaches the program through another SetPass, so the draw must come after
    // it. Nothing is cleared in between; the second quad has to overwrite the first at the same
    // depth.
    SetPass(program, params, &sheet);
    D().DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, &range, 1, declaration);
    const std::vector<uint8_t> green = ReadTarget(64, 64);
    // Pixel (20, 20) is the white texel (0, 0), so the green tint shows in full. Pixel (28, 20) is
    // the blue texel (1, 0), which has no green to keep and turns black.
    ExpectPixel(green, 64, 20, 20, ExpectedRgbaGLES{0, 255, 0, 255});
    ExpectPixel(green, 64, 28, 20, ExpectedRgbaGLES{0, 0, 0, 255});
}

// Two programs from one text hold one GL program, so the uniform values either uploads are the
// other's too: neither may skip a value the other changed. The GL program stays until both are gone.
TEST_F(GLESEndToEndTest, ProgramsFromOneTextShareOneGLProgramAndItsValues)
{
    const char* const source = "#ifdef VERTEX\n"
                               "#version 300 es\n"
                               "in highp vec4 _glesVertex;\n"
                               "void main() { gl_Position = _glesVertex; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "#version 300 es\n"
                               "uniform mediump vec4 _Color;\n"
                               "out mediump vec4 fragColor;\n"
                               "void main() { fragColor = _Color; }\n"
                               "#endif\n";
    const GpuProgramParameters* firstParams = nullptr;
    const GpuProgramParameters* secondParams = nullptr;
    GpuProgram* first = Program(source, firstParams, "First");
    GpuProgram* second = Program(source, secondParams, "Second");
    // Stops the test before the casts and dereferences below, which need all four pointers.
    ASSERT_TRUE(first != nullptr && second != nullptr && firstParams != nullptr && secondParams != nullptr);
    const GlslGpuProgramGLES& firstGlsl = static_cast<const GlslGpuProgramGLES&>(*first);
    const GlslGpuProgramGLES& secondGlsl = static_cast<const GlslGpuProgramGLES&>(*second);
    ASSERT_NE(firstGlsl.GetGLProgram(), 0u);
    EXPECT_EQ(secondGlsl.GetGLProgram(), firstGlsl.GetGLProgram());
    EXPECT_EQ(firstGlsl.GetGLProgramHolderCount(), 2);
    // Each holder owns lists of its own with the same contents.
    ASSERT_NE(secondParams, firstParams);
    // The sizes are asserted before element 0 is read. _Color is the text's only uniform, hence
    // one value.
    ASSERT_EQ(secondParams->defaultGroup.values.size(), 1u);
    ASSERT_EQ(firstParams->defaultGroup.values.size(), 1u);
    EXPECT_EQ(secondParams->defaultGroup.values[0].nameID, firstParams->defaultGroup.values[0].nameID);
    EXPECT_EQ(secondParams->defaultGroup.values[0].index, firstParams->defaultGroup.values[0].index);
    EXPECT_EQ(secondParams->preparedSize, firstParams->preparedSize);

    const float vertices[] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};
    GfxBuffer* vertexBuffer = Buffer(1, vertices, sizeof(vertices), 12);
    VertexDeclaration* declaration = D().GetVertexDeclaration(EndToEndLayoutGLES(12, false));
    const int strides[] = {12};
    // With no index buffer the index count is 0, and the vertex count of 3 decides how much is
    // drawn.
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 1, 0};
    D().SetViewport(RectInt{0, 0, 64, 64});
    SetPlainStates();
    struct Step
    {
        GpuProgram* program;
        const GpuProgramParameters* params;
        Vector4f color;
        ExpectedRgbaGLES expected;
    };
    // The third step is the important one. If the first program remembered its own last upload and
    // skipped red as unchanged, the GL program would still hold the second's green and the pixel
    // would read 0, 255, 0.
    const Step steps[] = {
        {first, firstParams, Vector4f(1, 0, 0, 1), {255, 0, 0, 255}},
        {second, secondParams, Vector4f(0, 1, 0, 1), {0, 255, 0, 255}},
        // The value the first program uploaded last, sent again after the second changed it.
        {first, firstParams, Vector4f(1, 0, 0, 1), {255, 0, 0, 255}},
    };
    for (const Step& step : steps)
    {
        ShaderPropertySheet sheet;
        sheet.SetVector(PropertyIDFromName("_Color"), step.color, 0);
        SetPass(step.program, step.params, &sheet);
        D().DrawBuffers(nullptr, &vertexBuffer, strides, 1, &range, 1, declaration);
        ExpectPixel(ReadTarget(64, 64), 64, 32, 32, step.expected);
    }

    // Destroying either holder leaves the GL program to the other, which still draws.
    m_Programs.erase(std::find(m_Programs.begin(), m_Programs.end(), first));
    // The pointer leaves m_Programs before the program is destroyed, so the list never holds a
    // dead program. From here on firstGlsl must not be used, which is why the holder count is read
    // through secondGlsl.
    D().DestroyGpuProgram(first);
    EXPECT_EQ(secondGlsl.GetGLProgramHolderCount(), 1);
    using IsProgram = GLboolean(GL_APIENTRY*)(GLuint);
    const auto isProgram = reinterpret_cast<IsProgram>(ResolveGLEntryPoint("glIsProgram"));
    ASSERT_NE(isProgram, nullptr);
    // Copied while the second program is alive, because secondGlsl dangles after the last destroy
    // but the GL name is still needed to ask about it.
    const uint32_t glProgram = secondGlsl.GetGLProgram();
    EXPECT_TRUE(isProgram(glProgram));
    ShaderPropertySheet blue;
    blue.SetVector(PropertyIDFromName("_Color"), Vector4f(0, 0, 1, 1), 0);
    SetPass(second, secondParams, &blue);
    D().DrawBuffers(nullptr, &vertexBuffer, strides, 1, &range, 1, declaration);
    ExpectPixel(ReadTarget(64, 64), 64, 32, 32, ExpectedRgbaGLES{0, 0, 255, 255});
    // The last holder deletes it.
    m_Programs.erase(std::find(m_Programs.begin(), m_Programs.end(), second));
    D().DestroyGpuProgram(second);
    // GL puts off deleting a program that is still current, and glIsProgram stays true until then.
    // So this also requires that the destroyed program is no longer in use.
    EXPECT_FALSE(isProgram(glProgram));
    EXPECT_TRUE(D().GetApi().CheckErrors("shared program", "", 0));
}

// Draws the same triangle as the first test, but hands it over vertex by vertex, with no buffer,
// declaration or DrawBuffers call in the test itself. The pass must be set before ImmediateBegin,
// and the pixels are read only after ImmediateEnd.
TEST_F(GLESEndToEndTest, ImmediateModeDrawsThroughTheGpuBufferDynamicVertexBuffer)
{
    const GpuProgramParameters* params = nullptr;
    GpuProgram* program = Program(kSolidRedGLSL, params);
    ASSERT_NE(program, nullptr);
    const float blue[4] = {0, 0, 1, 1};
    D().SetViewport(RectInt{0, 0, 64, 64});
    D().Clear(kGfxClearColor | kGfxClearDepth, blue, 1.0f, 0);
    SetPlainStates();
    SetPass(program, params, nullptr);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The solid red program reads no matrix, so the positions below are clip coordinates whatever
    // is set here.
    D().SetWorldMatrix(identity);
    D().SetViewMatrix(identity);
    D().ImmediateBegin(kPrimitiveTriangles, 1u << kShaderChannelVertex);
    D().ImmediateVertex(-0.5f, -0.5f, 0.0f);
    D().ImmediateVertex(0.5f, -0.5f, 0.0f);
    D().ImmediateVertex(0.0f, 0.5f, 0.0f);
    D().ImmediateEnd();
    const std::vector<uint8_t> pixels = ReadTarget(64, 64);
    ExpectPixel(pixels, 64, 32, 28, ExpectedRgbaGLES{255, 0, 0, 255});
    ExpectPixel(pixels, 64, 4, 4, ExpectedRgbaGLES{0, 0, 255, 255});
}

// Counts matrix uploads between draws. A world change must touch slots 0 and 1 only, and a
// projection change slots 4 and 5 only, so unchanged matrices are not sent again.
TEST_F(GLESEndToEndTest, SetWorldMatrixReuploadsOnlyTheObjectMatrices)
{
    // The second term of gl_Position uses the three matrices that the first does not, since the
    // linker may drop a uniform nothing reads. The factor 1e-9 keeps that term too small to
    // matter.
    const char* const source =
        "#ifdef VERTEX\n"
        "#version 300 es\n"
        "uniform highp mat4 tarvo_ObjectToWorld;\n"
        "uniform highp mat4 tarvo_WorldToObject;\n"
        "uniform highp mat4 tarvo_MatrixV;\n"
        "uniform highp mat4 glstate_matrix_projection;\n"
        "uniform highp mat4 tarvo_MatrixVP;\n"
        "in highp vec4 _glesVertex;\n"
        "void main() { gl_Position = tarvo_MatrixVP * tarvo_ObjectToWorld * _glesVertex\n"
        "  + tarvo_WorldToObject * tarvo_MatrixV * glstate_matrix_projection * _glesVertex * 1e-9; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "#version 300 es\n"
        "out mediump vec4 fragColor;\n"
        "void main() { fragColor = vec4(1.0); }\n"
        "#endif\n";
    const GpuProgramParameters* params = nullptr;
    GpuProgram* program = Program(source, params);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(params, nullptr);
    SetPass(program, params, nullptr);
    const float vertices[] = {-0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f, 0.0f, 0.5f, 0.0f};
    GfxBuffer* vertexBuffer = Buffer(1, vertices, sizeof(vertices), 12);
    VertexDeclaration* declaration = D().GetVertexDeclaration(EndToEndLayoutGLES(12, false));
    const int strides[] = {12};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 1, 0};
    // This first draw gets the uploads due after SetPass out of the way, so they are not charged
    // to the world change measured next.
    D().DrawBuffers(nullptr, &vertexBuffer, strides, 1, &range, 1, declaration);

    // The device's counters are running totals, so each check compares the difference from a
    // snapshot taken just before the change.
    uint64_t before[6];
    for (int slot = 0; slot < 6; ++slot)
        before[slot] = D().GetBuiltinMatrixUploadCount(slot);
    Matrix4x4f world;
    world.SetIdentity();
    D().SetWorldMatrix(world);
    D().DrawBuffers(nullptr, &vertexBuffer, strides, 1, &range, 1, declaration);
    const uint64_t expectedAfterWorld[6] = {1, 1, 0, 0, 0, 0};
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(D().GetBuiltinMatrixUploadCount(slot) - before[slot], expectedAfterWorld[slot]) << slot;

    // A projection change: slots 4 and 5.
    for (int slot = 0; slot < 6; ++slot)
        before[slot] = D().GetBuiltinMatrixUploadCount(slot);
    // The identity matrix is reused as a projection; the test looks at which slots are uploaded,
    // not at the values.
    D().SetProjectionMatrix(world);
    D().DrawBuffers(nullptr, &vertexBuffer, strides, 1, &range, 1, declaration);
    const uint64_t expectedAfterProjection[6] = {0, 0, 0, 0, 1, 1};
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(D().GetBuiltinMatrixUploadCount(slot) - before[slot], expectedAfterProjection[slot]) << slot;
}

// Checks the counters only. All positions are zero, so nothing visible is expected and no pixel is
// read.
TEST_F(GLESEndToEndTest, DrawStatisticsPerTopologyAndInstances)
{
    const GpuProgramParameters* params = nullptr;
    GpuProgram* program = Program(kSolidRedGLSL, params);
    ASSERT_NE(program, nullptr);
    SetPass(program, params, nullptr);
    const float vertices[24] = {};
    // Eight indices over eight vertices cover the longest case, which draws 8.
    const uint16_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    GfxBuffer* vertexBuffer = Buffer(1, vertices, sizeof(vertices), 12);
    GfxBuffer* indexBuffer = Buffer(2, indices, sizeof(indices), 2);
    VertexDeclaration* declaration = D().GetVertexDeclaration(EndToEndLayoutGLES(12, false));
    const int strides[] = {12};
    struct Case
    {
        // Expected vertices are count times instances, and primitives are scaled the same way: 6
        // indices as triangles are 2 primitives, and 3 instances make that 6 primitives and 18
        // vertices. A line strip of 5 has 4 lines, and a list of 8 line indices also has 4.
        int topology, count, instances;
        uint32_t primitives, vertices;
    } cases[] = {
        {kPrimitiveTriangleStrip, 5, 1, 3, 5}, // a strip of 5 indices: 3 triangles
        {kPrimitiveQuads, 8, 1, 4, 8},         // a quad list of 8: 4 triangles
        {kPrimitiveTriangles, 6, 0, 2, 6},     // instance count 0 counts as one
        {kPrimitiveTriangles, 6, 3, 6, 18},    {kPrimitiveLines, 8, 1, 4, 8},
        {kPrimitiveLineStrip, 5, 1, 4, 5},     {kPrimitivePoints, 7, 1, 7, 7},
    };
    for (const Case& c : cases)
    {
        // The counters add up across draws, so each case starts from zero.
        D().ResetFrameStats();
        const DrawBuffersRange range = {c.topology, 0, static_cast<uint32_t>(c.count),     0,
                                        0,          8, static_cast<uint32_t>(c.instances), 0};
        D().DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, &range, 1, declaration);
        const GfxDeviceStats::RenderThreadCounters& stats = D().GetFrameStats().renderThread;
        EXPECT_EQ(stats.drawCalls, 1u) << c.topology;
        EXPECT_EQ(stats.primitives, c.primitives) << c.topology;
        EXPECT_EQ(stats.vertices, c.vertices) << c.topology;
    }
    // Several records of one call: one batch.
    D().ResetFrameStats();
    const DrawBuffersRange ranges[3] = {{kPrimitiveTriangles, 0, 3, 0, 0, 8, 1, 0},
                                        {kPrimitiveTriangles, 6, 3, 0, 0, 8, 1, 0},
                                        {kPrimitiveTriangles, 0, 3, 2, 0, 8, 1, 0}};
    D().DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, ranges, 3, declaration);
    // drawCalls goes up once for each record, while drawCallsSecond goes up once for the whole
    // DrawBuffers call.
    EXPECT_EQ(D().GetFrameStats().renderThread.drawCalls, 3u);
    EXPECT_EQ(D().GetFrameStats().renderThread.drawCallsSecond, 1u);
    // Also covers the cases above, among them quads, which OpenGL ES has no primitive mode for,
    // and an instance count of 0.
    EXPECT_EQ(D().GetApi().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
