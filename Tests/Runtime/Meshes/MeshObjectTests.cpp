// The mesh asset on a null device: uploads into shared GPU records, abnormal bounds, the CPU
// copies a non-readable mesh keeps, users and their messages, per-filter instances.
#include "MeshTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Lists the mesh classes before the tests run, since New produces its meshes through the class
// factory.
const bool s_MeshClasses = AddSuiteClassList(&RegisterMeshClasses);

// The null device keeps a copy of every buffer's bytes.
const uint8_t* BufferBytes(GfxBuffer* buffer)
{
    return GetNullBufferData(buffer);
}

class MeshObjectTest : public ::testing::Test
{
  protected:
    // m_Device is declared ahead of the scope and so already exists when its address is installed.
    MeshObjectTest() : m_DeviceScope(&SetGfxDevice, &m_Device, GetGfxDevicePtr()) {}
    ~MeshObjectTest() override
    {
        // The meshes go first, while the null device that made their buffers is still the current
        // one.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }
    Mesh* New(const char* name = "Test Mesh") { return NewTestMesh(m_Objects, name); }

    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(MeshObjectTest, UploadFillsStreamsIndicesFormatAndDrawRanges)
{
    Mesh* mesh = New();
    MakeCube(*mesh);
    PreparedMeshBuffers buffers;
    // No upload was asked for: GetMeshBuffers does it for a changed mesh, which is why the dirty
    // mark is gone afterwards.
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, 0x3, nullptr, 0));
    EXPECT_FALSE(mesh->IsDirty());
    const SharedMeshRenderingData& gpu = mesh->GetRenderingData();
    ASSERT_NE(gpu.indexBuffer, nullptr);
    // 36 indices of 2 bytes make 72.
    EXPECT_EQ(0, std::memcmp(BufferBytes(gpu.indexBuffer), mesh->GetSharedData().GetIndices(), 72));
    ASSERT_EQ(1, gpu.GetStreamCount());
    // Position and normal, three floats each, share one stream: 12 + 12 = 24 bytes a vertex, and
    // 24 vertices give 576 bytes.
    EXPECT_EQ(24u, gpu.streams[0].stride);
    EXPECT_EQ(0, std::memcmp(BufferBytes(gpu.streams[0].buffer), mesh->GetVertexData().GetDataPtr(), 24 * 24));
    ASSERT_NE(gpu.vertexFormat, nullptr);
    EXPECT_EQ(0x3u, gpu.vertexFormat->GetAvailableChannels());
    // The cube has a single sub-mesh, so index 5 falls back to sub-mesh 0 and its 36 indices.
    const DrawBuffersRange range = mesh->GetSubMeshDrawParams(5, false);
    EXPECT_EQ(36u, range.indexCount) << "an index past the end draws the last sub-mesh";

    // A render node's reference keeps the old buffers' record while the mesh re-creates its own.
    SharedMeshRenderingData* held = mesh->AcquireRenderingData();
    // Remembered to show that the upload below leaves the held record's buffer alone and gives the
    // mesh another record.
    GfxBuffer* oldStream = held->streams[0].buffer;
    const Vector3f moved[24] = {};
    mesh->SetVertices(moved, 24);
    mesh->UploadMeshData();
    EXPECT_EQ(oldStream, held->streams[0].buffer);
    EXPECT_NE(&mesh->GetRenderingData(), held);
    // Balances AcquireRenderingData; without it the old record would keep a reference after the
    // test.
    held->Release(held->GetMemLabel());
}

TEST_F(MeshObjectTest, StripAndQuadSubMeshesUploadTheirTriangleForms)
{
    Mesh* mesh = New();
    // Eight vertices, because the quads below use indices up to 7.
    std::vector<Vector3f> positions(8, Vector3f(0, 0, 0));
    mesh->SetVertices(positions.data(), 8);
    mesh->SetSubMeshCount(2, false);
    // The repeated 2 makes two of the strip's four triangles degenerate; those with area lie over
    // 0, 1, 2 and over 2, 3, 4.
    const uint16_t strip[6] = {0, 1, 2, 2, 3, 4};
    ASSERT_TRUE(mesh->SetIndices(strip, 6, 0, kMeshTopologyTriangleStrip, kMeshIndices16Bit));
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(mesh->SetIndices(quads, 8, 1, kMeshTopologyQuads, kMeshIndices16Bit));
    mesh->UploadMeshData();
    const SharedMeshRenderingData& gpu = mesh->GetRenderingData();
    // 6 + 8 = 14 stored indices, 6 more for the strip and 6 for each of the two quads: 32 indices,
    // 64 bytes.
    EXPECT_EQ((14u + 6 + 12) * 2, gpu.indexBuffer->desc.size) << "indices, strip form and quad form";
    const uint16_t* uploaded = reinterpret_cast<const uint16_t*>(BufferBytes(gpu.indexBuffer));
    const DrawBuffersRange stripRange = mesh->GetSubMeshDrawParams(0, false);
    EXPECT_EQ(kPrimitiveTriangleStrip, stripRange.topology) << "strips draw as strips without tessellation";
    const DrawBuffersRange quadRange = mesh->GetSubMeshDrawParams(1, false);
    ASSERT_EQ(kPrimitiveTriangles, quadRange.topology);
    ASSERT_EQ(12u, quadRange.indexCount);
    // A quad a, b, c, d becomes a, b, c and a, c, d, so 4, 5, 6, 7 gives 4, 5, 6, 4, 6, 7.
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    // firstIndexByte counts bytes from the start of the buffer; halving it turns it into a step
    // for the 16-bit pointer.
    EXPECT_EQ(0, std::memcmp(uploaded + quadRange.firstIndexByte / 2, expected, sizeof(expected)));
    EXPECT_EQ(14u, mesh->GetIndexCount()) << "the CPU indices keep their stored form";
}

