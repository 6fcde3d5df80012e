// The graph runtime's services: the master object's election, the registry, the name set, logging
// and the number rules every node follows.
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"

#include <cmath>
#include <limits>
#include <set>

namespace GameTest
{
namespace
{
using Game::GraphMasterComponent;
using Game::GraphRuntime;

// The standard text form of a version 4 identifier: lowercase hex in groups of 8-4-4-4-12, the
// version digit 4, the variant digit 8, 9, a or b.
bool IsUuidV4Text(const std::string& s)
{
    // Thirty-two hex digits plus four dashes. Checking the length first also keeps the reads of
    // s[14] and s[19] at the end in range, so an empty string is refused here.
    if (s.size() != 36)
        return false;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Refuses both mismatches: a dash inside a group and a hex digit where a dash belongs.
        if (dash != (s[i] == '-'))
            return false;
        if (!dash && !((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f')))
            return false;
    }
    // Index 14 opens the third group and index 19 the fourth; the loop has already shown both to
    // be hex digits.
    return s[14] == '4' && std::string("89ab").find(s[19]) != std::string::npos;
}

// The elected master is cached in static state that Awake also writes, so a test that wants the
// scene walk itself clears the cache first.
class GraphRuntimeTest : public GameFixture
{
  protected:
    // A scene object with the master name and, when asked, the master component.
    qv::Ref<TarvoEngine::GameObject> MasterCandidate(bool withComponent, bool force = false)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Graph Master");
        if (withComponent)
        {
            // Adding to an active object runs Awake at once, so the flag set on the next line
            // comes too late for the claim made there; only a later walk can see it.
            qv::Ref<GraphMasterComponent> c = Add<GraphMasterComponent>(go);
            c->forceMaster = force;
        }
        return go;
    }
    static void ForgetMaster()
    {
        // Both halves of the cache go together, so the next lookup has to walk the scene instead
        // of answering with what Awake claimed.
        GraphMasterComponent::S().s_MasterObject = nullptr;
        GraphMasterComponent::S().s_MasterComponent = nullptr;
    }
    // The scene's objects in the engine's enumeration order.
    static std::vector<int32_t> SceneOrder()
    {
        std::vector<int32_t> ids;
        auto all = TarvoEngine::Object::FindObjectsOfType<TarvoEngine::GameObject>();
        for (int32_t i = 0; i < all->Length(); ++i)
            ids.push_back((*all)[i]->GetInstanceID());
        return ids;
    }
};

TEST_F(GraphRuntimeTest, TheMasterIsTheFirstCandidateUnlessAnotherIsForced)
{
    // MasterCandidate spells the name out, so it has to match the runtime's own; otherwise the
    // walks below would find no candidate.
    ASSERT_STREQ(GraphMasterComponent::S().s_MasterName->ToUtf8().c_str(), "Graph Master");
    // A name alone does not make a master.
    qv::Ref<TarvoEngine::GameObject> bare = MasterCandidate(false);
    ForgetMaster();
    EXPECT_TRUE(GraphRuntime::GetMasterGameObject().IsNull());

    qv::Ref<TarvoEngine::GameObject> one = MasterCandidate(true);
    qv::Ref<TarvoEngine::GameObject> two = MasterCandidate(true);
    // Awake gave the role to a candidate as it was added. Without this reset the lookup below
    // would return that cached object and the walk would go untested.
    ForgetMaster();
    // Taken once the candidates exist, because the expected winner depends on the engine's
    // enumeration order, which need not be creation order.
    std::vector<int32_t> order = SceneOrder();
    auto at = [&](qv::Ref<TarvoEngine::GameObject> go)
    { return std::find(order.begin(), order.end(), go->GetInstanceID()) - order.begin(); };
    qv::Ref<TarvoEngine::GameObject> first = at(one) < at(two) ? one : two;
    qv::Ref<TarvoEngine::GameObject> second = first == one ? two : one;
    EXPECT_EQ(GraphRuntime::GetMasterGameObject(), first);
    EXPECT_EQ(GraphMasterComponent::GetMasterComponent(), first->GetComponent<GraphMasterComponent>());

    // The later one with the flag wins the walk; a cached master is kept while it exists.
    second->GetComponent<GraphMasterComponent>()->forceMaster = true;
    // The flag was raised after Awake had run, so nothing has claimed the role anew and the cached
    // object still answers.
    EXPECT_EQ(GraphRuntime::GetMasterGameObject(), first);
    ForgetMaster();
    EXPECT_EQ(GraphRuntime::GetMasterGameObject(), second);

    // Once it is destroyed, the next lookup walks again.
    TarvoEngine::Object::DestroyImmediate(second);
    // No forced candidate is left, so the walk falls back to the first one in order.
    EXPECT_EQ(GraphRuntime::GetMasterGameObject(), first);
    EXPECT_FALSE(bare == first);
}

TEST_F(GraphRuntimeTest, AwakeClaimsTheRoleWhenNoneIsSetOrWhenForced)
{
    qv::Ref<TarvoEngine::GameObject> one = MasterCandidate(true);
    EXPECT_EQ(GraphMasterComponent::S().s_MasterObject, one);
    qv::Ref<TarvoEngine::GameObject> two = MasterCandidate(true);
    EXPECT_EQ(GraphMasterComponent::S().s_MasterObject, one);
    // A forced component claims it in its Awake even with a master set.
    qv::Ref<TarvoEngine::GameObject> three = Make("Elsewhere");
    // Inactive while the component is added, so Awake waits for SetActive(true) and finds
    // forceMaster already set. The object does not bear the master name either: the claim in Awake
    // does not depend on it.
    three->SetActive(false);
    qv::Ref<GraphMasterComponent> forced = Add<GraphMasterComponent>(three);
    forced->forceMaster = true;
    three->SetActive(true);
    EXPECT_EQ(GraphMasterComponent::S().s_MasterObject, three);
    EXPECT_EQ(GraphMasterComponent::S().s_MasterComponent, forced);
    (void)two;
}

TEST_F(GraphRuntimeTest, TheRegistryGivesEachObjectOneVersion4Identifier)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("A");
    qv::Ref<TarvoEngine::GameObject> b = Make("B");
    // Added after A and B exist, so that its Awake finds them. The three objects expected at the
    // least are A, B and the master's own.
    qv::Ref<GraphMasterComponent> master = Add<GraphMasterComponent>(MasterCandidate(false));
    // Awake registered every scene object.
    const int32_t registered = master->RegisteredCount();
    EXPECT_GE(registered, 3);
    qv::Ref<System::String> idA = master->Register(a);
    EXPECT_TRUE(qv::StringEquals(master->Register(a), idA));
    EXPECT_EQ(master->RegisteredCount(), registered);
    EXPECT_TRUE(qv::StringEquals(master->IdOfName(Text("A")), idA));
    EXPECT_TRUE(qv::StringEquals(master->NameOfId(Text("fallback"), idA), Text("A")));
    EXPECT_TRUE(qv::StringEquals(master->NameOfId(Text("fallback"), Text("no such id")), Text("fallback")));
    // A name no scene object has: empty, nothing registered.
    EXPECT_TRUE(qv::StringEquals(master->IdOfName(Text("Nobody")), System::String::Empty()));
    EXPECT_EQ(master->RegisteredCount(), registered);
    // A name found in the scene but not yet registered is registered on the way.
    qv::Ref<TarvoEngine::GameObject> late = Make("Late");
    // Late was made after Awake registered the scene, so this look-up creates the entry. Register
    // below must then return that same identifier, not a new one.
    qv::Ref<System::String> idLate = master->IdOfName(Text("Late"));
    EXPECT_EQ(master->RegisteredCount(), registered + 1);
    EXPECT_TRUE(qv::StringEquals(master->Register(late), idLate));

    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const std::string id = Game::NewUuidV4();
        EXPECT_TRUE(IsUuidV4Text(id)) << id;
        // The set collapses duplicates, so a repeated identifier would leave fewer than 200
        // entries.
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_TRUE(IsUuidV4Text(idA->ToUtf8()));
    // The checker itself is tested, one broken rule per string: the length, the missing dashes (36
    // hex digits), version digit c, variant digit 7, and uppercase hex.
    for (const char* bad : {"", "0123456789abcdef0123456789abcdef0123", "01234567-89ab-cdef-8123-456789abcdef",
                            "01234567-89ab-4def-7123-456789abcdef", "01234567-89AB-4def-8123-456789abcdef"})
        EXPECT_FALSE(IsUuidV4Text(bad)) << bad;
    EXPECT_FALSE(qv::StringEquals(idA, master->Register(b)));
}

TEST_F(GraphRuntimeTest, AwakeDropsEveryDestroyedEntryIncludingConsecutiveOnesAtTheEnd)
{
    qv::Ref<TarvoEngine::GameObject> host = Make("Host");
    // Kept inactive so that Awake does not register the scene yet; the count of exactly 3 comes
    // from the Register calls alone.
    host->SetActive(false);
    qv::Ref<GraphMasterComponent> master = Add<GraphMasterComponent>(host);
    qv::Ref<TarvoEngine::GameObject> keep = Make("Keep");
    qv::Ref<TarvoEngine::GameObject> gone1 = Make("Gone1");
    qv::Ref<TarvoEngine::GameObject> gone2 = Make("Gone2");
    master->Register(keep);
    master->Register(gone1);
    master->Register(gone2);
    ASSERT_EQ(master->RegisteredCount(), 3);
    // The two destroyed entries are neighbours at the end of the registry. A compaction that
    // stepped past the entry following a removal would leave Gone2 behind, and the count would
    // exceed the scene's by one.
    TarvoEngine::Object::DestroyImmediate(gone1);
    TarvoEngine::Object::DestroyImmediate(gone2);
    // Awake compacts, then registers the scene (Keep again, and Host).
    host->SetActive(true);
    const int32_t sceneCount = TarvoEngine::Object::FindObjectsOfType<TarvoEngine::GameObject>()->Length();
    EXPECT_EQ(master->RegisteredCount(), sceneCount);
    EXPECT_TRUE(qv::StringEquals(master->NameOfId(Text("x"), master->Register(keep)), Text("Keep")));
}

TEST_F(GraphRuntimeTest, TheNameSetKeepsInsertionOrderAndAnswersForEveryEnabledComponent)
{
    qv::Ref<GraphMasterComponent> one = Add<GraphMasterComponent>(Make("One"));
    qv::Ref<GraphMasterComponent> two = Add<GraphMasterComponent>(Make("Two"));
    // The second "a" is ignored, giving c, a, d, b; removing "d" closes the gap to c, a, b, and
    // removing an absent name changes nothing.
    for (const char* n : {"c", "a", "d", "b", "a"})
        one->Add(Text(n));
    one->Remove(Text("d"));
    one->Remove(Text("missing"));
    std::string order;
    for (int32_t i = 0; i < one->names->Length(); ++i)
        order += (*one->names)[i]->ToUtf8();
    EXPECT_EQ(order, "cab");
    EXPECT_TRUE(one->Contains(Text("a")));
    EXPECT_FALSE(one->Contains(Text("d")));
    two->Add(Text("z"));
    // "z" is only in the second component and "b" only in the first, so the static query has to
    // look at both.
    EXPECT_TRUE(GraphMasterComponent::AnyContains(Text("z")));
    EXPECT_TRUE(GraphMasterComponent::AnyContains(Text("b")));
    EXPECT_FALSE(GraphMasterComponent::AnyContains(Text("d")));
    // A disabled component no longer answers.
    two->set_enabled(false);
    EXPECT_FALSE(GraphMasterComponent::AnyContains(Text("z")));
    // The keyed table and the string lists.
    one->SetValue(Text("key"), Text("value"));
    EXPECT_TRUE(qv::StringEquals(qv::Cast<System::String>(one->GetValue(Text("key"))), Text("value")));
    one->AddToFirstList(Text("x"));
    one->AddToFirstList(Text("y"));
    EXPECT_EQ(one->get_FirstList()->Length(), 2);
    one->ClearFirstList();
    EXPECT_EQ(one->get_FirstList()->Length(), 0);
    EXPECT_EQ(one->get_SecondList()->Length(), 0);
}

TEST_F(GraphRuntimeTest, LogWritesByLevelAndLevelThreeIsSilent)
{
    // The digit leading the expected text is the log type, which differs from the level: 0 gives
    // 3, 1 gives 2 and 2 gives 0. Levels outside 0 to 3, here 7 and -1, are written like level 0.
    struct Case
    {
        int32_t level;
        const char* expected; // log type and text, or nothing
    } cases[] = {
        {0, "3 [Graphs] m"}, {1, "2 [Graphs] m"}, {2, "0 [Graphs] m"},
        {3, nullptr},        {7, "3 [Graphs] m"}, {-1, "3 [Graphs] m"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        // Lines accumulate across calls, so each case starts from an empty capture.
        LogLines().clear();
        GraphRuntime::Log(Text("m"), c.level);
        if (c.expected == nullptr)
            EXPECT_TRUE(LogLines().empty());
        else
            EXPECT_EQ(LogLines(), std::vector<std::string>{c.expected});
    }
    LogLines().clear();
    GraphRuntime::LogInfo(Text("info"));
    // A condition that holds writes nothing; a false one logs the message at the given level. The
    // call returns either way.
    GraphRuntime::HaltIf(true, Text("not written"));
    GraphRuntime::HaltIf(false, Text("halted"), 1);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"3 [Graphs] info", "2 [Graphs] halted"}));
    EXPECT_TRUE(GraphRuntime::get_IsReady());
    EXPECT_TRUE(qv::StringEquals(GraphRuntime::get_Version(), Game::GraphRuntimeLiterals::Version()));
}

