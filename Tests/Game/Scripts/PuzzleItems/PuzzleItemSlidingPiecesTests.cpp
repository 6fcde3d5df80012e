// The sliding-pieces board in the rotating items' world (physics for the obstacle's ray and the
// pieces' colliders): a 3 x 3 grid one unit apart in the z = 0 plane facing the camera, an
// obstacle over the middle cell; the layout and links, the pieces' cells, the target watch and its
// progress clip, touches handed to a piece or the camera, bad sizes and targets, and a saved block
// finding the built cells again.
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlidingPieces.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"
#include "Tests/Game/TouchTestSupport.h"

#include <string>
#include <vector>

namespace GameTest
{
namespace SlidingPiecesTests
{
using Game::GridBlock;
using Game::GridCell;
using Game::PuzzleItemSlidingPieces;
using TarvoEngine::Vector3;
// The board's cell test and the obstacle must agree on this layer: the obstacle is put on it and
// blockingLayers holds the matching bit, 1 << 9. If the two drift apart, the middle cell is built
// open and the link counts fail.
constexpr int32_t kObstacleLayer = 9;

// Board() builds a started board and also appends its blocks to the fixture's pieces, so tests can
// move them by index. A test that builds several boards clears that list before the next one, or
// pieces[0] would still be a block of an earlier board.
class SlidingPiecesTest : public RotateFixture
{
  protected:
    // The base set-up has to run first, because the main camera is dereferenced straight after it.
    // The camera needs a receiver and the controller's mainCamera must point at it, since touches
    // that miss every piece end up there.
    void SetUp() override
    {
        RotateFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> camera = TarvoEngine::Camera::get_main()->get_gameObject();
        Add<Game::TouchReceiver>(camera);
        Add<TouchProbe>(camera);
        Add<Game::GameController>(Make("Game Controller"))->mainCamera = camera->get_transform();
        progress = Clip("progress.wav", 1.0f);
    }
    // The board (origin at 0, local z along world +y, up towards the camera) with its obstacle, the
    // pieces at the given points and the targets (column, row); started.
    qv::Ref<PuzzleItemSlidingPieces> Board(std::vector<Vector3> at, std::vector<std::pair<int, int>> goals,
                                           int32_t columns = 3, int32_t rows = 3)
    {
        qv::Ref<TarvoEngine::GameObject> obstacle = Make("Obstacle");
        obstacle->get_transform()->set_position(Vector3{1, 1, 0});
        // A unit box scaled by 0.5 about (1, 1) reaches from 0.75 to 1.25, so it covers the middle
        // cell's point and none of its neighbours at 0 and 2.
        obstacle->get_transform()->set_localScale(Vector3{0.5f, 0.5f, 0.5f});
        obstacle->AddComponent<TarvoEngine::BoxCollider>();
        obstacle->set_layer(kObstacleLayer);

        qv::Ref<TarvoEngine::GameObject> go = Make("Board");
        go->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(-90, 0, 0));
        Add<Game::TouchReceiver>(go);
        qv::Ref<PuzzleItemSlidingPieces> board = Add<PuzzleItemSlidingPieces>(go);
        board->board = go->get_transform();
        qv::Ref<TarvoEngine::GameObject> corner = Make("Far Corner");
        // The corner fixes the cell spacing: with three columns the span of 2 is split into 3 - 1
        // = 2 gaps of one unit. It stays at (2, 2) whatever columns and rows are passed.
        corner->get_transform()->set_position(Vector3{2, 2, 0});
        board->farCorner = corner->get_transform();
        board->columns = columns;
        board->rows = rows;
        board->blockingLayers = 1 << kObstacleLayer;
        board->progressClip = progress;
        for (size_t i = 0; i < at.size(); ++i)
        {
            const std::string name = "Piece" + std::to_string(i);
            qv::Ref<TarvoEngine::GameObject> p = Make(name.c_str());
            p->get_transform()->set_position(at[i]);
            // At 0.8 a piece is smaller than its one-unit cell, so pieces in neighbouring cells
            // keep a gap of 0.2 and a touch on one cell's centre meets one piece at most.
            p->get_transform()->set_localScale(Vector3{0.8f, 0.8f, 0.8f});
            p->AddComponent<TarvoEngine::BoxCollider>();
            Add<Game::TouchReceiver>(p);
            qv::Ref<GridBlock> block = Add<GridBlock>(p);
            // The same block goes into the board's own list and the fixture's, so a later Occupy()
            // on pieces[i] is seen by the board.
            board->pieces->Add(block);
            pieces.push_back(block);
        }
        for (const auto& [column, row] : goals)
        {
            qv::Ref<PuzzleItemSlidingPieces::Target> target = qv::New<PuzzleItemSlidingPieces::Target>();
            target->column = column;
            target->row = row;
            board->targets->Add(target);
        }
        // Start comes after the grid size, mask, pieces and targets are all filled in, because it
        // builds the cells, drops bad targets and snaps the pieces from them. Tests can read nodes
        // as soon as Board() returns.
        board->Start();
        board->SetState(2);
        return board;
    }
    // Counts the directions in which the cell has a neighbour; both the grid's edge and a blocked
    // neighbour show up as null.
    static int Links(const qv::Ref<GridCell>& cell)
    {
        int n = 0;
        for (int d = 0; d < GridCell::kNeighbourCount; ++d)
            n += cell->Neighbour(d).IsNull() ? 0 : 1;
        return n;
    }
    qv::Ref<TarvoEngine::AudioClip> progress;
    std::vector<qv::Ref<GridBlock>> pieces;
};

TEST_F(SlidingPiecesTest, TheBoardLaysOutItsCellsShutsTheCoveredOneAndSnapsEachPieceToItsNearestCell)
{
    // Emptied before the board is built, so the scan for back-link errors below sees the lines of
    // this build alone.
    LogLines().clear();
    // Both points are off the grid on purpose: (0.1, 0.2) is nearest to cell (0, 0), and (1.6,
    // 2.3) to (2, 2) although its y lies past the last row.
    qv::Ref<PuzzleItemSlidingPieces> board = Board({Vector3{0.1f, 0.2f, 0}, Vector3{1.6f, 2.3f, 0}}, {});
    ASSERT_EQ(board->nodes->get_Count(), 9);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // Cells are stored column by column, the row running fastest: column 2, row 1 is at 1
            // + 2 * 3 = 7. Their names hold the column first, then the row.
            qv::Ref<GridCell> cell = board->nodes->get_Item(j + i * 3);
            const std::string name = std::string(Game::Names::kSlidingPiecesCellName) + std::to_string(i) +
                                     Game::Names::kSlidingPiecesCellSeparator + std::to_string(j);
            EXPECT_EQ(cell->get_gameObject()->get_name()->ToUtf8(), name);
            EXPECT_EQ(board->FindNode(Text(name.c_str())), cell);
            const Vector3 p = cell->get_transform()->get_position();
            EXPECT_NEAR(p.x, float(i), 1e-5f) << name;
            EXPECT_NEAR(p.y, float(j), 1e-5f) << name << ": rows along the board's z";
            const bool middle = i == 1 && j == 1;
            EXPECT_EQ(cell->blocked, middle) << name;
            // In a 3 x 3 grid a corner has two neighbours and an edge cell three, one of which is
            // the shut middle, so every open cell is left with two. The middle itself is linked to
            // nothing.
            EXPECT_EQ(Links(cell), middle ? 0 : 2) << name;
        }
    EXPECT_EQ(board->Node(0, 0)->Neighbour(3), board->Node(1, 0)) << "the next column";
    EXPECT_EQ(board->Node(0, 0)->Neighbour(1), board->Node(0, 1)) << "the next row";
    for (const std::string& line : LogLines())
        EXPECT_NE(line[0], '0') << "no back-link error: " << line;

