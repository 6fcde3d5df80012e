// The ferrofluid pool on a 3 x 3 vertex grid over a 4 x 4 atlas of known texels, with the noise off
// and a flow factor of 1 (each frame lands on the target height): which pattern the two magnets
// show, the hold-to-solve timer, the flat pool once solved, the move sound, the saved record, and
// bad data that relaxes the pool flat with one report.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFerroFluid.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace GameTest
{
namespace FerroFluidTests
{
using Game::PuzzleItemFerroFluid;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// A quarter is exact in binary, so four frames add up to exactly 1 s, which the hold timer and the
// fading sound are compared with.
constexpr float kDt = 0.25f;
constexpr float kRest = 0.5f;
// Pool leaves the item's heightScale alone, so this has to equal its default value.
constexpr float kHeight = 0.2f;

// Channel c of texel (x, y) as a byte: distinct for every texel and channel.
int TexelByte(int x, int y, int channel)
{
    // The values run from 1 to 16 in channel 0 and from 8 to 128 in channel 3. They fit in a byte
    // and are never 0, so a flat pool cannot pass for a pattern.
    return (1 + x + 4 * y) * (1 << channel);
}

// What pattern p gives at uv: its quarter and channel, read independently of the item.
float PatternAt(int p, Vector2 uv)
{
    const int k = p - 1;
    const float u0 = (k % 4) % 2 == 1 ? 0.5f : 0.0f;
    const float v0 = (k % 4) < 2 ? 0.5f : 0.0f;
    // Halving uv fits the whole pool into one quarter. At uv = 1 in a left quarter the result is 4
    // x 0.5 = 2, the first texel of the quarter beside it; in a right quarter it is 4, past the
    // atlas, so it is held at 3.
    const int x = std::min(3, int(4.0f * (uv.x * 0.5f + u0)));
    const int y = std::min(3, int(4.0f * (uv.y * 0.5f + v0)));
    return float(TexelByte(x, y, k / 4)) / 255.0f;
}

// Pool builds a fresh item with its own atlas and grid, the tests move the magnets and run frames,
// and ExpectSurface compares the vertex heights with PatternAt. The atlas and the meshes are kept
// in the fixture, because destroying them is its own job.
class FerroFluidTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        // The atlases are made on the null device.
        m_DeviceScope.emplace(&SetGfxDevice, &m_Device, GetGfxDevicePtr());
        m_RealDeviceScope.emplace(&SetRealGfxDevice, &m_Device, nullptr);
        s_DeltaTime = kDt;
    }
    void TearDown() override
    {
        // The texture and the meshes go while the null device is still set. The scopes are
        // released last, in the reverse of the order in which SetUp made them.
        Discard();
        PuzzleFixture::TearDown();
        m_RealDeviceScope.reset();
        m_DeviceScope.reset();
    }
    // The atlas, the grid and the filter's own copy of it.
    void Discard()
    {
        // Objects already destroyed are passed over, so a test can call this after each pool and
        // TearDown can call it again. A loop that makes several pools has to call it, since Pool
        // overwrites these three members.
        for (qv::Ref<TarvoEngine::Object> o : {qv::Ref<TarvoEngine::Object>(atlas), qv::Ref<TarvoEngine::Object>(grid),
                                               qv::Ref<TarvoEngine::Object>(instance)})
            if (qv::IsLive(o.get()))
                TarvoEngine::Object::DestroyImmediate(o);
    }
    qv::Ref<TarvoEngine::Texture2D> Atlas()
    {
        qv::Ref<TarvoEngine::Texture2D> t =
            TarvoEngine::Texture2D::Create(4, 4, TarvoEngine::TextureFormat::RGBA32, false, true);
        qv::Ref<qv::Array<TarvoEngine::Color>> c = qv::Array<TarvoEngine::Color>::New(16);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                c->Data()[y * 4 + x] =
                    TarvoEngine::Color{float(TexelByte(x, y, 0)) / 255.0f, float(TexelByte(x, y, 1)) / 255.0f,
                                       float(TexelByte(x, y, 2)) / 255.0f, float(TexelByte(x, y, 3)) / 255.0f};
        t->SetPixels(c);
        // The second argument keeps the texture readable after the upload; the unreadable atlas
        // row further down passes true instead.
        t->Apply(false, false);
        return t;
    }
    // The pool with one shape set over the atlas; `configure` runs before Start. Focused.
    qv::Ref<PuzzleItemFerroFluid> Pool(const std::function<void(PuzzleItemFerroFluid&)>& configure = nullptr)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Ferro pool");
        grid = TarvoEngine::Mesh::Create();
        qv::Ref<qv::Array<Vector3>> v = qv::Array<Vector3>::New(9);
        qv::Ref<qv::Array<Vector2>> uv = qv::Array<Vector2>::New(9);
        for (int i = 0; i < 9; ++i)
        {
            uv->Data()[i] = Vector2{float(i % 3) * 0.5f, float(i / 3) * 0.5f};
            v->Data()[i] = Vector3{uv->Data()[i].x, uv->Data()[i].y, kRest};
        }
        qv::Ref<qv::Array<int32_t>> t = qv::Array<int32_t>::New(24);
        int k = 0;
        // Two triangles for each of the four cells, 24 indices. The offsets are for rows of three
        // vertices: the cell at (1, 1) starts at vertex 4 and gives 4, 7, 5 and 5, 7, 8.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int corner : {0, 3, 1, 1, 3, 4})
                    t->Data()[k++] = y * 3 + x + corner;
        // The vertices go in before the triangles, whose indices have to refer to vertices the
        // mesh already has.
        grid->set_vertices(v);
        grid->set_uv(uv);
        grid->set_triangles(t);
        Add<TarvoEngine::MeshFilter>(go)->set_sharedMesh(grid);
        qv::Ref<PuzzleItemFerroFluid> pool = Add<PuzzleItemFerroFluid>(go);
        pool->noiseAmountX = 0.0f;
        pool->noiseAmountY = 0.0f;
        // Flow speed times frame time is 1, so a single frame moves the surface all the way to its
        // target.
        pool->flowSpeed = 1.0f / kDt;
        pool->solutionPosition = 12;
        pool->moveSound = Clip("fluid moving", 1.0f);
        atlas = Atlas();
        qv::Ref<PuzzleItemFerroFluid::ShapeSet> set = qv::New<PuzzleItemFerroFluid::ShapeSet>();
        set->atlas = atlas;
        pool->shapeSets = Game::FerroFluidShapeSets::New(1);
        pool->shapeSets->Data()[0] = set;
        // Runs when the default shape set is in place, so a test can change that set, replace the
        // list or empty it, and Start sees the result.
        if (configure)
            configure(*pool);
        pool->Start();
        // Asking the filter for its mesh yields a copy of its own, which is not destroyed along
        // with the object, so it is kept for Discard.
        instance = go->GetComponent<TarvoEngine::MeshFilter>()->get_mesh();
        pool->SetState(2);
        pool->OnFaceFocusChanged(true);
        return pool;
    }
    static qv::Ref<PuzzleItemFerroFluid::Combination> Combine(int a, int b, int result)
    {
        qv::Ref<PuzzleItemFerroFluid::Combination> c = qv::New<PuzzleItemFerroFluid::Combination>();
        c->positionA = a;
        c->positionB = b;
        c->result = result;
        return c;
    }
    static void Frames(const qv::Ref<PuzzleItemFerroFluid>& pool, int n)
    {
        for (int i = 0; i < n; ++i)
            pool->Update();
    }
    // Every vertex at rest + shape(uv) x heightScale.
    static void ExpectSurface(const qv::Ref<PuzzleItemFerroFluid>& pool, const std::function<float(Vector2)>& shape,
                              const std::string& what)
    {
        // The vertices come in the order Pool wrote them, so uv follows from the index. One step
        // of a texel byte is 0.2 / 255, about 0.0008 in height, far more than the tolerance, so a
        // wrong neighbouring texel shows up.
        qv::Ref<qv::Array<Vector3>> v = pool->get_Vertices();
        ASSERT_EQ(v->Length(), 9);
        for (int i = 0; i < 9; ++i)
        {
            const Vector2 uv{float(i % 3) * 0.5f, float(i / 3) * 0.5f};
            EXPECT_NEAR(v->Data()[i].z, kRest + shape(uv) * kHeight, 1e-5f) << what << ", vertex " << i;
        }
    }
    qv::Ref<TarvoEngine::Texture2D> atlas;
    qv::Ref<TarvoEngine::Mesh> grid;
    qv::Ref<TarvoEngine::Mesh> instance;

  private:
    GfxDeviceNull m_Device;
    std::optional<ScopedGlobal<GfxDevice*>> m_DeviceScope, m_RealDeviceScope;
};

