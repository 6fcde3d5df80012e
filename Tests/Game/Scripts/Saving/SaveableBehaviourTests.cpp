// Save keys (paths, the null key, the last-"#" split, duplicate names), the marked-field walk,
// capture and apply by name (references as keys, values only of the field's type) and the order
// apply-then-LoadState.
#include "Game/Camera/Goggles.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Box.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/SavingTestSupport.h"

#include <algorithm>

namespace SaveableBehaviourTests
{
using Game::SavedFieldValue;
using Game::SavedState;
using Game::SaveKey;
using GameTest::SaveCalls;
using GameTest::SaveProbe;

// Counts the lines of type '0' since the log was last cleared, so a test that wants the errors of
// one step clears LogLines() first.
size_t SaveErrors()
{
    return size_t(std::count_if(GameTest::LogLines().begin(), GameTest::LogLines().end(),
                                [](const std::string& l) { return l[0] == '0'; }));
}

// A null string turns into visible text, so a missing key fails its comparison with something
// printable instead of being dereferenced.
std::string TextOf(const qv::Ref<System::String>& s)
{
    return s.IsNull() ? "<null>" : s->ToUtf8();
}

class SaveableTest : public GameTest::GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // The call list outlives a single test; entries left by an earlier one would break the
        // exact comparison of load calls below.
        SaveCalls().clear();
    }
    qv::Ref<TarvoEngine::GameObject> Child(const char* name, const qv::Ref<TarvoEngine::GameObject>& parent)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(parent->get_transform(), false);
        return go;
    }
    static qv::Ref<SavedFieldValue> Pair(const char* name, qv::Ref<System::Object> value)
    {
        return qv::New<SavedFieldValue>(Text(name), value);
    }
    // Builds by hand what CaptureState makes for a SaveProbe on an object called "Probe", so a
    // test can feed ApplyFields values that a capture would never store. With no pairs the field
    // list is empty, not null.
    static qv::Ref<SavedState> Record(std::initializer_list<qv::Ref<SavedFieldValue>> pairs)
    {
        qv::Ref<SavedState> s = qv::New<SavedState>();
        s->objectName = Text("Probe");
        s->typeName = Text("GameTest.SaveProbe");
        s->fieldValues = qv::New<System::Collections::Generic::List<qv::Ref<SavedFieldValue>>>();
        for (const qv::Ref<SavedFieldValue>& p : pairs)
            s->fieldValues->Add(p);
        return s;
    }
};

TEST_F(SaveableTest, KeysNameTheHierarchyAndFindTheirThingsAgain)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("A");
    qv::Ref<TarvoEngine::GameObject> b = Child("B", a);
    qv::Ref<Game::TouchReceiver> c = Add<Game::TouchReceiver>(b);
    qv::Ref<TarvoEngine::GameObject> hashed = Make("x#y");
    qv::Ref<Game::TouchReceiver> hashedReceiver = Add<Game::TouchReceiver>(hashed);
    // The second case decides where a component key is split. "/x#y#TouchReceiver" cut at its last
    // "#" gives the object "/x#y" and the class "TouchReceiver"; cut at the first, it would look
    // for an object "/x" that does not exist.
    struct Case
    {
        const char* what;
        qv::Ref<Game::TouchReceiver> component;
        const char* key;
    } cases[] = {
        {"child of a root", c, "/A/B#TouchReceiver"},
        {"object name with '#'", hashedReceiver, "/x#y#TouchReceiver"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        qv::Ref<System::String> key = SaveKey::GetPath(k.component);
        EXPECT_EQ(TextOf(key), k.key);
        EXPECT_EQ(SaveKey::FindByPath(key).get(), k.component.get());
        // An object key is taken whole: for the second case it is "/x#y", and the "#" in it
        // belongs to the name.
        EXPECT_EQ(SaveKey::FindObjectByPath(SaveKey::GetObjectPath(k.component->get_gameObject())).get(),
                  k.component->get_gameObject().get());
    }
    EXPECT_EQ(TextOf(SaveKey::GetObjectPath(b)), "/A/B");
    EXPECT_EQ(SaveErrors(), 0u);
    // A key without "#" names no component; one of a class the object lacks finds nothing.
    EXPECT_TRUE(SaveKey::FindByPath(Text("/A/B")).IsNull());
    // B exists but carries only a TouchReceiver, so here the component lookup fails; in the next
    // line it is already the object lookup.
    EXPECT_TRUE(SaveKey::FindByPath(Text("/A/B#Goggles")).IsNull());
    EXPECT_TRUE(SaveKey::FindByPath(Text("/A/Gone#TouchReceiver")).IsNull());
}

