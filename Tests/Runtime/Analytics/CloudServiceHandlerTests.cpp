/*
 * Runs the cloud service handler through its whole life: creation by the manager, Initialize, file
 * work on the worker thread, downloads and Shutdown. Two threads matter here. Queued reads and
 * jobs run on the worker, while downloads advance when the test calls the manager's Update. Most
 * checks therefore wait with a bound, or rely on Shutdown joining the worker before results are
 * compared. The fixture's TearDown also checks that releasing the handler left no handler, player
 * loop step or thread.
 */
#include "Runtime/Analytics/CloudServiceHandler.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Web/WebRequestBase.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"
#include "Tests/Runtime/Analytics/AnalyticsTestHome.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

using namespace TarvoEngine::CloudWebService;
namespace fs = std::filesystem;

namespace
{
// Threads of this process named `name`.
int ThreadsNamed(const char* name)
{
    // Linux lists one folder per live thread here, and comm holds its name. A thread that ends
    // between the listing and the open gives an empty line and counts as 0. The kernel keeps 15
    // characters of a name, so the 13 of "Worker Thread" fit.
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        count += line == name ? 1 : 0;
    }
    return count;
}

std::string ThreadName()
{
    // Larger than the 16 bytes Linux needs for a thread name, and zeroed so that a failed call
    // yields an empty name.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

struct RecordingListener : ICloudServiceHandlerListener
{
    // Guards reads, which the worker fills while the test thread looks at its size.
    std::mutex mutex;
    struct Read
    {
        std::string name, contents, thread;
        bool success;
    };
    std::vector<Read> reads;
    // Needs no lock: it is filled from inside the manager's Update, which PollUntil runs on the
    // test's own thread.
    std::vector<std::pair<std::string, std::string>> downloads;
    void OnDownloadComplete(const core::string& fileName, const core::string& tag) override
    {
        downloads.emplace_back(fileName.c_str(), tag.c_str());
    }
    void OnFileRead(const core::string& fileName, const core::string& contents, bool success) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The thread name is taken inside the callback because it has to describe the thread that
        // calls.
        reads.push_back({fileName.c_str(), std::string(contents.c_str(), contents.size()), ThreadName(), success});
    }
};

