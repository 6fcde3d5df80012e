/*
 * Exercises managed delegates and iterators written as C++ coroutines. Counter is the shared
 * probe: its `calls` field shows which handlers or iterator steps ran, so the tests check side
 * effects as well as results. A gtest environment registers Counter before the first test runs.
 * Several tests collect between making a closure or iterator and using it, which would expose
 * state the collector cannot reach.
 */
#include "Tests/Platform/Qorvex/QorvexTestTypes.h"

#include <gtest/gtest.h>

using namespace QvTest;
using qv::New;
using qv::Ref;

namespace QvTest
{
struct IntHandler : qv::DelegateOf<int32_t(int32_t)>
{
    QV_DELEGATE(IntHandler, int32_t(int32_t))
};
// The last argument of each entry is the initial value; it is empty here, and the tests count on
// `calls` starting at 0.
#define QVTEST_COUNTER_FIELDS(F)                                                                                       \
    F(public, int32_t, calls, )                                                                                        \
    F(public, qv::Ref<System::String>, log, )
struct Counter : System::Object
{
    QV_CLASS(Counter, System::Object)
    QV_FIELDS(Counter, QVTEST_COUNTER_FIELDS)
  public:
    // Returns the running total, not the argument: two calls with 1 give 1, then 2, so a result
    // also tells how many calls came before.
    int32_t Bump(int32_t v)
    {
        calls += v;
        return calls;
    }
    int32_t Throws(int32_t) { qv::ThrowInvalidOperation("handler failed"); }
    static int32_t Twice(int32_t v) { return v * 2; }
};
} // namespace QvTest
QV_DEFINE_DELEGATE(QvTest::IntHandler, "QvTest", "IntHandler")
QV_DEFINE_TYPE(QvTest::Counter, "QvTest", "Counter") {}

namespace
{
class DelegateTypesEnvironment : public ::testing::Environment
{
  public:
    // GetOrCreateAssembly joins the assembly that the shared test types also use, whichever
    // environment asks for it first.
    void SetUp() override { qv::RegisterType(qv::GetOrCreateAssembly("QvTest.dll"), QvTest::Counter::s_Type); }
};
// gtest takes ownership of the environment, so nothing deletes it here; the variable exists to
// make the call during static initialisation.
[[maybe_unused]] ::testing::Environment* const s_DelegateTypesEnv =
    ::testing::AddGlobalTestEnvironment(new DelegateTypesEnvironment);
} // namespace

namespace
{
TEST(QorvexDelegates, FreshDelegateForSameTargetAndMethodIsEqual)
{
    Ref<Counter> c = New<Counter>();
    Ref<IntHandler> a = qv::MakeDelegate<IntHandler, &Counter::Bump>(c.get());
    Ref<IntHandler> b = qv::MakeDelegate<IntHandler, &Counter::Bump>(c.get());
    // Two separate objects, so the equality below cannot come from identity.
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a->Equals(b.get()));
    // The same method on another Counter is unequal: the target takes part in the comparison.
    EXPECT_FALSE(a->Equals(qv::MakeDelegate<IntHandler, &Counter::Bump>(New<Counter>().get()).get()));
    EXPECT_EQ(a->get_Method(), &qv::MethodOf<&Counter::Bump>);
    // A static handler is bound without a target.
    EXPECT_EQ((qv::MakeDelegate<IntHandler, &Counter::Twice>()->Invoke(21)), 42);
}

TEST(QorvexDelegates, CombineRunsInOrderAndRemoveDropsLastOccurrence)
{
    Ref<Counter> c = New<Counter>();
    Ref<IntHandler> bump = qv::MakeDelegate<IntHandler, &Counter::Bump>(c.get());
    Ref<IntHandler> twice = qv::MakeDelegate<IntHandler, &Counter::Twice>();
    qv::Event<IntHandler> ev;
    ev.Add(bump);
    ev.Add(twice);
    ev.Add(bump);
    EXPECT_EQ(ev.list->InvocationCount(), 3);
    // Runs Bump (0 + 1), Twice (its result is dropped) and Bump again (1 + 1), so 2 is the second
    // Bump's total.
    EXPECT_EQ(ev.list->Invoke(1), 2) << "the last handler's result";
    EXPECT_EQ(c->calls, 2);
    // A fresh but equal delegate is enough to remove one. The search starts from the end, leaving
    // Bump, Twice; dropping the first match would leave Twice, Bump.
    ev.Remove(qv::MakeDelegate<IntHandler, &Counter::Bump>(c.get()));
    ASSERT_EQ(ev.list->InvocationCount(), 2);
    EXPECT_EQ(ev.list->InvocationAt(0)->get_Method(), &qv::MethodOf<&Counter::Bump>);
    EXPECT_EQ(ev.list->InvocationAt(1)->get_Method(), &qv::MethodOf<&Counter::Twice>);
    ev.Remove(twice);
    ev.Remove(bump);
    // Removing the last handler leaves a null list, not an empty one, so code reading `list`
    // directly must expect null.
    EXPECT_EQ(ev.list, nullptr);
    ev.Raise(5); // no handlers: nothing happens
}