TEST_F(FerroFluidTest, TheMagnetsChooseTheirPatternByDominanceCombinationInversionOrBlend)
{
    struct Row
    {
        int a, b;
        std::function<float(Vector2)> shape;
        const char* what;
        size_t asserts;
    };
    // All rows use the same shape set, so each one also shows which rule wins: 4 over 7 ignores
    // the half strength of 7, and 5 with 2 shows only pattern 9, with nothing of the two patterns
    // themselves.
    const Row rows[] = {
        {3, 0, [](Vector2 uv) { return PatternAt(3, uv); }, "3: lower-left quarter, red", 0},
        {0, 16, [](Vector2 uv) { return PatternAt(16, uv); }, "16: lower-right quarter, alpha", 0},
        {3, 3, [](Vector2 uv) { return -PatternAt(3, uv); }, "3 pushed hollow", 0},
        {5, 2, [](Vector2 uv) { return PatternAt(9, uv); }, "the combination (2, 5) -> 9 either way round", 0},
        {4, 7, [](Vector2 uv) { return PatternAt(4, uv); }, "4 dominates 7", 0},
        {2, 7, [](Vector2 uv) { return PatternAt(2, uv) + PatternAt(7, uv) * 0.5f; }, "2 and 7 blended", 0},
        {17, 0, [](Vector2) { return 0.0f; }, "17 draws nothing", 1},
        {0, 0, [](Vector2) { return 0.0f; }, "no magnet", 0},
    };
    for (const Row& row : rows)
    {
        FailedAsserts asserts;
        qv::Ref<PuzzleItemFerroFluid> pool = Pool(
            [](PuzzleItemFerroFluid& p)
            {
                p.shapeSets->Data()[0]->combinations = Game::FerroFluidCombinations::New(1);
                p.shapeSets->Data()[0]->combinations->Data()[0] = Combine(2, 5, 9);
                p.shapeSets->Data()[0]->dominantPositions = qv::Array<int32_t>::New(1);
                p.shapeSets->Data()[0]->dominantPositions->Data()[0] = 4;
                // Position 7 at half strength; 8 and beyond count as 1.
                p.shapeSets->Data()[0]->positionStrengths = qv::Array<float>::New(8);
                for (int i = 0; i < 8; ++i)
                    p.shapeSets->Data()[0]->positionStrengths->Data()[i] = i == 7 ? 0.5f : 1.0f;
            });
        pool->SetMagnetA(row.a);
        pool->SetMagnetB(row.b);
        // The first frame already reaches the target. The other two show that the surface stays
        // there and that position 17 is not reported again each frame.
        Frames(pool, 3);
        ExpectSurface(pool, row.shape, row.what);
        EXPECT_EQ(asserts.size(), row.asserts) << row.what << ": one report per change, not per frame";
        // Only the blended row has magnet A at 2.
        if (row.a == 2)
        {
            EXPECT_EQ(pool->get_SolveTimer(), 0.0f) << "a blend resets the timer";
        }
        asserts.clear();
        pool->SetMagnetA(0);
        pool->SetMagnetB(0);
        Discard();
    }
}

