// Mesh and MeshFilter as a script uses them: channels from arrays and lists, indices, the readable
// and sub-mesh checks with their messages, the array checks of the channel calls, and the filter's
// own mesh.
#include "Managed/TarvoEngine/Mesh.h"
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using TarvoEngine::Color;
using TarvoEngine::Color32;
using TarvoEngine::MeshInternalShaderChannel;
using TarvoEngine::MeshInternalVertexChannelType;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

namespace
{
// The rendering classes the suite's shader, material, mesh, renderer and camera tests use, once
// and in the order they build on each other.
void RegisterRenderingSuiteClasses()
{
    RegisterShaderRuntimeClasses();
    RegisterMeshClasses();
    RegisterRenderingClasses();
    RegisterCameraClasses();
}
// The initialiser is what matters here: it hands the function to the suite during static
// initialisation, without any test having to call it.
const bool s_RenderingSuiteClasses = AddSuiteClassList(&RegisterRenderingSuiteClasses);

template <class T> using ListOf = System::Collections::Generic::List<T>;

class ManagedMeshes : public QueryFixture
{
  protected:
    // The default name appears in the refusal messages the tests search for, so changing it breaks
    // those checks. The instance ID goes into loose; a mesh that comes from elsewhere, such as the
    // filter's copy, is added there by its test.
    qv::Ref<TarvoEngine::Mesh> NewMesh(const char16_t* name = u"Script Mesh")
    {
        qv::Ref<TarvoEngine::Mesh> mesh = TarvoEngine::Mesh::Create();
        loose.push_back(mesh->GetInstanceID());
        mesh->set_name(System::String::FromUtf16(name));
        return mesh;
    }
    // Gives the engine's mesh behind the managed one, for state the tests set or read directly,
    // such as SetIsReadable. The pointer is dereferenced unchecked, so the mesh must not have been
    // destroyed.
    static Mesh& Native(const qv::Ref<TarvoEngine::Mesh>& mesh)
    {
        return *static_cast<Mesh*>(GetCachedNativePointer(mesh.get()));
    }
    // Builds a managed array exactly as long as the list. T has to be named at the call, because
    // it cannot be deduced from nested braces such as {{0, 0}, {1, 0}}.
    template <class T> static qv::Ref<qv::Array<T>> ArrayOf(std::initializer_list<T> items)
    {
        qv::Ref<qv::Array<T>> a = qv::Array<T>::New(static_cast<int32_t>(items.size()));
        int32_t i = 0;
        for (const T& item : items)
            a->Data()[i++] = item;
        return a;
    }
    // A counter-clockwise triangle in the XY plane.
    qv::Ref<TarvoEngine::Mesh> Triangle()
    {
        qv::Ref<TarvoEngine::Mesh> mesh = NewMesh();
        mesh->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        // The indices refer to the three vertices set just before.
        mesh->set_triangles(ArrayOf<int32_t>({0, 1, 2}));
        return mesh;
    }

    GfxDeviceNull m_Device;
    // Members are destroyed in reverse order, so this scope ends before m_Device does. Swapping
    // the two declarations would leave the scope active with a pointer to a destroyed device.
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
};
} // namespace

