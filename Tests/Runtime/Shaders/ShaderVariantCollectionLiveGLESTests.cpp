// Warming shader variants up on the machine's OpenGL ES driver: one three-vertex draw per pass and
// keyword set reaches GL, and the matrices come back as they were.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "ShaderLiveGLESSupport.h"

#include <cstring>
#include <vector>

namespace
{
// AddProgramPair stores this one text for both stages, so the VERTEX and FRAGMENT blocks keep the
// two main functions apart. The position passes through untransformed, so the program needs no
// matrix.
const char* const kPlainGlsl = "#ifdef VERTEX\n"
                               "#version 300 es\n"
                               "in highp vec4 in_POSITION0;\n"
                               "void main() { gl_Position = in_POSITION0; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "#version 300 es\n"
                               "out mediump vec4 color;\n"
                               "void main() { color = vec4(1.0); }\n"
                               "#endif\n";

std::vector<int> g_DrawnCounts;
decltype(GLFunctionTable::glDrawArrays) g_RealDrawArrays = nullptr;
// Notes the vertex count, then hands the call to the driver so that the draw still happens.
// g_RealDrawArrays must be set before this goes into the function table.
void RecordingDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    g_DrawnCounts.push_back(count);
    g_RealDrawArrays(mode, first, count);
}
} // namespace

TEST_F(ShaderLiveGLESTest, AWarmUpDrawsOneTriangleAPassAndKeywordSetAndRestoresTheMatrices)
{
    ResolveStaticVertexFormats();
    const bool madeContext = GetGlobalPassContextPtr() == nullptr;
    if (madeContext)
        CreateGlobalPassContext();
    TestShaderBuilder builder("Test/WarmUpLive");
    std::vector<SerializedPass> passes;
    for (const char* name : {"First", "Second"})
    {
        SerializedPass pass = MakeTestPass(name, nullptr);
        builder.AddProgramPair(pass, kPlainGlsl);
        passes.push_back(pass);
    }
    builder.AddSubShader(passes);
    m_Shaders.push_back(LoadShaderFromBytes(builder.Bytes()));
    Shader* shader = m_Shaders.back();
    // FirstPass gives null when there is no active sub-shader, and the lines below dereference it.
    ASSERT_TRUE(shader->IsSupported());

    ShaderVariantCollection collection;
    collection.AddVariant(shader, Keywords({}), FirstPass(shader)->passType);
    collection.AddVariant(shader, Keywords({"WARM_LIVE"}), FirstPass(shader)->passType);
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    D().SetProjectionMatrix(projection);
    D().SetViewMatrix(view);
    g_RealDrawArrays = D().GetApi().gl.glDrawArrays;
    // Swapped in just around WarmUp, so the list holds that call's draws alone.
    D().GetApi().gl.glDrawArrays = &RecordingDrawArrays;
    g_DrawnCounts.clear();
    collection.WarmUp();
    D().GetApi().gl.glDrawArrays = g_RealDrawArrays;

    // Two passes times two keyword sets make four draws of three vertices. Both passes are built
    // without a light mode, so the type read from the first is expected to match the second.
    EXPECT_EQ(g_DrawnCounts, (std::vector<int>{3, 3, 3, 3}));
    // Compared bit for bit, so a matrix rebuilt with a rounding difference would not pass.
    EXPECT_EQ(std::memcmp(D().GetProjectionMatrix().GetPtr(), projection.GetPtr(), sizeof(float) * 16), 0);
    EXPECT_EQ(std::memcmp(D().GetViewMatrix().GetPtr(), view.GetPtr(), sizeof(float) * 16), 0);
    if (madeContext)
        DestroyGlobalPassContext();
}
