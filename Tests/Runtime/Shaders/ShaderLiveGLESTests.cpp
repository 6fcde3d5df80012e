// Shaders on the machine's OpenGL ES 3 driver: the data folder's shaders link, a shader whose only
// program does not compile draws with the error shader in magenta, and shaders with one program
// text share its GL program.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "ShaderLiveGLESSupport.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Loads shaders on a real OpenGL ES 3 driver, draws their first pass and reads the pixels back. A
// shader goes from stored bytes to a runtime, is listed in m_Shaders so that TearDown destroys it,
// and is then drawn by DrawQuad and checked by ExpectPixel. Two program texts serve the drawing
// tests, one that gives green and one that does not compile, so the colour read back tells which
// program really ran. A test that destroys a shader itself must take it off the list first.
const char* const kGreenGlsl = "#ifdef VERTEX\n"
                               "#version 300 es\n"
                               "in highp vec4 in_POSITION0;\n"
                               "void main() { gl_Position = in_POSITION0; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "#version 300 es\n"
                               "out mediump vec4 color;\n"
                               "void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n"
                               "#endif\n";

// The fault is in the vertex part alone. The fragment part would give green, so magenta on the
// target cannot have come from this text.
const char* const kBrokenGlsl = "#ifdef VERTEX\n"
                                "#version 300 es\n"
                                "in highp vec4 in_POSITION0;\n"
                                "void main() { gl_Position = in_POSITION0 }\n" // no semicolon
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "#version 300 es\n"
                                "out mediump vec4 color;\n"
                                "void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n"
                                "#endif\n";

// Pass 0 of a shader drawn as a quad over the middle half of a 64x64 target cleared to blue.
class ShaderLiveGLESDrawTest : public ShaderLiveGLESTest
{
  protected:
    // Returns an empty vector after recording a failure, because gtest's ASSERT macros cannot be
    // used in a function that returns a value. Callers must check the size before they index the
    // result.
    std::vector<uint8_t> DrawQuad(Shader* shader)
    {
        PassContext context;
        Pallastre::SubProgram* selected[kShaderProgramStageCount];
        if (!SelectShaderPassPrograms(shader, 0, selected, context) || selected[1] == nullptr)
        {
            ADD_FAILURE() << "no programs selected";
            return {};
        }
        GpuProgram* programs[kShaderProgramStageCount] = {};
        const GpuProgramParameters* params[kShaderProgramStageCount] = {};
        // Just the vertex slot is filled. The GL program found there is linked from both stages,
        // so it brings the fragment shader along.
        programs[1] = selected[1]->GetGpuProgram();
        params[1] = selected[1]->GetParametersPtr();
        if (programs[1] == nullptr || !programs[1]->IsSupported())
        {
            ADD_FAILURE() << "no supported program";
            return {};
        }

        // With identity matrices these are clip coordinates: a pixel edge is (v + 1) * 32, so -0.5
        // falls on 16 and 0.5 on 48. The quad therefore covers pixels 16 to 47 both ways.
        const float vertices[] = {-0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f, -0.5f, 0.5f, 0.0f};
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        // The last argument is the size of one element: 12 bytes for three floats here, 2 for a
        // 16-bit index below.
        GfxBuffer* vertexBuffer = Buffer(1, vertices, sizeof(vertices), 12);
        GfxBuffer* indexBuffer = Buffer(2, indices, sizeof(indices), 2);
        VertexChannelLayout layout;
        // Cleared so that no other channel carries stray values into the declaration; position,
        // three floats from offset 0, is the one channel described.
        std::memset(&layout, 0, sizeof(layout));
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        VertexDeclaration* declaration = D().GetVertexDeclaration(layout);
        if (declaration == nullptr)
        {
            ADD_FAILURE() << "no vertex declaration";
            return {};
        }

        D().BeginFrame();
        const float blue[4] = {0, 0, 1, 1};
        D().SetViewport(RectInt{0, 0, 64, 64});
        // Blue differs from green and from magenta by at least the red or the green component, so
        // an untouched pixel cannot pass for a drawn one.
        D().Clear(kGfxClearColor | kGfxClearDepth, blue, 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        D().SetProjectionMatrix(identity); // before the view: that computes the view-projection
        D().SetViewMatrix(identity);
        D().SetWorldMatrix(identity);
        SetPlainStates();
        GraphicsHelper::SetShaders(D(), programs, params, nullptr);
        const int strides[] = {12};
        // Six indices over four vertices make the two triangles.
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
        D().DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, &range, 1, declaration);

        // Read while the frame is still open; the test does not count on the target keeping its
        // contents after EndFrame.
        std::vector<uint8_t> rgba = ReadTarget(64, 64);
        D().EndFrame();
        return rgba;
    }

    // The row length of 64 is fixed, so the data must come from a 64x64 target: pixel 32,32 starts
    // at byte (32 * 64 + 32) * 4 = 8320. There is no bounds check; callers assert the size first.
    static void ExpectPixel(const std::vector<uint8_t>& rgba, int x, int y, int r, int g, int b)
    {
        const uint8_t* px = &rgba[(static_cast<size_t>(y) * 64 + x) * 4];
        SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y << " = " << int(px[0]) << "," << int(px[1]) << ","
                                        << int(px[2]));
        // The byte is promoted to int before the subtraction, so a value below the expected one
        // gives a negative difference and does not wrap. Two steps either way allow for the
        // driver's rounding.
        EXPECT_LE(std::abs(px[0] - r), 2);
        EXPECT_LE(std::abs(px[1] - g), 2);
        EXPECT_LE(std::abs(px[2] - b), 2);
    }
};
} // namespace

