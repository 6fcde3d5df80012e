#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

using namespace QueryTest;

namespace
{
using ComponentList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Component>>;

// The managed wrappers of the given natives, in order.
std::vector<ScriptingObjectPtr> Wrappers(std::initializer_list<Object*> natives)
{
    std::vector<ScriptingObjectPtr> out;
    for (Object* o : natives)
        out.push_back(GetOrCreateScriptingWrapper(o));
    return out;
}

std::vector<ScriptingObjectPtr> Elements(ScriptingObjectPtr array)
{
    std::vector<ScriptingObjectPtr> out;
    auto* a = reinterpret_cast<ScriptingArrayPtr>(array);
    for (int32_t i = 0; i < GetScriptingArrayLength(a); ++i)
        out.push_back(GetScriptingArrayElementRef(a, i));
    return out;
}

std::string ExceptionMessage(System::Exception* e)
{
    return e != nullptr ? e->get_Message()->ToUtf8() : std::string("<none>");
}
} // namespace

class ComponentSearch : public QueryFixture
{
  protected:
    // root (active) with a Mover; child a (active) with a FastMover and a Target; child b (inactive)
    // with a Mover; grandchild c under a (active) with a Mover.
    void SetUp() override
    {
        QueryFixture::SetUp();
        root = Make("root");
        a = Make("a", true, root);
        b = Make("b", false, root);
        c = Make("c", true, a);
        rootMover = AddScript(root, Mover::s_Type);
        aFast = AddScript(a, FastMover::s_Type);
        aTarget = AddScript(a, Target::s_Type);
        bMover = AddScript(b, Mover::s_Type);
        cMover = AddScript(c, Mover::s_Type);
    }
    ScriptingObjectPtr Search(GameObject* go, const qv::TypeInfo& klass, bool recursive, bool firstOnly,
                              bool includeInactive, int32_t upward, bool ofRequestedType = true,
                              ScriptingObjectPtr list = nullptr)
    {
        ComponentSearchRequest r;
        r.gameObject = go;
        r.systemType = TypeOf(klass);
        r.recursive = recursive;
        r.firstOnly = firstOnly;
        r.includeInactive = includeInactive;
        r.upward = upward;
        r.arrayOfRequestedType = ofRequestedType;
        r.resultList = list;
        return GetComponentsImpl(r);
    }
    GameObject *root = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
    GameBehaviour *rootMover = nullptr, *aFast = nullptr, *aTarget = nullptr, *bMover = nullptr, *cMover = nullptr;
};

