// The touch-dented surface over a real collider ray: vertices near the hit sink by speed after
// their dwell, never below the floor; slow or resting fingers change nothing; misses and a paused
// clock change nothing; the particle effect follows the last sunk vertex and its emission follows
// the frame; the shared mesh stays untouched; missing parts are reported once.
#include "Game/Scripts/Scene/TouchDentMesh.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace TouchDentMeshTests
{
using Game::TouchDentMesh;
using Game::TouchInfo;
using TarvoEngine::GameObject;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// The constant exists for its initialiser, which adds the particle system's class registration
// before any test runs. Without it the effect test could not count on adding a ParticleSystem.
const bool s_DentParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

// Vertex indices of the 5 x 5 grid (row by row, y then x, from -1 to 1 in steps of 0.5).
constexpr int kCentre = 12, kNeighbour = 7, kCorner = 0;
// With radius 0.6 the centre and its four neighbours at distance 0.5 are inside, while the
// diagonal ones at 0.71 are not. An index is row * 5 + column: 2 * 5 + 2 = 12 for the centre, 1 *
// 5 + 2 = 7 below it and 3 * 5 + 2 = 17 above it.
constexpr int kLastInside = 17; // (0, 0.5): the last of the five inside, in vertex order

// Runs the surface against a real physics scene, so a touch travels through the camera's ray and
// the box collider to the vertices. It also owns the meshes the tests create and puts the former
// physics manager back afterwards.
class TouchDentMeshTest : public GameTest::PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        {
            // Captures what the physics start-up prints, for the length of this block only.
            ConsoleCapture quiet;
            InitializePhysics();
        }
        // Remembered before it is replaced, so that TearDown can put it back.
        m_PreviousPhysics = GetManagerByIndex(kPhysicsManager);
        m_Physics = Object::Produce(::TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Physics->ResetDefaults();
        SetManagerByIndex(kPhysicsManager, m_Physics);
    }
    void TearDown() override
    {
        // Meshes are assets: the filters' own copies and the grids go with the test.
        for (const qv::Ref<TarvoEngine::MeshFilter>& filter : m_Filters)
            if (filter)
                m_Meshes.push_back(filter->get_mesh());
        // The filters' meshes were gathered first, while the filters still existed; the base
        // TearDown comes only after this loop.
        for (const qv::Ref<TarvoEngine::Mesh>& mesh : m_Meshes)
            if (mesh)
                TarvoEngine::Object::DestroyImmediate(mesh);
        // The order matters: the scene and its colliders go while the test's physics manager is
        // still in place, then the former manager returns, and only then are the test's manager
        // and physics itself taken down.
        PuzzleFixture::TearDown();
        SetManagerByIndex(kPhysicsManager, m_PreviousPhysics);
        DestroySingleObject(m_Physics);
        CleanupPhysics();
    }
    // An n x n grid at local z 2 with the given spacing, centred on the local origin.
    qv::Ref<TarvoEngine::Mesh> Grid(int n, float spacing)
    {
        qv::Ref<TarvoEngine::Mesh> mesh = TarvoEngine::Mesh::Create();
        qv::Ref<qv::Array<Vector3>> v = qv::Array<Vector3>::New(n * n);
        // Half the width of the grid: for n = 5 and spacing 0.5 it is 0.5 * 4 * 0.5 = 1, so the
        // coordinates run from -1 to 1.
        const float half = spacing * float(n - 1) * 0.5f;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                v->Data()[y * n + x] = Vector3{x * spacing - half, y * spacing - half, 2.0f};
        // Two triangles for each of the (n - 1) * (n - 1) cells, so 96 indices for n = 5.
        qv::Ref<qv::Array<int32_t>> t = qv::Array<int32_t>::New(6 * (n - 1) * (n - 1));
        // Runs through the index array across all cells. For n = 5 the first cell gives 0, 5, 1
        // and 1, 5, 6: two triangles with a common edge, both wound the same way.
        int k = 0;
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x)
                for (int corner : {0, n, 1, 1, n, n + 1})
                    t->Data()[k++] = y * n + x + corner;
        // The vertices go in before the triangles that refer to them by index.
        mesh->set_vertices(v);
        mesh->set_triangles(t);
        m_Meshes.push_back(mesh);
        return mesh;
    }
    // The surface, turned half round so that its local +z faces the camera (at z -10 facing +z): the
    // box collider's front face is the grid's plane, local z 2, world z -2.
    qv::Ref<TouchDentMesh> Surface(const char* name, bool filter = true, bool collider = true)
    {
        qv::Ref<GameObject> go = Make(name);
        go->get_transform()->set_rotation(Quaternion::Euler(0, 180, 0));
        if (filter)
        {
            // Each call with a filter replaces this member, so it names the grid of the latest
            // such surface. It is set as the shared mesh, to show later that denting works on the
            // filter's own copy.
            shared = Grid(5, 0.5f);
            m_Filters.push_back(Add<TarvoEngine::MeshFilter>(go));
            m_Filters.back()->set_sharedMesh(shared);
        }
        if (collider)
        {
            qv::Ref<TarvoEngine::BoxCollider> box = Add<TarvoEngine::BoxCollider>(go);
            // The centre at 1.5 with a depth of 1 puts the front face at local z 2, on the
            // undented grid. The box does not follow the dents, so a ray keeps hitting z 2 however
            // deep the vertices lie.
            box->set_center(Vector3{0, 0, 1.5f});
            box->set_size(Vector3{3, 3, 1});
        }
        // Returned without Start, so that a test can still change fields or parts. From z 2 the
        // floor at 1.4 allows a depth of 0.6.
        qv::Ref<TouchDentMesh> dent = Add<TouchDentMesh>(go);
        dent->floorZ = 1.4f;
        dent->radius = 0.6f;
        dent->depthPerSpeed = 0.2f;
        return dent;
    }
    // A touch over the world point that moved `moved` (normalised) since the last frame.
    static qv::Ref<TouchInfo> Touch(Vector3 world, float moved)
    {
        qv::Ref<TouchInfo> touch = TouchAt(world);
        touch->position = Vector2{0.5f, 0.5f};
        // The movement lies along x only, so the finger's speed is moved divided by the frame
        // time: 0.05 in 0.1 s is 0.5.
        touch->previousPosition = Vector2{0.5f - moved, 0.5f};
        return touch;
    }
    // Reads through get_mesh, the filter's own mesh, and so sees the dents that never reach the
    // shared grid.
    static float Z(const qv::Ref<TouchDentMesh>& dent, int i)
    {
        return dent->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>()->get_mesh()->get_vertices()->Data()[i].z;
    }
    static std::vector<float> Dwell(const qv::Ref<TouchDentMesh>& dent)
    {
        qv::Ref<qv::Array<float>> d = dent->get_Dwell();
        // The surface may have no dwell array yet; that is returned as an empty list, which can be
        // compared like any other.
        return d.IsNull() ? std::vector<float>{} : std::vector<float>(d->Data(), d->Data() + d->Length());
    }
    size_t Warnings(const char* text)
    {
        size_t n = 0;
        for (const std::string& line : GameTest::LogLines())
            if (line.rfind("2 ", 0) == 0 && line.find(text) != std::string::npos)
                ++n;
        return n;
    }

    qv::Ref<TarvoEngine::Mesh> shared;
    std::vector<qv::Ref<TarvoEngine::Mesh>> m_Meshes;
    std::vector<qv::Ref<TarvoEngine::MeshFilter>> m_Filters;
    Object* m_PreviousPhysics = nullptr;
    Object* m_Physics = nullptr;
};

