// The mesh blender on small meshes: only differing vertices are stored (the engine's vector
// inequality decides), weighted deltas add up into the filter's own copy with normals summed and
// the bounds recalculated, the morph value drives the first weight from the next frame, and bad
// scene data (a null target, a vertex-count mismatch, slot counts that differ, no weights, a weight
// that is not a number) never blends or writes a NaN vertex, with one warning naming the object.
#include "Game/Scripts/Scene/MeshBlender.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <gc/gc.h>
#include <string>
#include <vector>

namespace MeshBlenderTests
{
using Game::MeshBlender;
using TarvoEngine::Mesh;
using TarvoEngine::Vector3;

class MeshBlenderTest : public GameTest::PuzzleFixture
{
  protected:
    void TearDown() override
    {
        for (const qv::Ref<MeshBlender>& b : m_Blenders)
            if (qv::Ref<TarvoEngine::MeshFilter> f = b->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>())
                m_Meshes.push_back(f->get_mesh());
        for (const qv::Ref<Mesh>& mesh : m_Meshes)
            if (mesh)
                TarvoEngine::Object::DestroyImmediate(mesh);
        PuzzleFixture::TearDown();
    }
    // A four-vertex strip along x with normals (0, 0, -1), vertex `moved` displaced by `by`.
    qv::Ref<Mesh> Strip(int moved = -1, Vector3 by = {}, int count = 4)
    {
        qv::Ref<Mesh> mesh = Mesh::Create();
        auto v = qv::Array<Vector3>::New(count);
        auto n = qv::Array<Vector3>::New(count);
        for (int i = 0; i < count; ++i)
        {
            v->Data()[i] = Vector3{float(i), 0.0f, 0.0f} + (i == moved ? by : Vector3{});
            n->Data()[i] = Vector3{0.0f, 0.0f, -1.0f} + (i == moved ? by : Vector3{});
        }
        mesh->set_vertices(v);
        mesh->set_normals(n);
        m_Meshes.push_back(mesh);
        return mesh;
    }
    qv::Ref<MeshBlender> Blender(std::vector<qv::Ref<Mesh>> targets, std::vector<float> weights, int slots = -1,
                                 bool filter = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Morphing Piece");
        if (filter)
            Add<TarvoEngine::MeshFilter>(go);
        qv::Ref<MeshBlender> b = Add<MeshBlender>(go);
        b->sourceMesh = Strip();
        b->targets = Game::MeshArray::New(int32_t(targets.size()));
        for (size_t i = 0; i < targets.size(); ++i)
            (*b->targets)[int32_t(i)] = targets[i];
        b->weights = qv::Array<float>::New(int32_t(weights.size()));
        for (size_t i = 0; i < weights.size(); ++i)
            (*b->weights)[int32_t(i)] = weights[i];
        b->targetSlots = qv::Array<qv::Ref<TarvoEngine::Object>>::New(slots < 0 ? int32_t(targets.size()) : slots);
        m_Blenders.push_back(b);
        return b;
    }
    static std::vector<Vector3> Vertices(const qv::Ref<MeshBlender>& b)
    {
        auto v = b->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>()->get_mesh()->get_vertices();
        return std::vector<Vector3>(v->Data(), v->Data() + v->Length());
    }
    static std::vector<Vector3> Normals(const qv::Ref<MeshBlender>& b)
    {
        auto v = b->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>()->get_mesh()->get_normals();
        return std::vector<Vector3>(v->Data(), v->Data() + v->Length());
    }
    static size_t Warnings(const char* text)
    {
        size_t n = 0;
        for (const std::string& line : GameTest::LogLines())
            if (line.rfind("2 ", 0) == 0 && line.find(text) != std::string::npos)
                ++n;
        return n;
    }
    static int32_t ShapeSize(const qv::Ref<MeshBlender>& b, int32_t i)
    {
        return (*b->get_BlendShapes())[i]->vertices->Length();
    }

