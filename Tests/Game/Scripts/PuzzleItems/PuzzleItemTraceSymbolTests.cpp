// Traced strokes and the board they make up. A stroke of ten vertices: the share painted decides
// between completing and wiping, the radius is exclusive, shown colours ease towards the targets.
// The board on the user's path (touches through its receiver, the camera's ray against its box):
// painting follows the anchor's followers within a touch, lifting wipes the unfinished, the check
// lever compares with the symbol and wipes the drawing, and a board without a symbol solves.
#include "Game/Scripts/PuzzleItems/PuzzleItemTraceSymbol.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace GameTest::TraceSymbolSuite
{
using Game::PuzzleItemTraceStroke;
using TarvoEngine::Color;
using TarvoEngine::Vector3;

// The comparison is exact and includes alpha. A vertex that is even slightly off white counts as
// painted.
bool IsWhite(Color c)
{
    return c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f;
}

// Holds one finger that persists between Trace calls until Lift, so a test can split a single
// touch over several paths.
class TraceSymbolTest : public RotateFixture
{
  protected:
    // The meshes are collected before the base teardown because the filters still have to be asked
    // for theirs. A filter that still uses its original adds nothing, so no mesh is listed twice.
    void TearDown() override
    {
        // The strokes' own copies (a filter's mesh is copied on first use) go with the originals.
        for (const auto& [filter, original] : filters)
            if (qv::Ref<TarvoEngine::Mesh> copy = filter->get_mesh(); copy && copy.get() != original.get())
                meshes.push_back(copy);
        for (const qv::Ref<TarvoEngine::Mesh>& mesh : meshes)
            if (mesh)
                TarvoEngine::Object::DestroyImmediate(mesh);
        RotateFixture::TearDown();
    }
    // A stroke whose mesh holds `count` vertices evenly from `from` to `to` (world points: the
    // stroke's object stays at the origin), started.
    qv::Ref<PuzzleItemTraceStroke> Stroke(const char* name, Vector3 from, Vector3 to, int count = 10)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        // The receiver is added here and the filter below, both before Start, because Start
        // reports a stroke that lacks either of them.
        Add<Game::TouchReceiver>(go);
        qv::Ref<TarvoEngine::Mesh> mesh = TarvoEngine::Mesh::Create();
        auto v = qv::Array<Vector3>::New(count);
        // With ten vertices from -1 to 1 the spacing is 2 / 9, about 0.22, and both ends are
        // included. A count of 1 would divide by zero, so that single vertex is put at the start.
        for (int i = 0; i < count; ++i)
            v->Data()[i] = from + (to - from) * (count > 1 ? float(i) / float(count - 1) : 0.0f);
        mesh->set_vertices(v);
        meshes.push_back(mesh);
        filters.emplace_back(Add<TarvoEngine::MeshFilter>(go), mesh);
        filters.back().first->set_sharedMesh(mesh);
        qv::Ref<PuzzleItemTraceStroke> stroke = Add<PuzzleItemTraceStroke>(go);
        stroke->Start();
        return stroke;
    }
    // Counts target colours, not shown ones, so the result is right immediately after painting,
    // without waiting for the fade.
    static int Painted(const qv::Ref<PuzzleItemTraceStroke>& stroke)
    {
        int n = 0;
        for (int32_t i = 0; i < stroke->get_VertexCount(); ++i)
            n += IsWhite(stroke->GetTargetColour(i)) ? 0 : 1;
        return n;
    }
    // A 4 x 4 board at the origin (its face at z = -0.5) with strokes A (top, listing B), B (right)
    // and C (left), the symbol A + B and the check lever below.
    void Board(bool withSymbol = true)
    {
        board = Item<Game::PuzzleItemTraceSymbol>("Board");
        board->get_transform()->set_localScale(Vector3{4, 4, 1});
        a = Stroke("A", Vector3{-1, 1, -0.5f}, Vector3{1, 1, -0.5f});
        b = Stroke("B", Vector3{1, 1, -0.5f}, Vector3{1, -1, -0.5f});
        c = Stroke("C", Vector3{-1.5f, 0.5f, -0.5f}, Vector3{-1.5f, -1, -0.5f});
        // Only A has a follower. Within one touch the finger can pass from A to B, but C can be
        // reached only by a new touch.
        a->nextStrokes = Game::TraceStrokeArray::New(1);
        (*a->nextStrokes)[0] = b;
        board->strokes = Game::TraceStrokeArray::New(3);
        (*board->strokes)[0] = a;
        (*board->strokes)[1] = b;
        (*board->strokes)[2] = c;
        lever = Item<Game::PuzzleItemButtonLevered>("Lever", Vector3{0, -4, 0});
        lever->Start();
        board->checkButton = lever;
        if (withSymbol)
        {
            qv::Ref<Game::TraceSymbolDefinition> symbol = Add<Game::TraceSymbolDefinition>(Make("Symbol"));
            symbol->strokes = Game::TraceStrokeArray::New(2);
            (*symbol->strokes)[0] = a;
            (*symbol->strokes)[1] = b;
            board->SetExpectedSymbol(symbol);
        }
        // The board begins last, once its strokes, lever and symbol are set, since it reports a
        // missing lever when it begins.
        Begin(board);
    }
    // The finger moves in steps of about 0.1 through the points (landing on the first when it is up).
    void Trace(std::initializer_list<Vector3> path)
    {
        qv::Ref<Game::TouchReceiver> own = board->get_gameObject()->GetComponent<Game::TouchReceiver>();
        // While a touch is held, a new path carries on from where the finger is. Only after Lift
        // does it land afresh on the first point.
        if (touch.IsNull())
        {
            finger = *path.begin();
            touch = TouchAt(finger);
            own->AddTouch(touch);
        }
        Vector3 at = finger;
        for (const Vector3& to : path)
        {
            // A distance of 2 gives 20 steps. The first point of a new touch is at distance 0 and
            // would give none, so at least one step is made and the landing place gets an update
            // as well.
            const int steps = std::max(1, int((to - at).get_magnitude() / 0.1f + 0.5f));
            const Vector3 from = at;
            for (int i = 1; i <= steps; ++i)
            {
                MoveTo(touch, from + (to - from) * (float(i) / float(steps)));
                own->UpdateTouch(touch);
            }
            at = to;
        }
        finger = at;
    }
    // Clearing the stored touch is what makes the next Trace start a new one.
    void Lift()
    {
        board->get_gameObject()->GetComponent<Game::TouchReceiver>()->RemoveTouch(touch);
        touch = nullptr;
    }
    // Presses and releases the lever without moving, through the lever's own receiver. The board's
    // finger is not involved, so it should be lifted first.
    void PullLever()
    {
        qv::Ref<Game::TouchReceiver> own = lever->get_gameObject()->GetComponent<Game::TouchReceiver>();
        qv::Ref<Game::TouchInfo> t = TouchAt(lever->get_transform()->get_position());
        own->AddTouch(t);
        own->RemoveTouch(t);
    }

    std::vector<qv::Ref<TarvoEngine::Mesh>> meshes;
    std::vector<std::pair<qv::Ref<TarvoEngine::MeshFilter>, qv::Ref<TarvoEngine::Mesh>>> filters;
    qv::Ref<Game::PuzzleItemTraceSymbol> board;
    qv::Ref<PuzzleItemTraceStroke> a, b, c;
    qv::Ref<Game::PuzzleItemButtonLevered> lever;
    qv::Ref<Game::TouchInfo> touch;
    Vector3 finger; // where the finger is
};