TEST_F(TouchDentMeshTest, FastStrokesSinkTheVerticesNearTheHitAfterTheirDwellDownToTheFloor)
{
    // The box reaches 1.5 to each side, so a ray towards x = 5 passes it.
    const Vector3 hit{0, 0, -2}, miss{5, 0, -2};
    const struct
    {
        const char* what;
        // A step sinks a vertex by speed * depthPerSpeed. Moving 0.05 in 0.1 s gives 0.5 * 0.2 =
        // 0.1 a step, and 0.1 gives 0.2. With dwellTime 0.25 the dwell grows 0.1, 0.2, 0.3, so the
        // third step is the first to sink.
        float moved, dwellTime, dt;
        Vector3 at;
        bool primed;                          // one step at a long dwell first, which only counts time
        // The neighbour stops at 1.6, above the floor, because the distance is taken in three
        // dimensions from the hit at z 2. At 1.7 it is sqrt(0.25 + 0.09) = 0.58, still inside 0.6;
        // at 1.6 it is sqrt(0.25 + 0.16) = 0.64, outside. The centre, straight below the hit, goes
        // on down to 1.4.
        std::vector<float> centre, neighbour; // z after each step
    } cases[] = {
        {"speed 0.5",
         0.05f,
         0,
         0.1f,
         hit,
         false,
         {1.9f, 1.8f, 1.7f, 1.6f, 1.5f, 1.4f, 1.4f, 1.4f, 1.4f, 1.4f},
         {1.9f, 1.8f, 1.7f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f, 1.6f}},
        {"speed 1.0", 0.1f, 0, 0.1f, hit, false, {1.8f, 1.6f}, {1.8f, 1.6f}},
        {"dwellTime 0.25", 0.05f, 0.25f, 0.1f, hit, false, {2, 2, 1.9f, 1.8f}, {2, 2, 1.9f, 1.8f}},
        {"speed 0.2", 0.02f, 0, 0.1f, hit, true, {2, 2}, {2, 2}},
        {"resting", 0, 0, 0.1f, hit, true, {2, 2}, {2, 2}},
        {"ray misses", 0.05f, 0, 0.1f, miss, true, {2, 2}, {2, 2}},
        {"dt 0", 0.05f, 0, 0, hit, true, {2, 2}, {2, 2}},
        {"dt not a number", 0.05f, 0, NAN, hit, true, {2, 2}, {2, 2}},
    };
    for (const auto& c : cases)
    {
        qv::Ref<TouchDentMesh> dent = Surface(c.what);
        dent->Start();
        if (c.primed)
        {
            // With so long a dwell this step only counts 0.1 s and sinks nothing. The dwell times
            // are then above 0, so a later step that cleared them would be noticed just like one
            // that added to them.
            dent->dwellTime = 100;
            s_DeltaTime = 0.1f;
            dent->OnTouchAdded(Touch(hit, 0.05f));
        }
        // Set after the priming step, which needed a dwell time and a frame time of its own.
        dent->dwellTime = c.dwellTime;
        const std::vector<float> dwellBefore = Dwell(dent);
        s_DeltaTime = c.dt;
        for (size_t step = 0; step < c.centre.size(); ++step)
        {
            dent->OnTouchUpdate(Touch(c.at, c.moved));
            EXPECT_NEAR(Z(dent, kCentre), c.centre[step], 1e-5f) << c.what << ", step " << step + 1;
            EXPECT_NEAR(Z(dent, kNeighbour), c.neighbour[step], 1e-5f) << c.what << ", step " << step + 1;
            EXPECT_EQ(Z(dent, kCorner), 2.0f) << c.what << ": the corners lie outside";
        }
        if (c.primed)
        {
            EXPECT_EQ(Dwell(dent), dwellBefore) << c.what << ": the dwell times are unchanged";
            EXPECT_GT(dwellBefore[kCentre], 0.0f) << c.what;
        }
        // The frame time that is not a number must not get into the dwell times, since a NaN there
        // would never count up again.
        for (float d : Dwell(dent))
            ASSERT_TRUE(std::isfinite(d)) << c.what;
        EXPECT_EQ(shared->get_vertices()->Data()[kCentre].z, 2.0f) << c.what << ": the shared mesh keeps its shape";
    }
}

