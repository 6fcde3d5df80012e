// The button maze on a 3 x 3 grid of tiles with the start at a corner and a four-tile solution:
// presses that do and do not extend the path, the enter plate with only the start, the walks that
// undo (short, wrong) and the one that solves (the extra tile popped up, everything locked, one solve
// clip by index), the hint ended by the first press on a start neighbour, the reveal sequences, a
// walk replaced by SetPuzzle ignoring its late completions, a press meeting an empty path, empty
// tile entries, and the record with names that no longer resolve.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButtonMaze.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"
#include "Tests/Game/MaterialTestSupport.h"

namespace GameTest::ButtonMazeSuite
{
using TarvoEngine::Vector3;

// Plays a small maze by sending tile and plate presses as messages and then updating tiles and
// token by hand. Build wires the scene in dependency order: tiles, their neighbours, solution,
// plate, token and last the maze. The path grows through presses, a press on the plate starts the
// walk, and flips and token arrivals during Frames carry it on until RunWalk sees it end. Two
// lists record what happens on the way: arrivals keeps the token's position at each arrival, and
// revealedAfter keeps how many tiles were still turning when a reveal was reported.
class ButtonMazeTest : public MaterialFixture
{
  protected:
    // Tiles "T<x><z>" at (x, 0, z), neighbours along x and z; the start T00, the solution T00 T10
    // T20 T21 on "Solution" (home "Home"), the plate "Enter", a fast token; with `start` the maze's
    // Start runs.
    void Build(bool start = true, bool withStart = true, bool nullEntry = false)
    {
        for (int x = 0; x < 3; ++x)
            for (int z = 0; z < 3; ++z)
            {
                const std::string name = "T" + std::to_string(x) + std::to_string(z);
                qv::Ref<TarvoEngine::GameObject> go = Make(name.c_str());
                go->get_transform()->set_position(Vector3{float(x), 0, float(z)});
                RendererOn(go, 1);
                tiles[x][z] = Add<Game::TurnToken>(go);
            }
        // A second pass, because a tile's neighbours must exist before they can be listed. The
        // bounds check leaves the corner T00 with two neighbours, T10 and T01, and the middle T11
        // with four; diagonals do not count.
        for (int x = 0; x < 3; ++x)
            for (int z = 0; z < 3; ++z)
            {
                std::vector<qv::Ref<TarvoEngine::GameObject>> n;
                for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    if (x + dx >= 0 && x + dx < 3 && z + dz >= 0 && z + dz < 3)
                        n.push_back(tiles[x + dx][z + dz]->get_gameObject());
                tiles[x][z]->neighbours = Game::GameObjectArray::New(int32_t(n.size()));
                for (size_t i = 0; i < n.size(); ++i)
                    tiles[x][z]->neighbours->Data()[i] = n[i];
                // Started only once its neighbour list is filled.
                tiles[x][z]->Start();
            }
        solution = LinkSet("Solution", {{0, 0}, {1, 0}, {2, 0}, {2, 1}});
        plate = Add<Game::PushPlate>(Make("Enter"));
        plate->Start();
        qv::Ref<TarvoEngine::GameObject> mover = Make("Token");
        mover->get_transform()->set_position(Vector3{0, 0.5f, 0});
        token = Add<Game::PathMover>(mover);
        // At 100 units a second the token crosses the 1 unit between tiles in 0.01 s, well within
        // one frame of 0.1 s, so the flips and not the token set the pace of a walk.
        token->speed = 100.0f;
        token->Start();
        token->arrived = qv::MakeDelegateFromLambda<Game::MechanismCallback>(
            [this] { arrivals.push_back(token->get_transform()->get_position()); });

        maze = Add<Game::PuzzleItemButtonMaze>(Make("Maze"));
        // With nullEntry the array has a tenth place that the loop below leaves empty.
        maze->buttons = Game::TurnTokenArray::New(9 + (nullEntry ? 1 : 0));
        // The index runs along z first: i = 5 is tiles[1][2], the tile T12.
        for (int i = 0; i < 9; ++i)
            maze->buttons->Data()[i] = tiles[i / 3][i % 3];
        maze->startButton = withStart ? tiles[0][0] : nullptr;
        maze->enterButton = plate;
        maze->solution = solution;
        maze->token = token;
        maze->solveSounds = Game::AudioClipArray::New(2);
        maze->solveSounds->Data()[0] = Clip("solve0.wav", 1.0f);
        maze->solveSounds->Data()[1] = Clip("solve1.wav", 1.0f);
        // The index picks the second clip, so a maze that ignored it and played the first would be
        // noticed.
        maze->solveSoundIndex = 1;
        // Stores the number of turning tiles at the moment of the event. The list's length then
        // tells how often it was raised, and its values whether it came too early.
        maze->add_TilesRevealed(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { revealedAfter.push_back(Turning()); }));
        if (start)
        {
            maze->Start();
            maze->SetState(2);
        }
    }
    // Reads the tile grid, so it can be used only after the tiles are made. The cells' order is
    // the order of the solution.
    qv::Ref<Game::LinkSet> LinkSet(const char* name, std::vector<std::pair<int, int>> cells)
    {
        qv::Ref<Game::LinkSet> set = Add<Game::LinkSet>(Make(name));
        set->anchor = Make((std::string(name) + " Home").c_str());
        set->links = Game::GameObjectArray::New(int32_t(cells.size()));
        for (size_t i = 0; i < cells.size(); ++i)
            set->links->Data()[i] = tiles[cells[i].first][cells[i].second]->get_gameObject();
        return set;
    }
    // A whole tap, finger down and up with the same touch, sent straight to the component's
    // handlers without going through a touch receiver.
    static void Press(const qv::Ref<Game::PuzzleItem>& item)
    {
        qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
        item->SendMessage(Text("OnTouchAdded"), touch);
        item->SendMessage(Text("OnTouchRemoved"), touch);
    }
    void PressTiles(const std::vector<std::pair<int, int>>& cells)
    {
        for (auto [x, z] : cells)
            Press(tiles[x][z]);
    }
    // Frames of 0.1 s: every tile, then the token.
    void Frames(int n)
    {
        // The token is updated after the tiles, so a move that a finished flip hands to it can
        // begin in the same frame.
        s_DeltaTime = 0.1f;
        for (int i = 0; i < n; ++i)
        {
            for (auto& row : tiles)
                for (auto& t : row)
                    t->Update();
            token->Update();
        }
    }
    void RunWalk()
    {
        // The limit of 200 frames, 20 s of game time, keeps a walk that never ends from hanging
        // the test; the caller then sees get_IsWalking still true.
        for (int i = 0; i < 200 && maze->get_IsWalking(); ++i)
            Frames(1);
    }
    int Turning() const
    {
        int n = 0;
        for (const auto& row : tiles)
            for (const auto& t : row)
                n += t->get_IsTurning() ? 1 : 0;
        return n;
    }
    // Names in path order, so one comparison covers length, order and content, and a failure
    // prints readable tiles.
    std::vector<std::string> PathNames() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < maze->get_PathCount(); ++i)
            out.push_back(maze->PathAt(i)->get_gameObject()->get_name()->ToUtf8());
        return out;
    }
    static size_t MazeWarnings() { return WarningLines().size(); }
    // The tiles' and the plate's states, all equal to `state`.
    bool AllInState(int32_t state) const
    {
        for (const auto& row : tiles)
            for (const auto& t : row)
                if (t->get_State() != state)
                    return false;
        // The plate is included because the maze locks and unlocks it together with its tiles.
        return plate->get_State() == state;
    }

    qv::Ref<Game::TurnToken> tiles[3][3];
    qv::Ref<Game::LinkSet> solution;
    qv::Ref<Game::PushPlate> plate;
    qv::Ref<Game::PathMover> token;
    qv::Ref<Game::PuzzleItemButtonMaze> maze;
    std::vector<Vector3> arrivals;
    std::vector<int> revealedAfter;
};

