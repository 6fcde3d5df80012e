// The graph state saver: what a save takes from a graph (published bool, text and int fields of each
// logic object's own class, nested graphs under their field paths), a record carried through the
// save file's XML and applied to a fresh graph, entries that no longer fit their field, same-named
// nested graphs kept apart by their paths, StateLoaded for any record, and the tutorial's flags, from
// a slot file of its own too.
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Graphs/Tutorial/tutorial.graph.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Camera/SaverProbeGraph.graph.h"
#include "Tests/Game/Camera/SaverTwinMaster.graph.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <set>
#include <tuple>

// Written by the build (tarvo_build_paths): this folder, where the slot files below are kept.
extern const char kTarvoGameTestFixtures[];

namespace GameTest::GraphStateSaverCases
{
#define GAME_TEST_SAVER_BASE_LOGIC_FIELDS(F)                                                                           \
    F(public, bool, baseFlag, )                                                                                        \
    F(public, int32_t, baseCount, )
class SaverBaseLogic : public Game::LogicNode
{
    QV_CLASS(SaverBaseLogic, Game::LogicNode)
    QV_FIELDS(SaverBaseLogic, GAME_TEST_SAVER_BASE_LOGIC_FIELDS)
};
#undef GAME_TEST_SAVER_BASE_LOGIC_FIELDS

#define GAME_TEST_SAVER_DERIVED_LOGIC_FIELDS(F)                                                                        \
    F(public, bool, ownFlag, )                                                                                         \
    F(private, qv::Ref<SaverDerivedLogic>, loop, )
// Its private `loop` may hold the object itself: a walk never enters an object twice.
class SaverDerivedLogic final : public SaverBaseLogic
{
    QV_CLASS(SaverDerivedLogic, SaverBaseLogic)
    QV_FIELDS(SaverDerivedLogic, GAME_TEST_SAVER_DERIVED_LOGIC_FIELDS)
  public:
    void SetLoop(qv::Ref<SaverDerivedLogic> l) { loop = l; }
};
#undef GAME_TEST_SAVER_DERIVED_LOGIC_FIELDS
} // namespace GameTest::GraphStateSaverCases

QV_DEFINE_TYPE(GameTest::GraphStateSaverCases::SaverBaseLogic, "GameTest", "SaverBaseLogic") {}
QV_DEFINE_TYPE(GameTest::GraphStateSaverCases::SaverDerivedLogic, "GameTest", "SaverDerivedLogic") {}