TEST_F(TouchDentMeshTest, TheEffectFollowsTheLastSunkVertexAndEmitsInTheFrameAfterASinkingStep)
{
    qv::Ref<GameObject> effect = Make("Dust");
    auto* native = static_cast<::GameObject*>(GetCachedNativePointer(effect.get()));
    ParticleSystem* ps = ::AddComponent<ParticleSystem>(native);
    // The system must not start by itself, so that the emission is left to the surface under test.
    ps->GetSettings().playOnAwake = false;
    qv::Ref<TouchDentMesh> dent = Surface("Surface");
    qv::Ref<TouchDentMesh> other = Surface("Other");
    // The second surface gets the first one's own mesh as its shared mesh, before either has
    // started. If it did not make a copy, the first one's dents would show in it at the end.
    other->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>()->set_sharedMesh(
        dent->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>()->get_mesh());
    dent->particleObject = effect;
    // Added to the height of the sunk vertex in world space: 0.5 + 0.3 = 0.8.
    dent->particleHeight = 0.3f;
    dent->Start();
    other->Start();
    s_DeltaTime = 0.1f;
    dent->OnTouchAdded(Touch(Vector3{0, 0, -2}, 0.05f));
    // The last of the five that sank, local (0, 0.5, 1.9), is world (0, 0.5, -1.9) on the turned surface.
    EXPECT_EQ(effect->get_transform()->get_position(), (Vector3{0, 0.8f, -1.9f}));
    EXPECT_TRUE(dent->get_EmitThisFrame());
    // What each frame's touch moved and whether the effect emits in it. The moves of 0 and 0.01
    // are too slow to sink anything, so the emission has to go off again in those frames.
    const struct
    {
        float moved;
        bool emitting;
    } frames[] = {{0.05f, true}, {0, false}, {0.05f, true}, {0.05f, true}, {0.01f, false}};
    for (size_t f = 0; f < std::size(frames); ++f)
    {
        // The touch of frame 0 is the OnTouchAdded above, so the loop adds none for it.
        if (f > 0)
            dent->OnTouchUpdate(Touch(Vector3{0, 0, -2}, frames[f].moved));
        // Update hands the flag to the emission module and clears it. Without the clearing, one
        // sinking step would keep the effect emitting.
        dent->Update();
        EXPECT_EQ(ps->GetModules().emissionModule.enabled, frames[f].emitting) << "frame " << f;
        EXPECT_FALSE(dent->get_EmitThisFrame());
    }
    EXPECT_NEAR(Z(other, kCentre), 2.0f, 1e-6f) << "another object with the first mesh keeps its own copy";
    // Three steps sank by 0.1 each: the added touch and frames 2 and 3, so 2 - 0.3 = 1.7.
    EXPECT_NEAR(Z(dent, kLastInside), 1.7f, 1e-5f);
}