class CloudServiceHandlerTest : public AnalyticsHomeTest
{
  protected:
    CloudServiceHandlerTest() : AnalyticsHomeTest("cloud-handler") {}
    void TearDown() override
    {
        // Released here, ahead of the base class, so that the three checks see the state after the
        // last reference is gone.
        ReleaseHandler();
        EXPECT_EQ(CloudWebServicesManager::Get().GetHandlerCount(), 0u);
        EXPECT_EQ(GetPlayerLoopStepTable().steps[kStepAnalyticsTick], nullptr) << "no step without a handler";
        EXPECT_EQ(ThreadsNamed("Worker Thread"), 0);
        AnalyticsHomeTest::TearDown();
    }
    bool PollUntil(const std::function<bool()>& done)
    {
        // At most 5000 rounds of 2 ms, so about 10 seconds. The condition is tested once more
        // after the loop, so the effect of the last Update still counts.
        for (int i = 0; i < 5000 && !done(); ++i)
        {
            CloudWebServicesManager::Get().Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
};
} // namespace

TEST_F(CloudServiceHandlerTest, TheManagerMakesOneHandlerPerKindAndOnlyForKindsWithHandlers)
{
    CloudWebServicesManager& manager = CloudWebServicesManager::Get();
    // Kinds without a handler give null and leave the manager's count at zero.
    EXPECT_EQ(manager.GetOrCreateHandler(0), nullptr);
    EXPECT_EQ(manager.GetOrCreateHandler(3), nullptr);
    EXPECT_EQ(manager.GetHandlerCount(), 0u) << "nothing created";
    m_Handler = manager.GetOrCreateHandler(kCloudServiceAnalytics);
    ASSERT_NE(m_Handler, nullptr);
    EXPECT_EQ(manager.GetOrCreateHandler(kCloudServiceAnalytics), m_Handler);
    // A count of 1 after two lookups means that a single Release ends the handler.
    EXPECT_EQ(m_Handler->GetReferenceCount(), 1) << "the lookup takes no reference";
    EXPECT_EQ(std::string(m_Handler->GetKindName().c_str()), "Analytics");
    EXPECT_NE(GetPlayerLoopStepTable().steps[kStepAnalyticsTick], nullptr);
    EXPECT_EQ(ThreadsNamed("Worker Thread"), 0) << "no thread before Initialize";
    EXPECT_FALSE(fs::exists(m_Home / "Documents" / "Tarvo")) << "no folder before Initialize";
    core::string text;
    // Before Initialize the file calls, the download and even Shutdown answer false, which a
    // caller can rely on instead of tracking the state itself.
    EXPECT_FALSE(m_Handler->WriteFile(core::string("values"), core::string("x")));
    EXPECT_FALSE(m_Handler->ReadFile(core::string("values"), text));
    EXPECT_FALSE(m_Handler->ReadFileAsync(core::string("values")));
    EXPECT_FALSE(m_Handler->DownloadToFile(core::string("config"), core::string("http://127.0.0.1:1/"), nullptr,
                                           core::string()));
    EXPECT_FALSE(m_Handler->Shutdown());
    ASSERT_TRUE(m_Handler->Initialize(core::string("proj-1"), 0));
    EXPECT_FALSE(m_Handler->Initialize(core::string("proj-1"), 0)) << "once";
    // Until it names itself the new thread carries its creator's name, hence a wait of up to one
    // second.
    for (int i = 0; i < 500 && ThreadsNamed("Worker Thread") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the thread names itself as it starts
    EXPECT_EQ(ThreadsNamed("Worker Thread"), 1);
    EXPECT_TRUE(m_Handler->Shutdown());
    // No wait is needed here: Shutdown returns after the worker has ended.
    EXPECT_EQ(ThreadsNamed("Worker Thread"), 0) << "joined by Shutdown";
    EXPECT_FALSE(m_Handler->Shutdown());
}

TEST_F(CloudServiceHandlerTest, FoldersLieUnderThePersistentPathOrTheCacheAndFlagsDeleteThem)
{
    CloudServiceHandler& handler = Handler();
    EXPECT_EQ(fs::path(handler.GetServiceFolder().c_str()), ServiceFolder());
    EXPECT_EQ(fs::path(handler.GetArchiveFolder().c_str()), ServiceFolder() / "ArchivedEvents");
    EXPECT_TRUE(fs::is_directory(ServiceFolder() / "ArchivedEvents"));
    fs::create_directories(ServiceFolder() / "ArchivedEvents" / "1.00000000");
    std::ofstream(ServiceFolder() / "values") << "kept";
    // Flags 0 keep everything, 1 deletes the archived block, and 3 deletes the values file as
    // well. The archive folder has to exist again afterwards in each case.
    struct Case
    {
        int32_t flags;
        bool blockKept, valuesKept;
    } cases[] = {{0, true, true}, {1, false, true}, {3, false, false}};
    for (const Case& c : cases)
    {
        // Put back for each row, because the row before may have deleted it. It has to be in place
        // before Initialize, which is where the deletion happens.
        fs::create_directories(ServiceFolder() / "ArchivedEvents" / "1.00000000");
        std::ofstream(ServiceFolder() / "values") << "kept";
        ASSERT_TRUE(handler.Shutdown());
        ASSERT_TRUE(handler.Initialize(core::string("proj-1"), c.flags));
        EXPECT_EQ(fs::exists(ServiceFolder() / "ArchivedEvents" / "1.00000000"), c.blockKept) << c.flags;
        EXPECT_EQ(fs::exists(ServiceFolder() / "values"), c.valuesKept) << c.flags;
        EXPECT_TRUE(fs::is_directory(ServiceFolder() / "ArchivedEvents")) << "made again";
    }
    // No persistent data path (its folder cannot be made): the cache path.
    ASSERT_TRUE(handler.Shutdown());
    fs::remove_all(m_Home / "Documents");
    // A plain file at this path stops the folder from being made even for root, which changed
    // permissions would not.
    std::ofstream(m_Home / "Documents") << "a file where the folder would be";
    ASSERT_TRUE(handler.Initialize(core::string("proj-1"), 0));
    EXPECT_EQ(fs::path(handler.GetServiceFolder().c_str()), m_Home / "Caches" / "Tarvo" / "proj-1" / "Analytics");
    EXPECT_TRUE(fs::is_directory(m_Home / "Caches" / "Tarvo" / "proj-1" / "Analytics" / "ArchivedEvents"));
}

TEST_F(CloudServiceHandlerTest, UnsafeProjectIdsAreRefusedAndTouchNothing)
{
    // Service folders lie at Documents/Tarvo/project/Analytics, so the id "../x" would resolve to
    // Documents/x. The files kept there and in the home show whether a refused id touched
    // anything.
    fs::create_directories(m_Home / "Documents" / "x");
    std::ofstream(m_Home / "Documents" / "x" / "keep") << "mine";
    std::ofstream(m_Home / "keep") << "mine";
    m_Handler = CloudWebServicesManager::Get().GetOrCreateHandler(kCloudServiceAnalytics);
    for (const char* id : {"../x", "a/b", "..", "", "a..b", "x\\y", "sp ace", "../../..", "/abs"})
    {
        // Flags 3 are the ones that delete both the archive and the values, so an id checked after
        // the deletion would already have done its damage.
        EXPECT_FALSE(m_Handler->Initialize(core::string(id), 3)) << id;
        EXPECT_FALSE(IsSafeCloudProjectId(core::string(id))) << id;
    }
    EXPECT_EQ(ReadText(m_Home / "Documents" / "x" / "keep"), "mine");
    EXPECT_EQ(ReadText(m_Home / "keep"), "mine");
    EXPECT_FALSE(fs::exists(m_Home / "Documents" / "Tarvo"));
    EXPECT_EQ(ThreadsNamed("Worker Thread"), 0);
    // Single dots, dashes and underscores are accepted. Compare "a_b.c" here with "a..b" above: it
    // is the double dot that is refused.
    for (const char* id : {"proj-1", "local.0123abcd-EF", "a_b.c"})
        EXPECT_TRUE(IsSafeCloudProjectId(core::string(id))) << id;
}

TEST_F(CloudServiceHandlerTest, FilesAreWrittenWholeAndReadOnTheWorker)
{
    CloudServiceHandler& handler = Handler();
    RecordingListener listener;
    handler.SetListener(&listener);
    // Longer than the text written next, so a write that did not cut the file would leave a tail
    // behind.
    std::ofstream(ServiceFolder() / "values") << "an older, longer content";
    EXPECT_TRUE(handler.WriteFile(core::string("values"), core::string("{\"a\":1}")));
    EXPECT_EQ(ReadText(ServiceFolder() / "values"), "{\"a\":1}");
    EXPECT_TRUE(handler.WriteFile(core::string("empty"), core::string()));
    EXPECT_TRUE(fs::exists(ServiceFolder() / "empty"));
    EXPECT_TRUE(handler.WriteFile(core::string("values2"), core::string()));
    EXPECT_EQ(fs::file_size(ServiceFolder() / "values2"), 0u);
    EXPECT_TRUE(handler.WriteFile(core::string("sub/config"), core::string("c"))) << "parents made";
    core::string text("unchanged");
    // An empty file can be written but does not count as readable: the call answers false and
    // leaves the caller's string as it was.
    EXPECT_FALSE(handler.ReadFile(core::string("empty"), text));
    EXPECT_EQ(std::string(text.c_str()), "unchanged");
    EXPECT_TRUE(handler.ReadFile(core::string("values"), text));
    EXPECT_EQ(std::string(text.c_str()), "{\"a\":1}");
    // True means that the read was queued, even for a missing file. The outcome arrives later, in
    // the success argument of OnFileRead.
    for (const char* name : {"missing", "empty", "values"})
        EXPECT_TRUE(handler.ReadFileAsync(core::string(name)));
    // Reads still queued at Shutdown find the handler shut down and tell nobody.
    for (int i = 0; i < 2500 &&
                    [&]
                    {
                        // The lock lasts for the size check alone, so the worker can add a read
                        // while this thread sleeps.
                        std::lock_guard<std::mutex> lock(listener.mutex);
                        return listener.reads.size() < 3;
                    }();
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The worker has been joined once this returns, so the reads below can be looked at without
    // the mutex.
    ASSERT_TRUE(handler.Shutdown());
    ASSERT_EQ(listener.reads.size(), 3u);
    struct Expected
    {
        const char* name;
        const char* contents;
        bool success;
    } expected[] = {{"missing", "", false}, {"empty", "", false}, {"values", "{\"a\":1}", true}};
    for (size_t i = 0; i < 3; ++i)
    {
        // One worker takes the reads in turn, so they arrive in the order in which they were
        // queued, the failed ones included.
        EXPECT_EQ(listener.reads[i].name, expected[i].name) << "in order";
        EXPECT_EQ(listener.reads[i].contents, expected[i].contents);
        EXPECT_EQ(listener.reads[i].success, expected[i].success);
        EXPECT_EQ(listener.reads[i].thread, "Worker Thread");
    }
}

TEST_F(CloudServiceHandlerTest, DownloadsRunOneAtATimeFromTheUpdate)
{
    // The answer repeats the method, path and body, so the stored file shows what was sent. The
    // tag is made from the path without its slash: "/one" gives "e-one" in quotes.
    LoopbackServer server(
        [](const LoopbackRequest& r)
        {
            return HttpResponse(200, "OK", r.method + " " + r.path + " " + r.body,
                                "ETag: \"e-" + r.path.substr(1) + "\"\r\n");
        });
    CloudServiceHandler& handler = Handler();
    RecordingListener listener;
    handler.SetListener(&listener);
    WWWRestHeaderMap headers;
    headers[core::string("X-Extra")] = core::string("1");
    ASSERT_TRUE(handler.DownloadToFile(core::string("config"), core::string(server.URL("/one").c_str()), &headers,
                                       core::string("{\"common\":{}}")));
    ASSERT_TRUE(handler.DownloadToFile(core::string("other"), core::string(server.URL("/two").c_str()), nullptr,
                                       core::string()));
    // The download under way is still counted as queued, so two requests give 2 although one has
    // started.
    EXPECT_EQ(handler.GetQueuedDownloadCount(), 2u);
    EXPECT_TRUE(handler.IsDownloadStarted(0));
    EXPECT_FALSE(handler.IsDownloadStarted(1)) << "the second waits";
    EXPECT_TRUE(fs::exists(ServiceFolder() / "other")) << "its path is prepared at once";
    ASSERT_TRUE(PollUntil([&] { return listener.downloads.size() == 2; }));
    EXPECT_EQ(handler.GetQueuedDownloadCount(), 0u);
    // A request with a body goes out as POST and one without as GET. The space at the end of "GET
    // /two " is the separator before an empty body.
    EXPECT_EQ(ReadText(ServiceFolder() / "config"), "POST /one {\"common\":{}}");
    EXPECT_EQ(ReadText(ServiceFolder() / "other"), "GET /two ");
    // The tag reaches the listener with its quotes, just as the header carried it.
    EXPECT_EQ(listener.downloads[0], std::make_pair(std::string("config"), std::string("\"e-one\"")));
    EXPECT_EQ(listener.downloads[1].first, "other");
    const std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].head.find("X-Extra: 1"), std::string::npos);
    // Queued and never polled: shutting down releases everything.
    ASSERT_TRUE(handler.DownloadToFile(core::string("late"), core::string(server.URL("/late").c_str()), nullptr,
                                       core::string()));
    ASSERT_TRUE(handler.Shutdown());
    EXPECT_EQ(handler.GetQueuedDownloadCount(), 0u);
    // The last request may go away a moment after Shutdown, so this waits up to 5 seconds for the
    // count to reach zero.
    for (int i = 0; i < 500 && GetLiveWWWCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(GetLiveWWWCount(), 0);
}

TEST_F(CloudServiceHandlerTest, LegacyUserIdIsTheQuotedTextAfterTheMarkInTheFirstFileFound)
{
    const fs::path first = m_Home / "Tarvo" / "p" / "Analytics" / "values";
    const fs::path second = m_Home / "Tarvo" / "p" / "Cloud" / "Analytics" / "values";
    // The first file that exists decides, whatever it holds: without the mark, or with no content
    // at all, the answer is empty and the second file is not consulted. Text without a closing
    // quote counts as no id.
    struct Case
    {
        const char* firstText; // null: no file
        const char* secondText;
        const char* userId;
    } cases[] = {
        {"{\"userid\":\"abc-123\",\"x\":1}", nullptr, "abc-123"},
        {"{\"userid\":\"\"}", nullptr, ""},
        {"{\"userid\":\"unterminated", nullptr, ""},
        {"{\"user\":\"no mark\"}", "{\"userid\":\"second\"}", ""},
        {nullptr, "{\"userid\":\"second\"}", "second"},
        {"{\"userid\":\"first\"}", "{\"userid\":\"second\"}", "first"},
        {"", "{\"userid\":\"second\"}", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        fs::remove_all(m_Home / "Tarvo");
        fs::create_directories(first.parent_path());
        // Both folders exist in every row, so the rows differ just in which files are there.
        fs::create_directories(second.parent_path());
        if (c.firstText != nullptr)
            std::ofstream(first) << c.firstText;
        if (c.secondText != nullptr)
            std::ofstream(second) << c.secondText;
        const core::string id = ReadLegacyAnalyticsUserId(core::string(m_Home.c_str()), core::string("p"));
        EXPECT_EQ(std::string(id.c_str()), c.userId) << (c.firstText ? c.firstText : "(none)");
    }
    // Decoys for ids joined into the path without a check. An empty id and "../Tarvo" would both
    // lead to Tarvo/Analytics/values and return "outside".
    std::ofstream(m_Home / "Tarvo" / "values") << "{\"userid\":\"outside\"}";
    fs::create_directories(m_Home / "Tarvo" / "Analytics");
    std::ofstream(m_Home / "Tarvo" / "Analytics" / "values") << "{\"userid\":\"outside\"}";
    for (const char* id : {"..", "../Tarvo", "", "a/b"})
        EXPECT_STREQ(ReadLegacyAnalyticsUserId(core::string(m_Home.c_str()), core::string(id)).c_str(), "") << id;
}

TEST_F(CloudServiceHandlerTest, StressTheWorkerRunsTenThousandJobsInOrderWhileAnotherThreadWatchesTheQueue)
{
    CloudServiceHandler& handler = Handler();
    struct Sink
    {
        // Filled by the worker without a lock; the test reads it after Shutdown has joined that
        // thread.
        std::vector<int> order;
        int next = 0;
    } sink;
    struct Job
    {
        Sink* sink;
        int index;
    };
    // Sized once at the start. The scheduler is handed pointers to the elements, and a vector that
    // grew could move them while jobs are waiting.
    std::vector<Job> jobs(10000);
    std::atomic<bool> stop{false};
    std::thread watcher(
        [&]
        {
            // Keeps reading the state of the download queue from a second thread while jobs are
            // scheduled and run. The sum exists just to use the results.
            size_t seen = 0;
            while (!stop.load())
                seen += handler.GetQueuedDownloadCount() + (handler.IsDownloadStarted(0) ? 1 : 0);
            (void)seen;
        });
    for (int i = 0; i < 10000; ++i)
    {
        jobs[i] = {&sink, i};
        handler.GetScheduler().Schedule(
            [](void* data)
            {
                Job* job = static_cast<Job*>(data);
                job->sink->order.push_back(job->index);
            },
            &jobs[i]);
    }
    // Shutdown lets the queued jobs finish before it joins the worker, so the count below is
    // complete. The watcher is stopped afterwards, which means that it also reads the queue during
    // the shutdown itself.
    ASSERT_TRUE(handler.Shutdown());
    stop = true;
    watcher.join();
    ASSERT_EQ(sink.order.size(), 10000u) << "every queued job ran before the worker left";
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(sink.order[i], i) << "in the order queued";
}