TEST_F(ManagedMeshes, ChannelsRoundTripThroughTheirArrays)
{
    qv::Ref<TarvoEngine::Mesh> mesh = Triangle();
    EXPECT_TRUE(mesh->get_canAccess());
    EXPECT_EQ(mesh->get_vertexCount(), 3);
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    qv::Ref<qv::Array<Vector3>> vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->Length(), 3);
    EXPECT_FLOAT_EQ(vertices->Data()[2].y, 1.0f);
    // Extents are half the size: x runs from 0 to 1, which gives 0.5. The bounds are already right
    // although RecalculateBounds was not called.
    EXPECT_FLOAT_EQ(mesh->get_bounds().m_Extents.x, 0.5f);

    // A channel the mesh does not have reads as an empty array, never null.
    qv::Ref<qv::Array<Vector3>> normals = mesh->get_normals();
    ASSERT_FALSE(normals.IsNull());
    EXPECT_EQ(normals->Length(), 0);
    // This creates the missing channel. The edges (1, 0, 0) and (0, 1, 0) have the cross product
    // (0, 0, 1), hence a z of 1 for the first normal.
    mesh->RecalculateNormals();
    normals = mesh->get_normals();
    ASSERT_EQ(normals->Length(), 3);
    EXPECT_FLOAT_EQ(normals->Data()[0].z, 1.0f);

    // Float colours are stored as bytes, clamped and rounded: 1.5 gives 255, -0.2 gives 0, and 0.5
    // * 255 = 127.5 gives 128. Color32::FromColor cuts off instead and would give 127 for the same
    // 0.5.
    mesh->set_colors(ArrayOf<Color>({{1.5f, -0.2f, 0.5f, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}}));
    qv::Ref<qv::Array<Color32>> colors = mesh->get_colors32();
    ASSERT_EQ(colors->Length(), 3);
    const Color32 c = colors->Data()[0];
    EXPECT_EQ(std::vector<int>({c.r, c.g, c.b, c.a}), std::vector<int>({255, 0, 128, 255}));
    mesh->set_colors32(ArrayOf<Color32>({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}));
    EXPECT_EQ(mesh->get_colors32()->Data()[2].a, 12);

    mesh->set_uv2(ArrayOf<Vector2>({{0.25f, 0.5f}, {1, 0}, {0, 1}}));
    EXPECT_FLOAT_EQ(mesh->get_uv2()->Data()[0].y, 0.5f);
    EXPECT_EQ(mesh->get_uv()->Length(), 0);
    EXPECT_EQ(mesh->get_uv3()->Length(), 0);

    // A wrong length is refused by the engine; null removes the channel.
    {
        ConsoleCapture console;
        // One element for three vertices. The refusal is a console message, not an exception, and
        // the channel stays absent.
        mesh->set_uv(ArrayOf<Vector2>({{0, 0}}));
        EXPECT_TRUE(console.Contains("Mesh.uv is out of bounds.")) << console.Text();
        EXPECT_EQ(mesh->get_uv()->Length(), 0);
    }
    mesh->set_uv2(nullptr);
    EXPECT_EQ(mesh->get_uv2()->Length(), 0);

    // Triangles of every sub-mesh; the no-argument Clear keeps the layout and empties the mesh.
    qv::Ref<qv::Array<int32_t>> triangles = mesh->get_triangles();
    EXPECT_EQ(std::vector<int32_t>(triangles->begin(), triangles->end()), std::vector<int32_t>({0, 1, 2}));
    mesh->Clear();
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    EXPECT_EQ(mesh->get_triangles()->Length(), 0);
}

