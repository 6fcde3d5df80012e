/*
 * Lets a test draw on the real driver and check the resulting pixels. A test usually clears with
 * ClearAll, takes a material from ColorMaterial, which wraps the GLSL text in a freshly built
 * shader, and calls SetPass before it sends vertices or a LiveQuadMesh. The mesh reaches the draw
 * code as a MeshBatchData whose callback supplies the buffers. Pixel and ExpectNear then compare
 * the result within a small tolerance. The last set-pass record and the matrix stacks are global,
 * so the fixture resets them both before and after a test.
 */
#pragma once
// The engine's OpenGL ES device with the built-in shaders (the clear shader's eight passes), the
// global pass context, the render-texture globals and the pool; materials drawing a colour or a
// texture through the device matrices; a quad mesh with real buffers; pixels read back (64 x 64).
#include "GraphicsTestSupport.h"
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/MeshBatchData.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Shaders/ShaderLiveGLESSupport.h"

#include <cstdlib>
#include <cstring>
#include <memory>

// The colour, or the texture times the colour; positions through the device's matrices.
inline const char* const kTransformedColorGLSL =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "in highp vec4 _glesVertex;\n"
    "void main() {\n"
    "  gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform mediump vec4 _Color;\n"
    "out mediump vec4 color;\n"
    "void main() { color = _Color; }\n"
    "#endif\n";
// The fragment stage writes the sample as it is and does not read _Color. The texture comes in
// under the name _GlobalTex, and the UVs from texture coordinate channel 0.
inline const char* const kTransformedTextureGLSL =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "in highp vec4 _glesVertex;\n"
    "in highp vec4 _glesMultiTexCoord0;\n"
    "out highp vec2 uv;\n"
    "void main() {\n"
    "  gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
    "  uv = _glesMultiTexCoord0.xy;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp sampler2D _GlobalTex;\n"
    "in highp vec2 uv;\n"
    "out mediump vec4 color;\n"
    "void main() { color = texture(_GlobalTex, uv); }\n"
    "#endif\n";

// The left half of the orthographic unit square.
inline const float kLeftHalf[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.0f}};

// Sub-mesh 0 a degenerate triangle, sub-mesh 1 the quad (-0.5 .. 0.5) with UVs 0..1, in buffers
// of the live device.
struct LiveQuadMesh
{
    MeshBatchData data; // first: Prepare finds the rest from it
    // The mesh does not own its buffers: there is no destructor, and they must live as long as it
    // is drawn.
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    SubMeshInfo subMeshes[2];

    // Five floats a vertex, x y z u v, which makes 20 bytes with the UVs starting at byte 12. The
    // layout in the constructor and the stride in Prepare must change together with this.
    static constexpr float kVertices[] = {-0.5f, -0.5f, 0, 0, 0, 0.5f,  -0.5f, 0, 1, 0,
                                          0.5f,  0.5f,  0, 1, 1, -0.5f, 0.5f,  0, 0, 1};
    // The first three indices repeat vertex 1, so that triangle has no area. The other six make
    // the triangles 0-1-2 and 0-2-3.
    static constexpr uint16_t kIndices[] = {0, 1, 1, 0, 1, 2, 0, 2, 3};

    // The live device must be the current one by now, as the declaration is asked of it. `data`
    // points into this object's own subMeshes array, so a copied or moved mesh would still refer
    // to the old one; QuadMesh hands it out on the heap for that reason.
    LiveQuadMesh(GfxBuffer* vertexBuffer, GfxBuffer* indexBuffer) : vertices(vertexBuffer), indices(indexBuffer)
    {
        VertexChannelLayout layout;
        // Channels not filled in below stay all zero, with a dimension of 0, and so count as
        // absent.
        std::memset(&layout, 0, sizeof(layout));
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
        declaration = GetGfxDevice().GetVertexDeclaration(layout);
        subMeshes[0].firstByte = 0;
        subMeshes[0].indexCount = 3;
        subMeshes[0].vertexCount = 4;
        // An offset in bytes, not indices: three 16-bit indices of sub-mesh 0 come first, 3 * 2 =
        // 6.
        subMeshes[1].firstByte = 6;
        subMeshes[1].indexCount = 6;
        subMeshes[1].vertexCount = 4;
        data.subMeshes = subMeshes;
        data.subMeshCount = 2;
        data.vertexCount = 4;
        data.hasVertexData = true;
        data.prepareBuffers = &Prepare;
    }
    static bool Prepare(const MeshBatchData& mesh, uint32_t, PreparedMeshBuffers& out)
    {
        // The cast holds only while `data` is the first member, at offset 0, and while the
        // MeshBatchData passed in is the one inside a LiveQuadMesh, not a copy of it.
        const LiveQuadMesh& self = reinterpret_cast<const LiveQuadMesh&>(mesh);
        out.buffers.indexBuffer = self.indices;
        out.buffers.streamCount = 1;
        out.buffers.streams[0].buffer = self.vertices;
        out.buffers.streams[0].stride = 20;
        out.declaration = self.declaration;
        return true;
    }
};

