// A cached text mesh on the machine's OpenGL ES driver: the generator mesh of "Hg" (DejaVu Sans 32,
// white), its own vertex bytes and triangles drawn with the font texture into a 128 x 64 target,
// holds FreeType's bitmap of each glyph at the layout's quad and the clear colour elsewhere.
#include "FontLiveGLESSupport.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Draws a generated text mesh on a GLES device and compares the pixels read back with an image put
// together on the CPU from glyph bitmaps. The fixture starts the text module through a registry of
// its own once the base set-up has succeeded, and shuts it down before the base tears down. The
// draw helper hands over the mesh's vertex bytes as they lie and only narrows the indices, so the
// mesh's layout is tested along with its contents. The test places each bitmap by the mesh's own
// corner positions and allows each channel to differ by 2.
constexpr int kMeshTargetWidth = 128;
constexpr int kMeshTargetHeight = 64;
// The shader's 8.0 repeats this margin, and its 64.0 and 32.0 are half the target's width and
// height, so the numbers must change together. A vertex at x = 0 goes to 8 / 64 - 1 = -0.875,
// which is pixel 8 of 128.
constexpr int kMeshMargin = 8; // the text's origin in the target, from the top left

// Layout pixels (y down) to the target; colour times the texture's coverage.
const char* const kTextMeshGLSL =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 _glesVertex;\n"
    "in lowp vec4 _glesColor;\n"
    "in highp vec4 _glesMultiTexCoord0;\n"
    "out highp vec2 uv;\n"
    "out lowp vec4 tint;\n"
    "void main() {\n"
    "  gl_Position = vec4((_glesVertex.x + 8.0) / 64.0 - 1.0, 1.0 - (_glesVertex.y + 8.0) / 32.0, 0.0, 1.0);\n"
    "  uv = _glesMultiTexCoord0.xy; tint = _glesColor;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp sampler2D _MainTex;\n"
    "in highp vec2 uv;\n"
    "in lowp vec4 tint;\n"
    "out mediump vec4 fragColor;\n"
    "void main() { lowp float a = texture(_MainTex, uv).a; fragColor = vec4(tint.rgb * a, tint.a * a); }\n"
    "#endif\n";

class TextMeshLiveGLESTest : public FontLiveGLESTest
{
  protected:
    void SetUp() override
    {
        FontLiveGLESTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be checked here before the module starts.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterTextRenderingModuleCallbacks(m_Registry);
        m_Registry.moduleStartup.Invoke(m_Registry);
        m_Started = true;
    }
    void TearDown() override
    {
        // Tear-down also runs after a skipped or failed set-up. The flag keeps the shutdown
        // callbacks from running without a start-up before them.
        if (m_Started)
            m_Registry.moduleShutdown.Invoke(m_Registry);
        FontLiveGLESTest::TearDown();
    }

    // The mesh's vertex bytes and triangles as they are, drawn with the texture; RGBA bottom row first.
    std::vector<uint8_t> Draw(const Mesh& mesh, Texture2D& texture)
    {
        SetColorTarget(kMeshTargetWidth, kMeshTargetHeight);
        GfxDeviceGLES& device = D();

        const VertexData& data = mesh.GetVertexData();
        VertexChannelLayout layout;
        std::memset(&layout, 0, sizeof(layout));
        uint32_t stride = 0;
        for (const auto& [channel, format, dimension] :
             {std::tuple<int, int, int>{kShaderChannelVertex, kChannelFormatFloat, 3},
              {kShaderChannelColor, kChannelFormatColor, 4},
              {kShaderChannelTexCoord0, kChannelFormatFloat, 2}})
        {
            // Each call writes the stride again and the last value serves the whole buffer, so the
            // three channels must be interleaved in one stream.
            const uint8_t* at = data.GetChannelDataPointer(channel, 0, stride);
            EXPECT_NE(nullptr, at);
            // The offset is the distance from the start of the vertex data to the channel's first
            // value. It is stored in one byte, so it must stay below 256.
            layout.channels[channel] = ChannelInfo{0, static_cast<uint8_t>(at - data.GetDataPtr()),
                                                   static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
        }
        const uint32_t count = mesh.GetVertexCount();
        GfxBuffer* vertexBuffer = Buffer(1, data.GetDataPtr(), count * stride, stride);
        dynamic_array<int32_t> triangles;
        EXPECT_TRUE(mesh.GetTriangles(triangles, 0));
        // The indices are narrowed to 16 bits to match the element size of 2 given to the buffer,
        // which limits this helper to vertex numbers up to 65535.
        const std::vector<uint16_t> indices(triangles.begin(), triangles.end());
        GfxBuffer* indexBuffer = Buffer(2, indices.data(), static_cast<uint32_t>(indices.size() * sizeof(uint16_t)), 2);
        VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
        const GpuProgramParameters* params = nullptr;
        GpuProgram* program = Program(kTextMeshGLSL, params, "TextMeshLive");
        ShaderPropertySheet sheet;
        sheet.SetTexture(PropertyIDFromName("_MainTex"), &texture);
        // Zero in all four channels matches the expected image's background, so pixels outside the
        // glyphs compare equal in alpha too.
        const float clear[4] = {0, 0, 0, 0};
        device.BeginFrame();
        device.SetViewport(RectInt{0, 0, kMeshTargetWidth, kMeshTargetHeight});
        device.Clear(kGfxClearColor, clear, 1.0f, 0);
        SetPlainStates();
        SetPass(program, params, &sheet);
        const int strides[] = {static_cast<int>(stride)};
        const DrawBuffersRange range = {
            kPrimitiveTriangles, 0, static_cast<uint32_t>(indices.size()), 0, 0, count, 1, 0};
        device.DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, &range, 1, declaration);
        std::vector<uint8_t> rgba = ReadTarget(kMeshTargetWidth, kMeshTargetHeight);
        device.EndFrame();
        return rgba;
    }

