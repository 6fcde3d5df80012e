// Sliding grid blocks on the user's path: a 3 x 3 grid of cells one unit apart in the z = 0 plane
// (turned so that local +z is world up, linked by the test as the board would), touches through the
// block's receiver, frames of 1/60 s. One axis at a time, never into a shut or foreign cell, at most
// maxSpeed a second, re-anchored to the nearest cell and snapped onto it when let go; the cover walk
// and its faults; the record with keys that no longer resolve, a lost anchor and a position that is
// not a number; a paused clock.
#include "Game/Scripts/PuzzleItems/GridBlock.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <limits>

namespace GameTest::GridBlockSuite
{
using TarvoEngine::Vector3;
// Lays out nine linked cells, puts blocks on them and drags the blocks with touches sent through
// their receivers. A drag is one AddTouch, a new finger position and then one UpdateTouch for each
// frame, and that update is what moves the block; lifting the finger snaps it onto its anchor
// cell. The tests compare three things that have to agree: the block's position, its anchor with
// its list of covered cells, and the occupant noted in each cell. Saved records are loaded over a
// live block to see which parts change.
constexpr float kGridFrame = 1.0f / 60.0f;

// The first index of a cell is its row (world y) and the second its column (world x), in the array
// as in names such as Cell12.
class GridBlockTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                const std::string name = "Cell" + std::to_string(row) + std::to_string(column);
                qv::Ref<TarvoEngine::GameObject> go = Make(name.c_str());
                go->get_transform()->set_position(Vector3{float(column), float(row), 0});
                go->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(-90, 0, 0));
                cells[row][column] = Add<Game::GridCell>(go);
            }
        // Each cell links the neighbour its own frame sees in each direction (0 -z, 1 +z, 2 -x, 3 +x).
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                for (const auto& [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                {
                    const int r = row + dr, c = column + dc;
                    if (r < 0 || r > 2 || c < 0 || c > 2)
                        continue;
                    // The direction is taken from the cell's own frame because the cells are
                    // turned: the cell above in the world lies at local +z. From Cell11, Cell21
                    // gets index 1 and Cell10 index 2.
                    const Vector3 local =
                        cells[row][column]->get_transform()->InverseTransformPoint(Vector3{float(c), float(r), 0});
                    // Comparing sizes, not testing for zero, keeps the tiny remainders of the
                    // rotation from choosing the axis.
                    const int index =
                        std::fabs(local.x) > std::fabs(local.z) ? (local.x < 0 ? 2 : 3) : (local.z < 0 ? 0 : 1);
                    // Linked in a second pass, because a neighbour above or to the right is made
                    // later than the cell itself.
                    cells[row][column]->neighbours->Data()[index] = cells[r][c];
                }
    }
    // `extentRight` counts the cells covered beyond the anchor, so 0 is a single cell and 1 a
    // pair. The extent is set before Occupy, which uses it for its walk, and the block is on its
    // cells before Start runs.
    qv::Ref<Game::GridBlock> Block(const char* name, int row, int column, int extentRight = 0)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        Add<Game::TouchReceiver>(go);
        qv::Ref<Game::GridBlock> b = Add<Game::GridBlock>(go);
        b->extentRight = extentRight;
        b->dragPlaneNormal = Vector3{0, 0, -1};
        b->dragClip = Clip("scrape.wav", 5.0f);
        b->Occupy(cells[row][column]);
        b->Start();
        return b;
    }
    static qv::Ref<Game::TouchReceiver> ReceiverOf(const qv::Ref<Game::GridBlock>& b)
    {
        return b->get_gameObject()->GetComponent<Game::TouchReceiver>();
    }
    // A finger lands on the block and holds at `to` for n frames.
    qv::Ref<Game::TouchInfo> Drag(const qv::Ref<Game::GridBlock>& b, Vector3 to, int frames)
    {
        // The finger lands exactly on the block's position, so there is no grab offset and `to` is
        // also where the block itself is headed.
        qv::Ref<Game::TouchInfo> touch = TouchAt(At(b));
        ReceiverOf(b)->AddTouch(touch);
        MoveTo(touch, to);
        Hold(b, touch, frames);
        return touch;
    }
    // Leaves the delta time it was given in force after it returns, so each call sets its own.
    static void Hold(const qv::Ref<Game::GridBlock>& b, const qv::Ref<Game::TouchInfo>& touch, int frames,
                     float dt = kGridFrame)
    {
        s_DeltaTime = dt;
        for (int i = 0; i < frames; ++i)
            ReceiverOf(b)->UpdateTouch(touch);
    }
    static Vector3 At(const qv::Ref<Game::GridBlock>& b) { return b->get_transform()->get_position(); }
    static std::string Names(const qv::Ref<Game::GridBlock>& b)
    {
        std::string s;
        for (int32_t i = 0; i < b->occupiedCells->get_Count(); ++i)
            s += (s.empty() ? "" : " ") + b->occupiedCells->get_Item(i)->get_gameObject()->get_name()->ToUtf8();
        return s;
    }
    static std::string NameOf(const qv::Ref<Game::GridCell>& c)
    {
        return qv::IsLive(c.get()) ? c->get_gameObject()->get_name()->ToUtf8() : std::string("none");
    }
    // Log lines begin with their type number and a space; the search from position 0 matches only
    // there, so a digit later in the text does not count.
    static size_t LogsOfType(int type, const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind(std::to_string(type) + " ", 0) == 0 && line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    Vector3 CellAt(int row, int column) { return cells[row][column]->get_transform()->get_position(); }

    qv::Ref<Game::GridCell> cells[3][3];
};