TEST_F(ManagedMeshes, ListsCrossAsTheirBackingArraysWithTheirCounts)
{
    qv::Ref<TarvoEngine::Mesh> mesh = NewMesh();
    // The capacity of 8 is larger than the five points added, so the backing array has unused
    // elements at its end. The vertex count must come out as 5; 8 would mean the list's own count
    // was ignored.
    qv::Ref<ListOf<Vector3>> points = qv::New<ListOf<Vector3>>(8);
    for (int i = 0; i < 5; ++i)
        points->Add(Vector3{float(i), 0, 0});
    ASSERT_EQ(points->get_Capacity(), 8);
    mesh->SetVertices(points);
    EXPECT_EQ(mesh->get_vertexCount(), 5);

    qv::Ref<ListOf<Vector2>> uvs = qv::New<ListOf<Vector2>>(8);
    for (int i = 0; i < 5; ++i)
        uvs->Add(Vector2{0, float(i)});
    // The index counts from 0, so 1 is the channel that get_uv2 reads.
    mesh->SetUVs(1, uvs);
    EXPECT_FLOAT_EQ(mesh->get_uv2()->Data()[4].y, 4.0f);
    // The two values lie just outside either end of the valid range. A new capture in each pass
    // makes sure the message comes from that pass.
    for (int32_t bad : {4, -1})
    {
        ConsoleCapture console;
        mesh->SetUVs(bad, uvs);
        EXPECT_TRUE(console.Contains("the uv index has to be from 0 to 3")) << console.Text();
        EXPECT_EQ(mesh->get_uv3()->Length(), 0);
    }

    // Six entries in a capacity of 16: GetIndices must return 6, without the unused rest of the
    // backing array.
    qv::Ref<ListOf<int32_t>> triangles = qv::New<ListOf<int32_t>>(16);
    for (int32_t i : {0, 1, 2, 2, 3, 4})
        triangles->Add(i);
    mesh->SetTriangles(triangles, 0);
    EXPECT_EQ(mesh->GetIndices(0)->Length(), 6);
    {
        // A list cannot add a sub-mesh; the count as index is out of range.
        ConsoleCapture console;
        mesh->SetTriangles(triangles, 1);
        EXPECT_TRUE(console.Contains("Failed getting triangles. Submesh index is out of bounds."));
        EXPECT_EQ(mesh->GetIndices(1)->Length(), 0);
        EXPECT_TRUE(console.Contains("Failed getting indices. Submesh index is out of bounds."));
    }
    EXPECT_EQ(mesh->get_subMeshCount(), 1);

    qv::Ref<ListOf<Color32>> colors = qv::New<ListOf<Color32>>();
    for (int i = 0; i < 5; ++i)
        colors->Add(Color32{uint8_t(i), 0, 0, 255});
    mesh->SetColors(colors);
    EXPECT_EQ(mesh->get_colors32()->Data()[4].r, 4);
}

TEST_F(ManagedMeshes, MeshesScriptsCannotReadAreRefusedBeforeAnyDataCrosses)
{
    qv::Ref<TarvoEngine::Mesh> mesh = Triangle();
    // The flag is cleared only after Triangle has filled the mesh, since the setters are refused
    // from here on.
    Native(mesh).SetIsReadable(false);
    ConsoleCapture console;
    EXPECT_EQ(mesh->get_vertices()->Length(), 0);
    EXPECT_TRUE(console.Contains("Not allowed to access vertices on mesh 'Script Mesh' (isReadable is false; "
                                 "Read/Write must be enabled in import settings)"))
        << console.Text();
    mesh->set_uv2(ArrayOf<Vector2>({{0, 0}, {0, 0}, {0, 0}}));
    EXPECT_TRUE(console.Contains("Not allowed to access uv2 on mesh 'Script Mesh'"));
    EXPECT_EQ(mesh->get_triangles()->Length(), 0);
    EXPECT_EQ(mesh->GetIndices(0)->Length(), 0);
    // One message from get_triangles and one from GetIndices, which share the same wording.
    EXPECT_EQ(console.Count("Not allowed to access triangles/indices on mesh 'Script Mesh'"), 2u);
    mesh->RecalculateBounds();
    EXPECT_TRUE(console.Contains("Not allowed to call RecalculateBounds() on mesh 'Script Mesh'"));
    mesh->RecalculateNormals();
    EXPECT_TRUE(console.Contains("Not allowed to call RecalculateNormals() on mesh 'Script Mesh'"));
    // The engine's call with counts logs what its four setters would, each once.
    const auto refusals = console.Count("Not allowed to access");
    mesh->SetVerticesUVsAndTriangles(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}),
                                     ArrayOf<Vector2>({{0, 0}, {1, 0}, {0, 1}, {1, 1}}),
                                     ArrayOf<Vector2>({{0, 0}, {1, 0}, {0, 1}, {1, 1}}), 4,
                                     ArrayOf<int32_t>({0, 1, 2, 1, 2, 3}), 6);
    EXPECT_EQ(console.Count("Not allowed to access") - refusals, 4u) << console.Text();
    EXPECT_EQ(console.Count("Not allowed to access triangles/indices on mesh 'Script Mesh'"), 3u);
    // So does the grid of texel quads.
    const auto gridRefusals = console.Count("Not allowed to access");
    mesh->SetTexelQuadGrid(4, 0, 2, 2);
    EXPECT_EQ(console.Count("Not allowed to access") - gridRefusals, 4u) << console.Text();
    // The total over the whole test: one from set_uv2, one from SetVerticesUVsAndTriangles and one
    // from the grid.
    EXPECT_EQ(console.Count("Not allowed to access uv2 on mesh 'Script Mesh'"), 3u);
    // Reading is allowed again so that the checks see the real contents. While the flag was off,
    // the getters returned empty arrays whether or not something had been written.
    Native(mesh).SetIsReadable(true);
    EXPECT_EQ(mesh->get_vertexCount(), 3) << "nothing was written";
    EXPECT_FALSE(Native(mesh).HasChannel(kShaderChannelTexCoord1));
    EXPECT_EQ(mesh->get_triangles()->Length(), 3) << "nor the triangles";
}

