/*
 * Feeds a vertex helper with vertices, quads and triangle streams, writes the result into meshes,
 * reads a mesh back, and checks counts, indices, default channels and refusals. The fixture puts a
 * null graphics device in place for the length of a test, so meshes can be filled without real
 * graphics. Meshes made through NewMesh belong to the fixture, which destroys them in TearDown,
 * while each test releases the helper it made.
 */
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/UI/Rendering/VertexHelper.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <string>
#include <vector>

using namespace UITest;
using TarvoEngine::Color32;
using TarvoEngine::UIVertex;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

namespace
{
// The comparison is exact, with no tolerance, because the tests expect values that were stored and
// read back rather than computed.
bool Same(Vector3 a, Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Same(Vector4 a, Vector4 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
bool IsZero(Vector2 a)
{
    return a.x == 0 && a.y == 0;
}
} // namespace

class VertexHelperTest : public UIFixture
{
  protected:
    // The meshes go first, while the null device is still current: m_DeviceScope is a member and
    // ends only when the fixture object itself is destroyed.
    void TearDown() override
    {
        for (qv::Ref<TarvoEngine::Mesh>& m : m_Meshes)
            TarvoEngine::Object::DestroyImmediate(m);
        m_Meshes.clear();
        UIFixture::TearDown();
    }
    qv::Ref<TarvoEngine::Mesh> NewMesh()
    {
        m_Meshes.push_back(TarvoEngine::Mesh::Create());
        return m_Meshes.back();
    }
    // A unit square whose left edge is at x, with corners in the order lower left, upper left,
    // upper right, lower right. The uv2 of 5, 5 is a marker: a test reads it back as zero to show
    // that the helper drops it.
    static qv::Ref<qv::Array<UIVertex>> Quad(float x)
    {
        qv::Ref<qv::Array<UIVertex>> q = qv::Array<UIVertex>::New(4);
        const Vector3 corners[] = {{x, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}, {x + 1, 0, 0}};
        for (int32_t i = 0; i < 4; ++i)
        {
            (*q)[i].position = corners[i];
            (*q)[i].color = Color32{255, 0, 0, 255};
            (*q)[i].uv2 = Vector2{5, 5};
            (*q)[i].normal = VertexHelper::s_DefaultNormal;
            (*q)[i].tangent = VertexHelper::s_DefaultTangent;
        }
        return q;
    }
    static std::vector<int32_t> Indices(qv::Ref<qv::Array<int32_t>> a)
    {
        return std::vector<int32_t>(a->Data(), a->Data() + a->Length());
    }
    // Must stay declared before m_DeviceScope: members are built in order and destroyed in
    // reverse, so the device exists for as long as the scope points at it.
    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    std::vector<qv::Ref<TarvoEngine::Mesh>> m_Meshes;
};

TEST_F(VertexHelperTest, VerticesQuadsAndTriangleStreams)
{
    qv::Ref<VertexHelper> vh = qv::New<VertexHelper>();
    vh->AddVertex(Vector3{1, 2, 3}, Color32{1, 2, 3, 4}, Vector2{0.5f, 0.5f});
    UIVertex v{};
    vh->ReadVertex(v, 0);
    // Only position, colour and the first uv were given, so the normal, tangent and remaining uvs
    // read here are what the helper filled in.
    EXPECT_TRUE(Same(v.normal, Vector3{0, 0, -1}));
    EXPECT_TRUE(Same(v.tangent, Vector4{1, 0, 0, -1}));
    EXPECT_TRUE(IsZero(v.uv1) && IsZero(v.uv2) && IsZero(v.uv3));

    // A second quad continues the indices; a record's uv2 is not kept.
    vh->Clear();
    vh->AddQuad(Quad(0));
    vh->AddQuad(Quad(2));
    ASSERT_EQ(vh->GetVertexCount(), 8);
    // Vertex 5 is the second corner of the second quad (4 + 1), whose source record had uv2 set to
    // 5, 5.
    vh->ReadVertex(v, 5);
    EXPECT_TRUE(IsZero(v.uv2));
    qv::Ref<TarvoEngine::Mesh> mesh = NewMesh();
    vh->FillMesh(mesh);
    // A quad starting at vertex n gives the triangles n, n+1, n+2 and n+2, n+3, n. The second quad
    // starts at 4, hence 4, 5, 6 and 6, 7, 4.
    EXPECT_EQ(Indices(mesh->GetIndices(0)), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));

    // One stream vertex per index; added back after Clear: 6 vertices, indices 0-5.
    vh->Clear();
    vh->AddQuad(Quad(0));
    qv::Ref<UIVertexList> stream = qv::New<UIVertexList>();
    vh->GetTriangleStream(stream);
    ASSERT_EQ(stream->Count(), 6);
    // The indices are 0, 1, 2, 2, 3, 0, so stream entry 3 repeats vertex 2, the upper right corner
    // at 1, 1.
    EXPECT_TRUE(Same((*stream)[3].position, Vector3{1, 1, 0}));
    vh->Clear();
    vh->AddTriangleStream(stream);
    EXPECT_EQ(vh->GetVertexCount(), 6);
    vh->FillMesh(mesh);
    EXPECT_EQ(Indices(mesh->GetIndices(0)), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // A short array: the vertices before the missing one are added, then the index error.
    System::Exception* e = qv::Catch([&] { vh->AddQuad(qv::Array<UIVertex>::New(2)); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->GetClass()->name, "IndexOutOfRangeException");
    // The 6 stream vertices plus the 2 that the short array held; the failed call does not undo
    // what it added.
    EXPECT_EQ(vh->GetVertexCount(), 8);
    vh->Release();
}

TEST_F(VertexHelperTest, FillMeshLimitsAndBadIndices)
{
    qv::Ref<TarvoEngine::Mesh> mesh = NewMesh();
    qv::Ref<VertexHelper> vh = qv::New<VertexHelper>();
    vh->AddQuad(Quad(0));
    vh->FillMesh(mesh);
    // Gives the mesh contents first, so that the count of 0 after the refused fill below proves
    // that it was cleared.
    ASSERT_EQ(mesh->get_vertexCount(), 4);
    // 65000 vertices: the mesh is cleared, then the helper refuses; 64999 are written.
    for (int32_t i = 4; i < 65000; ++i)
        vh->AddVertex(Vector3{0, 0, 0}, Color32{0, 0, 0, 0}, Vector2{0, 0});
    System::Exception* e = qv::Catch([&] { vh->FillMesh(mesh); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->GetClass()->name, "ArgumentException");
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    vh->Clear();
    for (int32_t i = 0; i < 64999; ++i)
        vh->AddVertex(Vector3{0, 0, 0}, Color32{0, 0, 0, 0}, Vector2{0, 0});
    vh->FillMesh(mesh);
    EXPECT_EQ(mesh->get_vertexCount(), 64999);

    // An index past the vertices meets the mesh's own refusal, once, and nothing is drawn.
    vh->Clear();
    vh->AddQuad(Quad(0));
    vh->AddTriangle(0, 1, 9);
    // Capturing starts just before the fill, so the text searched below holds that call's output
    // and nothing earlier.
    ConsoleCapture console;
    vh->FillMesh(mesh);
    const std::string text = console.Text();
    size_t count = 0;
    // Each search resumes one character past the last match, so a second report would be counted
    // too.
    for (size_t at = text.find("Failed setting triangles."); at != std::string::npos;
         at = text.find("Failed setting triangles.", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << text;
    EXPECT_EQ(mesh->GetIndices(0)->Length(), 0);
    vh->Release();
}

// A mesh without some channels: every list gets one entry per vertex, missing ones the defaults.
TEST_F(VertexHelperTest, AMeshWithoutNormalsGivesDefaultsPerVertexAndReleaseReturnsTheLists)
{
    qv::Ref<TarvoEngine::Mesh> mesh = NewMesh();
    qv::Ref<qv::Array<Vector3>> positions = qv::Array<Vector3>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*positions)[i] = Vector3{float(i), 0, 0};
    // Positions are the only channel set, so whatever else the helper returns for these vertices
    // is a default.
    mesh->set_vertices(positions);
    qv::Ref<VertexHelper> vh = qv::New<VertexHelper>(mesh);
    ASSERT_EQ(vh->GetVertexCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v{};
        vh->ReadVertex(v, i);
        EXPECT_TRUE(Same(v.normal, Vector3{0, 0, -1})) << i;
        EXPECT_TRUE(Same(v.tangent, Vector4{1, 0, 0, -1})) << i;
        EXPECT_TRUE(v.color.Equals(Color32{255, 255, 255, 255})) << i;
        EXPECT_TRUE(IsZero(v.uv3)) << i;
    }
    // Read while the helper still holds its lists, so the difference after Release is what the
    // helper gave back: two Vector3 lists, as a vertex has two Vector3 channels, position and
    // normal.
    const int32_t freeBefore = ListRecycler<Vector3>::GetPool()->GetFreeCount();
    vh->Release();
    EXPECT_EQ(ListRecycler<Vector3>::GetPool()->GetFreeCount(), freeBefore + 2);
    // Release ends the helper's use: even Clear throws afterwards.
    EXPECT_NE(qv::Catch([&] { vh->Clear(); }).get(), nullptr);
}