namespace GameTest::GraphStateSaverCases
{
using Entry = GraphRecordEntry;

class GraphStateSaverTest : public GameFixture
{
  protected:
    // A probe graph with its saver; the nested graphs are reached through their private fields.
    struct Probe
    {
        qv::Ref<Game::SaverProbeGraphComponent> component;
        qv::Ref<Game::GraphStateSaver> saver;
        qv::Ref<Game::SaverProbeGraph> logic;
        Game::SaverLeafGraph* leaf;
        Game::SaverMiddleGraph* middle;
        Game::SaverDeepLeafGraph* deep;
    };
    Probe MakeProbe(const char* name)
    {
        Probe p;
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        p.component = Add<Game::SaverProbeGraphComponent>(go);
        p.saver = Add<Game::GraphStateSaver>(go);
        p.logic = p.component->logic;
        p.leaf = FieldOf<qv::Ref<Game::SaverLeafGraph>>(p.logic.get(), "inner").get();
        p.middle = FieldOf<qv::Ref<Game::SaverMiddleGraph>>(p.logic.get(), "middle").get();
        p.deep = FieldOf<qv::Ref<Game::SaverDeepLeafGraph>>(p.middle, "inner").get();
        return p;
    }
    static qv::Ref<Game::GraphStateSaverState> Save(const Probe& p)
    {
        qv::Ref<Game::GraphStateSaverState> record = qv::Cast<Game::GraphStateSaverState>(p.saver->CreateState());
        p.saver->SaveState(record);
        return record;
    }
    static void SetProbe(const Probe& p, bool flag, const char* text, int32_t number)
    {
        p.logic->flag = flag;
        p.logic->text = Text(text);
        p.logic->number = number;
    }
};

TEST_F(GraphStateSaverTest, ASaveTakesPublishedBoolTextAndIntFieldsOfEachObjectUnderItsPath)
{
    Probe p = MakeProbe("Probe Graph");
    SetProbe(p, true, "seen", 7);
    p.logic->ratio = 0.5f;
    p.logic->target = p.component->get_gameObject();
    FieldOf<bool>(p.logic.get(), "hidden") = true;
    p.leaf->armed = true;
    p.leaf->count = 3;
    p.middle->depth = true;
    p.deep->note = Text("deep");
    // Per list, in the class's field order: the root, then each nested field's object under its
    // field path (the bare name one level down), depth first. The float, the object, the private
    // variable and the nodes' and graphs' own state are not there.
    EXPECT_EQ(EntriesOf(Save(p)), (std::vector<Entry>{{"(graph)", "flag", "true"},
                                                      {"inner", "armed", "true"},
                                                      {"middle", "depth", "true"},
                                                      {"middle/inner", "armed", "false"},
                                                      {"(graph)", "text", "seen"},
                                                      {"middle/inner", "note", "deep"},
                                                      {"(graph)", "number", "7"},
                                                      {"inner", "count", "3"}}));
}

TEST_F(GraphStateSaverTest, ARecordReadBackFromASaveFileRestoresAFreshGraphAndLeavesTheRest)
{
    Probe first = MakeProbe("First Graph");
    SetProbe(first, true, "", 42);
    first.logic->text = nullptr; // a null text travels as null
    first.logic->ratio = 0.25f;
    first.middle->depth = true;
    qv::Ref<Game::GraphStateSaverState> record = ThroughSaveFile(first.saver);
    ASSERT_FALSE(record.IsNull()) << "the record comes back as its own class";
    EXPECT_EQ(EntriesOf(record), EntriesOf(Save(first)));

    Probe second = MakeProbe("Second Graph");
    second.logic->text = Text("before");
    second.logic->ratio = 2.0f;
    FailedAsserts asserts;
    second.saver->LoadState(record, 1);
    EXPECT_TRUE(asserts.empty()) << "every entry finds its field under its own path";
    EXPECT_TRUE(second.logic->flag);
    EXPECT_TRUE(second.logic->text.IsNull());
    EXPECT_EQ(second.logic->number, 42);
    EXPECT_TRUE(second.middle->depth);
    EXPECT_FLOAT_EQ(second.logic->ratio, 2.0f) << "a float is not restored";
}

TEST_F(GraphStateSaverTest, InheritedFieldsAreNotSavedAndACycleIsWalkedOnce)
{
    qv::Ref<SaverDerivedLogic> logic = qv::New<SaverDerivedLogic>();
    logic->baseFlag = true;
    logic->baseCount = 5;
    logic->ownFlag = true;
    logic->SetLoop(logic);
    qv::Ref<Game::GraphStateSaverState> record = qv::New<Game::GraphStateSaverState>();
    Game::GraphStateSaver::Collect(logic, Text("root"), record);
    EXPECT_EQ(EntriesOf(record), (std::vector<Entry>{{"root", "ownFlag", "true"}}));
}

// Entries that do not fit the probe's root object: each asserts once naming the field, warns on
// the saver's object and changes nothing.
struct UnfitCase
{
    const char* label;
    int kind; // 0 bool, 1 text, 2 int
    const char* field;
};
const UnfitCase kUnfitCases[] = {
    {"a field gone", 0, "vanished"},
    {"a bool entry for the int field", 0, "number"},
    {"an int entry for the text field", 2, "text"},
    {"a text entry for the bool field", 1, "flag"},
    {"an int entry for the private variable", 2, "hidden"},
    {"a bool entry for the float field", 0, "ratio"},
};

TEST_F(GraphStateSaverTest, AnEntryWhoseFieldIsGoneOrRetypedAssertsWarnsAndLeavesTheGraph)
{
    Probe p = MakeProbe("Unfit Graph");
    for (const UnfitCase& c : kUnfitCases)
    {
        SCOPED_TRACE(c.label);
        SetProbe(p, false, "kept", 9);
        p.logic->ratio = 1.5f;
        qv::Ref<Game::GraphStateSaverState> record = qv::New<Game::GraphStateSaverState>();
        qv::Ref<System::String> root = QV_STR(Game::GraphStateSaver::kRootPath);
        if (c.kind == 0)
            record->boolFields->Add(qv::New<Game::SavedGraphBool>(root, Text(c.field), true));
        else if (c.kind == 1)
            record->stringFields->Add(qv::New<Game::SavedGraphString>(root, Text(c.field), Text("x")));
        else
            record->intFields->Add(qv::New<Game::SavedGraphInt>(root, Text(c.field), 1));
        FailedAsserts asserts;
        LogLines().clear();
        LogContextIds().clear();
        p.saver->LoadState(record, 1);
        ASSERT_EQ(asserts.size(), 1u);
        EXPECT_NE(asserts[0].find(c.field), std::string::npos) << asserts[0];
        ASSERT_EQ(LogLines().size(), 1u);
        EXPECT_EQ(LogLines()[0].rfind("2 ", 0), 0u) << LogLines()[0];
        EXPECT_NE(LogLines()[0].find(c.field), std::string::npos) << LogLines()[0];
        EXPECT_EQ(LogContextIds()[0], p.saver->get_gameObject()->GetInstanceID());
        EXPECT_FALSE(p.logic->flag);
        EXPECT_EQ(Utf8Of(p.logic->text), "kept");
        EXPECT_EQ(p.logic->number, 9);
        EXPECT_FALSE(FieldOf<bool>(p.logic.get(), "hidden"));
        EXPECT_FLOAT_EQ(p.logic->ratio, 1.5f);
    }
}

// Nested objects held under one field name, at two depths (the probe's "inner" and "middle/inner")
// and side by side (the twin master's "left/inner" and "right/inner", as two nested graphs' nodes of
// one name): each takes back only its own entries, with no assertion.
TEST_F(GraphStateSaverTest, SameNamedNestedGraphsKeepTheirOwnPathsAndValues)
{
    Probe saved = MakeProbe("Saved Graph");
    saved.leaf->armed = false;
    saved.leaf->count = 4;
    saved.deep->armed = true;
    saved.deep->note = Text("deep");
    qv::Ref<Game::GraphStateSaverState> record = Save(saved);
    Probe loaded = MakeProbe("Loaded Graph");
    loaded.leaf->armed = true;
    FailedAsserts asserts;
    loaded.saver->LoadState(record, 1);
    EXPECT_TRUE(asserts.empty()) << asserts[0];
    EXPECT_FALSE(loaded.leaf->armed);
    EXPECT_EQ(loaded.leaf->count, 4);
    EXPECT_TRUE(loaded.deep->armed);
    EXPECT_EQ(Utf8Of(loaded.deep->note), "deep");

    struct Twin
    {
        qv::Ref<Game::GraphStateSaver> saver;
        Game::SaverDeepLeafGraph* left;
        Game::SaverDeepLeafGraph* right;
    };
    auto makeTwin = [this](const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<Game::SaverTwinMasterComponent> component = Add<Game::SaverTwinMasterComponent>(go);
        auto inner = [&](const char* side)
        {
            return FieldOf<qv::Ref<Game::SaverDeepLeafGraph>>(
                       FieldOf<qv::Ref<Game::SaverMiddleGraph>>(component->logic.get(), side).get(), "inner")
                .get();
        };
        return Twin{Add<Game::GraphStateSaver>(go), inner("left"), inner("right")};
    };
    Twin first = makeTwin("First Twin");
    first.left->armed = true;
    first.left->note = Text("left");
    first.right->note = Text("right");
    qv::Ref<Game::GraphStateSaverState> twinRecord = qv::Cast<Game::GraphStateSaverState>(first.saver->CaptureState());
    EXPECT_EQ(EntriesOf(twinRecord), (std::vector<Entry>{{"(graph)", "ready", "false"},
                                                         {"left", "depth", "false"},
                                                         {"left/inner", "armed", "true"},
                                                         {"right", "depth", "false"},
                                                         {"right/inner", "armed", "false"},
                                                         {"left/inner", "note", "left"},
                                                         {"right/inner", "note", "right"}}));
    Twin second = makeTwin("Second Twin");
    second.right->armed = true;
    second.saver->LoadState(twinRecord, 1);
    EXPECT_TRUE(asserts.empty()) << asserts[0];
    EXPECT_TRUE(second.left->armed);
    EXPECT_FALSE(second.right->armed);
    EXPECT_EQ(Utf8Of(second.left->note), "left");
    EXPECT_EQ(Utf8Of(second.right->note), "right");
}

TEST_F(GraphStateSaverTest, StateLoadedIsRaisedAfterTheRestoreAndForARecordOfAnotherType)
{
    Probe p = MakeProbe("Event Graph");
    SetProbe(p, true, "on", 1);
    qv::Ref<Game::GraphStateSaverState> record = Save(p);
    SetProbe(p, false, "off", 0);
    std::vector<std::string> heard;
    p.saver->add_StateLoaded(qv::MakeDelegateFromLambda<Game::GraphStateSaver::Handler>(
        [&heard, &p](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args)
        {
            heard.push_back(std::string(sender.get() == p.saver.get() ? "saver" : "other") +
                            (args.IsNull() ? " no args" : "") + (p.logic->flag ? " restored" : " untouched"));
        }));
    p.saver->LoadState(record, 1);
    p.saver->LoadState(qv::New<Game::SavedState>(), 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"saver restored", "saver restored"}));
    SetProbe(p, false, "off", 0);
    p.saver->LoadState(nullptr, 1);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_FALSE(p.logic->flag) << "nothing applied without a record of the saver's type";
    // A record of another type is not filled either.
    qv::Ref<Game::SavedState> other = qv::New<Game::SavedState>();
    p.saver->SaveState(other);
    EXPECT_TRUE(other->fieldValues.IsNull());
}