TEST_F(TraceSymbolTest, AStrokeCompletesFromItsShareOfPaintedVerticesAndItsRadiusIsExclusive)
{
    // Ten vertices at x = 0..9; a point paints the one vertex within 0.25.
    const struct
    {
        // Of ten vertices, five complete the stroke and four do not, so the boundary lies above
        // 0.4 and no higher than 0.5.
        int painted;
        bool complete;
    } shares[] = {{5, true}, {4, false}, {10, true}, {0, false}};
    for (const auto& s : shares)
    {
        SCOPED_TRACE(s.painted);
        qv::Ref<PuzzleItemTraceStroke> stroke = Stroke("Stroke", Vector3{0, 0, 0}, Vector3{9, 0, 0});
        stroke->paintRadius = 0.25f;
        for (int i = 0; i < s.painted; ++i)
        {
            // The point is 0.1 from vertex i and 0.9 from the next, so with a radius of 0.25 each
            // call paints exactly one vertex.
            stroke->Paint(Vector3{float(i) + 0.1f, 0, 0});
            EXPECT_TRUE(stroke->get_PaintedThisTouch());
        }
        stroke->CheckComplete();
        EXPECT_EQ(stroke->get_IsComplete(), s.complete);
        // Completing also paints the vertices that were missed, so five painted become ten;
        // failing clears those that were painted, so four become none.
        EXPECT_EQ(Painted(stroke), s.complete ? 10 : 0) << "completed wholly, or wiped";
        stroke->CheckComplete();
        EXPECT_EQ(stroke->get_IsComplete(), s.complete) << "a second check keeps it";
    }

    qv::Ref<PuzzleItemTraceStroke> stroke = Stroke("Edge", Vector3{0, 0, 0}, Vector3{9, 0, 0});
    stroke->paintRadius = 0.25f;
    // Vertex 0 is exactly 0.25 away and vertex 1 is 0.75 away, so nothing lies strictly inside the
    // radius. The distance is exact in floating point, which makes the boundary testable.
    stroke->Paint(Vector3{0.25f, 0, 0});
    EXPECT_FALSE(stroke->get_PaintedThisTouch());
    EXPECT_EQ(Painted(stroke), 0) << "a vertex at exactly the radius stays white";
    // The nearest vertex to (3, 4, 0) is the one at (3, 0, 0), hence 4. A stroke without vertices
    // answers the largest float, so it loses to any stroke that has some.
    EXPECT_EQ(stroke->DistanceTo(Vector3{3, 4, 0}), 4.0f);
    EXPECT_EQ(Stroke("Empty", Vector3{}, Vector3{}, 0)->DistanceTo(Vector3{}), std::numeric_limits<float>::max());
}