TEST(QorvexDelegates, ExceptionStopsTheInvocationList)
{
    Ref<Counter> c = New<Counter>();
    Ref<IntHandler> list = static_cast<IntHandler*>(
        System::Delegate::Combine(qv::MakeDelegate<IntHandler, &Counter::Throws>(c.get()).get(),
                                  qv::MakeDelegate<IntHandler, &Counter::Bump>(c.get()).get())
            .get());
    // Throws comes first in the list; with the two swapped, Bump would run and `calls` would be 1.
    qv::Ref<System::Exception> e = qv::Catch([&] { list->Invoke(1); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(c->calls, 0);
}

TEST(QorvexDelegates, LambdaClosuresLiveOnTheManagedHeap)
{
    Ref<Counter> c = New<Counter>();
    Ref<IntHandler> d = qv::MakeDelegateFromLambda<IntHandler>([c](int32_t v) { return c->Bump(v) + 100; });
    // The closure must stay reachable through the delegate; afterwards 0 + 3 + 100 gives 103.
    qv::Heap::Collect();
    EXPECT_EQ(d->Invoke(3), 103);
    EXPECT_EQ(c->calls, 3);
}

// Parameters are taken by value because the coroutine frame outlives the call. For n = 3 `calls`
// reads -1, 1, 2 after the successful steps, and 3 once the final MoveNext runs off the end.
Ref<System::Collections::IEnumerator> CountTo(int32_t n, Ref<Counter> sideEffects)
{
    sideEffects->calls = -1; // body starts lazily
    for (int32_t i = 1; i <= n; ++i)
    {
        co_yield i;
        sideEffects->calls = i;
    }
}

Ref<System::Collections::IEnumerator> FailsAfterOne()
{
    co_yield QV_STR(u"first");
    qv::ThrowInvalidOperation("iterator failed");
}

TEST(QorvexIterators, LazyStartBoxedValuesAndEnd)
{
    Ref<Counter> c = New<Counter>();
    Ref<System::Collections::IEnumerator> it = CountTo(3, c);
    EXPECT_EQ(c->calls, 0) << "nothing runs before the first MoveNext";
    int32_t sum = 0;
    while (it->MoveNext())
    {
        // Collecting between steps checks that the suspended frame and the boxed current value
        // stay alive.
        qv::Heap::Collect();
        sum += qv::Unbox<int32_t>(it->get_Current());
    }
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(c->calls, 3);
    EXPECT_FALSE(it->MoveNext());
    qv::Ref<System::Exception> e = qv::Catch([&] { it->Reset(); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass(), &System::NotSupportedException::s_Type);
}

TEST(QorvexIterators, ExceptionEndsTheIteratorAndDisposeStopsIt)
{
    Ref<System::Collections::IEnumerator> it = FailsAfterOne();
    ASSERT_TRUE(it->MoveNext());
    EXPECT_TRUE(qv::StringEquals(qv::Cast<System::String>(Ref<System::Object>(it->get_Current())), QV_STR(u"first")));
    qv::Ref<System::Exception> e = qv::Catch([&] { it->MoveNext(); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->get_Message()->ToUtf8(), "iterator failed");
    // An iterator that threw is finished: it neither resumes nor throws again.
    EXPECT_FALSE(it->MoveNext());

    Ref<Counter> c = New<Counter>();
    Ref<System::Collections::IEnumerator> it2 = CountTo(5, c);
    ASSERT_TRUE(it2->MoveNext());
    // Disposed while suspended at its first yield, the body never reaches the assignment after it,
    // so `calls` stays -1 instead of becoming 1.
    qv::Cast<System::IDisposable>(it2)->Dispose();
    EXPECT_FALSE(it2->MoveNext());
    EXPECT_EQ(c->calls, -1);
}
} // namespace