struct LivePixel
{
    int r, g, b;
};

class ImmediateDrawingLiveTest : public ShaderLiveGLESTest
{
  protected:
    void SetUp() override
    {
        ShaderLiveGLESTest::SetUp();
        // A skip or fatal failure in the base SetUp does not leave this function by itself, and
        // the calls below need a working device.
        if (IsSkipped() || HasFatalFailure())
            return;
        GetLastSetPass() = LastSetPassRecord();
        ResetGLMatrixStacks();
        // An existing context is used as it is; the flag makes TearDown destroy only one made
        // here.
        if (GetGlobalPassContextPtr() == nullptr)
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
        Texture::InitializeClass();
        RenderTexture::InitializeClass();
        InitRenderBufferManager();
        D().BeginFrame();
        D().SetViewport(RectInt{0, 0, 64, 64});
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after SetUp skipped or failed, when there may be no device
        // to end a frame on.
        if (m_Device != nullptr)
        {
            ConsoleCapture quiet;
            D().EndFrame();
            // Materials, pool and render-texture globals go while the device still exists, ahead
            // of the base TearDown.
            for (Material* material : m_Materials)
                DestroySingleObject(material);
            CleanupRenderBufferManager();
            RenderTexture::CleanupClass();
            if (m_MadeContext)
                DestroyGlobalPassContext();
        }
        GetLastSetPass() = LastSetPassRecord();
        ResetGLMatrixStacks();
        ShaderLiveGLESTest::TearDown();
    }

    // One pass drawing `glsl`, no culling, depth test always.
    Shader* LiveShader(const char* name, const char* glsl)
    {
        TestShaderBuilder builder(name);
        SerializedProperty color;
        color.m_Name = "_Color";
        color.m_Type = kSerializedPropColor;
        color.m_DefValue[3] = 1.0f;
        builder.Parsed().m_PropInfo.m_Props.push_back(color);
        SerializedPass pass = MakeTestPass("P", nullptr);
        // Culling is off so that the winding of a quad's corners cannot hide it. The stencil
        // comparisons below get the same value as the depth test, so whatever the buffers hold
        // rejects no pixel.
        pass.m_State.culling.val = 0;
        pass.m_State.zTest.val = 8;
        for (SerializedStencilOp* op :
             {&pass.m_State.stencilOp, &pass.m_State.stencilOpFront, &pass.m_State.stencilOpBack})
            op->comp.val = 8;
        builder.AddProgramPair(pass, glsl);
        builder.AddSubShader({pass});
        m_Shaders.push_back(LoadShaderFromBytes(builder.Bytes()));
        EXPECT_TRUE(m_Shaders.back()->IsSupported());
        return m_Shaders.back();
    }
    // Returns null when no material could be made, so callers check. Others are noted for TearDown
    // to destroy, and a test must not destroy them itself.
    Material* NewMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        if (material != nullptr)
            m_Materials.push_back(material);
        return material;
    }
    Material* ColorMaterial(const ColorRGBAf& color)
    {
        Material* material = NewMaterial(LiveShader("Test/ImmediateColor", kTransformedColorGLSL));
        if (material != nullptr)
            material->SetColor(FastPropertyName("_Color").index, color);
        return material;
    }

    std::unique_ptr<LiveQuadMesh> QuadMesh()
    {
        return std::make_unique<LiveQuadMesh>(Buffer(1, LiveQuadMesh::kVertices, sizeof(LiveQuadMesh::kVertices), 20),
                                              Buffer(2, LiveQuadMesh::kIndices, sizeof(LiveQuadMesh::kIndices), 2));
    }

    // Goes straight to the device, so the starting colour does not depend on the GL.Clear code
    // that the tests examine. Depth 1 and stencil 0 are set as well.
    void ClearAll(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1.0f};
        D().Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, color, 1.0f, 0);
    }
    // A failed read is reported and gives black, since the bytes start at zero. Alpha is dropped.
    LivePixel Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        EXPECT_TRUE(D().ReadbackScreenPixels(x, y, 1, 1, rgba));
        return LivePixel{rgba[0], rgba[1], rgba[2]};
    }
    // Each channel may be off by 2 for the driver's rounding: 253 passes for 255, 252 does not.
    // The trace adds the place and the colour found to a failure.
    static void ExpectNear(const LivePixel& got, const LivePixel& want, const char* where)
    {
        SCOPED_TRACE(testing::Message() << where << ": " << got.r << "," << got.g << "," << got.b);
        EXPECT_LE(std::abs(got.r - want.r), 2);
        EXPECT_LE(std::abs(got.g - want.g), 2);
        EXPECT_LE(std::abs(got.b - want.b), 2);
    }

    std::vector<Material*> m_Materials;
    bool m_MadeContext = false;
};
