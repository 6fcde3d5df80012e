// Script logging through managed code: Debug, its Logger and DebugLogHandler down to the engine's
// log entries (mode, instance ID, text), GameBehaviour.print, and the report of an unhandled
// exception (logged with its chain, recorded for the crash report, the process ended).
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/StackTraceUtility.h"
#include "Platform/ClassLibrary/System/AppDomain.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// The log's printf-style macro of that name; here LogFormat is the managed method.
#undef LogFormat

namespace ManagedDebugTest
{
using TarvoEngine::Debug;
using TarvoEngine::LogType;

namespace
{
// Drives the managed logging calls and checks what arrives at two recording points. Record,
// installed as the stack trace provider, collects in g_Entries what reaches the engine's log;
// RecordingHandler, put behind a Logger, collects in g_Seen what the logger passes on before the
// engine is involved. The fixture installs the provider and empties g_Entries for each test, while
// tests that use g_Seen empty it themselves. The tests of unhandled exceptions reroute the
// process-wide default logger, either in a child process that dies or with the old handler put
// back at the end.
struct Entry
{
    std::string message;
    uint32_t mode;
    int32_t instanceID;
};
// Global because the provider is a plain function that cannot carry state. It has no lock: the
// test that logs from a worker thread joins it before reading.
std::vector<Entry> g_Entries;

// Sees every entry whose type asks for a script stack (all of them, below).
void Record(const core::string& message, core::string&, core::string&, int, core::string&, int32_t*, uint32_t mode,
            int32_t instanceID)
{
    g_Entries.push_back({message.c_str(), mode, instanceID});
}

qv::Ref<System::String> Text(const char* s)
{
    return System::String::FromUtf8(s);
}

// Builds the argument array for the format calls; position in the list is the placeholder number,
// so {"a", "b"} fills {0} with a and {1} with b.
qv::Ref<qv::Array<qv::Ref<System::Object>>> Args(std::initializer_list<const char*> texts)
{
    qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(texts.size());
    int32_t i = 0;
    for (const char* t : texts)
        (*args)[i++] = Text(t);
    return args;
}

// What a logger hands its handler (kept outside the managed object, which has no destructor).
std::vector<std::string> g_Seen;
// Writes each call as one line of text: the type's number and the formatted message, as in "2
// kept", or "exception " and the message. The context object is ignored, so these lines say
// nothing about it.
class RecordingHandler final : public System::Object, public TarvoEngine::ILogHandler
{
    QV_CLASS(RecordingHandler, System::Object)
  public:
    RecordingHandler() = default;
    void LogFormat(LogType logType, qv::Ref<TarvoEngine::Object>, qv::Ref<System::String> format,
                   qv::Ref<qv::Array<qv::Ref<System::Object>>> args) override
    {
        g_Seen.push_back(std::to_string(static_cast<int>(logType)) + " " +
                         System::String::Format(format, args)->ToUtf8());
    }
    void LogException(qv::Ref<System::Exception> exception, qv::Ref<TarvoEngine::Object>) override
    {
        g_Seen.push_back("exception " + exception->get_Message()->ToUtf8());
    }
};
} // namespace
} // namespace ManagedDebugTest

QV_DEFINE_TYPE(ManagedDebugTest::RecordingHandler, "ManagedDebugTest", "RecordingHandler")
{
    // The class is described to the runtime apart from its C++ bases, so the interface it
    // implements has to be named here as well as in the class head.
    t.Interface<TarvoEngine::ILogHandler>();
}

namespace ManagedDebugTest
{
namespace
{
class ManagedDebug : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // Cleared after the base set-up, so that anything logged while the fixture was being
        // prepared does not count. The recording provider is already in place then, because
        // members are constructed before SetUp runs.
        g_Entries.clear();
    }
    // Takes a single value so that it can serve as the setter of the scoped setting below. The
    // value handed over for putting back is the one read from kLogTypeLog, and it goes to all
    // types.
    static void AllTypesWantAStack(int value)
    {
        for (int type = 0; type < kStackTraceLogTypeCount; ++type)
            SetStackTraceLogType(type, value);
    }
    // Every log type asks the (recording) provider; the settings come back afterwards.
    ScopedGlobal<int> stacks{&AllTypesWantAStack, kStackTraceLogScriptOnly, GetStackTraceLogType(kLogTypeLog)};
    // Declared after the stack settings and so destroyed before them: the former provider is back
    // before the types stop asking for a stack.
    ScopedGlobal<StackTraceProvider> provider{&SetStackTraceProvider, &Record, GetStackTraceProvider()};
    ConsoleCapture console;
};