// The grid of texel quads refuses, before it writes, what it cannot count or divide by: no quads, more than
// a mesh's vertices hold, a width of 0, a width of -1 reaching the lowest int.
TEST_F(ManagedMeshes, TexelQuadGridRefusesCountsAndWidthsItCannotWrite)
{
    qv::Ref<TarvoEngine::Mesh> mesh = Triangle();
    struct Case
    {
        int32_t quads, first, width;
    };
    // Each quad takes four vertices, so 16384 quads would need 65536, one more than a mesh holds.
    // In the last row the second quad's number is 2147483647 + 1, which wraps to -2147483648, and
    // dividing that by -1 has no int result.
    const Case cases[] = {
        {0, 0, 4}, {-1, 0, 4}, {16384, 0, 4}, {1, 0, 0}, {2, std::numeric_limits<int32_t>::max(), -1}};
    for (const Case& c : cases)
    {
        const std::string text =
            ManagedExceptionText(qv::Catch([&] { mesh->SetTexelQuadGrid(c.quads, c.first, c.width, 4); }).get());
        // rfind with position 0 can match only at the start, so this checks the exception's type
        // and leaves its message open.
        EXPECT_EQ(text.rfind("ArgumentException: ", 0), 0u) << c.quads << " " << c.width << ": " << text;
        EXPECT_EQ(mesh->get_vertexCount(), 3) << c.quads << " " << c.width;
        EXPECT_EQ(mesh->get_triangles()->Length(), 3) << c.quads << " " << c.width;
    }
    // The largest grid has to pass: 16383 quads give 4 * 16383 = 65532 vertices and 6 * 16383 =
    // 98298 indices.
    mesh->SetTexelQuadGrid(TarvoEngine::Mesh::kMaxTexelQuadGridQuads, 1, 2, 2);
    EXPECT_EQ(mesh->get_vertexCount(), 65532);
    EXPECT_EQ(mesh->get_triangles()->Length(), 6 * TarvoEngine::Mesh::kMaxTexelQuadGridQuads);
}

