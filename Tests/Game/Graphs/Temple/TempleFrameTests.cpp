// The Temple sub-graphs' frame, shown on the sarcophagus and the mirror in rooms of bare objects
// named from their tables: a variable's binding at Start (a live object kept while registered, looked
// up again otherwise or when destroyed; the variables of one name bound one by one), a moved event
// variable's handler moved by the enabling, event components added where missing and a game
// component never, "End" with no subscriber, and the mirror's disabling (its handlers taken off, then
// registered cleared).
#include "Game/Camera/Goggles.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Graphs/Temple/Temple_Mirror.graph.h"
#include "Game/Graphs/Temple/Temple_Sarcophagus.graph.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <set>
#include <string>
#include <vector>

namespace GameTest::TempleFrame
{
struct Literal
{
    const char* text;
    const char* role;
};
const Literal kSarcophagusLiterals[] = {
#define GRAPH_LITERAL(graph, id, text, role) {text, #role},
#include "Game/Graphs/Temple/Temple_Sarcophagus.literals.inc"
#undef GRAPH_LITERAL
};
const Literal kMirrorLiterals[] = {
#define GRAPH_LITERAL(graph, id, text, role) {text, #role},
#include "Game/Graphs/Temple/Temple_Mirror.literals.inc"
#undef GRAPH_LITERAL
};
// The two tables' names (both name the controller and the cutscene camera).
#define GRAPH_LITERAL(graph, id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
namespace MirrorNames
{
#include "Game/Graphs/Temple/Temple_Mirror.literals.inc"
}
namespace SarcophagusNames
{
#include "Game/Graphs/Temple/Temple_Sarcophagus.literals.inc"
}
#undef GRAPH_LITERAL
using MirrorNames::kMirrorLoadEvents;
using MirrorNames::kMirrorSpinnerBox;
using MirrorNames::kMirrorWatchedItem;
using SarcophagusNames::kSarcophagusGoggles;
using SarcophagusNames::kSarcophagusItem;
using SarcophagusNames::kSarcophagusLoadEvents;
using SarcophagusNames::kSarcophagusPickup;

int32_t Handlers(System::Object* source, const char* event)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

class TempleFrameTest : public PuzzleFixture
{
  protected:
    void TearDown() override
    {
        sarcophagus = nullptr;
        mirror = nullptr;
        PuzzleFixture::TearDown();
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // One bare object for every object name of the table.
    template <size_t N> void BareRoom(const Literal (&literals)[N])
    {
        std::set<std::string> made;
        for (const Literal& l : literals)
            if (std::string(l.role) == "object" && made.insert(l.text).second)
                Make(l.text);
    }
    qv::Ref<TarvoEngine::GameObject>& Variable(const char* name)
    {
        return FieldOf<qv::Ref<TarvoEngine::GameObject>>(sarcophagus->logic.get(), name);
    }
    // The sarcophagus's component awake, not started.
    void AwakeSarcophagus() { sarcophagus = Add<Game::Temple_SarcophagusComponent>(Make("Temple.Sarcophagus.Graph")); }

    qv::Ref<Game::Temple_SarcophagusComponent> sarcophagus;
    qv::Ref<Game::Temple_MirrorComponent> mirror;
};

// What a variable holds at Start decides whether it is looked up: a live object while registered is
// kept; unregistered, or destroyed, it is looked up again. The other variables of its name are bound
// on their own, each to the named object.
struct BindingCase
{
    const char* name;
    bool registered;
    bool destroyed;
    bool kept;
    friend void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.name; }
};

class TempleFrameBindingTest : public TempleFrameTest, public ::testing::WithParamInterface<BindingCase>
{
};

TEST_P(TempleFrameBindingTest, AVariableIsKeptAtStartOnlyWhileRegisteredAndLive)
{
    const BindingCase& c = GetParam();
    BareRoom(kSarcophagusLiterals);
    AwakeSarcophagus();
    qv::Ref<TarvoEngine::GameObject> before = Make("Bound Before");
    Variable("sarcophagusItemOnLoad") = before;
    if (c.destroyed)
        TarvoEngine::Object::DestroyImmediate(before);
    sarcophagus->logic->SetRegistered(c.registered);
    sarcophagus->Start();
    EXPECT_EQ(sarcophagus->logic->Value_sarcophagusItemOnLoad() == before, c.kept);
    if (!c.kept)
    {
        EXPECT_EQ(sarcophagus->logic->Value_sarcophagusItemOnLoad(), Named(kSarcophagusItem));
    }
    for (const char* same : {"sarcophagusItem", "sarcophagusItemEvents", "sarcophagusItemOnGoggles"})
        EXPECT_EQ(Variable(same), Named(kSarcophagusItem)) << same;
    EXPECT_TRUE(FieldOf<bool>(sarcophagus->logic.get(), "registered"));
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

INSTANTIATE_TEST_SUITE_P(Start, TempleFrameBindingTest,
                         ::testing::Values(BindingCase{"LiveRegistered", true, false, true},
                                           BindingCase{"LiveUnregistered", false, false, false},
                                           BindingCase{"DestroyedRegistered", true, true, false}),
                         [](const ::testing::TestParamInfo<BindingCase>& p) { return p.param.name; });

// An event variable given another object: the enabling takes its handler off the old object's event
// component and puts it on the new one's (added there, being missing).
TEST_F(TempleFrameTest, AMovedEventVariableMovesItsHandlerAtTheEnabling)
{
    BareRoom(kSarcophagusLiterals);
    AwakeSarcophagus();
    sarcophagus->Start();
    qv::Ref<Game::PuzzleItemSolvedEvent> old = On<Game::PuzzleItemSolvedEvent>(kSarcophagusPickup);
    ASSERT_FALSE(old.IsNull()) << "added where missing";
    EXPECT_EQ(Handlers(old.get(), "OnSolved"), 1);
    qv::Ref<TarvoEngine::GameObject> moved = Make("Moved Pickup");
    Variable("pickupItemEvents") = moved;
    sarcophagus->logic->OnEnable();
    EXPECT_EQ(Handlers(old.get(), "OnSolved"), 0);
    ASSERT_FALSE(moved->GetComponent<Game::PuzzleItemSolvedEvent>().IsNull());
    EXPECT_EQ(Handlers(moved->GetComponent<Game::PuzzleItemSolvedEvent>().get(), "OnSolved"), 1);
    sarcophagus->logic->OnEnable();
    EXPECT_EQ(Handlers(moved->GetComponent<Game::PuzzleItemSolvedEvent>().get(), "OnSolved"), 1) << "once";
}

// Event components are added where missing; the eyepiece, a game component, never is.
TEST_F(TempleFrameTest, EventComponentsAreAddedWhereMissingAndTheEyepieceNever)
{
    BareRoom(kSarcophagusLiterals);
    AwakeSarcophagus();
    sarcophagus->Start();
    EXPECT_FALSE(On<Game::PuzzleItemSolvedEvent>(kSarcophagusPickup).IsNull());
    EXPECT_FALSE(On<Game::PuzzleItemSolvedEvent>(kSarcophagusItem).IsNull());
    EXPECT_FALSE(On<Game::GameLoadedEvent>(kSarcophagusLoadEvents).IsNull());
    EXPECT_TRUE(On<Game::Goggles>(kSarcophagusGoggles).IsNull());
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
}

// "End" raised with no subscriber calls nothing; a handler removed again is not called.
TEST_F(TempleFrameTest, EndWithNoSubscriberCallsNothing)
{
    BareRoom(kSarcophagusLiterals);
    AwakeSarcophagus();
    sarcophagus->Start();
    sarcophagus->logic->Relay_End_Raise();
    int ends = 0;
    qv::Ref<Game::Temple_Sarcophagus::GraphEventHandler> handler =
        qv::MakeDelegateFromLambda<Game::Temple_Sarcophagus::GraphEventHandler>(
            [&ends](qv::Ref<System::Object>, qv::Ref<Game::Temple_Sarcophagus::GraphEventArgs>) { ++ends; });
    sarcophagus->logic->add_End(handler);
    sarcophagus->logic->Relay_End_Raise();
    sarcophagus->logic->remove_End(handler);
    sarcophagus->logic->Relay_End_Raise();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(LogLines().empty()) << ::testing::PrintToString(LogLines());
}

// The mirror's disabling takes its scene handlers off first, then clears registered; the enabling
// puts each back once.
TEST_F(TempleFrameTest, TheMirrorsDisablingUnbindsThenClearsRegistered)
{
    BareRoom(kMirrorLiterals);
    mirror = Add<Game::Temple_MirrorComponent>(Make("Temple.Mirror.Graph"));
    mirror->Start();
    auto handlers = [&]
    {
        return std::vector<int32_t>{
            Handlers(On<Game::GameLoadedEvent>(kMirrorLoadEvents).get(), "Loaded"),
            Handlers(On<Game::PuzzleItemSolvedEvent>(kMirrorWatchedItem).get(), "OnSolved"),
            Handlers(On<Game::PuzzleItemSolvedEvent>(kMirrorSpinnerBox).get(), "OnSolved"),
        };
    };
    bool& registered = FieldOf<bool>(mirror->logic.get(), "registered");
    EXPECT_EQ(handlers(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_TRUE(registered);
    mirror->set_enabled(false);
    EXPECT_EQ(handlers(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_FALSE(registered);
    mirror->set_enabled(true);
    EXPECT_EQ(handlers(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_TRUE(registered);
}
} // namespace GameTest::TempleFrame