// Each case makes one call and expects exactly one entry. The expected modes share 0x4000 and
// differ in one further bit by type: 0x400 for a log, 0x200 for a warning, 0x100 for an error,
// 0x20000 for an exception and 0x200000 for an assert.
TEST_F(ManagedDebug, EachCallLogsItsTypeAsAScriptMessage)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything; a case
        // that needs a local variable would not convert.
        void (*call)();
        const char* message;
        uint32_t mode;
    } cases[] = {
        {"Log", [] { Debug::Log(Text("hello")); }, "hello", 0x4400},
        {"print", [] { TarvoEngine::GameBehaviour::print(Text("printed")); }, "printed", 0x4400},
        {"LogWarning", [] { Debug::LogWarning(Text("careful")); }, "careful", 0x4200},
        {"LogError", [] { Debug::LogError(Text("broken")); }, "broken", 0x4100},
        {"LogError(null)", [] { Debug::LogError(nullptr); }, "Null", 0x4100},
        {"a boxed number", [] { Debug::Log(qv::BoxOf(int32_t{42})); }, "42", 0x4400},
        {"LogErrorFormat",
         [] {
             // The placeholders are in reverse order on purpose of the check: "b-a" can only come
             // from using the numbers, while filling by position would give "a-b".
             Debug::LogErrorFormat(nullptr, Text("{1}-{0}"), Args({"a", "b"}));
         },
         "b-a", 0x4100},
        {"LogWarningFormat", [] { Debug::LogWarningFormat(nullptr, Text("<{0}>"), Args({"x"})); }, "<x>", 0x4200},
        {"Exception type", [] { Debug::get_logger()->Log(LogType::Exception, Text("e")); }, "e", 0x24000},
        {"Assert type", [] { Debug::get_logger()->Log(LogType::Assert, Text("a")); }, "a", 0x204000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Entries.clear();
        c.call();
        // ASSERT and not EXPECT, since the lines below index the first entry. It ends the whole
        // test, so the cases after a failing one are not run.
        ASSERT_EQ(g_Entries.size(), 1u);
        EXPECT_EQ(g_Entries[0].message, c.message);
        EXPECT_EQ(g_Entries[0].mode, c.mode);
        EXPECT_EQ(g_Entries[0].instanceID, 0);
    }
    // The console line names the binding as the origin.
    EXPECT_TRUE(console.Contains("broken")) << console.Text();
}

TEST_F(ManagedDebug, LogTypesOutOfRangeLogAsAsserts)
{
    for (int32_t level : {1, 5, 7, -1})
    {
        SCOPED_TRACE(level);
        g_Entries.clear();
        // Calls the handler directly, so no Logger filter takes part. Each of these values must
        // end in the mode that the Assert case gets above.
        TarvoEngine::DebugLogHandler::Internal_Log(static_cast<LogType>(level), Text("m"), nullptr);
        ASSERT_EQ(g_Entries.size(), 1u);
        EXPECT_EQ(g_Entries[0].mode, 0x204000u);
    }
    // A null message logs an empty line.
    g_Entries.clear();
    // Differs from Debug::LogError(nullptr), which logs the text "Null": that wording comes in
    // above this level, and here a null string stays empty.
    TarvoEngine::DebugLogHandler::Internal_Log(LogType::Log, nullptr, nullptr);
    ASSERT_EQ(g_Entries.size(), 1u);
    EXPECT_EQ(g_Entries[0].message, "");
}

TEST_F(ManagedDebug, TheContextNamesItsObjectOnlyWhileAliveAndOnTheMainThread)
{
    GameObject* go = Make("context");
    qv::Ref<TarvoEngine::Object> context = qv::AsObject<TarvoEngine::Object>(GetOrCreateScriptingWrapper(go));
    Debug::LogWarning(Text("live"), context);
    ASSERT_EQ(g_Entries.size(), 1u);
    EXPECT_EQ(g_Entries[0].instanceID, go->GetInstanceID());

    // Off the main thread the context is ignored, the message still logged.
    g_Entries.clear();
    std::thread worker(
        [&]
        {
            // The thread has to be attached to the runtime before it touches managed objects, and
            // Text already creates one. It detaches before it ends.
            qv::AttachCurrentThread();
            TarvoEngine::DebugLogHandler::Internal_Log(LogType::Log, Text("worker"), context);
            qv::DetachCurrentThread();
        });
    // Joining first makes the worker's entry visible here and keeps the captured context alive
    // while the worker uses it.
    worker.join();
    ASSERT_EQ(g_Entries.size(), 1u);
    EXPECT_EQ(g_Entries[0].message, "worker");
    EXPECT_EQ(g_Entries[0].instanceID, 0);

    g_Entries.clear();
    // Only the native object goes; the managed wrapper is still held by context. The message must
    // still be logged, with instance ID 0 in place of the destroyed object's.
    DestroyGameObjectTree(go);
    Debug::LogError(Text("gone"), context);
    ASSERT_EQ(g_Entries.size(), 1u);
    EXPECT_EQ(g_Entries[0].instanceID, 0);
}