// Uses the built-in shaders that the fixture loads from the data folder, so it also covers the
// path from the resource file to a linked program.
TEST_F(ShaderLiveGLESTest, TheDataFolderShadersLinkOnTheDevice)
{
    Shader* clear = GetClearShader();
    ASSERT_NE(nullptr, clear);
    EXPECT_TRUE(clear->IsSupported());
    EXPECT_EQ("Hidden/InternalClear", std::string(clear->GetName()));
    const Pallastre::Pass* pass = FirstPass(clear);
    ASSERT_NE(nullptr, pass);
    for (int stage = 1; stage <= 2; ++stage)
    {
        SCOPED_TRACE(stage);
        const Pallastre::Program* program = pass->state.programs[stage];
        ASSERT_NE(nullptr, program);
        ASSERT_EQ(1u, program->GetSubProgramCount()) << "the OpenGL ES 2 variant is skipped";
        Pallastre::SubProgram* variant = program->GetSubProgramAt(0);
        EXPECT_EQ(4, variant->GetGpuProgramType());
        // The program is created on request, so this has to come before GetGpuProgram is asked for
        // a result.
        ASSERT_NE(nullptr, variant->CreateGpuProgram());
        EXPECT_TRUE(variant->GetGpuProgram()->IsSupported());
    }
    ASSERT_NE(nullptr, GetErrorShader());
    // Checks the runtime and not IsSupported, which is false for the error shader even when it
    // works, because its runtime is the default one.
    EXPECT_NE(nullptr, GetErrorShader()->GetRuntime());
}

TEST_F(ShaderLiveGLESDrawTest, AShaderThatDoesNotCompileDrawsInMagenta)
{
    TestShaderBuilder b("Test/Broken");
    SerializedPass p = MakeTestPass("P", nullptr);
    b.AddProgramPair(p, kBrokenGlsl);
    b.AddSubShader({p});
    ConsoleCapture console;
    // Listed at once, so TearDown destroys the shader even if a later check ends the test.
    m_Shaders.push_back(LoadShaderFromBytes(b.Bytes()));
    Shader* shader = m_Shaders.back();
    EXPECT_TRUE(console.Contains("WARNING: Shader Unsupported: 'Test/Broken' - Setting to default shader."))
        << console.Text();
    EXPECT_FALSE(shader->IsSupported());

    // Pass 0 can be drawn although the shader is unsupported, because the error shader's runtime
    // has taken the place of its own.
    const std::vector<uint8_t> rgba = DrawQuad(shader);
    ASSERT_EQ(rgba.size(), 64u * 64u * 4u);
    struct Probe
    {
        int x, y;
        int r, g, b;
    };
    // The first two probes lie within 16 to 47 and the last two outside it. Pixel 20,44 is also
    // away from the diagonal where the triangles meet, so it tests the inside of one of them.
    for (const Probe& probe :
         {Probe{32, 32, 255, 0, 255}, Probe{20, 44, 255, 0, 255}, Probe{4, 4, 0, 0, 255}, Probe{60, 60, 0, 0, 255}})
        ExpectPixel(rgba, probe.x, probe.y, probe.r, probe.g, probe.b);
}

// Two shaders with the same program text hold one GL program (so do a pass's vertex and fragment
// stages, built from one text); destroying one shader leaves the other drawing with it.
TEST_F(ShaderLiveGLESDrawTest, ShadersWithOneProgramTextShareTheGLProgram)
{
    Shader* shaders[2];
    const char* const names[2] = {"Test/GreenA", "Test/GreenB"};
    for (int i = 0; i < 2; ++i)
    {
        TestShaderBuilder b(names[i]);
        SerializedPass p = MakeTestPass("P", nullptr);
        b.AddProgramPair(p, kGreenGlsl);
        b.AddSubShader({p});
        ConsoleCapture console;
        m_Shaders.push_back(LoadShaderFromBytes(b.Bytes()));
        shaders[i] = m_Shaders.back();
        ASSERT_TRUE(shaders[i]->IsSupported()) << console.Text();
        // An empty console also rules out warnings that leave the shader supported.
        EXPECT_EQ(console.Text(), "") << names[i];
    }
    uint32_t glPrograms[2][2] = {};
    for (int i = 0; i < 2; ++i)
        for (int stage = 1; stage <= 2; ++stage)
        {
            Pallastre::SubProgram* variant = FirstPass(shaders[i])->state.programs[stage]->GetSubProgramAt(0);
            ASSERT_NE(nullptr, variant->CreateGpuProgram());
            // The cast is unchecked; it holds because the fixture's device is the GLES one.
            glPrograms[i][stage - 1] = static_cast<const GlslGpuProgramGLES*>(variant->GetGpuProgram())->GetGLProgram();
        }
    // Zero is GL's name for no program. Without this check, four programs that were never made
    // would compare as equal and pass.
    EXPECT_NE(0u, glPrograms[0][0]);
    for (int i = 0; i < 2; ++i)
        for (int stage = 0; stage < 2; ++stage)
            EXPECT_EQ(glPrograms[0][0], glPrograms[i][stage]) << i << " " << stage;

    // Taken off the list before it is destroyed, or TearDown would destroy the same shader a
    // second time.
    m_Shaders.erase(std::find(m_Shaders.begin(), m_Shaders.end(), shaders[0]));
    DestroySingleObject(shaders[0]);
    // Drawing after the first shader is gone shows that the shared GL program was not deleted
    // along with it.
    const std::vector<uint8_t> rgba = DrawQuad(shaders[1]);
    ASSERT_EQ(rgba.size(), 64u * 64u * 4u);
    ExpectPixel(rgba, 32, 32, 0, 255, 0);
    ExpectPixel(rgba, 4, 4, 0, 0, 255);
}