TEST_F(ButtonMazeTest, PressesExtendThePathOnlyFromItsLastTileToANewNeighbour)
{
    Build();
    const struct
    {
        const char* what;
        std::vector<std::pair<int, int>> presses;
        std::vector<std::string> path;
        // The maze is built once and the cases run on it in turn, so their order counts: the first
        // must leave the path at T00 for the second to start from. There T10 extends it, and T00,
        // though a neighbour of T10, is refused because it is already in the path.
        std::pair<int, int> poppedUp;
    } cases[] = {{"a non-neighbour", {{1, 1}}, {"T00"}, {1, 1}},
                 {"a neighbour, then the start already in the path", {{1, 0}, {0, 0}}, {"T00", "T10"}, {0, 0}}};
    for (const auto& c : cases)
    {
        PressTiles(c.presses);
        EXPECT_EQ(PathNames(), c.path) << c.what;
        EXPECT_FALSE(tiles[c.poppedUp.first][c.poppedUp.second]->get_IsPushed()) << c.what << ": popped back up";
    }
    EXPECT_TRUE(tiles[1][0]->get_IsPushed()) << "a path tile stays down";
}

TEST_F(ButtonMazeTest, TheEnterPlateWalksThePathAndSolvesOrUndoesItBackToTheStart)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<int, int>> presses;
        bool solved;
        // The token stops at the tile that settles the matter. For T00 T01 T02 that is T01, the
        // first wrong one, and T02 is never reached; for the path with one extra it is T21, where
        // the solution is complete.
        std::pair<int, int> end; // where the token's walk ends; (-1, -1): no walk
    } cases[] = {
        {"start only", {}, false, {-1, -1}},
        {"correct but two tiles short", {{1, 0}}, false, {1, 0}},
        {"wrong second tile", {{0, 1}, {0, 2}}, false, {0, 1}},
        {"the solution plus one extra", {{1, 0}, {2, 0}, {2, 1}, {2, 2}}, true, {2, 1}},
    };
    for (const auto& c : cases)
    {
        // A fresh grid, token and maze for each case, so no pushed or flipped tile carries over.
        // The arrivals list belongs to the fixture and has to be emptied separately.
        Build();
        arrivals.clear();
        PressTiles(c.presses);
        Press(plate);
        // The start tile alone is no path to walk: the plate does nothing then, and the maze stays
        // active.
        EXPECT_EQ(maze->get_IsWalking(), !c.presses.empty()) << c.what;
        if (!c.presses.empty())
        {
            EXPECT_TRUE(AllInState(0)) << c.what << ": locked while walking";
        }
        RunWalk();
        ASSERT_FALSE(maze->get_IsWalking()) << c.what;
        EXPECT_EQ(maze->get_IsSolved(), c.solved) << c.what;
        // The token is faster than the flips: it also empties its queue on the way.
        ASSERT_EQ(arrivals.empty(), c.end.first < 0) << c.what;
        if (!arrivals.empty())
        {
            // Only the last arrival is compared, as the number of those before it depends on
            // timing.
            EXPECT_NEAR(arrivals.back().x, float(c.end.first), 1e-4f) << c.what << ": where the walk ends";
            EXPECT_NEAR(arrivals.back().z, float(c.end.second), 1e-4f) << c.what;
        }
        if (c.solved)
        {
            // Solving empties the path, while an undone walk leaves the start tile in it, ready
            // for the next try.
            EXPECT_EQ(maze->get_PathCount(), 0) << c.what;
            EXPECT_FALSE(tiles[2][2]->get_IsPushed()) << c.what << ": the extra tile popped up";
            // The extra tile must be neither down nor flipped, since the walk ended before it;
            // T21, the last of the solution, stays flipped.
            EXPECT_FALSE(tiles[2][2]->get_IsTurned()) << c.what;
            EXPECT_TRUE(tiles[2][1]->get_IsTurned()) << c.what;
            EXPECT_TRUE(AllInState(0)) << c.what;
            EXPECT_EQ(PooledWith(maze->solveSounds->Data()[1]), 1) << c.what;
            EXPECT_EQ(PooledWith(maze->solveSounds->Data()[0]), 0) << c.what << ": one clip by index";
        }
        else
        {
            EXPECT_EQ(PathNames(), (std::vector<std::string>{"T00"})) << c.what;
            EXPECT_TRUE(AllInState(2)) << c.what << ": active again";
            // This includes the start tile: it is in the path without being pushed.
            for (const auto& row : tiles)
                for (const auto& t : row)
                    EXPECT_FALSE(t->get_IsPushed()) << c.what;
            // The token was made without a parent, so null is the parent it must get back.
            EXPECT_EQ(token->get_transform()->get_parent().get(), nullptr) << c.what << ": back on its own parent";
            EXPECT_EQ(PooledWith(maze->solveSounds->Data()[1]), 0) << c.what;
        }
    }
}