TEST_F(MeshObjectTest, AbnormalBoundsClearTheMeshAtUpload)
{
    Mesh* mesh = New("Broken");
    MakeCube(*mesh);
    // Set after MakeCube, whose RecalculateBounds would overwrite it. The arguments are centre and
    // extent: 1 - 1 and 1 + 1 give the 0.00 and 2.00 in the message, and the NaN carries into both
    // ends of x.
    mesh->SetLocalAABB(AABB(Vector3f(std::numeric_limits<float>::quiet_NaN(), 1.0f, 2.0f), Vector3f(1, 1, 1)));
    ConsoleCapture log;
    mesh->UploadMeshData();
    EXPECT_TRUE(log.Contains("Mesh 'Broken': abnormal mesh bounds - most likely it has some invalid vertices "
                             "(+/-inifinity or NANs) due to errors exporting.\nMesh bounds min=(nan, 0.00, 1.00), "
                             "max=(nan, 2.00, 3.00). Please make sure the mesh is exported without any errors."))
        << log.Text();
    EXPECT_EQ(0u, mesh->GetVertexCount());
    EXPECT_EQ(0u, mesh->GetIndexCount());
    EXPECT_TRUE(mesh->HasChannel(kShaderChannelVertex)) << "the layout stays";
    // The bounds are reset along with the data, so the NaN does not outlive the upload.
    EXPECT_FLOAT_EQ(0.0f, mesh->GetLocalAABB().m_Extent.x);
}

TEST_F(MeshObjectTest, NonReadableMeshKeepsOnlyWhatItAsksFor)
{
    struct Case
    {
        bool keepVertices, keepIndices, skinned;
        uint32_t vertices;
        size_t indices;
    };
    // Rows one and two keep just the half they ask for. The skinned mesh asks for neither and
    // still keeps both its vertices and its indices.
    const Case cases[] = {
        {false, true, false, 0, 36},
        {true, false, false, 24, 0},
        {false, false, true, 24, 36},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = New();
        MakeCube(*mesh);
        // One influence per vertex with the full weight on bone 0; having skin data is what sets
        // this case apart.
        if (c.skinned)
            mesh->GetWritableSharedData().skin.resize_initialized(24, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
        mesh->SetIsReadable(false);
        mesh->SetKeepData(c.keepVertices, c.keepIndices);
        // Loading uploads first and then drops the CPU copies, so the readable and keep flags must
        // be set by now.
        mesh->OnAfterLoad(0);
        EXPECT_EQ(c.vertices, mesh->GetVertexCount());
        EXPECT_EQ(c.indices, mesh->GetIndexCount());
        PreparedMeshBuffers buffers;
        EXPECT_TRUE(mesh->GetMeshBuffers(buffers, 0x1, nullptr, 0)) << "the GPU copy draws";
        EXPECT_NE(0u, mesh->GetMeshID());
    }
}

TEST_F(MeshObjectTest, StoredFormRoundTripsThroughTheObject)
{
    Mesh* mesh = New("Stored");
    MakeCube(*mesh);
    // Level 0 stores the mesh plain, the others compressed; the counts have to survive each of
    // them, with nothing logged.
    for (int level = 0; level <= 3; ++level)
    {
        mesh->SetMeshCompression(level);
        Mesh* copy = New("Copy");
        ConsoleCapture log;
        CopyThroughStoredForm(*mesh, *copy);
        EXPECT_TRUE(log.Text().empty()) << log.Text();
        EXPECT_STREQ("Stored", copy->GetName());
        EXPECT_EQ(24u, copy->GetVertexCount());
        EXPECT_EQ(36u, copy->GetIndexCount());
        EXPECT_FALSE(copy->IsDirty()) << "loading uploads";
    }
}

TEST_F(MeshObjectTest, SkinInfluenceBuffers)
{
    Mesh* mesh = New();
    MakeCube(*mesh);
    EXPECT_EQ(nullptr, mesh->GetSkinInfluenceBuffer(4));
    // The whole weight sits on the third influence. Copying the first two weights as they stand
    // would give 0 and 0, but the reduced form must give 1 and 0.
    mesh->GetWritableSharedData().skin.resize_initialized(24, BoneInfluence{{0, 0, 1, 0}, {2, 3, 4, 5}});
    // The skin was written directly into the shared data, so the test drops the derived buffers
    // itself before asking again.
    mesh->ClearSkinCaches();
    GfxBuffer* two = mesh->GetSkinInfluenceBuffer(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(24u * 16, two->desc.size);
    const BoneInfluence2* first = reinterpret_cast<const BoneInfluence2*>(BufferBytes(two));
    EXPECT_EQ(1.0f, first->weight[0]);
    EXPECT_EQ(0.0f, first->weight[1]);
    // The same pointer shows that the second request reuses the buffer.
    EXPECT_EQ(two, mesh->GetSkinInfluenceBuffer(2));
    // Three influences per vertex is not a supported form, so the answer is null even though the
    // mesh has a skin.
    EXPECT_EQ(nullptr, mesh->GetSkinInfluenceBuffer(3));
}