TEST_F(ComponentSearch, EachKindMatchesItsComponentsInVisitingOrder)
{
    struct Case
    {
        const char* what;
        const qv::TypeInfo* klass;
        std::vector<Object*> expected;
    };
    Transform* rootT = root->QueryTransform();
    Transform* aT = a->QueryTransform();
    Transform* cT = c->QueryTransform();
    const std::vector<Case> cases = {
        // Script kind: the class and its subclasses, never the other scripts.
        {"script class", &Mover::s_Type, {rootMover, aFast, cMover}},
        {"derived script class", &FastMover::s_Type, {aFast}},
        // Native kind: the engine class and everything derived from it.
        {"engine class", &TarvoEngine::GameBehaviour::s_Type, {rootMover, aFast, aTarget, cMover}},
        {"engine base class", &TarvoEngine::Component::s_Type, {rootT, rootMover, aT, aFast, aTarget, cT, cMover}},
        // Interface kind: script behaviours and engine components whose managed class implements it.
        {"interface", &IHittable::s_Type, {rootT, aT, aTarget, cT}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        std::vector<ScriptingObjectPtr> expected;
        for (Object* o : k.expected)
            expected.push_back(GetOrCreateScriptingWrapper(o));
        ScriptingObjectPtr found = Search(root, *k.klass, true, false, false, 0);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(GetScriptingObjectClass(found), ScriptingArrayClassGet(k.klass, 1));
        EXPECT_EQ(Elements(found), expected);
        // First only: the first of them.
        EXPECT_EQ(Search(root, *k.klass, true, true, false, 0), expected.front());
    }
}

TEST_F(ComponentSearch, WalksDownAndUpWithTheActivityRules)
{
    // The object alone, whatever its activity.
    EXPECT_EQ(Elements(Search(b, Mover::s_Type, false, false, false, 0)), Wrappers({bMover}));
    // Down: an inactive child is skipped unless asked for; the start object's own activity is not
    // tested.
    EXPECT_EQ(Elements(Search(root, Mover::s_Type, true, false, true, 0)),
              Wrappers({rootMover, aFast, cMover, bMover}));
    EXPECT_EQ(Search(b, Mover::s_Type, true, true, false, 0), GetOrCreateScriptingWrapper(bMover));
    // Up: the object, then its ancestors; an inactive object contributes nothing unless asked for,
    // but its parents are still searched.
    EXPECT_EQ(Elements(Search(c, Mover::s_Type, true, false, false, 1)), Wrappers({cMover, aFast, rootMover}));
    EXPECT_EQ(Search(b, Mover::s_Type, true, true, false, 1), GetOrCreateScriptingWrapper(rootMover));
    EXPECT_EQ(Search(b, Mover::s_Type, true, true, true, 1), GetOrCreateScriptingWrapper(bMover));
    // Nothing found.
    EXPECT_EQ(Search(c, Target::s_Type, false, true, true, 0), nullptr);
    EXPECT_TRUE(Elements(Search(c, Target::s_Type, false, false, true, 0)).empty());
}

TEST_F(ComponentSearch, ArraysOfTheComponentClassUnlessAskedOtherwise)
{
    ScriptingObjectPtr found = Search(root, Mover::s_Type, true, false, false, 0, false);
    EXPECT_EQ(GetScriptingObjectClass(found), ScriptingArrayClassGet(&TarvoEngine::Component::s_Type, 1));
    EXPECT_EQ(Elements(found), Wrappers({rootMover, aFast, cMover}));
}

TEST_F(ComponentSearch, ListResultsAreFilledInPlaceAndOlderEntriesCleared)
{
    qv::Ref<ComponentList> list = qv::New<ComponentList>();
    // A longer item array is kept; entries behind the matches are cleared, the size is the number of
    // matches and the version grows on every call, even with no match.
    for (int i = 0; i < 5; ++i)
        list->Add(qv::AsObject<TarvoEngine::Component>(GetOrCreateScriptingWrapper(bMover)));
    auto* items = list->_items.get();
    const int32_t version = list->_version;
    EXPECT_EQ(Search(root, Mover::s_Type, true, false, false, 0, false, list.get()), nullptr);
    EXPECT_EQ(list->_items.get(), items);
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->_version, version + 1);
    std::vector<ScriptingObjectPtr> seen;
    for (int32_t i = 0; i < list->_items->Length(); ++i)
        seen.push_back(list->_items->Data()[i].get());
    std::vector<ScriptingObjectPtr> expected = Wrappers({rootMover, aFast, cMover});
    const int32_t capacity = list->_items->Length();
    expected.resize(static_cast<size_t>(capacity), nullptr);
    EXPECT_EQ(seen, expected);

    EXPECT_EQ(Search(c, Target::s_Type, false, false, true, 0, false, list.get()), nullptr);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->_version, version + 2);
    EXPECT_EQ(list->_items->Data()[0].get(), nullptr);

    // A missing or shorter item array is replaced by one of exactly the matches.
    qv::Ref<ComponentList> empty = qv::New<ComponentList>();
    Search(root, Mover::s_Type, true, false, true, 0, false, empty.get());
    ASSERT_NE(empty->_items.get(), nullptr);
    EXPECT_EQ(empty->_items->Length(), 4);
    EXPECT_EQ(empty->Count(), 4);
    EXPECT_EQ(empty->_version, 1);
}

