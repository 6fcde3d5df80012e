/*
 * Exercises calls from native code into managed methods: results, argument counts and storage,
 * exceptions and their logging, then attribute queries and thread attachment. Each test calls
 * BridgeWorld first, because the types must be registered before they can be looked up. The calls
 * go through a ScriptingInvocation, which gathers the target, the method and the arguments, and
 * report a thrown exception through the caller's slot.
 */
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Scripting/Bridge/BridgeTestSupport.h"
#include "Tests/Runtime/Scripting/Bridge/BridgeTestTypes.h"

#include <gtest/gtest.h>

namespace
{
ScriptingObjectPtr NewCalls()
{
    return CreateScriptingObject(&BridgeTest::Calls::s_Type);
}

// Replaces one entry of the core class table for a scope.
class ScopedCoreMethod
{
  public:
    // The old entry is read in the initialiser list, before the body overwrites it; read any
    // later, it would be the replacement that gets restored.
    ScopedCoreMethod(ScriptingMethodPtr CoreScriptingClasses::*entry, ScriptingMethodPtr method)
        : m_Entry(entry), m_Previous(GetCoreScriptingClassesForTests().*entry)
    {
        GetCoreScriptingClassesForTests().*entry = method;
    }
    // Runs however the scope is left, so the table, which the whole process shares, does not keep
    // the test's method.
    ~ScopedCoreMethod() { GetCoreScriptingClassesForTests().*m_Entry = m_Previous; }

  private:
    // A pointer to member, so the same class can swap any method entry of the table.
    ScriptingMethodPtr CoreScriptingClasses::*m_Entry;
    ScriptingMethodPtr m_Previous;
};
} // namespace

TEST(ScriptingInvocation, ResultsAndArgumentCounts)
{
    BridgeWorld();
    ScriptingObjectPtr calls = NewCalls();
    ScriptingInvocation twice(calls, "Twice");
    twice.arguments.AddInt(21);
    ScriptingExceptionPtr e = nullptr;
    EXPECT_EQ(InvokeReturningInt(twice, &e), 42);
    EXPECT_EQ(e, nullptr);

    ScriptingInvocation positive(calls, "IsPositive");
    positive.arguments.AddFloat(2.5f);
    EXPECT_TRUE(InvokeReturningBool(positive, &e));

    // Two arguments for a one-parameter method: no call.
    ScriptingInvocation wrongCount(calls, "Twice");
    // Two arguments against one parameter give null without a call. Clamping drops the surplus
    // one, after which the same invocation goes through and returns an object.
    wrongCount.arguments.AddInt(1);
    wrongCount.arguments.AddInt(2);
    EXPECT_EQ(InvokeIfArgumentCountMatches(wrongCount, &e), nullptr);
    ClampArgumentCount(wrongCount);
    EXPECT_EQ(wrongCount.arguments.GetCount(), 1);
    EXPECT_NE(InvokeIfArgumentCountMatches(wrongCount, &e), nullptr);

    // StaticOne is declared on Base but asked for under Calls, so the lookup has to reach the
    // parent class. It is static and needs no target; 4 + 1 gives 5.
    ScriptingInvocation byNames("BridgeTest.dll", "BridgeTest", "Calls", "StaticOne");
    byNames.arguments.AddInt(4);
    EXPECT_EQ(InvokeReturningInt(byNames, &e), 5);
}

TEST(ScriptingInvocation, ArgumentListHoldsTwelveAndCopiesOwnSlots)
{
    BridgeWorld();
    ScriptingArguments args;
    for (int i = 0; i < ScriptingArguments::kMaxArguments; ++i)
        EXPECT_TRUE(args.AddInt(i));
    {
        ConsoleCapture console;
        // Twelve values, 0 to 11, are already stored. An int and a string are both refused as the
        // thirteenth, and the count must stay at 12.
        EXPECT_FALSE(args.AddInt(12));
        EXPECT_FALSE(args.AddString("thirteenth"));
        EXPECT_TRUE(console.Contains("at most 12 arguments"));
    }
    EXPECT_EQ(args.GetCount(), 12);

    ScriptingArguments original;
    original.AddInt(7);
    original.AddString("text");
    ScriptingArguments copy(original);
    // An int is kept in a slot of the list, and GetArgument gives that slot's address. A copy that
    // took over the address would point into the original, so the addresses must differ while the
    // value, 7, is the same.
    EXPECT_NE(copy.GetArgument(0), original.GetArgument(0)); // its own slot
    EXPECT_EQ(*static_cast<const int32_t*>(copy.GetArgument(0)), 7);
    EXPECT_EQ(copy.GetArgument(1), original.GetArgument(1)); // the same string object
    // Assigning the list to itself must leave the int slot readable with its value.
    copy = copy;
    EXPECT_EQ(*static_cast<const int32_t*>(copy.GetArgument(0)), 7);
}

