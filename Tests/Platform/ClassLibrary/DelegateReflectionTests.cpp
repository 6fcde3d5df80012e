// Delegates made from method descriptors at run time (Delegate.CreateDelegate) and the method a
// delegate calls (Delegate.Method): what they call, with which arguments, and what they refuse.
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/ClassLibrary/System/Reflection/MethodInfo.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace DelegateReflectionTest
{
// The field list is a macro taking another macro, so QV_FIELDS can go through the same list as
// often as it needs; a new field is added here and nowhere else.
#define COUNTER_FIELDS(F)                                                                                              \
    F(public, int32_t, total, )                                                                                        \
    F(public, qv::Ref<System::String>, last, )
// Target class whose methods each have a different call shape: a value argument, a value result, a
// reference argument, a by-reference parameter, a reference result, a static method and one that
// throws. The running total shows afterwards which calls took place.
class Counter : public System::Object
{
    QV_CLASS(Counter, System::Object)
    QV_FIELDS(Counter, COUNTER_FIELDS)
  public:
    void Add(int32_t amount) { total += amount; }
    int32_t AddAndGet(int32_t amount) { return total += amount; }
    void Name(qv::Ref<System::String> text) { last = text; }
    void Twice(int32_t& value) { value *= 2; }
    qv::Ref<System::Object> Itself() { return this; }
    static int32_t Square(int32_t value) { return value * value; }
    static void Fail(int32_t) { qv::ThrowInvalidOperation("failing on purpose"); }
};
#undef COUNTER_FIELDS

// This delegate class and the three after it each fix one signature. A method fits when its
// parameters and result agree, so Add goes with IntAction and AddAndGet with IntFunc.
struct IntAction : qv::DelegateOf<void(int32_t)>
{
    QV_DELEGATE(IntAction, void(int32_t))
};
struct IntFunc : qv::DelegateOf<int32_t(int32_t)>
{
    QV_DELEGATE(IntFunc, int32_t(int32_t))
};
struct RefIntAction : qv::DelegateOf<void(int32_t&)>
{
    QV_DELEGATE(RefIntAction, void(int32_t&))
};
struct ObjectFunc : qv::DelegateOf<qv::Ref<System::Object>()>
{
    QV_DELEGATE(ObjectFunc, qv::Ref<System::Object>())
};
} // namespace DelegateReflectionTest

QV_DEFINE_TYPE(DelegateReflectionTest::Counter, "DelegateReflectionTest", "Counter")
{
    using C = DelegateReflectionTest::Counter;
    // A method can be looked up by name once it is listed here. One added to the class but not to
    // this list would not be found by MethodNamed.
    t.Method<&C::Add>("Add").Method<&C::AddAndGet>("AddAndGet").Method<&C::Name>("Name");
    t.Method<&C::Twice>("Twice").Method<&C::Itself>("Itself").Method<&C::Square>("Square").Method<&C::Fail>("Fail");
}
QV_DEFINE_DELEGATE(DelegateReflectionTest::IntAction, "DelegateReflectionTest", "IntAction")
QV_DEFINE_DELEGATE(DelegateReflectionTest::IntFunc, "DelegateReflectionTest", "IntFunc")
QV_DEFINE_DELEGATE(DelegateReflectionTest::RefIntAction, "DelegateReflectionTest", "RefIntAction")
QV_DEFINE_DELEGATE(DelegateReflectionTest::ObjectFunc, "DelegateReflectionTest", "ObjectFunc")