    EXPECT_EQ(pieces[0]->anchorCell, board->Node(0, 0));
    EXPECT_EQ(pieces[1]->anchorCell, board->Node(2, 2));
    // The link must hold both ways: the piece knows its cell and the cell its piece.
    EXPECT_EQ(board->Node(2, 2)->occupant, pieces[1]);
    EXPECT_NEAR((pieces[1]->get_transform()->get_position() - Vector3{2, 2, 0}).get_magnitude(), 0.0f, 1e-4f);
    // Turning by -90 degrees about x takes the board's up (0, 1, 0) to (0, 0, -1). The pieces are
    // not rotated, so the normal reads the same in their own frame.
    EXPECT_NEAR(pieces[0]->dragPlaneNormal.z, -1.0f, 1e-5f) << "the board's up in the piece's frame";
    EXPECT_EQ(board->FindPiece(Text("Piece1")), pieces[1]);
}

TEST_F(SlidingPiecesTest, EmptiedTargetsPlayTheClipOnlyForANewBestAndAllOfThemSolve)
{
    qv::Ref<PuzzleItemSlidingPieces> none = Board({}, {});
    none->Update();
    EXPECT_TRUE(none->get_IsSolved()) << "no targets: solved in its first frame";

    pieces.clear();
    // Targets at (0, 0), (0, 2) and (2, 0); pieces on the first and the last.
    qv::Ref<PuzzleItemSlidingPieces> board = Board({Vector3{0, 0, 0}, Vector3{2, 0, 0}}, {{0, 0}, {0, 2}, {2, 0}});
    // Counted after Start and before the first Update, so the checks compare differences and do
    // not depend on what the pool already holds.
    const int before = PooledWith(progress);
    board->Update();
    EXPECT_EQ(PooledWith(progress), before + 1) << "one of three empty: a first best";
    // The clip follows the highest number of empty targets so far, not each change. The counts run
    // 1 at first, then 1, 2, 1, 2, 3, so only the moves reaching 2 and 3 for the first time add a
    // clip, and 3 of 3 also solves the board.
    const struct
    {
        const char* move;
        int piece, column, row;
        int clips; // heard so far after the move
        bool solved;
    } steps[] = {
        {"from one target onto another", 0, 0, 2, 1, false},
        {"a second target cleared", 1, 2, 1, 2, false},
        {"refilled", 1, 2, 0, 2, false},
        {"cleared again", 1, 2, 1, 2, false},
        {"the last one cleared", 0, 1, 2, 3, true},
    };
    for (const auto& s : steps)
    {
        // Occupy only moves the piece between cells; the board notices on its next Update, where
        // the empty targets are counted.
        pieces[size_t(s.piece)]->Occupy(board->Node(s.column, s.row));
        board->Update();
        EXPECT_EQ(PooledWith(progress), before + s.clips) << s.move;
        EXPECT_EQ(board->get_IsSolved(), s.solved) << s.move;
    }
}