    std::vector<qv::Ref<Mesh>> m_Meshes;
    std::vector<qv::Ref<MeshBlender>> m_Blenders;
};

TEST_F(MeshBlenderTest, OnlyVerticesTheEngineCallsDifferentAreStoredInVertexOrder)
{
    const struct
    {
        const char* what;
        Vector3 by;
        int32_t stored;
    } cases[] = {
        {"the source itself", {}, 0},
        {"moved by 1e-5", {1e-5f, 0, 0}, 1},
        {"moved by 1e-6", {1e-6f, 0, 0}, 0},
        {"moved by (0, 2, 0)", {0, 2, 0}, 1},
    };
    for (const auto& c : cases)
    {
        qv::Ref<MeshBlender> b = Blender({Strip(2, c.by)}, {1.0f});
        b->Start();
        ASSERT_FALSE(b->get_BlendShapes().IsNull()) << c.what;
        ASSERT_EQ(ShapeSize(b, 0), c.stored) << c.what;
        if (c.stored > 0)
        {
            const Game::MeshBlenderBlendVertex& v = (*(*b->get_BlendShapes())[0]->vertices)[0];
            EXPECT_EQ(v.index, 2) << c.what;
            EXPECT_FLOAT_EQ(v.positionDelta.y, c.by.y) << c.what;
            EXPECT_FLOAT_EQ(v.normalDelta.y, c.by.y) << c.what;
        }
        // A shape without vertices has no effect at any weight.
        b->ApplyWeights();
        if (c.stored == 0)
        {
            EXPECT_EQ(Vertices(b)[2], (Vector3{2, 0, 0})) << c.what;
        }
    }
}

TEST_F(MeshBlenderTest, HalfWeightsOfTwoTargetsAddTheirHalfDeltasSumNormalsAndRefitTheBounds)
{
    qv::Ref<MeshBlender> b = Blender({Strip(1, {1, 0, 0}), Strip(1, {0, 1, 0})}, {0.5f, 0.5f});
    b->Start();
    EXPECT_EQ(Vertices(b)[1], (Vector3{1, 0, 0})) << "no blend before the first apply";
    b->ApplyWeights();
    const std::vector<Vector3> v = Vertices(b), n = Normals(b);
    EXPECT_FLOAT_EQ(v[1].x, 1.5f);
    EXPECT_FLOAT_EQ(v[1].y, 0.5f);
    EXPECT_EQ(v[0], (Vector3{0, 0, 0}));
    EXPECT_EQ(v[3], (Vector3{3, 0, 0}));
    // Summed, not renormalised: (0.5, 0.5, -1) is longer than 1.
    EXPECT_FLOAT_EQ(n[1].x, 0.5f);
    EXPECT_FLOAT_EQ(n[1].y, 0.5f);
    EXPECT_FLOAT_EQ(n[1].z, -1.0f);
    const TarvoEngine::Bounds bounds = b->get_WorkingMesh()->get_bounds();
    EXPECT_FLOAT_EQ(bounds.get_size().y, 0.5f) << "the bounds follow the raised vertex";
    // Weight 0 on both: the base again (the arrays start from the source each time).
    (*b->weights)[0] = 0.0f;
    (*b->weights)[1] = 0.0f;
    b->ApplyWeights();
    EXPECT_EQ(Vertices(b)[1], (Vector3{1, 0, 0}));
    EXPECT_FALSE(b->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>()->get_mesh().get() == b->sourceMesh.get())
        << "the filter renders its own copy, the source stays";
    EXPECT_EQ(b->sourceMesh->get_vertices()->Data()[1], (Vector3{1, 0, 0}));
}

TEST_F(MeshBlenderTest, TheMorphValueReappliesOnTheNextFrameAndADirectWeightOnlyOnApply)
{
    qv::Ref<MeshBlender> b = Blender({Strip(0, {0, 0, 2})}, {0.25f});
    b->Start();
    EXPECT_EQ(b->morphValue, 0.25f) << "the first weight becomes the morph value";
    EXPECT_EQ(b->get_AppliedMorphValue(), 0.25f);
    b->Update();
    EXPECT_EQ(Vertices(b)[0].z, 0.0f) << "nothing changed, nothing applied";
    b->morphValue = 0.5f;
    b->Update();
    EXPECT_FLOAT_EQ(Vertices(b)[0].z, 1.0f);
    EXPECT_EQ((*b->weights)[0], 0.5f);
    (*b->weights)[0] = 1.0f;
    b->Update();
    EXPECT_FLOAT_EQ(Vertices(b)[0].z, 1.0f) << "a direct write waits for ApplyWeights";
    b->ApplyWeights();
    EXPECT_FLOAT_EQ(Vertices(b)[0].z, 2.0f);
}

TEST_F(MeshBlenderTest, BadSceneDataNeverBlendsNorWritesANaNVertexAndIsWarnedAboutOnce)
{
    const struct
    {
        const char* what;
        int nullAt;         // a null target at this index, or -1
        int shortTarget;    // a target with one vertex less at this index, or -1
        int slots;          // targetSlots length (-1: the targets')
        int weightCount;    // number of weights
        float weight;       // every weight
        const char* warned; // the warning's text
        bool blends;        // whether the first target still blends
    } cases[] = {
        {"a null target at index 1", 1, -1, -1, 2, 1.0f, "morph target 1 is null", false},
        {"a short target at index 1", -1, 1, -1, 2, 1.0f, "vertex count of morph target 1", false},
        {"no weights", -1, -1, -1, 0, 1.0f, "no weights", false},
        {"three slots over two targets", -1, -1, 3, 2, 1.0f, "the shortest counts", true},
        {"one weight for two targets", -1, -1, -1, 1, 1.0f, "the shortest counts", true},
        {"NaN weights", -1, -1, -1, 2, std::nanf(""), "not a number counts as 0", false},
        {"infinite weights", -1, -1, -1, 2, INFINITY, "not a number counts as 0", false},
    };
    for (const auto& c : cases)
    {
        GameTest::LogLines().clear();
        std::vector<qv::Ref<Mesh>> targets;
        for (int i = 0; i < 2; ++i)
            targets.push_back(i == c.nullAt ? nullptr : Strip(i, {0, 1, 0}, i == c.shortTarget ? 3 : 4));
        qv::Ref<MeshBlender> b = Blender(targets, std::vector<float>(size_t(c.weightCount), c.weight), c.slots);
        b->Start();
        if (!c.blends && c.weight == 1.0f)
        {
            EXPECT_TRUE(b->get_BlendShapes().IsNull()) << c.what << ": nothing is built";
        }
        for (int frame = 0; frame < 3; ++frame)
        {
            b->ApplyWeights();
            b->morphValue = b->morphValue + 1.0f;
            b->Update();
        }
        EXPECT_EQ(Warnings(c.warned), 1u) << c.what;
        // Stopped before the filter took the source: the filter has no mesh to write.
        const std::vector<Vector3> v = b->get_WorkingMesh().IsNull() ? std::vector<Vector3>{} : Vertices(b);
        for (const Vector3& p : v)
            EXPECT_TRUE(TarvoEngine::IsFinite(p)) << c.what;
        if (!v.empty())
        {
            EXPECT_EQ(v[0].y != 0.0f, c.blends) << c.what;
        }
        else
        {
            EXPECT_FALSE(c.blends) << c.what;
        }
    }
    // Without blend shapes ApplyWeights leaves the mesh and warns once, however often it is called.
    GameTest::LogLines().clear();
    qv::Ref<MeshBlender> none = Blender({Strip(0, {0, 1, 0})}, {1.0f}, -1, false);
    none->Start();
    EXPECT_EQ(Warnings("no mesh filter"), 1u);
    for (int i = 0; i < 3; ++i)
        none->ApplyWeights();
    EXPECT_EQ(Warnings("no blend shapes"), 1u);
}

TEST_F(MeshBlenderTest, AnApplyAllocatesNothingOnTheManagedHeap)
{
    qv::Ref<MeshBlender> b = Blender({Strip(1, {1, 0, 0}), Strip(2, {0, 1, 0})}, {0.3f, 0.7f});
    b->Start();
    b->ApplyWeights();
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 10; ++i)
    {
        (*b->weights)[0] = 0.1f * float(i);
        b->ApplyWeights();
    }
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
}
} // namespace MeshBlenderTests