TEST_F(ButtonMazeTest, TheFirstPressOnAStartNeighbourEndsTheHintUntilSetPuzzle)
{
    Build();
    maze->StartHint();
    EXPECT_TRUE(tiles[1][0]->get_IsPulsing());
    EXPECT_TRUE(tiles[0][1]->get_IsPulsing());
    EXPECT_FALSE(tiles[1][1]->get_IsPulsing());
    PressTiles({{0, 1}});
    // One press ends the hint for both neighbours, also for T10, which was not touched.
    EXPECT_FALSE(maze->get_HintActive());
    EXPECT_FALSE(tiles[1][0]->get_IsPulsing());
    EXPECT_FALSE(tiles[0][1]->get_IsPulsing());
    // Asking again changes nothing, because a finished hint can be renewed only by SetPuzzle.
    maze->StartHint();
    EXPECT_FALSE(tiles[1][0]->get_IsPulsing()) << "the hint is over";

    maze->SetPuzzle(solution->get_gameObject(), tiles[0][0]->get_gameObject());
    EXPECT_TRUE(maze->get_HintActive());
    // SetPuzzle merely allows the hint again; the pulsing starts with this call. T01 is still down
    // from the press above and is left out, so only T10 pulses.
    maze->StartHint();
    EXPECT_TRUE(tiles[1][0]->get_IsPulsing());
    EXPECT_FALSE(tiles[0][1]->get_IsPulsing()) << "still down: it cannot be used";
    EXPECT_TRUE(tiles[0][0]->startsTurned) << "the start tile's flag";
}