TEST_F(ManagedDebug, ExceptionsGoToTheEngineWithTheirTypeAndMessage)
{
    qv::Ref<System::Exception> e = qv::Catch([] { qv::ThrowInvalidOperation("script trouble"); });
    ASSERT_FALSE(e.IsNull());
    Debug::LogException(e);
    EXPECT_TRUE(console.Contains("InvalidOperationException: script trouble")) << console.Text();
}

// The format "{0" never closes its brace. The exception has to come out of the logging call
// itself, before anything is handed to the engine, hence the empty entry list.
TEST_F(ManagedDebug, AMalformedFormatRaisesInTheCallersCall)
{
    qv::Ref<System::Exception> e = qv::Catch([] { Debug::LogErrorFormat(nullptr, Text("{0"), Args({"a"})); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "FormatException");
    EXPECT_TRUE(g_Entries.empty());
}

TEST_F(ManagedDebug, TheDefaultLoggerIsMadeOnceOverTheEnginesHandler)
{
    qv::Ref<TarvoEngine::ILogger> logger = Debug::get_logger();
    ASSERT_FALSE(logger.IsNull());
    // Compares addresses, not contents: a second request must return the same object. The tests
    // below that swap the handler depend on this, as they change the logger that everyone shares.
    EXPECT_EQ(logger.get(), Debug::get_logger().get());
    qv::Ref<TarvoEngine::Logger> concrete = qv::Cast<TarvoEngine::Logger>(logger);
    EXPECT_TRUE(concrete->get_logEnabled());
    EXPECT_EQ(concrete->get_filterLogType(), LogType::Log);
    EXPECT_TRUE(qv::Is<TarvoEngine::DebugLogHandler>(concrete->get_logHandler()));
    // Drawing and breaking do nothing here.
    Debug::DrawLine(TarvoEngine::Vector3{0, 0, 0}, TarvoEngine::Vector3{1, 0, 0});
    Debug::DrawRay(TarvoEngine::Vector3{0, 0, 0}, TarvoEngine::Vector3{0, 1, 0}, TarvoEngine::Color{1, 0, 0, 1}, 2.0f);
    Debug::Break();
    EXPECT_TRUE(g_Entries.empty());
}

// With the filter at Warning, Log is dropped while Warning and Error pass. The type numbers are no
// simple scale: Exception is 4, above Warning's 2, and still gets through. LogException passes the
// filter too, but the disabled flag further down stops every kind.
TEST_F(ManagedDebug, TheLoggerFiltersByTypeAndEnabledFlag)
{
    g_Seen.clear();
    qv::Ref<RecordingHandler> handler = qv::New<RecordingHandler>();
    qv::Ref<TarvoEngine::Logger> logger = qv::New<TarvoEngine::Logger>(qv::Ref<TarvoEngine::ILogHandler>(handler));
    logger->set_filterLogType(LogType::Warning);
    qv::Ref<System::Exception> e = qv::Catch([] { qv::ThrowInvalidOperation("x"); });
    logger->Log(LogType::Log, Text("dropped"));
    logger->Log(LogType::Warning, Text("kept"));
    logger->Log(LogType::Error, nullptr);
    logger->LogFormat(LogType::Log, nullptr, Text("{0}"), Args({"dropped"}));
    logger->Log(LogType::Exception, Text("always"));
    logger->LogException(e, nullptr);
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"2 kept", "0 Null", "4 always", "exception x"}));

    g_Seen.clear();
    logger->set_logEnabled(false);
    logger->Log(LogType::Error, Text("off"));
    logger->Log(LogType::Exception, Text("off"));
    logger->LogException(e, nullptr);
    EXPECT_TRUE(g_Seen.empty());
}

// ---- unhandled exceptions ----------------------------------------------------------------------------

// What the shell's crash record received, with what the logger had been handed by then, on stderr
// (the death test's child reports there).
void PrintRecord(const char* typeName, const char* message, const char* stackTrace)
{
    std::string seen;
    for (const std::string& line : g_Seen)
        seen += line + ";";
    // The trace is reported only as kept or empty, because its text would vary. The first
    // character is read directly, so the caller must pass an empty string and not null.
    fprintf(stderr, "recorded [%s] [%s] trace %s after [%s]\n", typeName, message, *stackTrace ? "kept" : "empty",
            seen.c_str());
    fflush(stderr);
}

// The default logger hands its lines to the recording handler; the crash record prints.
void RouteReportsToTheTest()
{
    // The child process of a death test starts with what the parent had collected, so the list is
    // emptied first. Nothing is put back afterwards, since the changes end with the child.
    g_Seen.clear();
    qv::Cast<TarvoEngine::Logger>(Debug::get_logger())
        ->set_logHandler(qv::Ref<TarvoEngine::ILogHandler>(qv::New<RecordingHandler>()));
    ScriptingShellQueries queries = GetScriptingShellQueries();
    queries.recordUnhandledException = &PrintRecord;
    SetScriptingShellQueries(queries);
}