TEST(ScriptingInvocation, ThrowingMethodGivesOneLogEntryOrTheExceptionToTheCaller)
{
    BridgeWorld();
    ScriptingObjectPtr calls = NewCalls();
    {
        ConsoleCapture console;
        ScriptingInvocation invocation(calls, "Throw");
        invocation.logContextInstanceID = 1234;
        ScriptingExceptionPtr e = nullptr;
        // With logging left on, the exception goes both ways: into the caller's slot and, once, to
        // the console.
        EXPECT_EQ(invocation.Invoke(&e), nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(ScriptingExceptionGetClassName(e), "InvalidOperationException");
        EXPECT_EQ(console.Count("System.InvalidOperationException: thrown by a script"), 1u);
        EXPECT_EQ(console.Count("Filename: currently not available on qorvex Line: -1"), 1u);
    }
    {
        ConsoleCapture console;
        ScriptingInvocation invocation(calls, "ThrowInt");
        // Turning logging off silences the console only; the exception still reaches the caller
        // and the int result falls back to 0.
        invocation.logExceptions = false;
        ScriptingExceptionPtr e = nullptr;
        EXPECT_EQ(InvokeReturningInt(invocation, &e), 0);
        EXPECT_NE(e, nullptr);
        EXPECT_EQ(console.Text(), "");
    }
}

TEST(ScriptingInvocation, FailingStackTraceHelpersAreReportedWithoutRecursion)
{
    BridgeWorld();
    ScriptingObjectPtr calls = NewCalls();
    {
        // Makes the step that turns an exception into text throw one itself. Passing the second
        // exception to the same helper would only fail again, so a single report naming its class
        // is expected.
        ScopedCoreMethod extract(&CoreScriptingClasses::extractStringFromExceptionInternal,
                                 FindScriptingMethod(&BridgeTest::Calls::s_Type, "ThrowingExtract", -1));
        ConsoleCapture console;
        ScriptingInvocation invocation(calls, "Throw");
        ScriptingExceptionPtr e = nullptr;
        invocation.Invoke(&e);
        EXPECT_EQ(console.Count("Couldn't extract exception string from exception (another exception of class "
                                "'ArgumentOutOfRangeException' was thrown while processing the stack trace)"),
                  1u);
    }
    {
        // The text helper is back, as the first replacement ended with its block. Only the stack
        // trace step fails now, so the original message must still be logged, and just once.
        ScopedCoreMethod postprocess(&CoreScriptingClasses::postprocessStacktrace,
                                     FindScriptingMethod(&BridgeTest::Calls::s_Type, "ThrowingPostprocess", -1));
        ConsoleCapture console;
        ScriptingInvocation invocation(calls, "Throw");
        ScriptingExceptionPtr e = nullptr;
        invocation.Invoke(&e);
        EXPECT_GE(console.Count("Failed to postprocess stacktrace\n"), 1u);
        EXPECT_EQ(console.Count("System.InvalidOperationException: thrown by a script"), 1u);
    }
}

TEST(ScriptingInvocation, AttributeQueriesAndThreadAttach)
{
    BridgeWorld();
    // Calls declares nothing that these queries look for, so they give their neutral answers:
    // order 0 and null.
    EXPECT_EQ(GetDefaultExecutionOrderFor(&BridgeTest::Calls::s_Type), 0);
    EXPECT_EQ(GetParentTypeDisallowingMultipleInclusion(&BridgeTest::Calls::s_Type), nullptr);
    EXPECT_EQ(GetRequiredComponents(&BridgeTest::Calls::s_Type), nullptr);
    bool attached = false;
    std::thread worker(
        [&]
        {
            AttachCurrentThreadIfNeeded(GetScriptingRootDomain());
            attached = IsCurrentThreadAttachedToScripting();
            // The worker detaches itself before it ends, since the handle passed here is that of
            // the current thread.
            ScriptingThreadDetach(ScriptingThreadCurrent());
        });
    // Joining comes before the flag is read, so the worker's write is complete and needs no lock.
    worker.join();
    EXPECT_TRUE(attached);
}
