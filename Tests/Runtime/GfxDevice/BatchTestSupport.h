/*
 * Feeds the draw code with meshes held in plain arrays and copies what reaches the device, so
 * tests can compare it afterwards. A TestMesh owns its arrays, its MeshBatchData points into them,
 * and a node from MeshNode points at that MeshBatchData; the mesh must therefore stay in place and
 * outlive its nodes. When a node is drawn, data.prepareBuffers supplies buffer pointers that end
 * up in DrawBuffers of BatchRecordingDevice. The device appends to its lists and does not clear
 * them, which is left to the tests.
 */
#pragma once
// Hand-made meshes and render nodes for the batching and instancing tests, and a device that
// records the draws and the property sheets handed to it.
#include "GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/MeshBatchData.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/MeshData/TransformVertices.h"
#include "Runtime/MeshData/VertexData.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <cstring>
#include <vector>

// What a device was given by one ApplyShaderProperties call.
struct AppliedSheet
{
    // Tells a sheet without the property from one that holds the value 0.
    bool hasBaseInstance = false;
    float baseInstance = 0.0f;
    int objectToWorldCount = 0;
    std::vector<float> translationsX; // of each object-to-world matrix
    int worldToObjectCount = 0;
    std::vector<float> inverseTranslationsX;
    std::vector<Vector4f> vectors;              // of the first vector array
    const ShaderPropertySheet* sheet = nullptr; // for identity only: per-batch sheets are gone after the call
};

// Each override runs the base version first, so the base device's own bookkeeping still happens,
// and then adds one record.
class BatchRecordingDevice : public MappingRecordingDevice
{
  public:
    void DrawBuffers(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        MappingRecordingDevice::DrawBuffers(indexBuffer, vertexBuffers, strides, streamCount, ranges, rangeCount,
                                            declaration);
        // Copies the ranges, as the pointer belongs to the caller and may be invalid once the call
        // returns.
        draws.emplace_back(ranges, ranges + rangeCount);
    }
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override
    {
        MappingRecordingDevice::ApplyShaderProperties(sheet);
        AppliedSheet applied;
        // A negative result means that the sheet has no such float, and the defaults in applied
        // then stay.
        const int base = sheet.FindProperty(FastPropertyName("tarvo_BaseInstanceID").index, kShaderPropFloat);
        if (base >= 0)
        {
            applied.hasBaseInstance = true;
            applied.baseInstance = sheet.GetFloat(base);
        }
        ReadMatrices(sheet, "tarvo_ObjectToWorldArray", applied.objectToWorldCount, applied.translationsX);
        ReadMatrices(sheet, "tarvo_WorldToObjectArray", applied.worldToObjectCount, applied.inverseTranslationsX);
        if (sheet.GetCount(kShaderPropVector) > 0)
        {
            // The values lie as plain floats, four to a vector, so element i starts at float i *
            // 4.
            const float* v = reinterpret_cast<const float*>(sheet.GetValueBytes(kShaderPropVector, 0));
            for (int i = 0; i < sheet.GetArraySize(kShaderPropVector, 0); ++i)
                applied.vectors.push_back(Vector4f(v[i * 4], v[i * 4 + 1], v[i * 4 + 2], v[i * 4 + 3]));
        }
        applied.sheet = &sheet;
        sheets.push_back(applied);
    }
    void SetBatchingKind(int kind) override
    {
        MappingRecordingDevice::SetBatchingKind(kind);
        batchingKinds.push_back(kind);
    }

    // One entry for each DrawBuffers call, holding the ranges of that call.
    std::vector<std::vector<DrawBuffersRange>> draws;
    std::vector<AppliedSheet> sheets;
    std::vector<int> batchingKinds;

  private:
    // If the sheet lacks the name, count and xs are left untouched, so a record shows 0 matrices
    // and an empty list.
    static void ReadMatrices(const ShaderPropertySheet& sheet, const char* name, int& count, std::vector<float>& xs)
    {
        const int at = sheet.FindProperty(FastPropertyName(name).index, kShaderPropMatrix);
        if (at < 0)
            return;
        count = sheet.GetArraySize(kShaderPropMatrix, at);
        const float* m = reinterpret_cast<const float*>(sheet.GetValueBytes(kShaderPropMatrix, at));
        // A matrix is 16 floats stored column by column, so float 12 is row 0 of column 3, the x
        // translation. For the second matrix that is float 28.
        for (int i = 0; i < count; ++i)
            xs.push_back(m[i * 16 + 12]);
    }
};