TEST_F(SlidingPiecesTest, ATouchGoesToThePieceUnderItOrToTheCamera)
{
    qv::Ref<PuzzleItemSlidingPieces> board = Board({Vector3{0, 0, 0}, Vector3{2, 2, 0}}, {});
    qv::Ref<Game::TouchReceiver> own = board->get_gameObject()->GetComponent<Game::TouchReceiver>();
    qv::Ref<Game::TouchReceiver> camera = Game::GameController::get_Instance()->get_CameraTouchReceiver();
    // Touches are given to the board's own receiver, not the piece's, so it is the board that must
    // find what lies under them. (2, 2) is on piece 1, while (1, 0) is an open cell with no piece.
    own->AddTouch(TouchAt(Vector3{2, 2, 0}, 1));
    EXPECT_EQ(pieces[1]->get_gameObject()->GetComponent<Game::TouchReceiver>()->get_TouchCount(), 1);
    own->AddTouch(TouchAt(Vector3{1, 0, 0}, 2));
    EXPECT_EQ(camera->get_TouchCount(), 1) << "a miss goes to the camera";
    // Both touches have been passed on by now, so the board must keep neither.
    EXPECT_EQ(own->get_TouchCount(), 0);
}

TEST_F(SlidingPiecesTest, TooFewColumnsOrRowsBuildNothingAndATargetOutsideTheGridIsLeftOut)
{
    // One case for each dimension, since a grid with a single column or a single row has no gap to
    // derive a spacing from.
    for (const auto& [columns, rows] : {std::pair{1, 3}, std::pair{3, 1}})
    {
        LogLines().clear();
        pieces.clear();
        qv::Ref<PuzzleItemSlidingPieces> narrow = Board({Vector3{0, 0, 0}}, {}, columns, rows);
        EXPECT_EQ(narrow->nodes->get_Count(), 0) << columns << " x " << rows;
        // An empty target list solves a proper board on its first Update, as the test of emptied
        // targets shows. Without a grid the same empty list must not.
        narrow->Update();
        EXPECT_FALSE(narrow->get_IsSolved()) << "never solved";
        // Asserted rather than expected, because the next check reads the first warning.
        ASSERT_GE(WarningLines().size(), 1u);
        EXPECT_NE(WarningLines()[0].find(Game::Names::kSlidingPiecesNoGrid), std::string::npos) << WarningLines()[0];
    }

    LogLines().clear();
    pieces.clear();
    // Column 5 is outside 0 to 2, so this target is dropped with one warning naming the board; the
    // target at (0, 0) starts out covered by the piece.
    qv::Ref<PuzzleItemSlidingPieces> board = Board({Vector3{0, 0, 0}}, {{0, 0}, {5, 1}});
    ASSERT_EQ(WarningLines().size(), 1u);
    EXPECT_NE(WarningLines()[0].find(std::string(Game::Names::kSlidingPiecesBadTarget) + "Board"), std::string::npos);
    // Moving the piece off (0, 0) empties the one target that was kept. If the dropped one still
    // counted, the board could not be solved here.
    pieces[0]->Occupy(board->Node(0, 1));
    board->Update();
    EXPECT_TRUE(board->get_IsSolved()) << "the target inside the grid is empty";
}

TEST_F(SlidingPiecesTest, ASavedBlockFindsTheBuiltCellsAgain)
{
    qv::Ref<PuzzleItemSlidingPieces> board = Board({Vector3{0, 0, 0}}, {});
    // The record is taken at (2, 1) and the piece then moved away, so only loading can bring it
    // back there.
    pieces[0]->Occupy(board->Node(2, 1));
    qv::Ref<Game::SavedState> record = pieces[0]->CreateState();
    pieces[0]->SaveState(record);
    pieces[0]->Occupy(board->Node(0, 0));
    pieces[0]->LoadState(record, 1);
    EXPECT_EQ(pieces[0]->anchorCell, board->Node(2, 1));
    EXPECT_EQ(board->Node(2, 1)->occupant, pieces[0]);
    // Loading must also release the cell the piece was on, or two cells would claim it. IsLive
    // covers an occupant that is null as well as one that is destroyed.
    EXPECT_FALSE(qv::IsLive(board->Node(0, 0)->occupant.get()));
}
} // namespace SlidingPiecesTests
} // namespace GameTest