TEST_F(TouchDentMeshTest, AMissingPartIsReportedOnceAndTheSurfaceThenDoesNothing)
{
    const struct
    {
        const char* what;
        bool filter, mesh, collider;
        const char* text;
        // Expected alike for all log lines, the warnings with the text and the failed asserts, so
        // a second message of another kind also fails.
        size_t reports;
    } cases[] = {
        {"no mesh filter", false, false, true, "MeshFilter", 1},
        {"no collider", true, true, false, "Collider", 1},
        // The filter makes an empty mesh of its own: nothing to read, nothing written back.
        {"a filter without a mesh", true, false, true, "mesh", 0},
    };
    for (const auto& c : cases)
    {
        qv::Ref<TouchDentMesh> dent = Surface(c.what, c.filter, c.collider);
        // Done after the surface is built and before Start, so the component meets a filter that
        // has lost its mesh.
        if (c.filter && !c.mesh)
            dent->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>()->set_mesh(nullptr);
        GameTest::LogLines().clear();
        GameTest::FailedAsserts failed;
        dent->Start();
        s_DeltaTime = 0.1f;
        dent->OnTouchAdded(Touch(Vector3{0, 0, -2}, 0.05f));
        // A second touch and an Update follow the first, so a surface that reported at every call
        // would exceed the one report allowed.
        dent->OnTouchUpdate(Touch(Vector3{0, 0, -2}, 0.05f));
        dent->Update();
        EXPECT_EQ(GameTest::LogLines().size(), c.reports) << c.what;
        EXPECT_EQ(Warnings(c.text), c.reports) << c.what;
        EXPECT_EQ(failed.size(), c.reports) << c.what;
        if (c.filter && !c.mesh)
        {
            // Nothing may have been written into the empty mesh, which would show as a vertex
            // count above 0.
            EXPECT_EQ(dent->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>()->get_mesh()->get_vertexCount(),
                      0);
        }
        // In the first case no grid has been made yet, so there is no shared mesh to look at.
        if (!shared.IsNull())
        {
            EXPECT_EQ(shared->get_vertices()->Data()[kCentre].z, 2.0f) << c.what;
        }
    }

    qv::Ref<TouchDentMesh> dent = Surface("No camera");
    dent->Start();
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    // Camera and touch are both obtained while the camera is enabled; once it is disabled,
    // get_main no longer finds it.
    qv::Ref<TouchInfo> touch = Touch(Vector3{0, 0, -2}, 0.05f);
    main->set_enabled(false);
    GameTest::LogLines().clear();
    for (int step = 0; step < 2; ++step)
        dent->OnTouchUpdate(touch);
    main->set_enabled(true);
    EXPECT_EQ(Warnings("main camera"), 1u) << "reported at the first step only";
    EXPECT_EQ(Z(dent, kCentre), 2.0f);
    // The missing camera must not switch the surface off for good: the next touch sinks the centre
    // by the usual 0.1.
    dent->OnTouchUpdate(Touch(Vector3{0, 0, -2}, 0.05f));
    EXPECT_NEAR(Z(dent, kCentre), 1.9f, 1e-5f) << "with the camera back the surface dents";
}