// The axis with the larger offset wins and the smaller part is dropped, not added: (-0.3, 0.2)
// moves by -0.3 in x alone. When both ways are closed the block stays put.
TEST_F(GridBlockTest, ItMovesAlongOneFreeAxisOnlyAndNeverIntoAShutOrForeignCell)
{
    // The block on the middle cell; to its right a shut cell, above it another block.
    const struct
    {
        const char* drag;
        Vector3 offset;
        Vector3 moves;
    } cases[] = {
        {"diagonal, mostly left", {-0.3f, 0.2f, 0}, {-0.3f, 0, 0}},
        {"diagonal, mostly down", {0.1f, -0.35f, 0}, {0, -0.35f, 0}},
        {"toward the shut cell", {0.4f, 0, 0}, {0, 0, 0}},
        {"toward the other block", {0, 0.4f, 0}, {0, 0, 0}},
        {"diagonal toward both", {0.4f, 0.3f, 0}, {0, 0, 0}},
    };
    cells[1][2]->blocked = true;
    qv::Ref<Game::GridBlock> other = Block("Other", 2, 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.drag);
        qv::Ref<Game::GridBlock> b = Block("B", 1, 1);
        const Vector3 home = At(b);
        // Thirty frames at 0.05 allow 1.5 units, far more than any offset here, so a shorter move
        // is due to the rules and not to lack of time.
        Drag(b, home + c.offset, 30);
        EXPECT_LT(Vector3::Distance(At(b), home + c.moves), 1e-5f);
        EXPECT_EQ(NameOf(b->anchorCell), "Cell11");
        EXPECT_EQ(cells[2][1]->occupant.get(), other.get()) << "the other block keeps its cell";
        ReceiverOf(b)->ReleaseAllTouches();
        // Frees the middle cell for the next case, which puts a new block there.
        b->Occupy(nullptr);
    }
}

