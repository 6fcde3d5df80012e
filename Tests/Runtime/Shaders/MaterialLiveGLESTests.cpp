// A material drawing on the machine's OpenGL ES 3 driver: its colour reaches the pixels, the frame
// sink and its PNG, and a changed colour shows in the next frame.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/Shaders/Material.h"
#include "ShaderLiveGLESSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESDeviceTestSupport.h"

#include <cstdlib>

namespace
{
// One text holds both stages, and the macro defined for a stage picks its half. The vertex stage
// hands positions on as clip coordinates, so the matrices set in the test do not move the quad.
// The fragment stage writes _Color unchanged, which lets a pixel be compared directly with the
// material's colour.
const char* const kColorGlsl = "#ifdef VERTEX\n"
                               "#version 300 es\n"
                               "in highp vec4 in_POSITION0;\n"
                               "void main() { gl_Position = in_POSITION0; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "#version 300 es\n"
                               "uniform mediump vec4 _Color;\n"
                               "out mediump vec4 color;\n"
                               "void main() { color = _Color; }\n"
                               "#endif\n";

struct Rgb
{
    int r, g, b;
};

// Allows each channel to be off by 2 of 255, so that rounding in the driver does not fail the
// test. Alpha is not compared. The checks do not stop the test, so a wrong pixel reports all three
// channels with the place it was read.
void ExpectPixel(const uint8_t* px, Rgb expected, const char* where)
{
    SCOPED_TRACE(testing::Message() << where << " = " << int(px[0]) << "," << int(px[1]) << "," << int(px[2]));
    EXPECT_LE(std::abs(px[0] - expected.r), 2);
    EXPECT_LE(std::abs(px[1] - expected.g), 2);
    EXPECT_LE(std::abs(px[2] - expected.b), 2);
}

TEST_F(ShaderLiveGLESTest, MaterialColourReachesThePixelsAndTheNextFrameFollowsIt)
{
    TestShaderBuilder builder("Test/LiveColor");
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = kSerializedPropColor;
    color.m_DefValue[3] = 1.0f;
    builder.Parsed().m_PropInfo.m_Props.push_back(color);
    SerializedPass pass = MakeTestPass("P", nullptr);
    pass.m_State.culling.val = 0;
    // The general, front and back stencil blocks get the same comparison, so the result does not
    // depend on which way the quad faces.
    for (SerializedStencilOp* op : {&pass.m_State.stencilOp, &pass.m_State.stencilOpFront, &pass.m_State.stencilOpBack})
        op->comp.val = 8;
    builder.AddProgramPair(pass, kColorGlsl);
    builder.AddSubShader({pass});
    m_Shaders.push_back(LoadShaderFromBytes(builder.Bytes()));
    Shader* shader = m_Shaders.back();
    ASSERT_TRUE(shader->IsSupported());

    Material* material = Material::CreateMaterial(shader, 0);
    ASSERT_NE(nullptr, material);
    const int32_t colorID = FastPropertyName("_Color").index;
    material->SetColor(colorID, ColorRGBAf(1, 0, 0, 1));

    // With a 64 by 64 viewport, -0.5 maps to (-0.5 + 1) / 2 * 64 = 16 and 0.5 to 48. The quad
    // therefore covers pixel (32, 32) and leaves (4, 4) to the clear colour.
    const float vertices[] = {-0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f, -0.5f, 0.5f, 0.0f};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    // The last arguments are bytes per element: three floats of 4 bytes make 12 for a vertex, and
    // a uint16_t index takes 2.
    GfxBuffer* vertexBuffer = Buffer(1, vertices, sizeof(vertices), 12);
    GfxBuffer* indexBuffer = Buffer(2, indices, sizeof(indices), 2);
    VertexChannelLayout layout;
    // Everything but the position stays zero, so the declaration describes no other channel.
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexDeclaration* declaration = D().GetVertexDeclaration(layout);
    ASSERT_NE(nullptr, declaration);

    PassContext context;
    ConsoleCapture console;
    const Rgb blue{0, 0, 255};
    // The red frame uses the colour set before the loop, and the green one uses the colour set at
    // the end of the first round.
    for (const Rgb expected : {Rgb{255, 0, 0}, Rgb{0, 255, 0}})
    {
        SCOPED_TRACE(expected.g != 0 ? "green frame" : "red frame");
        D().BeginFrame();
        // Blue appears in neither expected quad colour, so an undrawn pixel cannot pass for a
        // drawn one.
        const float clear[4] = {0, 0, 1, 1};
        D().SetViewport(RectInt{0, 0, 64, 64});
        D().Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        D().SetProjectionMatrix(identity);
        D().SetViewMatrix(identity);
        D().SetWorldMatrix(identity);
        // Has to come before the draw: it puts the material's program and current colour on the
        // device.
        ASSERT_TRUE(material->SetPass(0, context, 0));
        const int strides[] = {12};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
        D().DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, &range, 1, declaration);
        const std::vector<uint8_t> rgba = ReadTarget(64, 64);
        // Four bytes a pixel, row by row: row 32, column 32 starts at (32 * 64 + 32) * 4 = 8320.
        ExpectPixel(&rgba[(32 * 64 + 32) * 4], expected, "read back, centre");
        ExpectPixel(&rgba[(4 * 64 + 4) * 4], blue, "read back, corner");
        D().EndFrame();
        D().PresentFrame();

        dynamic_array<uint8_t> png(kMemTempAlloc);
        // The sink encodes the last presented frame, so this must follow PresentFrame. The direct
        // read above happens while the frame is still open.
        ASSERT_TRUE(GetGLESFrameSink().EncodeLastFramePNG(png));
        std::vector<uint8_t> decoded;
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(DecodePngGLES(png, decoded, width, height));
        ASSERT_EQ(64u, width);
        ExpectPixel(&decoded[(32 * 64 + 32) * 4], expected, "PNG, centre");
        // Row 60 is beyond the quad's edge at 48, just as row 4 is before its edge at 16, so the
        // clear colour is expected here too.
        ExpectPixel(&decoded[(60 * 64 + 4) * 4], blue, "PNG, corner");

        material->SetColor(colorID, ColorRGBAf(0, 1, 0, 1));
    }
    EXPECT_FALSE(console.Contains("Don't call SetShadersMainThread")) << console.Text();
    DestroySingleObject(material);
}
} // namespace