TEST_F(SaveableTest, TheNullKeyIsNoPathAndFindsNull)
{
    qv::Ref<System::String> nullKey = SaveKey::NullKey();
    ASSERT_FALSE(System::String::IsNullOrEmpty(nullKey));
    // Object paths start with "/", so a null key that starts with anything else cannot be equal to
    // the path of a real object, whatever that object is called.
    EXPECT_NE(nullKey->ToUtf8()[0], '/');
    // An object named like the null key is never found through it.
    Make(nullKey->ToUtf8().c_str());
    EXPECT_EQ(TextOf(SaveKey::GetObjectPath(nullptr)), TextOf(nullKey));
    EXPECT_EQ(TextOf(SaveKey::GetPath(nullptr)), TextOf(nullKey));
    qv::Ref<TarvoEngine::GameObject> gone = TarvoEngine::GameObject::Create(Text("Gone"));
    TarvoEngine::Object::DestroyImmediate(gone);
    // The handle is still held here although its object has been destroyed; the key must be the
    // same as for a plain null.
    EXPECT_EQ(TextOf(SaveKey::GetObjectPath(gone)), TextOf(nullKey));
    // The null key, a null reference and an empty string are three ways to say "nothing"; both
    // lookups must take them without finding an object.
    for (qv::Ref<System::String> key : {nullKey, qv::Ref<System::String>(), Text("")})
    {
        EXPECT_TRUE(SaveKey::FindByPath(key).IsNull());
        EXPECT_TRUE(SaveKey::FindObjectByPath(key).IsNull());
    }
}

TEST_F(SaveableTest, DuplicateNamesAssertOncePerLevelAndTheKeyIsStillMade)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("R");
    qv::Ref<TarvoEngine::GameObject> p = Child("P", root);
    Child("P", root);
    qv::Ref<TarvoEngine::GameObject> s = Child("S", p);
    Child("S", p);
    Add<Game::TouchReceiver>(s);
    EXPECT_EQ(TextOf(SaveKey::GetObjectPath(s)), "/R/P/S");
    // S has a twin under P and P has a twin under R, while R is alone at the root: two levels with
    // a clash, two errors.
    EXPECT_EQ(SaveErrors(), 2u);
    // Each also warns on the object (the player's platform keeps context assertions silent).
    std::vector<int32_t> contexts;
    // LogContextIds() runs parallel to LogLines(), so one index pairs a warning (type '2') with
    // the object it was logged on.
    for (size_t i = 0; i < GameTest::LogLines().size(); ++i)
        if (GameTest::LogLines()[i][0] == '2')
            contexts.push_back(GameTest::LogContextIds()[i]);
    // Both warnings carry the id of s, the object whose key was asked for, even though one of the
    // two clashes is at the level of its parent.
    EXPECT_EQ(contexts, (std::vector<int32_t>{s->GetInstanceID(), s->GetInstanceID()}));
    // Two components of one class on one object: one more.
    qv::Ref<TarvoEngine::GameObject> twice = Make("Twice");
    qv::Ref<Game::TouchReceiver> first = Add<Game::TouchReceiver>(twice);
    Add<Game::TouchReceiver>(twice);
    // Drops the errors of the first half. The name "Twice" is unique, so the one error counted
    // next can only come from the second TouchReceiver.
    GameTest::LogLines().clear();
    EXPECT_EQ(TextOf(SaveKey::GetPath(first)), "/Twice#TouchReceiver");
    EXPECT_EQ(SaveErrors(), 1u);
}

TEST_F(SaveableTest, TheFieldWalkTakesOwnFieldsAndInheritedNonPrivateOnes)
{
    qv::Ref<GameTest::SaveProbeDerived> d = Add<GameTest::SaveProbeDerived>(Make("D"));
    // The list of field names stays empty until Register fills it, which is why the tests that
    // capture or apply marked fields register their component first.
    EXPECT_EQ(d->get_SavedFields()->get_Count(), 0);
    d->Register();
    std::vector<std::string> names;
    for (int32_t i = 0; i < d->get_SavedFields()->get_Count(); ++i)
        names.push_back(TextOf(d->get_SavedFields()->get_Item(i)));
    // Compared in order as well as content: the class's own field comes before the inherited one.
    EXPECT_EQ(names, (std::vector<std::string>{"own", "shared"}));
}