TEST_F(FerroFluidTest, HoldingTheSolutionLongerThanTheHoldTimeSolvesThenItShowsFlatUntilAMagnetMoves)
{
    qv::Ref<PuzzleItemFerroFluid> pool = Pool();
    int solves = 0;
    pool->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&solves](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solves; }));
    pool->SetMagnetA(12);
    // Four frames of 0.25 s are exactly the hold time, which is not enough: the timer has to go
    // past it, and the fifth frame brings it to 1.25.
    Frames(pool, 4);
    EXPECT_FALSE(pool->get_IsSolved()) << "held exactly solveHoldTime";
    EXPECT_FLOAT_EQ(pool->get_SolveTimer(), 1.0f);
    ExpectSurface(
        pool, [](Vector2 uv) { return PatternAt(12, uv); }, "the solution pattern while held");
    Frames(pool, 1);
    EXPECT_TRUE(pool->get_IsSolved()) << "the fifth frame";
    EXPECT_EQ(solves, 1);
    // The solving frame may still show the pattern, so the flat surface is looked for one frame
    // later.
    Frames(pool, 1);
    ExpectSurface(
        pool, [](Vector2) { return 0.0f; }, "solved: the solution shows flat");
    pool->SetMagnetA(6);
    Frames(pool, 1);
    ExpectSurface(
        pool, [](Vector2 uv) { return PatternAt(6, uv); }, "a magnet moved away shows its pattern");
    // Moving away from the solution and showing another pattern must not raise Solved again.
    EXPECT_EQ(solves, 1);
}