namespace
{
using namespace DelegateReflectionTest;
using classlib_test::ThrownClass;
using System::Reflection::MethodInfo;

// Finds one of Counter's methods by name and returns its reflection object. The names are unique
// within the class, so the name alone selects the method.
qv::Ref<MethodInfo> MethodNamed(const char* name)
{
    // The lookup reads the table filled by the type's definition above, so the type must be
    // described first.
    qv::EnsureDescribed(&Counter::s_Type);
    return MethodInfo::For(qv::FindMethod(&Counter::s_Type, name, -1));
}

// Turns a delegate class known at compile time into the runtime type object that CreateDelegate
// expects.
template <class D> qv::Ref<System::Type> TypeOfDelegate()
{
    return qv::GetTypeObject(&D::s_Type);
}

TEST(DelegateReflection, DelegatesOverDescriptorsCallWithTheRuntimesArgumentConvention)
{
    qv::Ref<Counter> counter = qv::New<Counter>();
    // CreateDelegate chooses the delegate class at run time, so its result is cast before Invoke
    // can be called with typed arguments.
    auto add = qv::Cast<IntAction>(System::CreateDelegate(TypeOfDelegate<IntAction>(), counter, MethodNamed("Add")));
    add->Invoke(5);
    add->Invoke(2);
    EXPECT_EQ(counter->total, 7);

    auto addAndGet =
        qv::Cast<IntFunc>(System::CreateDelegate(TypeOfDelegate<IntFunc>(), counter, MethodNamed("AddAndGet")));
    // The two calls above left the total at 7, so adding 3 returns 10.
    EXPECT_EQ(addAndGet->Invoke(3), 10); // a value result comes back unboxed

    // A static method uses the form without a target; passing one is refused, as the last test
    // shows.
    auto square = qv::Cast<IntFunc>(System::CreateDelegate(TypeOfDelegate<IntFunc>(), MethodNamed("Square")));
    EXPECT_EQ(square->Invoke(9), 81);

    auto twice =
        qv::Cast<RefIntAction>(System::CreateDelegate(TypeOfDelegate<RefIntAction>(), counter, MethodNamed("Twice")));
    int32_t value = 21;
    twice->Invoke(value); // a by-reference parameter writes the caller's variable
    EXPECT_EQ(value, 42);

    auto self =
        qv::Cast<ObjectFunc>(System::CreateDelegate(TypeOfDelegate<ObjectFunc>(), counter, MethodNamed("Itself")));
    EXPECT_EQ(self->Invoke().get(), counter.get()); // a reference result as it is

    // The method's exception reaches the delegate's caller.
    auto fail = qv::Cast<IntAction>(System::CreateDelegate(TypeOfDelegate<IntAction>(), MethodNamed("Fail")));
    EXPECT_EQ(ThrownClass([&] { fail->Invoke(1); }), &System::InvalidOperationException::s_Type);

    // In a list beside a typed delegate, each runs once, in order.
    auto typed = qv::MakeDelegate<IntAction, &Counter::Add>(counter.get());
    // One entry was made from a descriptor at run time and the other from a member pointer at
    // compile time, both on the same counter. From 0, Invoke(4) adds 4 twice and gives 8.
    auto both = qv::Combine<IntAction>(add, typed);
    counter->total = 0;
    both->Invoke(4);
    EXPECT_EQ(counter->total, 8);
    // Made from the same target and method, the two forms are one delegate.
    EXPECT_TRUE(add->Equals(typed));
    // Removal matches by equality and takes the last match, so the typed entry goes. The single
    // one left comes back as the original object, not as a list of one.
    EXPECT_EQ(qv::Remove<IntAction>(both, typed).get(), add.get());
}

TEST(DelegateReflection, ADelegatesMethodIsOneObjectPerMethod)
{
    qv::Ref<Counter> counter = qv::New<Counter>();
    qv::Ref<MethodInfo> add = MethodNamed("Add");
    // Asking twice gives the same object, so two method objects can be compared by address, as the
    // checks below do.
    EXPECT_EQ(MethodNamed("Add").get(), add.get());
    EXPECT_EQ(classlib_test::U(add->get_Name()), "Add");
    EXPECT_EQ(add->get_DeclaringType().get(), qv::GetTypeObject(&Counter::s_Type).get());
    EXPECT_FALSE(add->get_IsStatic());
    EXPECT_TRUE(MethodNamed("Square")->get_IsStatic());
    EXPECT_EQ(classlib_test::U(add->ToString()), "Add(System.Int32)");

    auto typed = qv::MakeDelegate<IntAction, &Counter::Add>(counter.get());
    // A delegate bound at compile time leads back to the same method object as the lookup by name.
    EXPECT_EQ(System::GetDelegateMethod(typed).get(), add.get());
    auto made = System::CreateDelegate(TypeOfDelegate<IntAction>(), counter, add);
    EXPECT_EQ(System::GetDelegateMethod(made).get(), add.get());
    // The last delegate of a list names the method.
    auto square = System::CreateDelegate(TypeOfDelegate<IntFunc>(), MethodNamed("Square"));
    // Fail is static, so its delegate takes no target. The pair is only asked for its method and
    // never invoked, so nothing throws.
    auto pair = qv::Combine<IntAction>(typed, qv::MakeDelegate<IntAction, &Counter::Fail>());
    EXPECT_EQ(System::GetDelegateMethod(pair).get(), MethodNamed("Fail").get());
    EXPECT_EQ(System::GetDelegateMethod(square).get(), MethodNamed("Square").get());
    // A lambda has no method of its own to name.
    EXPECT_TRUE(System::GetDelegateMethod(qv::MakeDelegateFromLambda<IntAction>([](int32_t) {})).IsNull());
    EXPECT_EQ(ThrownClass([] { System::GetDelegateMethod(nullptr); }), &System::NullReferenceException::s_Type);
}

// Threads asking for the objects of one set of methods at once all get the same objects, and their
// delegates call through the shared descriptors (a stress test for the thread checker's build).
TEST(DelegateReflection, ThreadsAskingForMethodObjectsAtOnceShareThem)
{
    // The class is described before the threads start, so what they race for is the creation of
    // the method objects.
    qv::EnsureDescribed(&Counter::s_Type);
    const char* names[] = {"Add", "AddAndGet", "Name", "Twice", "Itself", "Square", "Fail"};
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    // Both result vectors get their full size before the threads start, and each thread writes
    // only to its own element, so they need no lock.
    std::vector<std::vector<MethodInfo*>> seen(kThreads);
    std::vector<int32_t> squares(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Each thread attaches to the runtime before it touches managed objects and
                // detaches after its last use of them. The index t is captured by value because
                // the loop goes on changing its own copy.
                qv::AttachCurrentThread();
                for (int round = 0; round < kRounds; ++round)
                    for (const char* name : names)
                        seen[t].push_back(MethodNamed(name).get());
                auto square =
                    qv::Cast<IntFunc>(System::CreateDelegate(TypeOfDelegate<IntFunc>(), MethodNamed("Square")));
                squares[t] = square->Invoke(t + 2);
                qv::DetachCurrentThread();
            });
    // All threads are joined before the results are read, since nothing else orders their writes
    // before the checks.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        // 200 rounds of 7 names make 1400 entries per thread. They were stored in name order, so
        // entry i belongs to names[i % 7]: entry 9, for example, is "Name".
        ASSERT_EQ(seen[t].size(), size_t(kRounds) * std::size(names));
        for (size_t i = 0; i < seen[t].size(); ++i)
            EXPECT_EQ(seen[t][i], MethodNamed(names[i % std::size(names)]).get());
        // Thread t squares t + 2, so the four results are 4, 9, 16 and 25, and a result stored in
        // the wrong place would show.
        EXPECT_EQ(squares[t], (t + 2) * (t + 2));
    }
}