TEST_F(TraceSymbolTest, ShownColoursEaseTowardsTheTargetsBothWaysAndAlphaStays)
{
    qv::Ref<PuzzleItemTraceStroke> stroke = Stroke("Stroke", Vector3{0, 0, 0}, Vector3{9, 0, 0});
    stroke->paintColour = Color{1.0f, 0.0f, 0.0f, 0.5f};
    stroke->Paint(Vector3{0, 0, 0});
    s_DeltaTime = 0.1f; // fadeSpeed 2: a fifth of the way a frame
    stroke->Update();
    // Green goes from 1 towards 0 by a fifth: 1 - 0.2 = 0.8. The alpha of 0.5 in the paint colour
    // is not taken over.
    EXPECT_NEAR(stroke->GetShownColour(0).g, 0.8f, 1e-6f);
    EXPECT_EQ(stroke->GetShownColour(0).a, 1.0f);
    EXPECT_TRUE(IsWhite(stroke->GetShownColour(1)));
    stroke->Reset();
    stroke->Update();
    // Reset changes only the target, and the shown colour moves back from where it was: 0.8 + 0.2
    // * 0.2 = 0.84. In the mesh's bytes that is 0.84 * 255 = 214.2, stored as 214.
    EXPECT_NEAR(stroke->GetShownColour(0).g, 0.84f, 1e-6f) << "wiped, it fades back the same way";
    auto shown = stroke->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>()->get_mesh()->get_colors32();
    ASSERT_EQ(shown->Length(), 10);
    EXPECT_EQ(shown->Data()[0].g, uint8_t(214)) << "the mesh shows the colours";
}

TEST_F(TraceSymbolTest, WithinATouchOnlyTheAnchorsFollowersPaintAndANewTouchStartsAnywhere)
{
    Board();
    Trace({Vector3{-1, 1, 0}, Vector3{1, 1, 0}, Vector3{1, -1, 0}});
    EXPECT_TRUE(a->get_IsComplete()) << "checked when the finger moved on to B";
    // The finger is still down here: the board keeps the stroke it came from and the one it is on.
    // Lifting checks the current one and clears both.
    EXPECT_EQ(board->get_PreviousStroke(), a);
    EXPECT_EQ(board->get_CurrentStroke(), b);
    Lift();
    EXPECT_TRUE(b->get_IsComplete());
    EXPECT_FALSE(c->get_IsComplete());
    EXPECT_TRUE(board->get_CurrentStroke().IsNull() && board->get_PreviousStroke().IsNull());

    // A then C: A does not list C.
    for (const qv::Ref<PuzzleItemTraceStroke>& s : {a, b, c})
        s->Reset();
    // Continues from A's end to C without lifting. A is checked and completed all the same, but C
    // is not among its followers, so running along C's whole length paints nothing.
    Trace({Vector3{-1, 1, 0}, Vector3{1, 1, 0}, Vector3{-1.5f, 0.5f, 0}, Vector3{-1.5f, -1, 0}});
    EXPECT_TRUE(a->get_IsComplete());
    EXPECT_EQ(Painted(c), 0) << "C stays white";
    Lift();
    EXPECT_TRUE(a->get_IsComplete()) << "complete strokes stay painted across touches";

    Trace({Vector3{-1.5f, 0.5f, 0}, Vector3{-1.5f, -1, 0}});
    EXPECT_GT(Painted(c), 5) << "a new touch may start anywhere";
    Lift();
    EXPECT_TRUE(c->get_IsComplete());

    // Half a stroke and lifted: wiped.
    b->Reset();
    // The finger covers 0.5 of B's length of 2, which paints some vertices but too small a share
    // to complete the stroke on lifting.
    Trace({Vector3{1, 1, 0}, Vector3{1, 0.5f, 0}});
    EXPECT_GT(Painted(b), 0);
    Lift();
    EXPECT_FALSE(b->get_IsComplete());
    EXPECT_EQ(Painted(b), 0);
}

