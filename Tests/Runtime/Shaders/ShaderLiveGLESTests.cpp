// Shaders on the machine's OpenGL ES 3 driver: the data folder's shaders link, and a shader whose
// only program does not compile draws with the error shader in magenta.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "ShaderLiveGLESSupport.h"

#include <cstdlib>

namespace
{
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
} // namespace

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
        ASSERT_NE(nullptr, variant->CreateGpuProgram());
        EXPECT_TRUE(variant->GetGpuProgram()->IsSupported());
    }
    ASSERT_NE(nullptr, GetErrorShader());
    EXPECT_NE(nullptr, GetErrorShader()->GetRuntime());
}

TEST_F(ShaderLiveGLESTest, AShaderThatDoesNotCompileDrawsInMagenta)
{
    TestShaderBuilder b("Test/Broken");
    SerializedPass p = MakeTestPass("P", nullptr);
    b.AddProgramPair(p, kBrokenGlsl);
    b.AddSubShader({p});
    ConsoleCapture console;
    m_Shaders.push_back(LoadShaderFromBytes(b.Bytes()));
    Shader* shader = m_Shaders.back();
    EXPECT_TRUE(console.Contains("WARNING: Shader Unsupported: 'Test/Broken' - Setting to default shader."))
        << console.Text();
    EXPECT_FALSE(shader->IsSupported());

    PassContext context;
    Pallastre::SubProgram* selected[kShaderProgramStageCount];
    ASSERT_TRUE(SelectShaderPassPrograms(shader, 0, selected, context));
    ASSERT_NE(nullptr, selected[1]);
    GpuProgram* programs[kShaderProgramStageCount] = {};
    const GpuProgramParameters* params[kShaderProgramStageCount] = {};
    programs[1] = selected[1]->GetGpuProgram();
    params[1] = selected[1]->GetParametersPtr();
    ASSERT_NE(nullptr, programs[1]);
    ASSERT_TRUE(programs[1]->IsSupported());

    const float vertices[] = {-0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f, -0.5f, 0.5f, 0.0f};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    GfxBuffer* vertexBuffer = Buffer(1, vertices, sizeof(vertices), 12);
    GfxBuffer* indexBuffer = Buffer(2, indices, sizeof(indices), 2);
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexDeclaration* declaration = D().GetVertexDeclaration(layout);
    ASSERT_NE(nullptr, declaration);

    D().BeginFrame();
    const float blue[4] = {0, 0, 1, 1};
    D().SetViewport(RectInt{0, 0, 64, 64});
    D().Clear(kGfxClearColor | kGfxClearDepth, blue, 1.0f, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    D().SetProjectionMatrix(identity); // before the view: that computes the view-projection
    D().SetViewMatrix(identity);
    D().SetWorldMatrix(identity);
    SetPlainStates();
    GraphicsHelper::SetShaders(D(), programs, params, nullptr);
    const int strides[] = {12};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
    D().DrawBuffers(indexBuffer, &vertexBuffer, strides, 1, &range, 1, declaration);

    const std::vector<uint8_t> rgba = ReadTarget(64, 64);
    D().EndFrame();
    struct Probe
    {
        int x, y;
        int r, g, b;
    };
    for (const Probe& probe :
         {Probe{32, 32, 255, 0, 255}, Probe{20, 44, 255, 0, 255}, Probe{4, 4, 0, 0, 255}, Probe{60, 60, 0, 0, 255}})
    {
        const uint8_t* px = &rgba[(static_cast<size_t>(probe.y) * 64 + probe.x) * 4];
        SCOPED_TRACE(testing::Message() << "pixel " << probe.x << "," << probe.y << " = " << int(px[0]) << ","
                                        << int(px[1]) << "," << int(px[2]));
        EXPECT_LE(std::abs(px[0] - probe.r), 2);
        EXPECT_LE(std::abs(px[1] - probe.g), 2);
        EXPECT_LE(std::abs(px[2] - probe.b), 2);
    }
}