// A mesh of `vertexCount` vertices with position, normal and texture coordinate 0 (32 bytes each),
// its sub-meshes given by (first index, index count, topology, first vertex, vertex count).
class TestMesh
{
  public:
    // The arrays are moved into members, so the body must read the members and not the parameters.
    // channels shapes only the declared vertex format; the stored vertex keeps its 8 floats
    // whatever the mask is.
    TestMesh(MeshVertexFormatManager& formats, uint32_t vertexCount, std::vector<uint16_t> indices,
             std::vector<SubMeshInfo> subMeshes, uint32_t channels = 0x0B)
        : m_Indices(std::move(indices)), m_SubMeshes(std::move(subMeshes)), m_Vertices(vertexCount * 8, 0.0f)
    {
        // Floats 0 to 2 are the position, 3 to 5 the normal and 6 to 7 the texture coordinate.
        // Vertex 3 gets x = 3 and u = 1.5, so a copied vertex can be recognised by its number.
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            m_Vertices[v * 8 + 0] = static_cast<float>(v);
            m_Vertices[v * 8 + 4] = 1.0f; // normal (0, 1, 0)
            m_Vertices[v * 8 + 6] = static_cast<float>(v) * 0.5f;
        }
        VertexChannelLayout layout;
        // Makes whatever BuildSingleStreamChannels does not write zero instead of indeterminate.
        std::memset(&layout, 0, sizeof(layout));
        BuildSingleStreamChannels(channels, kDefaultVertexChannelsLayout, layout.channels);
        // From here on data points into this object's vectors. A copied TestMesh would still point
        // at the arrays of its source, so pass it by reference.
        data.subMeshes = m_SubMeshes.data();
        data.subMeshCount = static_cast<int>(m_SubMeshes.size());
        data.vertexCount = vertexCount;
        data.hasVertexData = vertexCount > 0;
        data.batchable = true;
        data.vertexFormat = formats.GetVertexFormat(layout);
        data.indices = m_Indices.data();
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m_Vertices.data());
        // The normal starts at byte 12 of a vertex, the texture coordinate at byte 24, and
        // vertices are 32 bytes apart. Vertex count and indices stay empty in this record, since
        // data carries them and the sub-mesh is chosen per draw.
        data.batchVertices = DynamicBatchMesh{bytes, 12, -1, 32, bytes + 24, (8ull << 32) | 32u, 0, 0, nullptr, 0, 0};
        // A plain function pointer, so a test can replace it to play a mesh whose buffers cannot
        // be prepared.
        data.prepareBuffers = &Prepare;
    }
    MeshBatchData data;

  private:
    // Stand-in buffers: the mesh's own arrays, never dereferenced by the recording device.
    static bool Prepare(const MeshBatchData& mesh, uint32_t, PreparedMeshBuffers& out)
    {
        out.buffers.indexBuffer = reinterpret_cast<GfxBuffer*>(const_cast<uint16_t*>(mesh.indices));
        out.buffers.streamCount = 1;
        // The address of the MeshBatchData serves as the buffer's identity: nodes of one mesh get
        // equal pointers, and two live meshes get different ones.
        out.buffers.streams[0].buffer = reinterpret_cast<GfxBuffer*>(const_cast<MeshBatchData*>(&mesh));
        out.buffers.streams[0].stride = 32;
        out.declaration = nullptr;
        return true;
    }
    std::vector<uint16_t> m_Indices;
    std::vector<SubMeshInfo> m_SubMeshes;
    std::vector<float> m_Vertices;
};

inline SubMeshInfo SubMesh(uint32_t firstIndex, uint32_t count, int topology, uint32_t firstVertex,
                           uint32_t vertexCount)
{
    SubMeshInfo s;
    // The range start is kept in bytes and indices are 16 bits wide, so first index 12 becomes
    // byte 24.
    s.firstByte = firstIndex * 2;
    s.indexCount = count;
    s.topology = topology;
    s.firstVertex = firstVertex;
    s.vertexCount = vertexCount;
    return s;
}

// Keeps the address of mesh without taking a reference on its shared data, and sets no draw
// callback. Nodes get the same meshID unless the caller passes another.
inline RenderNode MeshNode(const MeshBatchData& mesh, float x, uint32_t meshID = 1)
{
    RenderNode node;
    node.worldMatrix.SetIdentity();
    node.worldMatrix.Get(0, 3) = x;
    node.rendererType = kRendererTypeFirstMeshOnly;
    node.rendererData.mesh = &mesh;
    node.meshID = meshID;
    return node;
}