TEST_F(TraceSymbolTest, EveryLeverReleaseWipesAndOnlyExactlyTheSymbolsStrokesSolve)
{
    const struct
    {
        const char* drawn;
        bool solves;
    } drawings[] = {{"AB", true}, {"ABC", false}, {"A", false}, {"", false}};
    for (const auto& d : drawings)
    {
        SCOPED_TRACE(d.drawn);
        // Every drawing starts on a newly built board, so neither strokes nor a solved state carry
        // over from the case before.
        Board();
        const std::string drawn = d.drawn;
        if (drawn.find('A') != std::string::npos)
        {
            Trace({Vector3{-1, 1, 0}, Vector3{1, 1, 0}});
            // The touch has not been lifted, so this path goes on from A's end into its follower
            // B. C below needs a touch of its own.
            if (drawn.find('B') != std::string::npos)
                Trace({Vector3{1, -1, 0}});
            Lift();
        }
        if (drawn.find('C') != std::string::npos)
        {
            Trace({Vector3{-1.5f, 0.5f, 0}, Vector3{-1.5f, -1, 0}});
            Lift();
        }
        // Asked before the lever is pulled, because its release wipes the strokes and leaves
        // nothing to compare. An extra stroke spoils the match just as a missing one does.
        EXPECT_EQ(board->MatchesSymbol(), d.solves);
        PullLever();
        EXPECT_EQ(board->get_IsSolved(), d.solves);
        // The wipe does not depend on the outcome: a correct drawing is cleared as well as a wrong
        // one.
        for (const qv::Ref<PuzzleItemTraceStroke>& s : {a, b, c})
        {
            EXPECT_FALSE(s->get_IsComplete());
            EXPECT_EQ(Painted(s), 0) << "wiped";
        }
    }
}

TEST_F(TraceSymbolTest, WithoutASymbolTheCheckReportsItAndSolvesAndWithoutALeverTheBoardSaysSo)
{
    FailedAsserts asserts;
    Board(false);
    // With no symbol to compare against, the release solves the board whatever is drawn, here
    // nothing, and raises one assert naming the board.
    PullLever();
    EXPECT_TRUE(board->get_IsSolved());
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Board"), std::string::npos);
    // Setting a null symbol is reported in its own right, which brings the count to two.
    board->SetExpectedSymbol(nullptr);
    EXPECT_EQ(asserts.size(), 2u);

    asserts.clear();
    LogLines().clear();
    qv::Ref<Game::PuzzleItemTraceSymbol> loose = Item<Game::PuzzleItemTraceSymbol>("Loose");
    Begin(loose);
    // Beginning without a lever gives one assert and one warning.
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_EQ(Warnings().size(), 1u);
    // No strokes: a touch reports it once.
    qv::Ref<Game::TouchReceiver> own = loose->get_gameObject()->GetComponent<Game::TouchReceiver>();
    qv::Ref<Game::TouchInfo> t = TouchAt(Vector3{0, 0, 0});
    // A press, three updates and a release add just one more assert, so the missing strokes are
    // not reported again on every frame of the touch.
    own->AddTouch(t);
    for (int i = 0; i < 3; ++i)
        own->UpdateTouch(t);
    own->RemoveTouch(t);
    EXPECT_EQ(asserts.size(), 2u);
}

TEST_F(TraceSymbolTest, AStrokeWithoutItsFilterOrReceiverIsReportedAndPaintsNothing)
{
    FailedAsserts asserts;
    qv::Ref<TarvoEngine::GameObject> go = Make("Bare");
    qv::Ref<PuzzleItemTraceStroke> bare = Add<PuzzleItemTraceStroke>(go);
    bare->Start();
    EXPECT_EQ(asserts.size(), 2u) << "no receiver, no filter";
    // After the two reports the stroke must still tolerate every call: with no mesh there are no
    // vertices, so it paints nothing and its distance is the same largest float as for an empty
    // stroke.
    bare->Paint(Vector3{});
    bare->Update();
    bare->CheckComplete();
    EXPECT_FALSE(bare->get_PaintedThisTouch());
    EXPECT_EQ(bare->DistanceTo(Vector3{}), std::numeric_limits<float>::max());
}
} // namespace GameTest::TraceSymbolSuite