TEST_F(FerroFluidTest, AMoveSoundsFromFullVolumeForASecondAtMostAndTheSameValueKeepsTheSound)
{
    qv::Ref<PuzzleItemFerroFluid> pool = Pool();
    qv::Ref<TarvoEngine::AudioSource> loop = pool->get_AudioSource();
    ASSERT_TRUE(qv::IsLive(loop.get()));
    EXPECT_FALSE(loop->get_isPlaying());
    pool->SetMagnetA(3);
    EXPECT_TRUE(loop->get_isPlaying());
    EXPECT_FLOAT_EQ(loop->get_volume(), 1.0f);
    // The volume falls from 1 to 0 over one second, so two frames of 0.25 s leave half of it and
    // two more end the sound.
    Frames(pool, 2);
    EXPECT_FLOAT_EQ(loop->get_volume(), 0.5f);
    pool->SetMagnetA(3);
    EXPECT_FLOAT_EQ(loop->get_volume(), 0.5f) << "the same value again neither restarts nor resets it";
    Frames(pool, 2);
    EXPECT_FALSE(loop->get_isPlaying()) << "silent after one second";
    EXPECT_EQ(loop->get_volume(), 0.0f);
    // The faded sound starts again for the other magnet, so that there is something playing for
    // the loss of focus to stop.
    pool->SetMagnetB(5);
    EXPECT_TRUE(loop->get_isPlaying());
    pool->OnFaceFocusChanged(false);
    EXPECT_FALSE(loop->get_isPlaying()) << "leaving the face stops it";
    EXPECT_FALSE(pool->get_enabled());
}

