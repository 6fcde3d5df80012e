// The Lab level's start. Its master hears its own scene's load: the notification that ends the
// integration, after the scene woke and before any Start, runs the first four puzzles' "Start"s.
// Its one graph state saver, beside LabComponent: a save through the save manager carries the
// published fields of all eight graphs (the master's and the seven nested ones under their field
// paths), a fresh level takes every one back through LoadCurrentLevelState, and the restored
// cutscenePlayed keeps the master's late start from playing the opening again.
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/Lab.graph.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <set>
#include <string>
#include <vector>

namespace GameTest::LabLevelStartCases
{
// Every field the Lab's saver keeps: (path, name). The workbench and ferrofluid graphs publish none.
const std::vector<std::pair<std::string, std::string>> kSavedFields = {
    {"(graph)", "cutscenePlayed"},      {"LAB_Cabinet", "hatchState"},       {"LAB_Cabinet", "secondAnimDone"},
    {"LAB_Cabinet", "firstAnimDone"},   {"LAB_Cabinet", "piece1Held"},       {"LAB_Cabinet", "piece2Held"},
    {"LAB_Cabinet", "piece3Held"},      {"LAB_Cabinet", "piece1Placed"},     {"LAB_Cabinet", "piece2Placed"},
    {"LAB_Cabinet", "piece3Placed"},    {"LAB_Cabinet", "closedUnlockDone"}, {"LAB_Cabinet", "openUnlockDone"},
    {"LAB_Power", "FirstStage"},        {"LAB_Power", "FourthReceiverDone"}, {"LAB_Table", "TrackedItemSolved"},
    {"LAB_Table", "GogglesCuePending"}, {"LAB_Kinet", "MovieSequenceDone"},  {"LAB_Kinet", "MoviePlaying"},
    {"LAB_Hub", "introFocused"},
};

class LabLevelStartTest : public SaveSceneFixture
{
  protected:
    // The Lab level's graph part: the master object with its two event sources, and the one host
    // with LabComponent and its saver, woken as a scene load wakes them.
    struct Level
    {
        qv::Ref<TarvoEngine::GameObject> master;
        qv::Ref<TarvoEngine::GameObject> host;
        qv::Ref<Game::GraphStartEvent> start;
        qv::Ref<Game::LabComponent> lab;
    };
    // Woken, as a scene load leaves it before its Starts; `started`: its own Start run too.
    Level MakeLevel(bool started = true)
    {
        Level level;
        level.master = Make("Graph Master");
        Add<Game::GraphMasterComponent>(level.master);
        level.start = Add<Game::GraphStartEvent>(level.master);
        Add<Game::LevelLoadEvent>(level.master);
        level.host = Make("Lab.Graph");
        level.lab = Add<Game::LabComponent>(level.host);
        Add<Game::GraphStateSaver>(level.host);
        if (started)
            level.lab->Start();
        return level;
    }
    // The object that holds a field of the path: the master's logic or one of its nested graphs.
    static System::Object* Holder(const Level& level, const std::string& path)
    {
        System::Object* root = level.lab->logic.get();
        return path == "(graph)" ? root : FieldOf<qv::Ref<System::Object>>(root, path.c_str()).get();
    }
    static int32_t Value(const Level& level, const std::pair<std::string, std::string>& f)
    {
        System::Object* o = Holder(level, f.first);
        return f.second == "hatchState" ? FieldOf<int32_t>(o, "hatchState") : FieldOf<bool>(o, f.second.c_str());
    }
    static void Flip(const Level& level, const std::pair<std::string, std::string>& f)
    {
        System::Object* o = Holder(level, f.first);
        if (f.second == "hatchState")
            FieldOf<int32_t>(o, "hatchState") += 2;
        else
            FieldOf<bool>(o, f.second.c_str()) = !FieldOf<bool>(o, f.second.c_str());
    }
    // The late start of the master's graph set, as the level's first frame ends.
    static void FirstFrame(const Level& level)
    {
        level.start->Start();
        level.start->LateUpdate();
    }
    static size_t OpeningTries()
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find("Trigger Cutscene: the controller, cutscene, camera or end face object is missing") !=
                 std::string::npos;
        return n;
    }
};

