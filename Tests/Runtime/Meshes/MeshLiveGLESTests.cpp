// A generated cube drawn through its shared rendering data on the machine's OpenGL ES driver with
// a fixed matrix, as stored plain and as stored compressed; pixels read back from the back buffer.
#include "MeshTestSupport.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Tests/Runtime/GfxDevice/GLES/EngineDeviceFixture.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Rotated 45 degrees about z, scaled by 0.8, depth halved: the cube's outline is a diamond whose
// corners lie 0.8 * sqrt(0.5) from the centre in clip space.
const char* const kFixedMatrixRedGLSL =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 _glesVertex;\n"
    "const highp mat4 kFixed = mat4(0.565685, 0.565685, 0.0, 0.0, -0.565685, 0.565685, 0.0, 0.0, 0.0, 0.0, 0.5, 0.0,"
    " 0.0, 0.0, 0.0, 1.0);\n"
    "void main() { gl_Position = kFixed * vec4(_glesVertex.xyz, 1.0); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "out mediump vec4 fragColor;\n"
    "void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"
    "#endif\n";
constexpr float kDiamondHalfDiagonal = 0.565685f;

class MeshLiveGLESTest : public EngineGLESDeviceTest
{
  protected:
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        EngineGLESDeviceTest::TearDown();
    }

    // Clears to blue, draws sub-mesh 0 of the mesh with the fixed matrix and checks every pixel
    // away from the outline: red inside the diamond, blue outside.
    void DrawAndCheck(Mesh& mesh)
    {
        PreparedMeshBuffers buffers;
        ASSERT_TRUE(mesh.GetMeshBuffers(buffers, 1u << kShaderChannelVertex, nullptr, 0));
        ASSERT_NE(buffers.declaration, nullptr);
        const DrawBuffersRange range = mesh.GetSubMeshDrawParams(0, false);
        if (m_Program == nullptr)
            m_Program = Program(kFixedMatrixRedGLSL, m_Params, "MeshLive");
        ASSERT_NE(m_Program, nullptr);
        D().BeginFrame();
        const float blue[4] = {0, 0, 1, 1};
        D().SetViewport(RectInt{0, 0, 64, 64});
        D().Clear(kGfxClearColor | kGfxClearDepth, blue, 1.0f, 0);
        SetPlainStates();
        SetPass(m_Program, m_Params, nullptr);
        DrawPreparedMesh(D(), buffers, &range, 1);
        const std::vector<uint8_t> pixels = ReadTarget(64, 64);
        D().EndFrame();
        int inside = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const float cx = (static_cast<float>(x) + 0.5f) / 32.0f - 1.0f;
                const float cy = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
                const float distance = std::fabs(cx) + std::fabs(cy) - kDiamondHalfDiagonal;
                if (std::fabs(distance) < 0.06f)
                    continue; // on the outline
                const bool in = distance < 0.0f;
                inside += in ? 1 : 0;
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * 64 + x) * 4];
                const int want[4] = {in ? 255 : 0, 0, in ? 0 : 255, 255};
                for (int c = 0; c < 4; ++c)
                    ASSERT_LE(std::abs(p[c] - want[c]), 2) << "pixel " << x << ", " << y << " channel " << c;
            }
        EXPECT_GT(inside, 500);
    }

    std::vector<Object*> m_Objects;
    GpuProgram* m_Program = nullptr;
    const GpuProgramParameters* m_Params = nullptr;
};
} // namespace

TEST_F(MeshLiveGLESTest, GeneratedCubeCoversTheExpectedPixelsPlainAndCompressed)
{
    Mesh* cube = NewTestMesh(m_Objects, "Cube");
    MakeCube(*cube);
    DrawAndCheck(*cube);

    cube->SetMeshCompression(1);
    Mesh* compressed = NewTestMesh(m_Objects, "Compressed");
    CopyThroughStoredForm(*cube, *compressed);
    ASSERT_EQ(24u, compressed->GetVertexCount());
    DrawAndCheck(*compressed);
}