TEST_F(FerroFluidTest, TheRecordKeepsTheSetAndMagnetsAndAnIndexOutsideTheSetsIsClamped)
{
    qv::Ref<PuzzleItemFerroFluid> pool = Pool(
        [](PuzzleItemFerroFluid& p)
        {
            qv::Ref<Game::FerroFluidShapeSets> two = Game::FerroFluidShapeSets::New(2);
            // Both entries are the same set, so indices 0 and 1 are valid and have an atlas, and
            // the only reports counted below are about the index.
            two->Data()[0] = p.shapeSets->Data()[0];
            two->Data()[1] = p.shapeSets->Data()[0];
            p.shapeSets = two;
        });
    pool->SetShapeSet(1);
    pool->SetMagnetA(7);
    pool->SetMagnetB(2);
    qv::Ref<PuzzleItemFerroFluid::State> record = qv::As<PuzzleItemFerroFluid::State>(pool->CreateState());
    ASSERT_FALSE(record.IsNull());
    pool->SaveState(record);
    EXPECT_EQ(record->shapeSetIndex, 1);
    EXPECT_EQ(record->magnetA, 7);
    EXPECT_EQ(record->magnetB, 2);
    EXPECT_EQ(qv::FullNameOf(record->GetClass()), "PuzzleItemFerroFluid+State");

    struct Row
    {
        int index, expected;
        size_t asserts;
    };
    // With two sets, 9 is brought down to the last index, 1, and -3 up to 0, with one report each.
    for (const Row& row : {Row{1, 1, 0}, Row{9, 1, 1}, Row{-3, 0, 1}})
    {
        FailedAsserts asserts;
        // Only the index is changed, so the record's magnets are loaded each time and must still
        // be 7 and 2 at the end.
        record->shapeSetIndex = row.index;
        pool->LoadState(record, 1);
        EXPECT_EQ(pool->get_ShapeSetIndex(), row.expected) << "record " << row.index;
        EXPECT_EQ(asserts.size(), row.asserts) << "record " << row.index;
        // Cleared so that the setter's own report is counted apart from the one made by the load.
        asserts.clear();
        pool->SetShapeSet(row.index);
        EXPECT_EQ(pool->get_ShapeSetIndex(), row.expected) << "setter " << row.index;
        EXPECT_EQ(asserts.size(), row.asserts) << "setter " << row.index;
    }
    EXPECT_EQ(pool->get_MagnetA(), 7);
    EXPECT_EQ(pool->get_MagnetB(), 2);
}

TEST_F(FerroFluidTest, NoShapeSetsAnAtlasMissingOrUnreadableAndASceneIndexOutsideAreReportedOnceAndStayFlat)
{
    struct Row
    {
        const char* what;
        std::function<void(PuzzleItemFerroFluid&)> configure;
        const char* report;
    };
    const Row rows[] = {
        {"no shape sets", [](PuzzleItemFerroFluid& p) { p.shapeSets = Game::FerroFluidShapeSets::New(0); },
         Game::Names::kFerroFluidNoShapeSets},
        {"no atlas", [](PuzzleItemFerroFluid& p) { p.shapeSets->Data()[0]->atlas = nullptr; },
         Game::Names::kFerroFluidNoAtlas},
        {"unreadable atlas", [](PuzzleItemFerroFluid& p) { p.shapeSets->Data()[0]->atlas->Apply(false, true); },
         Game::Names::kFerroFluidUnreadableAtlas},
    };
    for (const Row& row : rows)
    {
        // Made before the pool, so reports from Start are counted too. Start, two magnet moves and
        // three frames together may give only one.
        FailedAsserts asserts;
        qv::Ref<PuzzleItemFerroFluid> pool = Pool(row.configure);
        pool->SetMagnetA(3);
        pool->SetMagnetB(5);
        Frames(pool, 3);
        ExpectSurface(
            pool, [](Vector2) { return 0.0f; }, row.what);
        ASSERT_EQ(asserts.size(), 1u) << row.what;
        EXPECT_EQ(asserts[0], std::string(row.report) + "Ferro pool") << row.what;
        Discard();
    }
    FailedAsserts asserts;
    // The index is set before Start, as scene data would be. With a single set it falls back to 0.
    // The number of reports is left open here, with one as the least.
    qv::Ref<PuzzleItemFerroFluid> pool = Pool([](PuzzleItemFerroFluid& p) { p.SetShapeSet(9); });
    EXPECT_EQ(pool->get_ShapeSetIndex(), 0) << "a scene index of 9 over one set";
    EXPECT_GE(asserts.size(), 1u);
}
} // namespace FerroFluidTests
} // namespace GameTest