TEST_F(LabLevelStartTest, TheMasterHearsItsOwnLoadBeforeAnyStartAndStartsTheFirstPuzzles)
{
    qv::Ref<Game::GameController> controller = Wake(Add<Game::GameController>(Make("Game Controller")));
    RestoreStartupSwitches();
    Level level = MakeLevel(false);
    System::Object* ferroFluid = Holder(level, "Lab_FerroFluid");
    qv::Ref<Game::DelayNode> touchBlock = FieldOf<qv::Ref<Game::DelayNode>>(ferroFluid, "delay1");
    EXPECT_FALSE(touchBlock->HoldsInputBlock());
    NotifySceneLoaded(21, static_cast<int32_t>(TarvoEngine::SceneManagement::LoadSceneMode::Single));
    // The ferrofluid pool's "Start" blocks touches for 5 s (the workbench's, power's and cabinet's are
    // delays of no length, which hold nothing).
    EXPECT_TRUE(touchBlock->HoldsInputBlock()) << "the master did not hear its own load";
    EXPECT_EQ(controller->InputBlockCount(), 1);
}

TEST_F(LabLevelStartTest, EveryGraphsPublishedFieldComesBackAndAResumedLabPlaysNoOpening)
{
    qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
    Wake(Add<Game::GameController>(managers))->set_CurrentLevelName(Text("Lab"));
    RestoreStartupSwitches();
    AddSavePath(managers);
    // A new Lab: its late start goes for the opening (the scene has none to play here, so the node
    // says so) and the flag stays false.
    Level first = MakeLevel();
    saver->CollectSaveables();
    LogLines().clear();
    FirstFrame(first);
    EXPECT_EQ(OpeningTries(), 1u);
    EXPECT_FALSE(first.lab->logic->cutscenePlayed);

    std::vector<int32_t> saved;
    for (const auto& f : kSavedFields)
    {
        Flip(first, f);
        saved.push_back(Value(first, f));
    }
    qv::Ref<Game::GraphStateSaverState> record =
        qv::Cast<Game::GraphStateSaverState>(first.host->GetComponent<Game::GraphStateSaver>()->CaptureState());
    std::set<std::pair<std::string, std::string>> recorded;
    for (const GraphRecordEntry& e : EntriesOf(record))
        recorded.insert({std::get<0>(e), std::get<1>(e)});
    const std::set<std::pair<std::string, std::string>> expected(kSavedFields.begin(), kSavedFields.end());
    EXPECT_EQ(recorded, expected);
    progress->RequestSave();
    ASSERT_TRUE(Saved());
    TarvoEngine::Object::DestroyImmediate(first.master);
    TarvoEngine::Object::DestroyImmediate(first.host);

    // The resumed Lab: the level manager's first-frame step collects and restores before the late
    // start, which then finds the opening played.
    Level resumed = MakeLevel();
    saver->CollectSaveables();
    FailedAsserts asserts;
    ASSERT_TRUE(saver->LoadCurrentLevelState());
    EXPECT_TRUE(asserts.empty()) << asserts[0];
    for (size_t i = 0; i < kSavedFields.size(); ++i)
        EXPECT_EQ(Value(resumed, kSavedFields[i]), saved[i]) << kSavedFields[i].first << "/" << kSavedFields[i].second;
    LogLines().clear();
    FirstFrame(resumed);
    EXPECT_EQ(OpeningTries(), 0u) << "a resumed Lab replays its opening";
    EXPECT_TRUE(resumed.lab->logic->cutscenePlayed);
}
} // namespace GameTest::LabLevelStartCases