    ModuleRegistry m_Registry;
    bool m_Started = false;
    ScopedGlobal<TextRendering::ITextRendering*> m_ModuleScope{&SetTextRenderingModule, nullptr,
                                                               GetTextRenderingModule()};
    ScopedGlobal<PlayerLoopStep> m_HookScope{[](PlayerLoopStep step)
                                             { GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup = step; },
                                             nullptr, GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup};
};
} // namespace

TEST_F(TextMeshLiveGLESTest, TheGeneratorMeshDrawsFreeTypesBitmapsAtTheLayoutsQuads)
{
    Texture2D* texture = nullptr;
    Font* font = NewLiveFont(32, texture);
    ASSERT_NE(nullptr, font);

    const UTF16String text("Hg", kMemUTF16String);
    // With white at full alpha the shader writes the texture's coverage to all four channels, so
    // one expected byte per pixel serves for each of them.
    TextMeshGenerator* g = GetTextRenderingModule()->GetGenerator(text, font, 0, 0, false, true, {255, 255, 255, 255},
                                                                  0.0f, 16.0f, 1.0f, 1.0f, 0, 0);
    ASSERT_NE(nullptr, g);
    ASSERT_NE(nullptr, g->mesh);
    // Four vertices each for 'H', 'g' and the closing newline. The loop below stops after two
    // quads because the newline has no bitmap to compare.
    ASSERT_EQ(12u, g->mesh->GetVertexCount());
    const std::vector<uint8_t> rgba = Draw(*g->mesh, *texture);

    // The expected image: each glyph's bitmap (inside its one-pixel padding) at its quad's top left.
    std::vector<uint8_t> expected(static_cast<size_t>(kMeshTargetWidth) * kMeshTargetHeight, 0);
    std::vector<Vector3f> positions(g->mesh->GetVertexCount());
    g->mesh->ExtractPositions(positions.data());
    for (int i = 0; i < 2; ++i)
    {
        const uint16_t c = text.data[i];
        int width = 0, rows = 0;
        const std::vector<uint8_t> bitmap = DejaVuBitmap("DejaVuSans.ttf", c, 32, width, rows);
        ASSERT_FALSE(bitmap.empty());
        // Corner 0 of a quad is its top left and corner 2 its bottom right, so 'g' uses vertices 4
        // and 6.
        const Vector3f topLeft = positions[static_cast<size_t>(4 * i)];
        const Vector3f bottomRight = positions[static_cast<size_t>(4 * i + 2)];
        ASSERT_FLOAT_EQ(static_cast<float>(width + 2), bottomRight.x - topLeft.x) << c;
        ASSERT_FLOAT_EQ(static_cast<float>(rows + 2), bottomRight.y - topLeft.y) << c;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The cast drops fractions, so this counts on quads that start on whole pixels. A
                // quad at x = 0 has its first bitmap column at 0 + 8 + 1 = 9, past the margin and
                // the padding.
                const int px = static_cast<int>(topLeft.x) + kMeshMargin + 1 + x;
                const int row = static_cast<int>(topLeft.y) + kMeshMargin + 1 + y;
                ASSERT_TRUE(px >= 0 && px < kMeshTargetWidth && row >= 0 && row < kMeshTargetHeight) << c;
                expected[static_cast<size_t>(row) * kMeshTargetWidth + px] = bitmap[static_cast<size_t>(y) * width + x];
            }
    }
    int mismatches = 0;
    for (int row = 0; row < kMeshTargetHeight; ++row)
        for (int x = 0; x < kMeshTargetWidth; ++x)
        {
            // The image read back starts with the bottom row, while the expected one starts with
            // the top. Row 0 is therefore found at (63 * 128 + x) * 4.
            const size_t at = (static_cast<size_t>(kMeshTargetHeight - 1 - row) * kMeshTargetWidth + x) * 4;
            const int want = expected[static_cast<size_t>(row) * kMeshTargetWidth + x];
            for (int channel = 0; channel < 4; ++channel)
                if (std::abs(static_cast<int>(rgba[at + channel]) - want) > 2 && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << row << " channel " << channel << ": "
                                  << int(rgba[at + channel]) << " for " << want;
        }
    EXPECT_EQ(0, mismatches);
}