TEST_F(ComponentSearch, RefusesANullTypeAndAListThatCannotHoldTheMatches)
{
    ComponentSearchRequest r;
    r.gameObject = root;
    System::Exception* e = qv::Catch([&] { GetComponentsImpl(r); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(ScriptingExceptionGetClassName(e), "ArgumentException");
    EXPECT_EQ(ExceptionMessage(e), "Type cannot be null.");

    // Not a list, and a list of another class: nothing is written.
    qv::Ref<System::Object> notAList = QV_STR(u"not a list");
    e = qv::Catch([&] { Search(root, Mover::s_Type, false, false, true, 0, false, notAList.get()); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(ScriptingExceptionGetClassName(e), "ArgumentException");
    auto targets = qv::New<System::Collections::Generic::List<qv::Ref<Target>>>();
    e = qv::Catch([&] { Search(root, Mover::s_Type, true, false, true, 0, false, targets.get()); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(targets->Count(), 0);
    EXPECT_EQ(targets->_version, 0);
}

TEST_F(ComponentSearch, FastPathAndTheManagedForms)
{
    qv::Ref<TarvoEngine::GameObject> go = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(a));
    ASSERT_FALSE(go.IsNull());
    // Engine classes take the first component of the native type; scripts run the search, which
    // agrees with the native query where both apply.
    EXPECT_EQ(GetComponentFastPath(*a, TypeOf(TarvoEngine::Component::s_Type)),
              GetOrCreateScriptingWrapper(a->QueryTransform()));
    EXPECT_EQ(GetComponentFastPathFallback(*a, TypeOf(TarvoEngine::Component::s_Type)),
              GetOrCreateScriptingWrapper(a->QueryTransform()));
    EXPECT_EQ(go->GetComponent<Target>().get(), aTarget->GetInstance());
    EXPECT_EQ(go->GetComponent<Mover>().get(), aFast->GetInstance());
    EXPECT_TRUE(go->GetComponent<Settings>().IsNull());
    EXPECT_EQ(go->GetComponent(qv::GetTypeObject(&IHittable::s_Type)).get(),
              GetOrCreateScriptingWrapper(a->QueryTransform()));
    EXPECT_EQ(go->GetComponentInParent<Mover>().get(), aFast->GetInstance());
    EXPECT_EQ(go->GetComponentInChildren<Target>().get(), aTarget->GetInstance());

    qv::Ref<qv::Array<qv::Ref<Mover>>> movers = go->GetComponentsInChildren<Mover>();
    ASSERT_FALSE(movers.IsNull());
    ASSERT_EQ(movers->Length(), 2);
    EXPECT_EQ((*movers)[1].get(), cMover->GetInstance());
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Component>>> all =
        go->GetComponentsInParent(qv::GetTypeObject(&Mover::s_Type));
    ASSERT_FALSE(all.IsNull());
    EXPECT_EQ(all->Length(), 2);

    // Through a component of the object: its own game object, and the list form.
    qv::Ref<Mover> fast = qv::AsObject<Mover>(aFast->GetInstance());
    EXPECT_EQ(fast->GetComponent<Target>().get(), aTarget->GetInstance());
    EXPECT_EQ(fast->get_gameObject().get(), go.get());
    qv::Ref<ComponentList> list = qv::New<ComponentList>();
    fast->GetComponents(qv::GetTypeObject(&TarvoEngine::GameBehaviour::s_Type), list);
    EXPECT_EQ(list->Count(), 2);
    fast->GetComponents(qv::GetTypeObject(&Settings::s_Type), list);
    EXPECT_EQ(list->Count(), 0);

    // A destroyed receiver raises NullReferenceException.
    qv::Ref<TarvoEngine::GameObject> gone = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(c));
    DestroyGameObjectTree(c);
    c = nullptr;
    System::Exception* e = qv::Catch([&] { gone->GetComponent<Mover>(); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(ScriptingExceptionGetClassName(e), "NullReferenceException");
}

TEST_F(ComponentSearch, ByNameFindsEngineClassesAndScriptsByFullName)
{
    qv::Ref<TarvoEngine::GameObject> go = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(a));
    struct Case
    {
        const char* name;
        ScriptingObjectPtr expected;
    };
    const std::vector<Case> cases = {
        {"Transform", GetOrCreateScriptingWrapper(a->QueryTransform())},
        {"QueryTest.Target", aTarget->GetInstance()},
        // The script's class or a subclass: FastMover is a Mover.
        {"QueryTest.FastMover", aFast->GetInstance()},
        // Without a script asset a name is compared with the behaviours' full class names.
        {"Target", nullptr},
        {"GameObject", nullptr}, // not a component class
        {"transform", nullptr},  // case matters
        {"", nullptr},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(GetComponentByName(*a, k.name), k.expected);
        EXPECT_EQ(go->GetComponent(System::String::FromUtf8(k.name, std::strlen(k.name))).get(), k.expected);
    }
}

TEST_F(ComponentSearch, ByNameTakesTheClassOfABuildScriptAsset)
{
    // A bare class name names the build's script asset; its class or a subclass is found.
    SetBuildScripts({Keep(CreateGameScriptForClass(&Mover::s_Type))});
    EXPECT_EQ(GetComponentByName(*a, "Mover"), aFast->GetInstance());
    EXPECT_EQ(GetComponentByName(*root, "QueryTest.Mover"), rootMover->GetInstance());
    EXPECT_EQ(GetComponentByName(*a, "Other.Mover"), nullptr);
}

// The search of a dispatch up a hierarchy: the first active object from the start up with matches
// other than disabled behaviours (a transform, no behaviour, always counts), all of them in order.
TEST_F(ComponentSearch, UpwardsToTheFirstObjectWithEnabledMatches)
{
    struct Case
    {
        const char* what;
        GameObject* start;
        const qv::TypeInfo* klass;
        bool disableCMover;
        GameObject* found;
        std::vector<Object*> expected;
    };
    const std::vector<Case> cases = {
        {"own object", c, &Mover::s_Type, false, c, {cMover}},
        {"a disabled behaviour passes it up", c, &Mover::s_Type, true, a, {aFast}},
        {"an inactive start passes it up", b, &Mover::s_Type, false, root, {rootMover}},
        {"an interface on a transform", c, &IHittable::s_Type, true, c, {c->QueryTransform()}},
        {"a parent's script", c, &Target::s_Type, false, a, {aTarget}},
        {"none up to the top", root, &Target::s_Type, false, nullptr, {}},
    };
    qv::Ref<ComponentList> list = qv::New<ComponentList>();
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        cMover->SetEnabled(!k.disableCMover);
        list->Add(qv::AsObject<TarvoEngine::Component>(GetOrCreateScriptingWrapper(bMover)));
        EXPECT_EQ(GetEnabledComponentsUpwards(k.start, TypeOf(*k.klass), list.get()), k.found);
        std::vector<ScriptingObjectPtr> seen;
        for (int32_t i = 0; i < list->Count(); ++i)
            seen.push_back((*list)[i].get());
        std::vector<ScriptingObjectPtr> expected;
        for (Object* o : k.expected)
            expected.push_back(GetOrCreateScriptingWrapper(o));
        EXPECT_EQ(seen, expected);
    }
    cMover->SetEnabled(true);

    // A null type, a missing list and a list that cannot hold the matches raise; nothing is written.
    System::Exception* e = qv::Catch([&] { GetEnabledComponentsUpwards(c, nullptr, list.get()); }).get();
    EXPECT_EQ(ExceptionMessage(e), "Type cannot be null.");
    e = qv::Catch([&] { GetEnabledComponentsUpwards(c, TypeOf(Mover::s_Type), nullptr); }).get();
    EXPECT_EQ(ExceptionMessage(e), "The result list has to be a generic List of a reference type.");
    auto targets = qv::New<System::Collections::Generic::List<qv::Ref<Target>>>();
    e = qv::Catch([&] { GetEnabledComponentsUpwards(c, TypeOf(Mover::s_Type), targets.get()); }).get();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(ScriptingExceptionGetClassName(e), "ArgumentException");
    EXPECT_EQ(targets->_version, 0);
}