TEST_F(ButtonMazeTest, ARevealSequenceRaisesTilesRevealedOnceAfterItsLastTile)
{
    Build();
    // An empty sequence has no last tile whose end could raise the event, so none may come.
    maze->revealSequenceA = Game::TurnTokenArray::New(0);
    maze->RevealSequenceA();
    Frames(10);
    EXPECT_TRUE(revealedAfter.empty()) << "over no tiles nothing is raised";

    maze->revealSequenceB = Game::TurnTokenArray::New(3);
    for (int i = 0; i < 3; ++i)
        maze->revealSequenceB->Data()[i] = tiles[i][2];
    maze->RevealSequenceB();
    // Checked before a frame has run: the call itself starts the first tile, and the others wait
    // for their turn.
    EXPECT_EQ(Turning(), 1) << "one tile after the other";
    Frames(30);
    // One entry means one event, and its value 0 means that the last tile had finished turning by
    // then. The 30 frames give the three tiles 3 s.
    EXPECT_EQ(revealedAfter, (std::vector<int>{0})) << "once, with no tile still turning";
}

TEST_F(ButtonMazeTest, AWalkReplacedBySetPuzzleIgnoresItsLateCompletions)
{
    Build();
    // Made after Build, which fills the grid it takes its tiles from.
    qv::Ref<Game::LinkSet> other = LinkSet("Other Solution", {{2, 2}, {2, 1}});
    PressTiles({{1, 0}, {2, 0}, {2, 1}});
    Press(plate);
    // One frame puts the walk under way, with flips still to finish, so that completions are due
    // after the puzzle has been replaced.
    Frames(1);
    maze->SetPuzzle(other->get_gameObject(), tiles[2][2]->get_gameObject());
    EXPECT_EQ(PathNames(), (std::vector<std::string>{"T22"}));
    // 6 s in which leftovers of the old walk could still arrive. One that was obeyed would change
    // the path, flip T20 or lock the tiles again.
    Frames(60);
    EXPECT_EQ(PathNames(), (std::vector<std::string>{"T22"})) << "no late flip, return or arrival touched it";
    EXPECT_FALSE(maze->get_IsSolved());
    EXPECT_FALSE(tiles[2][0]->get_IsTurned()) << "the old walk flipped no further";
    EXPECT_TRUE(AllInState(2));
}