TEST(GameNodeMath, FloatToIntRoundsHalvesToEvenAndRefusesWhatDoesNotFit)
{
    // A plain TEST has no fixture to set the world up, so it is requested here.
    EnsureGameWorld();
    struct Case
    {
        float value;
        int32_t expected;
    } fits[] = {{0.5f, 0},
                {1.5f, 2},
                {2.5f, 2},
                {-0.5f, 0},
                {-1.5f, -2},
                {-2.5f, -2},
                {2.49f, 2},
                {-7.6f, -8},
                {2147483520.0f, 2147483520},
                {-2147483648.0f, INT32_MIN}};
    for (const Case& c : fits)
        EXPECT_EQ(Game::NodeMath::RoundToInt(c.value), c.expected) << c.value;
    const float inf = std::numeric_limits<float>::infinity();
    // 2147483648 is one past INT32_MAX, and -2147483904 is the next float below INT32_MIN. NaN and
    // the infinities have no integer value at all.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 2147483648.0f, -2147483904.0f, 1e10f})
    {
        qv::Ref<System::Exception> e = qv::Catch([&] { Game::NodeMath::RoundToInt(bad); });
        ASSERT_FALSE(e.IsNull()) << bad;
        EXPECT_STREQ(e->GetClass()->name, "OverflowException") << bad;
    }
    // Signed overflow is undefined in plain C++; these helpers keep the low 32 bits instead. 65536
    // * 65536 is 2^32, leaving 0; INT32_MAX * 2 is 2^32 - 2, which reads as -2; and INT32_MIN has
    // no positive counterpart, so negating it gives itself.
    EXPECT_EQ(Game::NodeMath::WrapAdd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(Game::NodeMath::WrapSub(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(Game::NodeMath::WrapMul(65536, 65536), 0);
    EXPECT_EQ(Game::NodeMath::WrapMul(INT32_MAX, 2), -2);
    EXPECT_EQ(Game::NodeMath::WrapNeg(INT32_MIN), INT32_MIN);
}
} // namespace
} // namespace GameTest