TEST_F(SaveableTest, CaptureStoresKeysAndValuesAndApplyRestoresThemBeforeLoadState)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("A");
    qv::Ref<TarvoEngine::GameObject> b = Child("B", a);
    qv::Ref<Game::TouchReceiver> receiver = Add<Game::TouchReceiver>(b);
    qv::Ref<SaveProbe> probe = Add<SaveProbe>(Make("Probe"));
    // Has to come before CaptureState, which stores only the fields that Register has listed.
    probe->Register();
    probe->count = 5;
    probe->set_label(Text("five"));
    probe->target = b;
    probe->receiver = receiver;
    probe->offset = TarvoEngine::Vector3{1, 2, 3};
    probe->unmarked = 9;
    qv::Ref<SavedState> state = probe->CaptureState();
    EXPECT_EQ(TextOf(state->objectName), "Probe");
    EXPECT_EQ(TextOf(state->typeName), "GameTest.SaveProbe");
    // Ties the type name written by hand in Record to the one a real capture stores, so records
    // built there stay true to SaveProbe.
    EXPECT_EQ(TextOf(SaveableTest::Record({})->typeName), TextOf(state->typeName));
    // The key worked out from a record alone equals the key of the live component; without that a
    // loaded record could not be matched to its component.
    EXPECT_EQ(TextOf(Game::SaveableBehaviour::KeyOf(state)), TextOf(probe->GetKey()));
    // Five marked fields; "unmarked" was set to 9 above but must not appear. The order checked
    // below also fixes the indices used after it: 0 is count, 2 is target and 3 is receiver.
    ASSERT_EQ(state->fieldValues->get_Count(), 5);
    std::vector<std::string> names;
    for (int32_t i = 0; i < 5; ++i)
        names.push_back(TextOf(state->fieldValues->get_Item(i)->name));
    EXPECT_EQ(names, (std::vector<std::string>{"count", "label", "target", "receiver", "offset"}));
    EXPECT_EQ(qv::Unbox<int32_t>(state->fieldValues->get_Item(0)->value), 5);
    // References are stored as text: an object as its path, a component as the path plus "#" and
    // its class.
    EXPECT_EQ(TextOf(qv::Cast<System::String>(state->fieldValues->get_Item(2)->value)), "/A/B");
    EXPECT_EQ(TextOf(qv::Cast<System::String>(state->fieldValues->get_Item(3)->value)), "/A/B#TouchReceiver");

    // Overwrites the captured fields, so a right value after ApplyFields can only have come from
    // the record. unmarked goes from 9 to 1 and has to stay 1.
    probe->count = 0;
    probe->set_label(nullptr);
    probe->target = nullptr;
    probe->receiver = nullptr;
    probe->offset = TarvoEngine::Vector3{0, 0, 0};
    probe->unmarked = 1;
    probe->ApplyFields(state);
    probe->LoadState(state, 1);
    EXPECT_EQ(probe->count, 5);
    EXPECT_EQ(TextOf(probe->get_label()), "five");
    EXPECT_EQ(probe->target.get(), b.get());
    EXPECT_EQ(probe->receiver.get(), receiver.get());
    EXPECT_FLOAT_EQ(probe->offset.z, 3.0f);
    EXPECT_EQ(probe->unmarked, 1);
    // The probe notes the count it sees inside LoadState. "load 1 count 5" shows the second
    // argument, 1, and the field already restored to 5; with LoadState called before ApplyFields
    // it would read count 0.
    EXPECT_EQ(SaveCalls(), (std::vector<std::string>{"load 1 count 5"}));
    EXPECT_EQ(SaveErrors(), 0u);

    // A null reference travels as the null key and comes back null; a vanished field is skipped.
    probe->target = nullptr;
    qv::Ref<SavedState> empty = probe->CaptureState();
    EXPECT_EQ(TextOf(qv::Cast<System::String>(empty->fieldValues->get_Item(2)->value)), TextOf(SaveKey::NullKey()));
    // Set to a live object again after the capture, so the null checked below is the work of
    // ApplyFields and not a leftover.
    probe->target = a;
    // Stands for a field that a stored record still has but the class does not: it is passed over
    // without an error.
    empty->fieldValues->Add(Pair("removedField", qv::BoxOf<int32_t>(3)));
    probe->ApplyFields(empty);
    EXPECT_TRUE(probe->target.IsNull());
    EXPECT_EQ(SaveErrors(), 0u);
}

TEST_F(SaveableTest, AComponentWithoutMarkedFieldsCapturesItsNamesOnly)
{
    qv::Ref<GameTest::PlainSaveable> plain = Add<GameTest::PlainSaveable>(Make("Plain"));
    plain->Register();
    qv::Ref<SavedState> state = plain->CaptureState();
    // Without a state class of its own the component gets the base record, not a derived one.
    EXPECT_EQ(state->GetClass(), &SavedState::s_Type);
    EXPECT_EQ(TextOf(state->objectName), "Plain");
    EXPECT_EQ(TextOf(state->typeName), "GameTest.PlainSaveable");
    // An empty list rather than null, so code that walks the pairs needs no special case for such
    // a component.
    ASSERT_FALSE(state->fieldValues.IsNull());
    EXPECT_EQ(state->fieldValues->get_Count(), 0);
}

