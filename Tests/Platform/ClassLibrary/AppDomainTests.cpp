// The application domain's unhandled-exception event: who hears a report, with what, and reports
// from several threads while handlers come and go.
#include "Platform/ClassLibrary/System/AppDomain.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Handler = System::UnhandledExceptionEventHandler;
using Args = System::UnhandledExceptionEventArgs;

// The handlers are lambdas without captures, so they record in globals. This list has no lock and
// is used only by the test that reports from a single thread.
std::vector<std::string> g_Heard;
// Atomic because handlers run on the reporting threads, several at a time.
std::atomic<int> g_Steady{0};
std::atomic<int> g_Passing{0};

// Subscribed for one scope.
struct Subscription
{
    // Keeps the handler so that the destructor removes the very one that was added. A test that
    // leaves early through a failed check therefore leaves no handler behind for the next one.
    explicit Subscription(qv::Ref<Handler> h) : handler(h)
    {
        System::AppDomain::get_CurrentDomain()->add_UnhandledException(handler);
    }
    ~Subscription() { System::AppDomain::get_CurrentDomain()->remove_UnhandledException(handler); }
    qv::Ref<Handler> handler;
};

TEST(UnhandledExceptionEvent, EveryHandlerHearsTheReportEvenAfterOneRaises)
{
    g_Heard.clear();
    EXPECT_EQ(System::AppDomain::get_CurrentDomain().get(), System::AppDomain::get_CurrentDomain().get());
    System::AppDomain::ReportUnhandledException(nullptr); // nobody listens: nothing happens

    // Subscribed first and so called first, as the expected list shows. Its exception must neither
    // keep the second handler from being called nor come out of the report.
    Subscription raising(qv::MakeDelegateFromLambda<Handler>(
        [](qv::Ref<System::Object>, qv::Ref<Args>)
        {
            g_Heard.push_back("raising");
            qv::ThrowInvalidOperation("handler trouble");
        }));
    Subscription listening(qv::MakeDelegateFromLambda<Handler>(
        [](qv::Ref<System::Object> sender, qv::Ref<Args> e)
        {
            // A report without an exception arrives as a null object, which the conversion passes
            // on as null, so it has to be tested before the message is read.
            qv::Ref<System::Exception> ex = qv::As<System::Exception>(e->get_ExceptionObject());
            g_Heard.push_back(
                std::string(sender.get() == System::AppDomain::get_CurrentDomain().get() ? "domain " : "") +
                (e->get_IsTerminating() ? "terminating " : "") +
                (ex.IsNull() ? std::string("null") : classlib_test::U(ex->get_Message())));
        }));
    // Raises and catches a real exception, so the report carries one with its message set.
    qv::Ref<System::Exception> thrown = qv::Catch([] { qv::ThrowArgument("bad thing"); });
    System::AppDomain::ReportUnhandledException(thrown);
    System::AppDomain::ReportUnhandledException(nullptr);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"raising", "domain terminating bad thing", "raising",
                                                 "domain terminating null"}));
}

TEST(UnhandledExceptionEvent, ReportsFromSeveralThreadsWhileHandlersComeAndGo)
{
    g_Steady = 0;
    g_Passing = 0;
    // Subscribed before the first thread starts and removed after all have been joined, so it is
    // there for all 4 * 200 = 800 reports.
    Subscription steady(
        qv::MakeDelegateFromLambda<Handler>([](qv::Ref<System::Object>, qv::Ref<Args>) { ++g_Steady; }));
    constexpr int kThreads = 4;
    constexpr int kReports = 200;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                // The thread is attached before it creates its first exception object and detached
                // after its last report.
                qv::AttachCurrentThread();
                qv::Ref<System::Exception> e = qv::Catch([] { qv::ThrowInvalidOperation("worker"); });
                for (int i = 0; i < kReports; ++i)
                    System::AppDomain::ReportUnhandledException(e);
                qv::DetachCurrentThread();
                // Comes last, so the loop below keeps changing the handler list for as long as any
                // thread is reporting.
                --running;
            });
    while (running.load() > 0)
    {
        // Lives for one pass of the loop, so handlers are added and removed while reports are
        // being delivered.
        Subscription passing(
            qv::MakeDelegateFromLambda<Handler>([](qv::Ref<System::Object>, qv::Ref<Args>) { ++g_Passing; }));
        std::this_thread::yield();
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(g_Steady.load(), kThreads * kReports) << "a handler subscribed throughout hears every report";
    // Timing decides how many reports fall within a short subscription, possibly none, so only the
    // upper bound can be checked.
    EXPECT_LE(g_Passing.load(), kThreads * kReports);
}
} // namespace