qv::Ref<System::Exception> OuterWithInner()
{
    // The inner exception is raised and caught first, then passed to the outer one, so both have
    // really been thrown.
    qv::Ref<System::Exception> inner = qv::Catch([] { qv::ThrowArgument("inner"); });
    return qv::Catch([&] { qv::Raise(qv::New<System::InvalidOperationException>(Text("outer"), inner)); });
}

using ManagedDebugDeathTest = ManagedDebug;

// The suite's name ends in DeathTest, which makes googletest run it ahead of the other suites,
// before tests here that start threads.
TEST_F(ManagedDebugDeathTest, AnUnhandledExceptionIsLoggedWithItsChainRecordedAndEndsTheProcess)
{
    // The engine subscribed the catcher when the script runtime started.
    ASSERT_GE(TarvoEngine::UnhandledExceptionHandler::RegistrationCount(), 1);
    // The expected line fixes the order: outer exception logged, then inner, then the record made,
    // then the abort. Should the report return, the exit with 0 fails the signal check.
    EXPECT_EXIT(
        {
            RouteReportsToTheTest();
            System::AppDomain::ReportUnhandledException(OuterWithInner());
            fprintf(stderr, "the process went on\n");
            _exit(0);
        },
        ::testing::KilledBySignal(SIGABRT),
        "recorded \\[InvalidOperationException\\] \\[outer\\] trace kept after \\[exception outer;exception inner;\\]");
    // An event without an exception object still reaches the record, with empty texts.
    EXPECT_EXIT(
        {
            RouteReportsToTheTest();
            System::AppDomain::ReportUnhandledException(nullptr);
            _exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "recorded \\[\\] \\[\\] trace empty after \\[\\]");
}

TEST_F(ManagedDebug, OffTheMainThreadAnUnhandledExceptionIsLoggedAndTheProcessGoesOn)
{
    g_Seen.clear();
    qv::Ref<TarvoEngine::Logger> logger = qv::Cast<TarvoEngine::Logger>(Debug::get_logger());
    // The default logger is shared by the whole process, so its handler is saved here and put back
    // before the final check.
    qv::Ref<TarvoEngine::ILogHandler> engineHandler = logger->get_logHandler();
    logger->set_logHandler(qv::Ref<TarvoEngine::ILogHandler>(qv::New<RecordingHandler>()));
    ScriptingShellQueries queries = GetScriptingShellQueries();
    // Leaves a mark of its own, so a record made off the main thread would show up as an extra
    // line in the list.
    queries.recordUnhandledException = [](const char*, const char*, const char*) { g_Seen.push_back("recorded"); };
    ScopedGlobal<ScriptingShellQueries> shell{&SetScriptingShellQueries, queries, GetScriptingShellQueries()};

    // A handler that raises keeps none of the later ones from hearing the event.
    using Handler = System::UnhandledExceptionEventHandler;
    qv::Ref<Handler> raising =
        qv::MakeDelegateFromLambda<Handler>([](qv::Ref<System::Object>, qv::Ref<System::UnhandledExceptionEventArgs>)
                                            { qv::ThrowInvalidOperation("handler trouble"); });
    qv::Ref<Handler> listening = qv::MakeDelegateFromLambda<Handler>(
        [](qv::Ref<System::Object> sender, qv::Ref<System::UnhandledExceptionEventArgs> e)
        {
            g_Seen.push_back(std::string("heard ") + (e->get_IsTerminating() ? "terminating " : "") +
                             (sender.get() == System::AppDomain::get_CurrentDomain().get() ? "from the domain" : ""));
        });
    qv::Ref<System::AppDomain> domain = System::AppDomain::get_CurrentDomain();
    // Subscribed before the listening handler, so its exception comes first and the later line
    // proves that the event carried on.
    domain->add_UnhandledException(raising);
    domain->add_UnhandledException(listening);
    qv::Ref<System::Exception> exception = OuterWithInner();
    std::thread worker(
        [&]
        {
            qv::AttachCurrentThread();
            System::AppDomain::ReportUnhandledException(exception);
            qv::DetachCurrentThread();
        });
    worker.join();
    // The domain outlives the test; handlers left on it would hear events raised by others.
    domain->remove_UnhandledException(listening);
    domain->remove_UnhandledException(raising);
    logger->set_logHandler(engineHandler);
    EXPECT_EQ(g_Seen,
              (std::vector<std::string>{"exception outer", "exception inner", "heard terminating from the domain"}))
        << "logged, never recorded, and the process still runs";
}
} // namespace
} // namespace ManagedDebugTest