// Outside data: a stored value of another type, or a key naming a component of another class,
// keeps the field with one assertion; the record's other pairs still apply.
TEST_F(SaveableTest, ValuesOfAnotherTypeKeepTheFieldWithOneAssertion)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("A");
    qv::Ref<TarvoEngine::GameObject> b = Child("B", a);
    qv::Ref<Game::TouchReceiver> receiver = Add<Game::TouchReceiver>(b);
    // Makes "/A/B#Goggles" the key of a component that really exists. The receiver case below is
    // then refused for its class and not because the lookup came back empty.
    Add<Game::Goggles>(b);
    qv::Ref<SaveProbe> probe = Add<SaveProbe>(Make("Probe"));
    // One value per row with the field it is aimed at; applies says whether the field may take it.
    // Nothing is converted: the text "7" and the float 7.0 are both refused for an int. A
    // receiver's value is text either way, so there the class of the component found by the key
    // decides.
    struct Case
    {
        const char* what;
        const char* field;
        qv::Ref<System::Object> value;
        bool applies;
    } cases[] = {
        {"text for an int", "count", Text("7"), false},
        {"float for an int", "count", qv::BoxOf<float>(7.0f), false},
        {"int for a string", "label", qv::BoxOf<int32_t>(7), false},
        {"key of another class", "receiver", Text("/A/B#Goggles"), false},
        {"int for an object key", "target", qv::BoxOf<int32_t>(7), false},
        {"int for a vector", "offset", qv::BoxOf<int32_t>(7), false},
        {"an int", "count", qv::BoxOf<int32_t>(7), true},
        {"a text", "label", Text("seven"), true},
        {"a key of the field's class", "receiver", Text("/A/B#TouchReceiver"), true},
        {"an object key", "target", Text("/A"), true},
        {"a vector", "offset", qv::BoxOf(TarvoEngine::Vector3{7, 7, 7}), true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // The probe is shared by the rows, so its fields go back to known values first. These
        // differ from what a row stores (7, "seven", A) and from what the good pair stores (2,
        // "two"), so each outcome can be told apart.
        probe->count = 1;
        probe->set_label(Text("one"));
        probe->receiver = nullptr;
        probe->target = b;
        probe->offset = TarvoEngine::Vector3{1, 1, 1};
        probe->unmarked = 0;
        GameTest::LogLines().clear();
        // A good pair after the bad one still applies.
        const char* other = std::string(k.field) == "count" ? "label" : "count";
        qv::Ref<System::Object> good = std::string(other) == "count" ? qv::Ref<System::Object>(qv::BoxOf<int32_t>(2))
                                                                     : qv::Ref<System::Object>(Text("two"));
        // For "int for a string" the record holds label = 7, then count = 2. The label stays
        // "one", one error is logged, and count still becomes 2, which shows that a refused pair
        // does not end the walk.
        probe->ApplyFields(Record({Pair(k.field, k.value), Pair(other, good)}));
        EXPECT_EQ(SaveErrors(), k.applies ? 0u : 1u);
        std::string f = k.field;
        // In the count rows this is 7 or the untouched 1; in the others it is the 2 of the good
        // pair.
        EXPECT_EQ(probe->count, f == "count" ? (k.applies ? 7 : 1) : 2);
        EXPECT_EQ(TextOf(probe->get_label()), f == "label"   ? (k.applies ? "seven" : "one")
                                              : f == "count" ? "two"
                                                             : "one");
        EXPECT_EQ(probe->receiver.get(), f == "receiver" && k.applies ? receiver.get() : nullptr);
        // A refused target keeps B instead of being cleared to null.
        EXPECT_EQ(probe->target.get(), f == "target" && k.applies ? a.get() : b.get());
        EXPECT_FLOAT_EQ(probe->offset.x, f == "offset" && k.applies ? 7.0f : 1.0f);
        if (!k.applies)
        {
            // The log was cleared for this row, so its first line is the refusal. It has to name
            // the field and also the record, by object name and type name joined without a
            // separator.
            ASSERT_FALSE(GameTest::LogLines().empty());
            EXPECT_NE(GameTest::LogLines()[0].find(k.field), std::string::npos);
            EXPECT_NE(GameTest::LogLines()[0].find("ProbeGameTest.SaveProbe"), std::string::npos);
        }
    }
}
} // namespace SaveableBehaviourTests
