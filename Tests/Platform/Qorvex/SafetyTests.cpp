// Collector-safety faults and the checked short forms (field lists, internal-call lists, assembly
// registration), each with the mistake it refuses.
#include "Platform/Qorvex/Corlib.h"
#include "Platform/Qorvex/InternalCalls.h"
#include "Tests/Platform/Qorvex/QorvexTestTypes.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using qv::New;
using qv::Ref;

namespace QvTest
{
// Forgets to register `b`: the validator names it.
class Forgetful : public System::Object
{
    QV_CLASS(Forgetful, System::Object)
  public:
    Forgetful() = default;
    int32_t a;
    // With b left out of the description, c lies eight bytes after a where four would do. That gap
    // is what the validator can notice, so its message names the neighbours a and c.
    int32_t b;
    int32_t c;
};

// A base whose data ends in a bool, and a class below it that adds an interface: the interface's
// vtable pointer sits at pointer alignment after the bool, then the first field.
class EndsInFlag : public System::Object
{
    QV_CLASS(EndsInFlag, System::Object)
  public:
    EndsInFlag() = default;
    int32_t count;
    // One byte of data at the very end, so whatever a derived class adds with a stricter alignment
    // is preceded by padding.
    bool flag;
};
class ShapedAfterFlag : public EndsInFlag, public IShape
{
    QV_CLASS(ShapedAfterFlag, EndsInFlag)
  public:
    ShapedAfterFlag() = default;
    int32_t Sides() override { return 3; }
    // The int32_t that follows needs four-byte alignment, so three padding bytes come after this
    // bool. The validator has to accept those as well as the interface pointer in front.
    bool first;
    int32_t second;
};

// Defined but listed in no assembly: the registration check finds it.
class Unlisted : public System::Object
{
    QV_CLASS(Unlisted, System::Object)
  public:
    Unlisted() = default;
};

// A descriptor written by hand that claims too few bytes for its class.
class Undersized : public System::Object
{
  public:
    using Self = Undersized;
    using Super = System::Object;
    // There is no QV_CLASS here, so the class spells out Self, Super, s_Type and the Uninit
    // constructor itself. That leaves the descriptor free to state a size that disagrees with the
    // C++ type.
    static qv::TypeInfo s_Type;
    Undersized() = default;
    explicit Undersized(qv::Uninit u) : Object(u) {}
    // Adds 4 * 8 = 32 bytes to the 16 of the base, which gives the 48 the death test expects in
    // the message.
    int64_t payload[4];
};
// The 16 is the claimed object size. It leaves no room for payload, so an allocation of that size
// would be overrun by the object's own fields.
qv::TypeInfo Undersized::s_Type("Undersized", "QvTest", &System::Object::s_Type, 16, 0, qv::kTypeAttrPublic,
                                qv::kElemClass, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
} // namespace QvTest

QV_DEFINE_TYPE(QvTest::Player, "QvTest", "Player")
{
    // Has to stay ahead of the Method call below. Player's listed fields and methods exist besides
    // this body, and the field-list test checks that the attribute lands on the class and not on
    // the last listed field or on Hit.
    t.Attr(&System::Object::s_Type, "on the class");
    t.Method<&Player::Speed>("get_Speed");
}
QV_DEFINE_TYPE(QvTest::Forgetful, "QvTest", "Forgetful")
{
    t.Field("a", &Forgetful::a);
    t.Field("c", &Forgetful::c);
}
// An empty description is enough: defining the type is what makes it visible to the registration
// check, whether or not it has members.
QV_DEFINE_TYPE(QvTest::Unlisted, "QvTest", "Unlisted") {}
QV_DEFINE_TYPE(QvTest::EndsInFlag, "QvTest", "EndsInFlag")
{
    t.Field("count", &EndsInFlag::count);
    t.Field("flag", &EndsInFlag::flag);
}
QV_DEFINE_TYPE(QvTest::ShapedAfterFlag, "QvTest", "ShapedAfterFlag")
{
    t.Interface<QvTest::IShape>();
    t.Field("first", &ShapedAfterFlag::first);
    t.Field("second", &ShapedAfterFlag::second);
}

// ---- internal-call stubs, as the member-list generator writes them ------------------------------------
namespace QvTest::icall
{
// The receiver is the first C++ parameter, but the Instance form drops it from the text, so the
// stub is called as Player_Heal(p, 5) and looked up as Heal(System.Int32).
inline qv::InternalCallStub<Player, qv::IcallForm::Instance, int32_t(Ref<Player>, int32_t)> Player_Heal{"Heal"};
inline qv::InternalCallStub<Player, qv::IcallForm::Instance, Ref<System::String>(Ref<Player>)> Player_get_Label{
    "get_Label"};
// Same kind of receiver as above, but this form keeps it in the text as the first parameter:
// (QvTest.Player,System.Int32&).
inline qv::InternalCallStub<Player, qv::IcallForm::StaticWithReceiver, void(Ref<Player>, int32_t&)>
    Player_INTERNAL_CALL_Swap{"INTERNAL_CALL_Swap"};
inline qv::InternalCallStub<Player, qv::IcallForm::Static, void(Ref<qv::Array<Ref<System::String>>>, bool)> Player_Name{
    "Name"};
// Deliberately has no entry in PlayerInternalCalls, so calling it shows what an unresolved stub
// does even after that table is registered.
inline qv::InternalCallStub<Player, qv::IcallForm::Static, void()> Player_Unbound{"Unbound"};
} // namespace QvTest::icall
namespace QvTestBindings
{
int32_t Player_Heal(Ref<QvTest::Player> self, int32_t amount)
{
    // The value of the assignment is the new health, so healing a fresh Player by 5 returns 101 +
    // 5 = 106.
    return self->health += amount;
}
Ref<System::String> Player_get_Label(Ref<QvTest::Player> self)
{
    return self->title;
}
const qv::InternalCallEntry* PlayerInternalCalls(size_t* count)
{
    namespace stubs = QvTest::icall;
    // Static, so the returned pointer stays valid after the call. Each name comes from the stub's
    // own Text() instead of a second literal, so table and stub cannot drift apart in spelling.
    static const qv::InternalCallEntry entries[] = {
        {stubs::Player_Heal.Text(), qv::InternalCallFunction<decltype(stubs::Player_Heal)::Function>(&Player_Heal)},
        {stubs::Player_get_Label.Text(),
         qv::InternalCallFunction<decltype(stubs::Player_get_Label)::Function>(&Player_get_Label)},
    };
    *count = 2;
    // The count set above is written by hand and has to grow with the entries; a caller that
    // relies on it would not see an entry past it.
    return entries;
}
} // namespace QvTestBindings

namespace
{
using namespace QvTest;

TEST(QorvexSafety, NullReferencesRaiseThroughEveryRuntimeReturn)
{
    // The runtime hands out Ref<T>, so a null result used without a check raises instead of
    // crashing: the exception's inner exception, a delegate's target, a missing handle target.
    Ref<System::Exception> plain = New<System::Exception>();
    // Catch gives back the exception raised, or null when nothing was. The null check therefore
    // comes first, since reading the class through a null Ref would itself raise and blur the
    // result.
    Ref<System::Exception> e = qv::Catch([&] { plain->get_InnerException()->get_Message(); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_EQ(e->GetClass(), &System::NullReferenceException::s_Type);
    // Looking up the invalid handle does not raise by itself; it yields a null Ref, and the call
    // made through that is what raises.
    e = qv::Catch([&] { qv::HandleTarget(qv::kInvalidHandle)->GetHashCode(); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_EQ(e->GetClass(), &System::NullReferenceException::s_Type);
    Ref<System::String> none;
    e = qv::Catch([&] { (void)none->Length(); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_EQ(e->GetClass(), &System::NullReferenceException::s_Type);
}

// Naming the specialisation does not instantiate its body, so this turns false only through a
// constraint on the template itself. A static_assert inside Array would go unnoticed here.
template <class T>
concept CanMakeArrayOf = requires
{
    typename qv::Array<T>;
};
template <class T>
concept HasManagedClass = requires
{
    qv::TypeOf<T>();
};
// The accepted cases matter as much as the refused ones: a concept that was false for every type
// would let the two negative assertions below pass for nothing.
static_assert(CanMakeArrayOf<Ref<System::String>> && CanMakeArrayOf<int32_t>);
static_assert(!CanMakeArrayOf<System::String*>, "an array of plain pointers would not be scanned");
static_assert(!HasManagedClass<System::String*>, "plain pointers have no managed class: not registrable");

TEST(QorvexSafety, ArraysOfReferencesKeepTheirElementsThroughCollections)
{
    // After the loop the strings are reachable only through this array, so they survive only if
    // the collector scans its elements.
    Ref<qv::Array<Ref<System::String>>> a = qv::Array<Ref<System::String>>::New(256);
    for (int32_t i = 0; i < 256; ++i)
        (*a)[i] = System::String::FromUtf8("item " + std::to_string(i));
    // A string freed by mistake could still show its old text until its memory is reused. Each
    // round therefore allocates 256 fillers after collecting, and the second round collects again
    // over that reused heap.
    for (int round = 0; round < 2; ++round)
    {
        qv::Heap::Collect();
        for (int32_t i = 0; i < 256; ++i) // reuse whatever the collection freed
            System::String::FromUtf8("filler filler " + std::to_string(i));
    }
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_EQ((*a)[i]->ToUtf8(), "item " + std::to_string(i));
}

struct NestedThrowsWhileUnwinding
{
    // Number of throws made one after another, each caught before the next, while the outer
    // exception is still unwinding.
    int depth;
    // Points at a variable outside the try block, because the guard itself is gone by the time the
    // test can look.
    uint32_t* inFlightSeen;
    // A destructor is noexcept by default, so an exception leaving it would end the process. Every
    // throw in here must be caught in here.
    ~NestedThrowsWhileUnwinding()
    {
        for (int i = 0; i < depth; ++i)
        {
            try
            {
                qv::ThrowInvalidOperation("inner");
            }
            catch (System::InvalidOperationException*)
            {
            }
            // The outer exception has not reached its handler yet and no Ref in the test holds it.
            // Only the runtime's own record of exceptions in flight can keep it alive through this
            // collection.
            qv::Heap::Collect();
            for (int j = 0; j < 64; ++j)
                System::String::FromUtf8("reuse the memory of anything collected");
        }
        *inFlightSeen = qv::InFlightExceptionCount();
    }
};

TEST(QorvexSafety, ExceptionInFlightSurvivesAnyNumberOfNestedThrowsWhileUnwinding)
{
    // Depth 0 is the control, where the destructor only counts. The others check that the outer
    // exception is not pushed out of the record by few or many inner ones.
    for (int depth : {0, 7, 8, 40})
    {
        uint32_t inFlight = 0;
        std::string message;
        const qv::TypeInfo* caughtClass = nullptr;
        try
        {
            // Must be constructed before the throw: its destructor then runs during unwinding,
            // ahead of the handler below.
            NestedThrowsWhileUnwinding guard{depth, &inFlight};
            qv::ThrowArgument("outer exception");
        }
        catch (System::Exception* e)
        {
            // Class and message are copied out inside the handler, so the checks after it do not
            // depend on the exception object still being alive.
            caughtClass = e->GetClass();
            message = e->get_Message()->ToUtf8();
        }
        EXPECT_EQ(caughtClass, &System::ArgumentException::s_Type) << depth;
        EXPECT_EQ(message, "outer exception") << depth;
        EXPECT_EQ(inFlight, 1u) << "only the outer exception is still in flight (depth " << depth << ")";
    }
    // Leaving the handler ends the outer exception too, so the count is back to zero and no depth
    // has left an entry behind.
    EXPECT_EQ(qv::InFlightExceptionCount(), 0u);
}

TEST(QorvexSafety, FreeingAHandleTwiceIsRefusedAndSlotsStayDistinct)
{
    // These Refs keep the nodes alive for the whole test, so a null target in the weak pass comes
    // from the handle and not from a collection.
    Ref<Node> a = New<Node>(), b = New<Node>(), c = New<Node>();
    for (qv::HandleKind kind : {qv::HandleKind::Strong, qv::HandleKind::Weak})
    {
        // Counts are compared with this baseline, since handles made elsewhere in the process may
        // still be live.
        size_t live = qv::LiveHandleCount();
        int64_t h = qv::NewHandle(a, kind);
        EXPECT_TRUE(qv::FreeHandle(h));
        EXPECT_FALSE(qv::FreeHandle(h)) << "second free refused";
        EXPECT_FALSE(qv::FreeHandle(h + 1000 * 2)) << "a handle never made is refused too";
        EXPECT_TRUE(qv::HandleTarget(h).IsNull());
        // If the refused second free had still put the slot back on offer, these two calls could
        // be given the same slot, and b's handle would then resolve to c.
        int64_t h1 = qv::NewHandle(b, kind);
        int64_t h2 = qv::NewHandle(c, kind);
        EXPECT_NE(h1, h2);
        EXPECT_EQ(qv::HandleTarget(h1).get(), b.get());
        EXPECT_EQ(qv::HandleTarget(h2).get(), c.get());
        EXPECT_EQ(qv::LiveHandleCount(), live + 2);
        qv::FreeHandle(h1);
        qv::FreeHandle(h2);
        EXPECT_EQ(qv::LiveHandleCount(), live);
    }
}

// A handle freed once names nothing, even after its slot went to a new handle: a stale free is
// refused and the new owner keeps its target rooted.
TEST(QorvexSafety, AStaleHandleNeverReachesItsSlotsNextOwner)
{
    Ref<Node> a = New<Node>(), b = New<Node>();
    for (qv::HandleKind kind : {qv::HandleKind::Strong, qv::HandleKind::Weak})
    {
        const size_t live = qv::LiveHandleCount();
        const int64_t h1 = qv::NewHandle(a, kind);
        EXPECT_TRUE(qv::FreeHandle(h1));
        const int64_t h2 = qv::NewHandle(b, kind); // the slot h1 had
        EXPECT_NE(h1, h2);
        // Whatever distinguishes one use of a slot from the next must not push the signed 64-bit
        // handle below zero.
        EXPECT_GE(h2, 0);
        EXPECT_TRUE(qv::HandleTarget(h1).IsNull());
        EXPECT_FALSE(qv::FreeHandle(h1)) << "stale free refused";
        EXPECT_EQ(qv::HandleTarget(h2).get(), b.get());
        // Only h2 counts. A stale free that reported failure but still released the slot would
        // show up here as one too few.
        EXPECT_EQ(qv::LiveHandleCount(), live + 1);
        EXPECT_TRUE(qv::FreeHandle(h2));
        EXPECT_EQ(qv::LiveHandleCount(), live);
    }
}

// A slot reused more often than a small generation counter holds still refuses its first
// owner's handle: the generation must not come round again.
TEST(QorvexSafety, AStaleHandleStaysStaleAfterManyReusesOfItsSlot)
{
    Ref<Node> a = New<Node>(), b = New<Node>();
    for (qv::HandleKind kind : {qv::HandleKind::Strong, qv::HandleKind::Weak})
    {
        const int64_t first = qv::NewHandle(a, kind);
        ASSERT_TRUE(qv::FreeHandle(first));
        // With the slot handed out again each time, owner comes 1024 allocations after first. A
        // generation counter with 1024 values, stepped once per allocation, would be back at its
        // starting value and make the two handles equal.
        for (int reuse = 0; reuse < 1023; ++reuse)
            ASSERT_TRUE(qv::FreeHandle(qv::NewHandle(a, kind)));
        const int64_t owner = qv::NewHandle(b, kind);
        EXPECT_NE(owner, first);
        EXPECT_TRUE(qv::HandleTarget(first).IsNull());
        EXPECT_FALSE(qv::FreeHandle(first)) << "stale free refused";
        EXPECT_EQ(qv::HandleTarget(owner).get(), b.get()) << "the slot's owner keeps its target";
        EXPECT_TRUE(qv::FreeHandle(owner));
    }
}

// The DeathTest suffix makes GoogleTest run this suite ahead of the ordinary ones.
TEST(QorvexSafetyDeathTest, DescribedSizeSmallerThanTheClassIsRefused)
{
    // In this style the child process starts the test binary afresh instead of carrying on from a
    // fork, which matters if the parent has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(New<Undersized>(), "describes 16 bytes but its objects take 48");
}

TEST(QorvexFieldList, MembersInitialValuesConstructorBodyAndRegistration)
{
    Ref<Player> p = New<Player>();
    EXPECT_EQ(p->health, 101) << "initial value, then the constructor body";
    EXPECT_TRUE(qv::StringEquals(p->title, QV_STR(u"Hero")));
    EXPECT_EQ(p->Speed(), 2.5f);
    EXPECT_TRUE(p->target.IsNull());
    // Allocates from the descriptor alone, so the zero read below comes from the allocation, while
    // p, built by New, shows 101.
    Ref<System::Object> raw = qv::NewUninit(&Player::s_Type);
    EXPECT_EQ(static_cast<Player*>(raw.get())->health, 0) << "no constructor: fields stay zero";

    // The field vector is read directly below, so the description has to have run by then.
    qv::EnsureDescribed(&Player::s_Type);
    const auto& fields = Player::s_Type.fields;
    ASSERT_EQ(fields.size(), 4u);
    const char* names[] = {"health", "title", "speed", "target"};
    // Compared as whole values without a mask, so an unexpected extra flag fails the test just as
    // a missing one does.
    uint32_t flags[] = {qv::kFieldAttrPublic, qv::kFieldAttrPublic, qv::kFieldAttrPrivate,
                        qv::kFieldAttrPublic | qv::kFieldAttrNotSerialized};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(fields[i].name, names[i]);
        EXPECT_EQ(fields[i].flags, flags[i]) << names[i];
    }
    // A Ref field records the class it refers to, not a separate reference type.
    EXPECT_EQ(fields[1].type, &System::String::s_Type);
    EXPECT_EQ(fields[3].type, &Node::s_Type);
    std::string problems;
    EXPECT_TRUE(qv::ValidateFields(&Player::s_Type, &problems)) << problems;
    const qv::MethodInfo* awake = qv::FindMethod(&Player::s_Type, "Awake", 0);
    ASSERT_NE(awake, nullptr) << "engine messages come from the method list";
    EXPECT_EQ(awake->flags & qv::kMethodAttrPrivate, qv::kMethodAttrPrivate);
    System::Exception* exc = nullptr;
    qv::Invoke(awake, p.get(), nullptr, &exc);
    // Awake ran on the same object the constructor had left at 101, so this also shows that Invoke
    // passed p as the receiver.
    EXPECT_EQ(p->health, 202);
    EXPECT_NE(qv::FindMethod(&Player::s_Type, "Hit", 1), nullptr);
    EXPECT_NE(qv::FindMethod(&Player::s_Type, "get_Speed", 0), nullptr) << "the describe body still runs";
    EXPECT_TRUE(Player::s_Type.HasAttribute(&System::Object::s_Type))
        << "an attribute the body gives before any member of its own goes on the class";
    EXPECT_FALSE(fields[3].HasAttribute(&System::Object::s_Type)) << "not on the listed fields' last";
    EXPECT_FALSE(qv::FindMethod(&Player::s_Type, "Hit", 1)->HasAttribute(&System::Object::s_Type));
}

namespace
{
class FlagTypesEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // The lookup is by name, so the environments of other test files can add their types to
        // this same assembly.
        qv::Assembly* a = qv::GetOrCreateAssembly("QvTest.dll");
        qv::RegisterType(a, QvTest::EndsInFlag::s_Type);
        qv::RegisterType(a, QvTest::ShapedAfterFlag::s_Type);
    }
};
// Initialising this variable adds the environment before main runs, so SetUp registers the types
// ahead of every test. GoogleTest takes ownership of the object, which is why nothing here deletes
// it.
[[maybe_unused]] ::testing::Environment* const s_FlagTypesEnv =
    ::testing::AddGlobalTestEnvironment(new FlagTypesEnvironment);
} // namespace

TEST(QorvexFieldList, AnInterfaceAfterABaseEndingInABoolLeavesNoUnregisteredMember)
{
    std::string problems;
    // From flag to first there is padding plus a whole vtable pointer, more than alignment alone
    // explains. The validator has to count the interface's pointer or it would report a forgotten
    // member.
    EXPECT_TRUE(qv::ValidateFields(&ShapedAfterFlag::s_Type, &problems)) << problems;
}

TEST(QorvexFieldList, ValidatorNamesAMemberThatIsNotRegistered)
{
    std::string problems;
    EXPECT_FALSE(qv::ValidateFields(&Forgetful::s_Type, &problems));
    EXPECT_NE(problems.find("QvTest.Forgetful.c: a member between a and this field is not registered"),
              std::string::npos)
        << problems;
}

TEST(QorvexInternalCalls, StubsDeriveTheirSignatureTextsFromTheirCppTypes)
{
    using namespace QvTest::icall;
    // An instance call leaves its receiver out; the static form of an instance method names it; a
    // reference is "&", an array "[]".
    EXPECT_STREQ(Player_Heal.Text(), "QvTest.Player::Heal(System.Int32)");
    EXPECT_STREQ(Player_get_Label.Text(), "QvTest.Player::get_Label()");
    EXPECT_STREQ(Player_INTERNAL_CALL_Swap.Text(), "QvTest.Player::INTERNAL_CALL_Swap(QvTest.Player,System.Int32&)");
    EXPECT_STREQ(Player_Name.Text(), "QvTest.Player::Name(System.String[],System.Boolean)");
    // Both sides are const char pointers, so this compares addresses, not characters: the text is
    // built once and then handed out again.
    EXPECT_EQ(Player_Heal.Text(), Player_Heal.Text()) << "made once";

    size_t count = 0;
    const qv::InternalCallEntry* table = QvTestBindings::PlayerInternalCalls(&count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(table[0].name, "QvTest.Player::Heal(System.Int32)");
    std::string problems;
    EXPECT_TRUE(qv::ValidateInternalCallTable(table, count, &problems)) << problems;

    Ref<Player> p = New<Player>();
    // Unregistered: every call raises MissingMethodException with the signature text.
    for (int i = 0; i < 2; ++i)
    {
        // Called twice so that a stub which remembered its failed lookup as a result would be
        // caught on the second pass.
        Ref<System::Exception> e = qv::Catch([&] { Player_Unbound(); });
        ASSERT_FALSE(e.IsNull());
        EXPECT_EQ(e->GetClass(), &System::MissingMethodException::s_Type);
        EXPECT_EQ(e->get_Message()->ToUtf8(), "QvTest.Player::Unbound()");
    }
    qv::RegisterInternalCalls(&QvTestBindings::PlayerInternalCalls);
    EXPECT_EQ(Player_Heal(p, 5), 106);
    EXPECT_TRUE(qv::StringEquals(Player_get_Label(p), QV_STR(u"Hero")));
}

TEST(QorvexInternalCalls, OnlyTheFullTextResolves)
{
    // Only its address matters. The resolver returns pointers without calling them, and a static
    // keeps this one valid for as long as the registration lasts.
    static int native;
    qv::RegisterInternalCall("QvTest.Exact::Count(System.Int32)", &native);
    EXPECT_EQ(qv::ResolveInternalCall("QvTest.Exact::Count(System.Int32)"), &native);
    // The name alone, another overload's text or another spelling resolve nothing.
    for (const char* other : {"QvTest.Exact::Count", "QvTest.Exact::Count()", "QvTest.Exact::Count(System.Single)",
                              "QvTest.Exact::count(System.Int32)", "QvTest.Exact::Count(System.Int32) "})
        EXPECT_EQ(qv::ResolveInternalCall(other), nullptr) << other;
}

TEST(QorvexInternalCalls, TableCheckRefusesMalformedAndDuplicateNames)
{
    static int anything;
    // The first entry is well formed. The rest each break one rule: a repeat, no class separator,
    // an empty method name, a null function and a missing parameter list.
    const qv::InternalCallEntry bad[] = {
        {"QvTest.Player::Heal(System.Int32)", &anything},
        {"QvTest.Player::Heal(System.Int32)", &anything},
        {"NoSeparator()", &anything},
        {"QvTest.Player::()", &anything},
        {"QvTest.Player::X()", nullptr},
        {"QvTest.Player::Heal", &anything},
    };
    std::string problems;
    // One call has to report every fault, because the loop below looks for all five messages in
    // the same string; stopping at the first would fail it.
    EXPECT_FALSE(qv::ValidateInternalCallTable(bad, 6, &problems));
    for (const char* expected : {"listed twice", "NoSeparator(): not of the form", "QvTest.Player::(): not of the form",
                                 "QvTest.Player::X(): no name or no function", "QvTest.Player::Heal: not of the form"})
        EXPECT_NE(problems.find(expected), std::string::npos) << expected << "\n" << problems;
}

TEST(QorvexAssemblies, EveryDefinedClassIsListedInAnAssembly)
{
    // Compared as a whole set, so the test fails both when a new class is left out and when one of
    // the expected four gets listed. Undersized is absent because its descriptor does not come
    // from QV_DEFINE_TYPE.
    std::set<std::string> unlisted;
    // The callback captures nothing, which lets it convert to a plain function pointer; the set
    // reaches it through the user argument instead.
    qv::ForEachUnregisteredDefinedType([](const qv::TypeInfo* t, void* user)
                                       { static_cast<std::set<std::string>*>(user)->insert(qv::FullNameOf(t)); },
                                       &unlisted);
    // Forgetful, Misordered and Wrong stay out on purpose: they fail the field validator that every
    // listed class passes.
    EXPECT_EQ(unlisted,
              (std::set<std::string>{"QvTest.Forgetful", "QvTest.Misordered", "QvTest.Unlisted", "QvTest.Wrong"}))
        << "a class defined with QV_DEFINE_TYPE is missing from its assembly's registration list";
}
} // namespace