TEST_F(ButtonMazeTest, APressMeetingAnEmptyPathIsReportedOnceAndEmptyTileEntriesAreSkipped)
{
    // Set up before Build, because the first two reports come while the maze is being started and
    // activated.
    FailedAsserts asserts;
    // Taken as a baseline, so that only warnings from here on are counted.
    const size_t before = MazeWarnings();
    Build(true, false, true);
    ASSERT_EQ(asserts.size(), 2u);
    EXPECT_NE(asserts[0].find("no start tile on Maze"), std::string::npos) << asserts[0];
    EXPECT_NE(asserts[1].find("an empty tile entry is skipped on Maze"), std::string::npos) << asserts[1];
    // Two presses but one more report. With no path there is nothing to extend, so the tile also
    // pops back up.
    PressTiles({{1, 0}, {0, 1}});
    ASSERT_EQ(asserts.size(), 3u) << "once";
    EXPECT_NE(asserts[2].find("a tile pressed with no path"), std::string::npos) << asserts[2];
    EXPECT_FALSE(tiles[1][0]->get_IsPushed());
    maze->SetState(1);
    EXPECT_TRUE(AllInState(1)) << "the state goes past the empty entry";
    // Three in total: the second trip over the empty entry, made by SetState(1), adds none.
    EXPECT_EQ(MazeWarnings() - before, 3u);
}

TEST_F(ButtonMazeTest, TheRecordRestoresStartSolutionAndHintAndKeepsTheSceneForNamesThatDoNotResolve)
{
    Build();
    qv::Ref<Game::LinkSet> other = LinkSet("Other Solution", {{2, 2}, {2, 1}});
    maze->SetPuzzle(other->get_gameObject(), tiles[2][2]->get_gameObject());
    // T21 is a neighbour of the start T22, so this press ends the hint, and the record has to
    // store it as inactive.
    PressTiles({{2, 1}});
    qv::Ref<Game::SavedState> record = maze->CreateState();
    EXPECT_EQ(System::Xml::Serialization::XmlSerializer::XmlTypeName(record->GetClass()),
              Game::Names::kPuzzleItemButtonMazeStateRecord);
    maze->SaveState(record);
    // The same object seen as its own type: changes made through s below are what LoadState gets
    // through record.
    qv::Ref<Game::PuzzleItemButtonMaze::State> s = qv::As<Game::PuzzleItemButtonMaze::State>(record);
    EXPECT_EQ(s->startButtonName->ToUtf8(), "T22");
    EXPECT_EQ(s->solutionName->ToUtf8(), "Other Solution");
    EXPECT_FALSE(s->hintActive);

    // Start tile and solution fall back separately: with only the tile missing, the saved solution
    // is still taken. In the last case both names belong to existing objects, but "Solution" has
    // no tile component and "T11" no link set, which counts as not found.
    const struct
    {
        const char* what;
        const char* start;
        const char* solution;
        const char* keptStart;
        const char* keptSolution;
        std::vector<std::string> reports;
    } cases[] = {
        {"both resolve", "T22", "Other Solution", "T22", "Other Solution", {}},
        {"a start tile that is gone",
         "Nowhere",
         "Other Solution",
         "T00",
         "Other Solution",
         {"the saved start tile \"Nowhere\" is not found, the scene's is kept, on Maze"}},
        {"objects without the components",
         "Solution",
         "T11",
         "T00",
         "Solution",
         {"the saved start tile \"Solution\" is not found, the scene's is kept, on Maze",
          "the saved solution \"T11\" is not found, the scene's is kept, on Maze"}},
    };
    for (const auto& c : cases)
    {
        FailedAsserts asserts;
        // Puts the maze back on T00 and its first solution, so that a kept value can be told from
        // a loaded one. It also makes the hint active again, so finding it inactive afterwards
        // shows that the record's value was applied.
        maze->SetPuzzle(solution->get_gameObject(), tiles[0][0]->get_gameObject());
        s->startButtonName = Text(c.start);
        s->solutionName = Text(c.solution);
        maze->LoadState(record, 1);
        EXPECT_EQ(maze->startButton->get_gameObject()->get_name()->ToUtf8(), c.keptStart) << c.what;
        EXPECT_EQ(maze->solution->get_gameObject()->get_name()->ToUtf8(), c.keptSolution) << c.what;
        // Loading starts the path over with the tile that was settled on, saved or kept, so the
        // next press has something to extend.
        EXPECT_EQ(PathNames(), (std::vector<std::string>{c.keptStart})) << c.what << ": never empty";
        EXPECT_FALSE(maze->get_HintActive()) << c.what;
        ASSERT_EQ(asserts.size(), c.reports.size()) << c.what;
        for (size_t i = 0; i < c.reports.size(); ++i)
            EXPECT_NE(asserts[i].find(c.reports[i]), std::string::npos) << asserts[i];
    }
}
} // namespace GameTest::ButtonMazeSuite