TEST_F(GridBlockTest, AFastDragMovesAtMostMaxSpeedAFrameAndLiftingSnapsOntoTheAnchor)
{
    qv::Ref<Game::GridBlock> b = Block("B", 0, 0);
    // No frames yet: the finger is already two cells away, and the loop below takes the frames one
    // by one to measure them.
    qv::Ref<Game::TouchInfo> touch = Drag(b, {2, 0, 0}, 0);
    float longest = 0.0f;
    for (int i = 0; i < 12; ++i)
    {
        const Vector3 before = At(b);
        Hold(b, touch, 1);
        longest = std::fmax(longest, Vector3::Distance(before, At(b)));
    }
    EXPECT_NEAR(longest, 3.0f * kGridFrame, 1e-5f) << "0.05 a frame, and that far";
    EXPECT_EQ(NameOf(b->anchorCell), "Cell01") << "0.6 along: past halfway, cell 0-1 is nearer";
    // 1.4 units are left after the first twelve frames, which takes 28 of these 40.
    Hold(b, touch, 40);
    EXPECT_EQ(NameOf(b->anchorCell), "Cell02");
    EXPECT_LT(Vector3::Distance(At(b), CellAt(0, 2)), 1e-5f);

    // A turn of axis runs back through the anchor: never diagonally across a corner.
    MoveTo(touch, CellAt(0, 2) + Vector3{-0.2f, 0, 0});
    Hold(b, touch, 10);
    // Going back 0.2 to the anchor takes four frames and going up 0.3 takes six, so the ten frames
    // below just suffice.
    MoveTo(touch, CellAt(0, 2) + Vector3{0, 0.3f, 0});
    for (int i = 0; i < 10; ++i)
    {
        Hold(b, touch, 1);
        const Vector3 off = At(b) - CellAt(0, 2);
        EXPECT_TRUE(std::fabs(off.x) < 1e-5f || std::fabs(off.y) < 1e-5f) << off.x << " " << off.y;
    }
    EXPECT_LT(Vector3::Distance(At(b), CellAt(0, 2) + Vector3{0, 0.3f, 0}), 1e-5f);

    const struct
    {
        // Half a cell decides: 0.4 away the old cell is still the nearest, 0.6 away the next one
        // is. The second case starts from where the first one snapped to.
        float along;
        const char* anchor;
    } lifts[] = {{-0.4f, "Cell02"}, {-0.6f, "Cell01"}};
    for (const auto& l : lifts)
    {
        SCOPED_TRACE(l.along);
        touch = Drag(b, At(b) + Vector3{l.along, 0, 0}, 40);
        ReceiverOf(b)->RemoveTouch(touch);
        EXPECT_EQ(NameOf(b->anchorCell), l.anchor);
        // Compared without tolerance, since the lift has to place the block on the cell and not
        // merely near it.
        EXPECT_EQ(At(b), b->anchorCell->get_transform()->get_position()) << "exactly on the anchor";
        EXPECT_FALSE(b->audioSource->get_isPlaying());
    }
}

TEST_F(GridBlockTest, AWideBlockMovesIntoItsOwnCellsAndReanchorsFreeingTheCellItLeft)
{
    qv::Ref<Game::GridBlock> b = Block("Wide", 0, 0, 1);
    EXPECT_EQ(Names(b), "Cell00 Cell01");
    // The cell it moves into is one it covers itself, which must not stop it as a foreign one
    // would. The finger goes 0.3 past Cell01, but an anchor on Cell02 would push the second half
    // off the grid.
    qv::Ref<Game::TouchInfo> touch = Drag(b, CellAt(0, 1) + Vector3{0.3f, 0, 0}, 60);
    ReceiverOf(b)->RemoveTouch(touch);
    EXPECT_EQ(NameOf(b->anchorCell), "Cell01");
    EXPECT_EQ(Names(b), "Cell01 Cell02");
    EXPECT_EQ(At(b), CellAt(0, 1));
    EXPECT_EQ(cells[0][0]->occupant, nullptr);
    EXPECT_EQ(cells[0][2]->occupant.get(), b.get());
}

TEST_F(GridBlockTest, CoverFaultsAreAssertedAndTheWalkStopsAtTheEdge)
{
    FailedAsserts asserts;
    qv::Ref<Game::GridBlock> a = Block("A", 0, 0);
    qv::Ref<Game::GridBlock> b = Block("B", 2, 2);
    EXPECT_TRUE(asserts.empty());
    // Set behind the back of both blocks, so that `a` finds a foreign name in the cell it is about
    // to leave.
    cells[0][0]->occupant = b; // the scene's cell names another block
    a->Occupy(cells[1][0]);
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Cell00"), std::string::npos);
    EXPECT_EQ(cells[0][0]->occupant, nullptr) << "cleared all the same";

    asserts.clear();
    // Only two cells lie to the right of Cell10, so three of the five are missing, yet a single
    // assertion is expected.
    a->extentRight = 5;
    a->Occupy(cells[1][0]);
    ASSERT_EQ(asserts.size(), 1u) << "the walk leaves the grid once";
    EXPECT_NE(asserts[0].find("A"), std::string::npos);
    EXPECT_EQ(Names(a), "Cell10 Cell11 Cell12");
}

