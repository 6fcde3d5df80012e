// The dynamic font texture on the machine's OpenGL ES driver: after a request, the texture drawn
// 1:1 and point sampled (its alpha into red) holds FreeType's own bitmap of every glyph at the
// glyph's rectangle, and zeros in the padding around it.
#include "FontLiveGLESSupport.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <cmath>
#include <cstring>

namespace
{
// Has to equal the side of the font texture, which the test asserts, so that one texel lands on
// one pixel. At any other ratio point sampling would skip or repeat texels.
constexpr int kFontTarget = 256;

// An Alpha8 texture carries nothing in its colour channels, so the shader moves alpha into red,
// the channel that is read back.
const char* const kAlphaAsRedGLSL = "#ifdef VERTEX\n"
                                    "#version 300 es\n"
                                    "in highp vec4 _glesVertex;\n"
                                    "in highp vec4 _glesMultiTexCoord0;\n"
                                    "out highp vec2 uv;\n"
                                    "void main() { gl_Position = _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "#version 300 es\n"
                                    "uniform lowp sampler2D _MainTex;\n"
                                    "in highp vec2 uv;\n"
                                    "out mediump vec4 fragColor;\n"
                                    "void main() { fragColor = vec4(texture(_MainTex, uv).a, 0.0, 0.0, 1.0); }\n"
                                    "#endif\n";

// OpenGL ES has no call that reads a texture's content directly, so the texture is drawn to a
// target and the pixels are read from there.
class FontTextureLiveGLESTest : public FontLiveGLESTest
{
  protected:
    // The texture over the whole 256 x 256 target; the target's red bytes, bottom row first.
    std::vector<uint8_t> DrawAlphaAsRed(Texture2D& texture)
    {
        SetColorTarget(kFontTarget, kFontTarget);
        GfxDeviceGLES& device = D();
        // Each vertex is x, y, z, u, v. The corners at -1 and 1 carry the uv values 0 and 1, so
        // texture row 0 ends up in the bottom row of the target.
        const float vertices[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1};
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        GfxBuffer* vertexBuffer = Buffer(1, vertices, sizeof(vertices), 20);
        GfxBuffer* indexBuffer = Buffer(2, indices, sizeof(indices), 2);
        VertexChannelLayout layout;
        // Zeroes the channels that are not filled in below, so they do not hold stray values.
        std::memset(&layout, 0, sizeof(layout));
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        // The coordinates follow three position floats, 12 bytes into the 20-byte vertex.
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
        VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
        const GpuProgramParameters* params = nullptr;
        GpuProgram* program = Program(kAlphaAsRedGLSL, params, "FontLive");
        ShaderPropertySheet sheet;
        // The name has to match the sampler in the shader text.
        sheet.SetTexture(PropertyIDFromName("_MainTex"), &texture);
        const float black[4] = {0, 0, 0, 1};
        device.BeginFrame();
        device.SetViewport(RectInt{0, 0, kFontTarget, kFontTarget});
        device.Clear(kGfxClearColor, black, 1.0f, 0);
        SetPlainStates();
        SetPass(program, params, &sheet);
        const int strides[] = {20};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
        device.DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, &range, 1, declaration);
        const std::vector<uint8_t> rgba = ReadTarget(kFontTarget, kFontTarget);
        device.EndFrame();
        // Four bytes a pixel with red first, so byte i * 4 is kept.
        std::vector<uint8_t> red(rgba.size() / 4);
        for (size_t i = 0; i < red.size(); ++i)
            red[i] = rgba[i * 4];
        return red;
    }
};
} // namespace

TEST_F(FontTextureLiveGLESTest, TheTextureHoldsFreeTypesBitmapsAtTheGlyphRectangles)
{
    Texture2D* texture = nullptr;
    Font* font = NewLiveFont(32, texture);
    ASSERT_NE(nullptr, font);
    const uint16_t text[] = {'H', 'g'};
    ASSERT_TRUE(font->RequestCharacters(text, 2, 32, 0, 1.0f));
    // A texture that had grown would no longer match the target 1:1, and the comparison below
    // would be meaningless.
    ASSERT_EQ(256, texture->GetDataWidth());
    const std::vector<uint8_t> red = DrawAlphaAsRed(*texture);
    ASSERT_EQ(static_cast<size_t>(kFontTarget * kFontTarget), red.size());

    for (const uint16_t c : text)
    {
        SCOPED_TRACE(static_cast<char>(c));
        int width = 0, rows = 0;
        const std::vector<uint8_t> expected = DejaVuBitmap("DejaVuSans.ttf", c, 32, width, rows);
        ASSERT_FALSE(expected.empty());
        Rectf vert, uv;
        bool flipped = true;
        ASSERT_TRUE(font->GetCharacterInfo(c, 32, 0, vert, uv, flipped, nullptr, 1.0f));
        // The reference bitmap is unrotated, so a rotated glyph could not be compared row by row.
        ASSERT_FALSE(flipped); // both are taller than wide
        // The rectangle: bitmap plus one pixel of padding on each side; its top row in the texture
        // is uv.y + uv.height.
        const int x0 = static_cast<int>(std::lround(uv.x * kFontTarget));
        // The height is negative, so this sum is the lower coordinate: uv.y 26/256 with height
        // -26/256 gives row 0 and h 26. Rounding is needed since the float product may land just
        // below the whole number.
        const int y0 = static_cast<int>(std::lround((uv.y + uv.height) * kFontTarget));
        const int w = static_cast<int>(std::lround(uv.width * kFontTarget));
        const int h = static_cast<int>(std::lround(-uv.height * kFontTarget));
        ASSERT_EQ(width + 2, w);
        ASSERT_EQ(rows + 2, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Counted from the corner of the padded rectangle, the bitmap takes 1 to width and
                // 1 to rows. What lies outside must be zero, or filtered sampling at a glyph's
                // edge would pick up its neighbour.
                const bool inside = x >= 1 && y >= 1 && x <= width && y <= rows;
                const uint8_t want = inside ? expected[static_cast<size_t>(y - 1) * width + (x - 1)] : 0;
                // Both the target's bytes and the texture start at the bottom row, so no flip is
                // needed.
                const uint8_t got = red[static_cast<size_t>(y0 + y) * kFontTarget + (x0 + x)];
                ASSERT_EQ(want, got) << "at " << x << ", " << y;
            }
    }
}