TEST(DelegateReflection, CreationRefusesWhatCannotBeCalled)
{
    qv::Ref<Counter> counter = qv::New<Counter>();
    qv::Ref<Counter> other = qv::New<Counter>();
    // A string held as a plain object: a valid, non-null target of a class that has no Add method.
    qv::Ref<System::Object> plain = System::String::FromUtf8("not a counter");
    qv::Ref<System::Type> intAction = TypeOfDelegate<IntAction>();
    struct Case
    {
        const char* what;
        // std::function gives lambdas of different types one common type, so they fit in an array.
        // Building the table creates no delegate; each lambda runs later, inside ThrownClass.
        std::function<void()> create;
        const qv::TypeInfo* raises;
    };
    // A missing type or method raises ArgumentNullException, while a missing target counts as a
    // mismatch with the method and raises ArgumentException, like the other rows. Classes are
    // compared exactly, so the two cannot stand in for each other.
    const Case cases[] = {
        {"no type", [&] { System::CreateDelegate(nullptr, counter, MethodNamed("Add")); },
         &System::ArgumentNullException::s_Type},
        {"no method", [&] { System::CreateDelegate(intAction, counter, nullptr); },
         &System::ArgumentNullException::s_Type},
        {"not a delegate class",
         [&] { System::CreateDelegate(qv::GetTypeObject(&Counter::s_Type), counter, MethodNamed("Add")); },
         &System::ArgumentException::s_Type},
        {"the delegate base class",
         [&] {
             System::CreateDelegate(qv::GetTypeObject(&System::MulticastDelegate::s_Type), counter, MethodNamed("Add"));
         },
         &System::ArgumentException::s_Type},
        {"parameter of another class", [&] { System::CreateDelegate(intAction, counter, MethodNamed("Name")); },
         &System::ArgumentException::s_Type},
        {"another result", [&] { System::CreateDelegate(intAction, counter, MethodNamed("AddAndGet")); },
         &System::ArgumentException::s_Type},
        {"value result where a reference is wanted",
         [&] { System::CreateDelegate(TypeOfDelegate<ObjectFunc>(), counter, MethodNamed("Add")); },
         &System::ArgumentException::s_Type},
        {"instance method without a target", [&] { System::CreateDelegate(intAction, nullptr, MethodNamed("Add")); },
         &System::ArgumentException::s_Type},
        {"target of another class", [&] { System::CreateDelegate(intAction, plain, MethodNamed("Add")); },
         &System::ArgumentException::s_Type},
        {"static method with a target",
         [&] { System::CreateDelegate(TypeOfDelegate<IntFunc>(), other, MethodNamed("Square")); },
         &System::ArgumentException::s_Type},
        {"static form given an instance method", [&] { System::CreateDelegate(intAction, MethodNamed("Add")); },
         &System::ArgumentException::s_Type},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownClass(c.create), c.raises) << c.what;
    // None of the refused creations may have run a method on the counter along the way.
    EXPECT_EQ(counter->total, 0);
}
} // namespace