TEST_F(GraphStateSaverTest, WithoutAGraphComponentNothingIsSavedOrApplied)
{
    qv::Ref<Game::GraphStateSaver> saver = Add<Game::GraphStateSaver>(Make("Lone Saver"));
    EXPECT_TRUE(saver->FindLogicObject().IsNull());
    qv::Ref<Game::GraphStateSaverState> record = qv::New<Game::GraphStateSaverState>();
    saver->SaveState(record);
    EXPECT_TRUE(EntriesOf(record).empty());
    int raised = 0;
    saver->add_StateLoaded(qv::MakeDelegateFromLambda<Game::GraphStateSaver::Handler>(
        [&raised](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++raised; }));
    saver->LoadState(record, 1);
    EXPECT_EQ(raised, 1);
}

// The tutorial's 25 flags are its only root entries; its nodes keep their own state, and its bound
// flag stays as it was across a restore.
TEST_F(GraphStateSaverTest, TheTutorialsFlagsSurviveASaveAndNothingElseOfItsRootIsSaved)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Tutorial Graph");
    qv::Ref<Game::tutorialComponent> component = Add<Game::tutorialComponent>(go);
    qv::Ref<Game::GraphStateSaver> saver = Add<Game::GraphStateSaver>(go);
    qv::Ref<Game::tutorial> logic = component->logic;
    logic->flag5 = true;
    logic->flag12 = false;
    logic->flag19 = true;
    qv::Ref<Game::GraphStateSaverState> record = qv::Cast<Game::GraphStateSaverState>(saver->CaptureState());
    std::set<std::string> rootNames;
    for (const Entry& e : EntriesOf(record))
        if (std::get<0>(e) == "(graph)")
            rootNames.insert(std::get<1>(e));
    std::set<std::string> flags;
    for (int i = 1; i <= 25; ++i)
        flags.insert("flag" + std::to_string(i));
    EXPECT_EQ(rootNames, flags);
    for (const Entry& e : EntriesOf(record))
        EXPECT_NE(std::get<1>(e), "registered") << std::get<0>(e);

    logic->flag5 = false;
    logic->flag12 = true;
    logic->flag19 = false;
    const bool registered = FieldOf<bool>(logic.get(), "registered");
    FieldOf<bool>(logic.get(), "registered") = !registered;
    FailedAsserts asserts;
    saver->LoadState(record, 1);
    EXPECT_TRUE(asserts.empty()) << asserts[0];
    EXPECT_TRUE(logic->flag5);
    EXPECT_FALSE(logic->flag12);
    EXPECT_TRUE(logic->flag19);
    EXPECT_EQ(FieldOf<bool>(logic.get(), "registered"), !registered) << "the bound flag is not restored";
}
} // namespace GameTest::GraphStateSaverCases