TEST_F(GridBlockTest, TheRecordRestoresCellsAndOccupantsSkippingKeysThatNoLongerResolve)
{
    qv::Ref<Game::GridBlock> a = Block("A", 0, 0, 1);
    qv::Ref<Game::GridBlockState> saved = qv::As<Game::GridBlockState>(a->CaptureState());
    ASSERT_FALSE(saved.IsNull());
    EXPECT_EQ(saved->CellKeys->get_Count(), 2);
    EXPECT_EQ(saved->AnchorKey->ToUtf8(), "/Cell00#GridCell");

    // Saved on row 1 (with a cell that is gone), loaded while it covers row 0.
    saved->CellKeys->Clear();
    // The lost key stands between two good ones, so Cell11 is covered only if the loop skips the
    // bad key and goes on.
    for (const char* key : {"/Cell10#GridCell", "/Gone#GridCell", "/Cell11#GridCell"})
        saved->CellKeys->Add(Text(key));
    saved->AnchorKey = Text("/Cell10#GridCell");
    saved->LocalPosition = CellAt(1, 0);
    a->LoadState(saved, 0);
    EXPECT_EQ(Names(a), "Cell10 Cell11");
    EXPECT_EQ(NameOf(a->anchorCell), "Cell10");
    EXPECT_EQ(At(a), CellAt(1, 0));
    EXPECT_EQ(cells[1][1]->occupant.get(), a.get());
    EXPECT_EQ(cells[0][0]->occupant, nullptr) << "the cells it left are free";
    // The block covered two cells on row 0, and both have to be released, not just the old anchor.
    EXPECT_EQ(cells[0][1]->occupant, nullptr);
}

TEST_F(GridBlockTest, ALostAnchorWarnsAndTheBlockLetsItsTouchGoAndABadPositionIsRefused)
{
    qv::Ref<Game::GridBlock> a = Block("A", 1, 1);
    qv::Ref<Game::GridBlockState> saved = qv::As<Game::GridBlockState>(a->CaptureState());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LogLines().clear();
    // The bad position comes together with a lost anchor key. The anchor staying on Cell11 shows
    // that the record is turned down before any of it is applied.
    saved->LocalPosition = Vector3{nan, 0, 0};
    saved->AnchorKey = Text("/Gone#GridCell");
    a->LoadState(saved, 0);
    EXPECT_EQ(LogsOfType(0, "AGridBlock"), 1u) << "one error naming the save key";
    EXPECT_EQ(At(a), CellAt(1, 1));
    EXPECT_EQ(NameOf(a->anchorCell), "Cell11");

    LogLines().clear();
    // Now the position is good and only the anchor is lost, so the rest of the record is taken and
    // the block stands off its cell without an anchor.
    saved->LocalPosition = CellAt(1, 1) + Vector3{0.2f, 0, 0};
    a->LoadState(saved, 0);
    EXPECT_EQ(LogsOfType(2, "AGridBlock"), 1u) << "one warning naming the save key";
    EXPECT_EQ(a->anchorCell, nullptr);
    const Vector3 rest = At(a);
    FailedAsserts asserts;
    // No frames are asked for: the touch is already gone once it has been added and moved.
    qv::Ref<Game::TouchInfo> touch = Drag(a, rest + Vector3{-0.5f, 0, 0}, 0);
    EXPECT_EQ(ReceiverOf(a)->get_TouchCount(), 0) << "let go";
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_EQ(At(a), rest);
    // Called on the block directly, because the receiver no longer holds this touch and could not
    // pass its removal on.
    a->OnTouchRemoved(touch);
    EXPECT_EQ(At(a), rest) << "nothing to snap onto";
}

TEST_F(GridBlockTest, APausedClockHoldsTheBlockSilentAndStartItWaitsSilentOnItsAnchor)
{
    qv::Ref<Game::GridBlock> b = Block("B", 1, 1);
    EXPECT_EQ(At(b), CellAt(1, 1));
    ASSERT_TRUE(qv::IsLive(b->audioSource.get()));
    EXPECT_FALSE(b->audioSource->get_isPlaying());
    EXPECT_EQ(b->audioSource->get_volume(), 0.0f);
    // Three frames cover 0.15 of the 0.5 units, so the block still has some way to go and its
    // standing still below is due to the clock.
    qv::Ref<Game::TouchInfo> touch = Drag(b, CellAt(1, 1) + Vector3{-0.5f, 0, 0}, 3);
    EXPECT_TRUE(b->audioSource->get_isPlaying());
    EXPECT_GT(b->audioSource->get_volume(), 0.0f);
    // A clock that runs backwards has to be treated like a stopped one, or the block would move
    // away from the finger.
    for (float dt : {0.0f, -kGridFrame})
    {
        SCOPED_TRACE(dt);
        const Vector3 before = At(b);
        Hold(b, touch, 5, dt);
        EXPECT_EQ(At(b), before);
        EXPECT_EQ(b->audioSource->get_volume(), 0.0f);
    }
}
} // namespace GameTest::GridBlockSuite