TEST_F(ManagedMeshes, ChannelCallsRefuseCountsAndElementsTheirArraysDoNotHold)
{
    qv::Ref<TarvoEngine::Mesh> mesh = Triangle();
    qv::Ref<qv::Array<Vector3>> three = ArrayOf<Vector3>({{0, 0, 0}, {0, 0, 1}, {0, 0, 1}});
    // A count past the array would read beyond it.
    EXPECT_EQ(ManagedExceptionText(qv::Catch(
                                       [&]
                                       {
                                           // Three floats match a Vector3 element, so the count of
                                           // 1000 is the only thing wrong in this call.
                                           TarvoEngine::icall::Mesh_SetArrayForChannelImpl(
                                               mesh, MeshInternalShaderChannel::Normal,
                                               MeshInternalVertexChannelType::Float, 3, three, 1000);
                                       })
                                       .get()),
              "ArgumentOutOfRangeException: The count 1000 is outside the array of 3 elements.");
    // Elements narrower than the channel claims.
    qv::Ref<qv::Array<Vector2>> narrow = ArrayOf<Vector2>({{0, 0}, {0, 0}, {0, 0}});
    // The count of 3 fits the array, but four floats take 16 bytes and a Vector2 element has only
    // 8. Just the fact that something is thrown is checked, not its text.
    EXPECT_NE(qv::Catch(
                  [&]
                  {
                      TarvoEngine::icall::Mesh_SetArrayForChannelImpl(
                          mesh, MeshInternalShaderChannel::Tangent, MeshInternalVertexChannelType::Float, 4, narrow, 3);
                  })
                  .get(),
              nullptr);
    // A Vector3 element is 12 bytes wide where an index takes 4, so the array is refused although
    // its count is right.
    EXPECT_EQ(ManagedExceptionText(
                  qv::Catch([&] { TarvoEngine::icall::Mesh_SetTrianglesImpl(mesh, 0, three, 3, true); }).get()),
              "ArgumentException: The array's elements are not 4 bytes wide.");
    // The refused calls must not leave a new, empty or half-filled channel behind.
    EXPECT_EQ(mesh->get_normals()->Length(), 0);
    EXPECT_EQ(mesh->get_tangents()->Length(), 0);
    // A uv dimension of 5 gives no array.
    EXPECT_TRUE(TarvoEngine::icall::Mesh_GetAllocArrayFromChannelImpl(mesh, MeshInternalShaderChannel::TexCoord0,
                                                                      MeshInternalVertexChannelType::Float, 5)
                    .IsNull());

    // 65535 vertices are accepted, 65536 refused with the engine's message.
    qv::Ref<qv::Array<Vector3>> many = qv::Array<Vector3>::New(65536);
    {
        ConsoleCapture console;
        mesh->set_vertices(many);
        EXPECT_TRUE(console.Contains("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
        EXPECT_EQ(mesh->get_vertexCount(), 3);
    }
    mesh->set_triangles(qv::Array<int32_t>::New(0));
    mesh->set_vertices(qv::Array<Vector3>::New(65535));
    EXPECT_EQ(mesh->get_vertexCount(), 65535);

    // The managed object outlives the engine's mesh because this reference still holds it. Calls
    // on it then raise a NullReferenceException with an empty message, so the expected text ends
    // after the colon and space.
    TarvoEngine::Object::DestroyImmediate(mesh);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { mesh->get_vertexCount(); }).get()), "NullReferenceException: ");
    // The sub-mesh error printers log without a receiver.
    ConsoleCapture console;
    TarvoEngine::icall::Mesh_PrintErrorBadSubmeshIndexIndices(mesh);
    EXPECT_TRUE(console.Contains("Failed getting indices. Submesh index is out of bounds."));
}

TEST_F(ManagedMeshes, AFilterHandsOutItsOwnMeshAndTakesNewOnes)
{
    GameObject* go = Make("Filtered");
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*go, ::TypeOf<MeshFilter>()));
    // The managed filter wraps the component just added, so whatever is set through it can be
    // checked on the engine's side through filter.
    qv::Ref<TarvoEngine::MeshFilter> managed =
        qv::AsObject<TarvoEngine::MeshFilter>(GetOrCreateScriptingWrapper(filter));
    qv::Ref<TarvoEngine::Mesh> shared = Triangle();
    managed->set_sharedMesh(shared);
    EXPECT_EQ(filter->GetSharedMesh(), &Native(shared));

    qv::Ref<TarvoEngine::Mesh> own = managed->get_mesh();
    ASSERT_FALSE(own.IsNull());
    // Reading get_mesh made a second mesh that did not go through NewMesh, so its ID is recorded
    // here by hand.
    loose.push_back(own->GetInstanceID());
    EXPECT_NE(own, shared) << "a shared mesh is copied on first read";
    EXPECT_EQ(own->get_vertexCount(), 3);
    EXPECT_EQ(managed->get_mesh(), own) << "and the copy is the filter's from then on";
    EXPECT_EQ(filter->GetSharedMesh(), &Native(own));

    // Assigning takes the given mesh as it is, without a copy, and null leaves the filter with
    // mesh ID 0.
    managed->set_mesh(shared);
    EXPECT_EQ(filter->GetSharedMesh(), &Native(shared));
    managed->set_mesh(nullptr);
    EXPECT_EQ(filter->GetSharedMeshID(), 0);

    TarvoEngine::Object::DestroyImmediate(managed);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { managed->set_mesh(shared); }).get()), "NullReferenceException: ");
}