namespace GameTest::GraphStateSaverCases
{
// A tutorial slot file written at its tenth checkpoint by the player before nested objects took field
// paths: its graph record still loads into the tutorial as saved, and a save now writes it alike.
TEST_F(GraphStateSaverTest, ATutorialSlotFileOfAnEarlierBuildLoadsAsSavedAndSavesAlike)
{
    qv::Ref<Game::LevelStateDocument> doc = Game::SaveManager::LoadLevelStateFile(
        std::string(kTarvoGameTestFixtures) + "/Camera/TutorialCheckpointSlot.save");
    ASSERT_FALSE(doc.IsNull());
    qv::Ref<Game::GraphStateSaverState> record;
    for (int32_t i = 0; i < doc->states->get_Count(); ++i)
        if (auto r = qv::As<Game::GraphStateSaverState>(doc->states->get_Item(i)); !r.IsNull())
            record = r;
    ASSERT_FALSE(record.IsNull());
    const std::vector<Entry> saved = EntriesOf(record);
    ASSERT_EQ(saved.size(), 25u);

    qv::Ref<TarvoEngine::GameObject> go = Make("Tutorial Graph");
    qv::Ref<Game::tutorialComponent> component = Add<Game::tutorialComponent>(go);
    qv::Ref<Game::GraphStateSaver> saver = Add<Game::GraphStateSaver>(go);
    for (const Entry& e : saved)
        FieldOf<bool>(component->logic.get(), std::get<1>(e).c_str()) = std::get<2>(e) != "true";
    FailedAsserts asserts;
    saver->LoadState(record, doc->version);
    EXPECT_TRUE(asserts.empty()) << asserts[0];
    for (const Entry& e : saved)
        EXPECT_EQ(FieldOf<bool>(component->logic.get(), std::get<1>(e).c_str()), std::get<2>(e) == "true")
            << std::get<1>(e);
    EXPECT_EQ(EntriesOf(qv::Cast<Game::GraphStateSaverState>(saver->CaptureState())), saved);
}
} // namespace GameTest::GraphStateSaverCases