TEST_F(TouchDentMeshTest, AnUnreadableMeshIsNeverWrittenBackAndANewVertexCountRestartsTheDwell)
{
    qv::Ref<TouchDentMesh> dent = Surface("Surface");
    dent->dwellTime = 100; // dwell only: the times show what the pass saw
    dent->Start();
    s_DeltaTime = 0.1f;
    qv::Ref<TarvoEngine::MeshFilter> filter = dent->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>();
    qv::Ref<TarvoEngine::Mesh> own = filter->get_mesh();
    // Listed by hand because the filter is given another mesh below, and TearDown finds only the
    // mesh a filter holds at the end.
    m_Meshes.push_back(own);
    dent->OnTouchUpdate(Touch(Vector3{0, 0, -2}, 0.05f));
    ASSERT_EQ(Dwell(dent).size(), 25u);
    EXPECT_NEAR(Dwell(dent)[kCentre], 0.1f, 1e-6f);

    auto& native = static_cast<::Mesh&>(*GetCachedNativePointer(own.get()));
    // The flag is changed on the native mesh behind the managed one, so the component meets the
    // refusal only when it reads the vertices.
    native.SetIsReadable(false);
    {
        ConsoleCapture console;
        dent->OnTouchUpdate(Touch(Vector3{0, 0, -2}, 0.05f));
        EXPECT_EQ(console.Count("Not allowed to access"), 1u) << "the read is refused and nothing is written:\n"
                                                              << console.Text();
    }
    native.SetIsReadable(true);
    // Still 0.1 and not 0.2: the refused read ends the step before any dwell time is added.
    EXPECT_NEAR(Dwell(dent)[kCentre], 0.1f, 1e-6f) << "nothing was counted";
    EXPECT_EQ(own->get_vertexCount(), 25);

    // The new grid has 9 vertices in place of 25, so the old dwell array no longer fits its
    // indices.
    filter->set_mesh(Grid(3, 0.5f));
    dent->OnTouchUpdate(Touch(Vector3{0, 0, -2}, 0.05f));
    // In the 3x3 grid index 4 is the centre. Index 0 is a corner 0.71 away, outside the radius of
    // 0.6, so its time stays 0.
    const std::vector<float> dwell = Dwell(dent);
    ASSERT_EQ(dwell.size(), 9u) << "a new array for the new count";
    EXPECT_NEAR(dwell[4], 0.1f, 1e-6f) << "the centre counts from zero";
    EXPECT_EQ(dwell[0], 0.0f);
}
TEST_F(TouchDentMeshTest, SceneValuesThatAreNotNumbersNeverPutNaNIntoTheMesh)
{
    const struct
    {
        const char* what;
        // A pointer to a member lets each row name the one field it spoils, while the others keep
        // the values from Surface.
        float TouchDentMesh::*field;
        float value;
    } cases[] = {
        {"depthPerSpeed NaN", &TouchDentMesh::depthPerSpeed, NAN},
        {"depthPerSpeed infinite", &TouchDentMesh::depthPerSpeed, INFINITY},
        {"radius NaN", &TouchDentMesh::radius, NAN},
        {"floorZ NaN", &TouchDentMesh::floorZ, NAN},
        {"dwellTime NaN", &TouchDentMesh::dwellTime, NAN},
        {"minSpeed NaN", &TouchDentMesh::minSpeed, NAN},
    };
    s_DeltaTime = 0.1f;
    for (const auto& c : cases)
    {
        // A NaN makes every ordered comparison false, so a spoiled limit may let a step through or
        // block it. The test therefore does not ask whether the surface dents, only that each
        // vertex stays finite.
        qv::Ref<TouchDentMesh> dent = Surface(c.what);
        (*dent).*c.field = c.value;
        dent->Start();
        for (int step = 0; step < 3; ++step)
            dent->OnTouchUpdate(Touch(Vector3{0, 0, -2}, 0.05f));
        qv::Ref<qv::Array<Vector3>> v =
            dent->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>()->get_mesh()->get_vertices();
        // All vertices are checked and not only those near the hit, since a spoiled radius could
        // change which ones are reached.
        for (int32_t i = 0; i < v->Length(); ++i)
            ASSERT_TRUE(TarvoEngine::IsFinite(v->Data()[i])) << c.what << ", vertex " << i;
    }
}
} // namespace TouchDentMeshTests