// The channel bridges at their edges: texture coordinates of dimension 1 read as null and set
// nothing, sub-mesh -1 answers every sub-mesh's triangles in order, and a Color32 array handed over
// as float colours (value type 0) is refused for its 4-byte elements.
TEST_F(ManagedMeshes, BridgeEdgesDimensionOneAllSubMeshesAndNarrowColours)
{
    qv::Ref<TarvoEngine::Mesh> mesh = NewMesh();
    mesh->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    mesh->set_uv(ArrayOf<Vector2>({{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_TRUE(TarvoEngine::icall::Mesh_GetAllocArrayFromChannelImpl(mesh, MeshInternalShaderChannel::TexCoord0,
                                                                      MeshInternalVertexChannelType::Float, 1)
                    .IsNull());
    // A new managed array holds zeros. Had the call below written them, the last x would read 0
    // and not the 1 set before.
    qv::Ref<qv::Array<float>> ones = qv::Array<float>::New(4);
    TarvoEngine::icall::Mesh_SetArrayForChannelImpl(mesh, MeshInternalShaderChannel::TexCoord0,
                                                    MeshInternalVertexChannelType::Float, 1, ones, 4);
    EXPECT_FLOAT_EQ(mesh->get_uv()->Data()[3].x, 1.0f) << "dimension 1 sets nothing";

    // The three sub-meshes have to exist before the loop fills them by index; the list test above
    // shows that setting triangles does not add one there.
    Native(mesh).SetSubMeshCount(3, false);
    // The three parts differ from each other, so the joined array shows the order as well as the
    // total of 3 * 3 = 9 indices.
    const std::vector<std::vector<int32_t>> parts = {{0, 1, 2}, {1, 3, 2}, {0, 3, 2}};
    for (int32_t i = 0; i < 3; ++i)
    {
        qv::Ref<qv::Array<int32_t>> part = qv::Array<int32_t>::New(3);
        std::copy(parts[i].begin(), parts[i].end(), part->Data());
        TarvoEngine::icall::Mesh_SetTrianglesImpl(mesh, i, part, 3, true);
    }
    qv::Ref<qv::Array<int32_t>> all = TarvoEngine::icall::Mesh_GetTrianglesImpl(mesh, -1);
    ASSERT_EQ(all->Length(), 9);
    const std::vector<int32_t> expected = {0, 1, 2, 1, 3, 2, 0, 3, 2};
    EXPECT_EQ(std::vector<int32_t>(all->Data(), all->Data() + 9), expected);

    // Four elements for four vertices, so the count is right and only the width is wrong: four
    // floats would read 16 bytes from each 4-byte element.
    qv::Ref<qv::Array<Color32>> narrow = ArrayOf<Color32>({{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}});
    EXPECT_NE(qv::Catch(
                  [&]
                  {
                      TarvoEngine::icall::Mesh_SetArrayForChannelImpl(
                          mesh, MeshInternalShaderChannel::Color, MeshInternalVertexChannelType::Float, 4, narrow, 4);
                  })
                  .get(),
              nullptr);
    // The refusal came before anything was stored, so the mesh still has no colours.
    EXPECT_EQ(mesh->get_colors32()->Length(), 0);
}
