/*
 * Drives the dispatcher from archived blocks to posted requests and checks what arrives, when, and
 * what stays on disk. Most tests save blocks first, start the dispatch, then pump Update with a
 * clock that only the test moves, while a loopback server records the requests and answers with
 * m_Status. Retry and pause delays therefore pass only when a test adds to m_Clock, though the
 * pumping itself is limited in real time. Where the order of worker jobs and replies matters,
 * HeldJobs and HeldClient replace the scheduler and the network, so that each step happens when
 * the test asks for it.
 */
#include "Runtime/Analytics/CloudJobScheduler.h"
#include "Runtime/Analytics/CloudServiceHandler.h"
#include "Runtime/Analytics/DataDispatcher.h"
#include "Runtime/Analytics/RestClient.h"
#include "Runtime/Core/Hashes/Hashes.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"
#include "Tests/Runtime/Analytics/AnalyticsTestHome.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace TarvoEngine::CloudWebService;
namespace fs = std::filesystem;

namespace
{
const char* const kHeader = "{\"sessionid\":\"7\"}";

// A request header's value ("" without), names compared without case.
std::string HeaderOf(const LoopbackRequest& request, const std::string& name)
{
    size_t at = 0;
    // Starting at the first line end skips the request line. For "event_count: 2" the colon is at
    // 11 of its line and the value starts at 13, as one space is taken to follow the colon.
    while ((at = request.head.find("\r\n", at)) != std::string::npos)
    {
        at += 2;
        const size_t colon = request.head.find(':', at);
        const size_t end = request.head.find("\r\n", at);
        // The nearest colon may belong to a later line; then the current line is no header, and
        // the search goes on from its start to the next line end.
        if (colon == std::string::npos || (end != std::string::npos && colon > end))
            continue;
        std::string key = request.head.substr(at, colon - at);
        // The sizes are compared first because std::equal reads as many characters of name as key
        // has.
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(),
                                                    [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return request.head.substr(colon + 2, end == std::string::npos ? std::string::npos : end - colon - 2);
    }
    return std::string();
}

// The block id computed here from the hash's two halves, least significant byte first.
std::string ExpectedBlockId(const std::string& body)
{
    // Hash128 takes its seeds from the two variables it returns the hash in, so they must be set
    // to 0 before the call.
    uint64_t halves[2] = {0, 0};
    SpookyHash::Hash128(body.data(), body.size(), &halves[0], &halves[1]);
    std::string out;
    for (uint64_t half : halves)
        for (int byte = 0; byte < 8; ++byte)
        {
            char hex[3];
            // Shifting by 8 * byte picks the lowest byte first, whatever the machine's byte order:
            // a half of 0x0102030405060708 prints as 0807060504030201.
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>((half >> (8 * byte)) & 0xff));
            out += hex;
        }
    return out;
}

// Jobs held until the test runs them, in the order scheduled.
class HeldJobs : public ICloudJobScheduler
{
  public:
    bool Start() override { return true; }
    bool Stop() override { return true; }
    bool Schedule(JobFunc function, void* userData) override
    {
        m_Jobs.emplace_back(function, userData);
        return true;
    }
    void RunAll()
    {
        while (!m_Jobs.empty())
        {
            // The job is copied out and erased before it runs, since it may call Schedule and so
            // move the vector's storage. Jobs added that way run in the same RunAll.
            const auto job = m_Jobs.front();
            m_Jobs.erase(m_Jobs.begin());
            job.first(job.second);
        }
    }

  private:
    std::vector<std::pair<JobFunc, void*>> m_Jobs;
};

// Keeps each posted body and answers 200 at the second poll: a request stays out between two updates.
class HeldClient : public RestClient<WWWRestHeaderMap>
{
  public:
    bool StartPost() override
    {
        // The body is copied, so later comparisons do not depend on how long the posted buffer
        // lives.
        bodies.emplace_back(reinterpret_cast<const char*>(m_PostData), m_PostDataLength);
        m_Polls = 0;
        return true;
    }
    void Poll() override
    {
        // Testing for exactly 2 completes each post once, even if polling goes on; StartPost sets
        // the count back for the next.
        if (++m_Polls == 2)
            m_Downloader->OnComplete();
    }
    uint32_t GetStatusCode() override { return 200; }

    std::vector<std::string> bodies;

  private:
    int m_Polls = 0;
};

class DataDispatcherTest : public AnalyticsHomeTest
{
  protected:
    DataDispatcherTest()
        : AnalyticsHomeTest("data-dispatcher"),
          m_Server([this](const LoopbackRequest&) { return HttpResponse(m_Status.load(), "Status", "{}"); })
    {
    }
    // The handler is looked up on each call, because tests that loop over cases release it and go
    // on with a new one.
    CloudServiceHandler& Service() { return m_Handler != nullptr ? *m_Handler : Handler(); }
    fs::path Archive() const { return ServiceFolder() / "ArchivedEvents"; }

    // A block saved in the archive as an earlier run leaves it; its folder name.
    std::string SaveBlock(const std::vector<std::string>& events, const char* header = kHeader, const char* format = "")
    {
        // The block is written straight to the archive, past the service's own producer, so the
        // dispatcher can learn of it only by scanning the folder.
        DataBlock block;
        block.archiveFolder = Service().GetArchiveFolder();
        block.sessionHeader = header;
        block.formatText = format;
        block.headerChanged = true;
        for (const std::string& text : events)
        {
            EventRecord* record = EventRecord::Create(core::string(text.c_str()));
            block.AddEvent(record);
            record->Release();
        }
        EXPECT_TRUE(block.Save());
        return Text(block.name);
    }
    void Start(const std::function<void(DispatchConfig&)>& configure = nullptr)
    {
        m_Config.jsonDocumentUrl = m_Server.URL("/v1/events").c_str();
        m_Config.lineFormatUrl = m_Server.URL("/v1/lines").c_str();
        // Runs last, so it can override the URLs as well. m_Config outlives a Start, so a value
        // set for one case stays until the next case sets it again.
        if (configure)
            configure(m_Config);
        ASSERT_TRUE(Service().StartDispatch(m_Config, nullptr));
    }
    DataDispatcher& Dispatcher() { return Service().GetDataDispatcher(); }
    // Updates as the main thread does, at the fixed clock, until `done` (10 s at most).
    bool Pump(const std::function<bool()>& done)
    {
        // The limit is in real time, unlike m_Clock: waiting here never brings a retry delay
        // nearer its end.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Dispatcher().Update(m_Clock);
            // Gives the worker and the server time to get on between two updates.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool PumpUntilRequests(size_t count)
    {
        return Pump([&] { return m_Server.Requests().size() >= count; });
    }
    // Until the dispatcher has nothing left to do.
    bool PumpUntilIdle()
    {
        // Both are asked, so a request still waiting for its answer also counts as work.
        return Pump([&] { return Dispatcher().IsIdle() && !Dispatcher().IsRequestRunning(); });
    }
    bool ArchiveEmpty() const { return fs::is_empty(Archive()); }

    // Declared before m_Server, whose callback reads it, so it exists before the server starts and
    // until after it is gone. It is atomic because a test changes it while the server may be
    // answering.
    std::atomic<int> m_Status{200};
    LoopbackServer m_Server;
    DispatchConfig m_Config;
    double m_Clock = 100;
};
} // namespace

TEST_F(DataDispatcherTest, RequestsByTheBlocksEvents)
{
    struct Case
    {
        std::vector<std::string> events;
        // With 2, three events go out as 2 + 1; with 0, the two line events share one request.
        int32_t eventsPerRequest;
        const char* header;
        // An empty format leaves the block to the configured one, a JSON document sent to
        // /v1/events. With "2" it goes to /v1/lines, where the header becomes a first line under
        // "common" that "event_count" leaves out.
        const char* format;
        std::vector<std::string> bodies; // in order
        std::vector<std::string> counts; // "event_count" of each
    } cases[] = {
        {{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"},
         2,
         kHeader,
         "",
         {"{\"header\":{\"sessionid\":\"7\"},\"events\":[{\"a\":1},{\"b\":2}]}",
          "{\"header\":{\"sessionid\":\"7\"},\"events\":[{\"c\":3}]}"},
         {"2", "1"}},
        // Events that are not JSON objects are dropped with the request they were skipped in.
        {{"not json", "[1]", "{\"c\":3}"},
         3,
         kHeader,
         "",
         {"{\"header\":{\"sessionid\":\"7\"},\"events\":[{\"c\":3}]}"},
         {"1"}},
        {{"x", "", "{"}, 0, kHeader, "", {}, {}},
        {{"{\"a\":1}"}, 1, "", "", {"{\"events\":[{\"a\":1}]}"}, {"1"}},
        {{"{\"a\":1}", "{\"b\":2}"},
         0,
         kHeader,
         "2",
         {"{\"common\":{\"sessionid\":\"7\"}}\n{\"a\":1}\n{\"b\":2}\n"},
         {"2"}},
        {{"{\"a\":1}"}, 0, "", "2", {"{\"a\":1}\n"}, {"1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bodies.empty() ? "all invalid" : c.bodies[0]);
        // The server keeps the requests of earlier cases, so each case looks only at those after
        // this count.
        const size_t before = m_Server.Requests().size();
        SaveBlock(c.events, c.header, c.format);
        Start([&](DispatchConfig& config) { config.eventsPerRequest = c.eventsPerRequest; });
        ASSERT_TRUE(Pump([&] { return ArchiveEmpty() && Dispatcher().IsIdle(); }));
        const std::vector<LoopbackRequest> seen = m_Server.Requests();
        ASSERT_EQ(seen.size() - before, c.bodies.size());
        for (size_t i = 0; i < c.bodies.size(); ++i)
        {
            const LoopbackRequest& request = seen[before + i];
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.path, *c.format ? "/v1/lines" : "/v1/events");
            EXPECT_EQ(request.body, c.bodies[i]);
            EXPECT_EQ(HeaderOf(request, "event_count"), c.counts[i]);
            // Hashes the body as received, so the id must cover the exact bytes sent.
            EXPECT_EQ(HeaderOf(request, "data_block_id"), ExpectedBlockId(request.body));
            EXPECT_EQ(HeaderOf(request, "data_retry_count"), "1");
            EXPECT_EQ(HeaderOf(request, "Content-Type"), "application/json");
            EXPECT_EQ(HeaderOf(request, "expired_session_dropped"), "0");
        }
        Service().StopDispatch();
        ReleaseHandler();
    }
}

TEST_F(DataDispatcherTest, FailedRequestWaitsItsDelayAndGoesAgainWhole)
{
    m_Status = 503;
    SaveBlock({"{\"a\":1}", "{\"b\":2}"});
    Start([](DispatchConfig& config) { config.retryDelays = {5, 30, 120}; });
    ASSERT_TRUE(PumpUntilRequests(1));
    // The server sees a request before the dispatcher sees its answer, so the delay has to be
    // waited for separately.
    ASSERT_TRUE(Pump([&] { return Dispatcher().GetDelay() != 0; }));
    // The first failure already takes the second delay.
    EXPECT_EQ(Dispatcher().GetDelay(), 30);
    // The failure came at clock 100 and the delay is 30, so 129 is still too early and 130, set
    // below, is due.
    m_Clock += 29;
    for (int i = 0; i < 50; ++i)
        Dispatcher().Update(m_Clock);
    EXPECT_EQ(m_Server.Requests().size(), 1u) << "nothing goes out before the delay, nor the next event";
    EXPECT_FALSE(ArchiveEmpty());

    m_Status = 200;
    m_Clock += 1;
    ASSERT_TRUE(PumpUntilRequests(2));
    ASSERT_TRUE(Pump([&] { return ArchiveEmpty() && Dispatcher().IsIdle(); }));
    const std::vector<LoopbackRequest> seen = m_Server.Requests();
    // Each event has its own request here: two attempts for the first event, one for the second.
    // The repeat keeps body and block id and raises only the retry count, which starts at 1 again
    // for the next body.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].body, seen[0].body);
    EXPECT_EQ(HeaderOf(seen[0], "data_retry_count"), "1");
    EXPECT_EQ(HeaderOf(seen[1], "data_retry_count"), "2");
    EXPECT_EQ(HeaderOf(seen[1], "data_block_id"), HeaderOf(seen[0], "data_block_id"));
    EXPECT_EQ(HeaderOf(seen[2], "data_retry_count"), "1");
    EXPECT_EQ(Dispatcher().GetDelay(), 0);
    EXPECT_EQ(Dispatcher().GetRetryIndex(), 0u);
}

TEST_F(DataDispatcherTest, ClientErrorDropsTheEventsAsIfSent)
{
    m_Status = 404;
    SaveBlock({"{\"a\":1}", "{\"b\":2}"});
    Start();
    ASSERT_TRUE(Pump([&] { return ArchiveEmpty() && Dispatcher().IsIdle(); }));
    // One attempt for each event: a 404 is final, where the 503 of the test above brings a delay
    // and a repeat.
    EXPECT_EQ(m_Server.Requests().size(), 2u);
    EXPECT_EQ(Dispatcher().GetDelay(), 0);
}

TEST_F(DataDispatcherTest, TwentyFirstRequestInARowWaitsThePause)
{
    std::vector<std::string> events;
    for (int i = 0; i < 21; ++i)
        events.push_back("{\"n\":" + std::to_string(i) + "}");
    SaveBlock(events);
    Start();
    ASSERT_TRUE(PumpUntilRequests(20));
    // The twentieth request has arrived but may not be answered yet; the pause is set only after
    // that.
    ASSERT_TRUE(Pump([&] { return Dispatcher().GetDelay() == 60; }));
    // The pause starts at clock 100, so at 159 the last event still waits and at 160 it goes out,
    // with the count of requests in a row back at 1.
    m_Clock += 59;
    for (int i = 0; i < 50; ++i)
        Dispatcher().Update(m_Clock);
    ASSERT_EQ(m_Server.Requests().size(), 20u);
    m_Clock += 1;
    ASSERT_TRUE(Pump([&] { return ArchiveEmpty() && Dispatcher().IsIdle(); })) << m_Server.Requests().size();
    const std::vector<LoopbackRequest> seen = m_Server.Requests();
    ASSERT_EQ(seen.size(), 21u);
    EXPECT_EQ(HeaderOf(seen[19], "continuous_request"), "20");
    EXPECT_EQ(HeaderOf(seen[20], "continuous_request"), "1");
    EXPECT_EQ(seen[20].body, "{\"header\":{\"sessionid\":\"7\"},\"events\":[{\"n\":20}]}");
}

TEST_F(DataDispatcherTest, ArchiveScanDropsExpiredAndUnreadableFolders)
{
    struct Case
    {
        // 2592000 seconds are 30 days, so the block aged 31 days is dropped and the one request
        // left reports it. With 0 nothing expires, and both blocks are sent with a count of 0.
        int32_t expiry;
        std::vector<std::string> dropped; // "expired_session_dropped" of each request
    } cases[] = {{2592000, {"1"}}, {0, {"0", "0"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expiry);
        const size_t before = m_Server.Requests().size();
        const std::string fresh = SaveBlock({"{\"new\":1}"});
        const std::string old = SaveBlock({"{\"old\":1}"});
        // The same block, created 31 days back.
        const uint64_t created = static_cast<uint64_t>(time(nullptr)) - 31u * 24 * 3600;
        // A block's age is read from its folder name, so a new id is enough to make it old. The
        // sequence part becomes 0, and the part from the dot on, the header's hash, is kept.
        fs::rename(Archive() / old, Archive() / (std::to_string(created * 100000) + old.substr(old.find('.'))));
        // A folder an older run left unreadable: never expired (no creation time), deleted.
        fs::create_directories(Archive() / "zz");
        Start([&](DispatchConfig& config) { config.archiveExpiry = c.expiry; });
        ASSERT_TRUE(Pump([&] { return ArchiveEmpty() && Dispatcher().IsIdle(); }));
        const std::vector<LoopbackRequest> seen = m_Server.Requests();
        ASSERT_EQ(seen.size() - before, c.dropped.size());
        for (size_t i = 0; i < c.dropped.size(); ++i)
            EXPECT_EQ(HeaderOf(seen[before + i], "expired_session_dropped"), c.dropped[i]) << i;
        Service().StopDispatch();
        ReleaseHandler();
    }
}

TEST_F(DataDispatcherTest, BlockStillFilledIsNeverSent)
{
    const std::string name = SaveBlock({"{\"a\":1}"});
    DataBlock filling;
    filling.name = name.c_str();
    // Announced before Start, so that the first scan already finds the name in use. The dispatcher
    // must then reach idle with the block still in the archive.
    Dispatcher().OnBlockStarted(filling);
    Start();
    ASSERT_TRUE(PumpUntilIdle());
    for (int i = 0; i < 50; ++i)
        Dispatcher().Update(m_Clock);
    EXPECT_TRUE(m_Server.Requests().empty());
    EXPECT_TRUE(fs::exists(Archive() / name / "e"));
}

TEST_F(DataDispatcherTest, BlockClosedByTheBatcherGoesOutAndFreesItsSlot)
{
    Start();
    // Lets the scan made at the start finish on the empty archive, so that the block below reaches
    // the dispatcher by being closed, not by being found.
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_TRUE(Service().StartEventSession(core::string(kHeader), 10, 0));
    // The flag closes the block with this event, so the test need not wait for the block to fill.
    EventRecord* record = EventRecord::Create(core::string("{\"e\":1}"), kEventCloseBlock);
    ASSERT_TRUE(Service().QueueEvent(record));
    record->Release();
    ASSERT_TRUE(PumpUntilRequests(1));
    ASSERT_TRUE(Pump([&] { return ArchiveEmpty() && Dispatcher().IsIdle(); }));
    EXPECT_EQ(m_Server.Requests()[0].body, "{\"header\":{\"sessionid\":\"7\"},\"events\":[{\"e\":1}]}");
    for (int i = 0; i < DataProducer::kSlotCount; ++i)
        EXPECT_FALSE(Service().GetDataProducer().GetSlot(i).inUse) << i;
}

TEST_F(DataDispatcherTest, StressIdleOnlyOnceEveryArchivedBlockIsSent)
{
    // Between one block's end and the next block's start the worker's job is still running: the
    // dispatcher must not read idle there (nor while its first scan waits in the queue).
    const int kBlocks = 30;
    for (int i = 0; i < kBlocks; ++i)
        SaveBlock({"{\"a\":1}"});
    // A limit of 0 turns the pause off. With it, the twenty-first of the 30 requests would wait
    // for a clock this test never moves.
    Start([](DispatchConfig& config) { config.continuousRequestLimit = 0; });
    int idleWithBlocksLeft = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;)
    {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << m_Server.Requests().size() << " requests";
        // Idle must be read before the archive. The other way round, the last block could be
        // deleted between the two reads, and a correct idle would be counted as one with blocks
        // left.
        const bool idle = Dispatcher().IsIdle();
        const bool empty = ArchiveEmpty();
        if (idle && empty)
            break;
        idleWithBlocksLeft += idle ? 1 : 0;
        // No sleep here, unlike Pump: the faster the loop turns, the better its chance to catch a
        // short wrong idle between two blocks.
        Dispatcher().Update(m_Clock);
    }
    EXPECT_EQ(idleWithBlocksLeft, 0);
    EXPECT_EQ(m_Server.Requests().size(), static_cast<size_t>(kBlocks));
}

TEST_F(DataDispatcherTest, ScanAskedForDuringADeleteFailureReportLeavesTheNextBlockToItsEnd)
{
    // The report has no current block: a block the scan took before the report's end lost its first
    // events to that end unsent (or the report itself was overwritten and never went out).
    const std::string next = "{\"header\":{\"sessionid\":\"7\"},\"events\":[{\"b\":1}]}";
    for (const bool reportOut : {false, true})
    {
        SCOPED_TRACE(reportOut ? "scan while the report is out" : "scan while the report waits to start");
        HeldJobs jobs;
        HeldClient client;
        DataDispatcher dispatcher;
        std::vector<uint8_t> buffer(4096);
        // Nothing connects to this address, as HeldClient takes the post itself; the dispatcher
        // only needs a URL to send to.
        m_Config.jsonDocumentUrl = "http://127.0.0.1/v1/events";
        ASSERT_TRUE(dispatcher.Initialize(Service().GetArchiveFolder(), buffer.data(), buffer.size(), &jobs, &client));
        const std::string undeletable = SaveBlock({"{\"a\":1}"});
        ASSERT_TRUE(dispatcher.Start(&m_Config));
        jobs.RunAll();
        dispatcher.Update(m_Clock);
        // The client completes at its second poll, so two updates take the first request from its
        // start to its answer.
        dispatcher.Update(m_Clock);
        // Done only now, when the block has been loaded and sent but the job that deletes it is
        // still held.
        if (!MakeUndeletable(Archive() / undeletable, true))
            GTEST_SKIP() << "this file system cannot keep a folder from deletion";
        jobs.RunAll(); // the block sent, its folder stays: the report is prepared
        // Saved after the first scan has run, so only the scan requested below can find it.
        const std::string kept = SaveBlock({"{\"b\":1}"});
        // A single update sends the report and leaves it unanswered; without it the report is
        // still waiting to start when the scan runs.
        if (reportOut)
            dispatcher.Update(m_Clock);
        dispatcher.RequestDispatch();
        jobs.RunAll();
        for (int i = 0; i < 10; ++i)
        {
            dispatcher.Update(m_Clock);
            jobs.RunAll();
        }
        MakeUndeletable(Archive() / undeletable, false);
        // The dispatcher has given up on this folder, so it is removed by hand; the archive is
        // then empty only if the second block was deleted by the dispatcher.
        fs::remove_all(Archive() / undeletable);

        // The first block, its report and the second block, in that order.
        ASSERT_EQ(client.bodies.size(), 3u);
        EXPECT_NE(client.bodies[1].find("\"delete_failed\""), std::string::npos) << client.bodies[1];
        EXPECT_EQ(client.bodies[2], next);
        EXPECT_TRUE(ArchiveEmpty());
        EXPECT_TRUE(dispatcher.IsIdle());
    }
}

TEST_F(DataDispatcherTest, StressScansAskedForDuringDeleteFailureReportsLoseNoEvent)
{
    // Undeletable blocks between sendable ones, a scan asked for at every update: every event goes
    // out, each sendable block once, each undeletable one with its report.
    const int kPairs = 8;
    std::vector<std::string> undeletable;
    for (int i = 0; i < kPairs; ++i)
    {
        undeletable.push_back(SaveBlock({"{\"u\":" + std::to_string(i) + "}"}));
        SaveBlock({"{\"b\":" + std::to_string(i) + "}"});
    }
    for (const std::string& name : undeletable)
        if (!MakeUndeletable(Archive() / name, true))
            GTEST_SKIP() << "this file system cannot keep a folder from deletion";
    // The 24 requests expected are more than the 20 allowed in a row elsewhere, so the pause is
    // turned off.
    Start([](DispatchConfig& config) { config.continuousRequestLimit = 0; });
    const bool done = Pump(
        [&]
        {
            // Each pair makes three requests: the undeletable block, its report and the sendable
            // block, 24 for 8 pairs. Once they are in, no more scans are asked for, so that the
            // dispatcher can come to rest.
            if (m_Server.Requests().size() >= static_cast<size_t>(3 * kPairs))
                return Dispatcher().IsIdle();
            Dispatcher().RequestDispatch();
            return false;
        });
    // Comes before the ASSERT, which would leave the test with folders that cannot be removed.
    for (const std::string& name : undeletable)
        MakeUndeletable(Archive() / name, false);
    ASSERT_TRUE(done) << m_Server.Requests().size() << " requests";
    std::string bodies;
    int reports = 0;
    for (const LoopbackRequest& request : m_Server.Requests())
    {
        bodies += request.body;
        reports += request.body.find("\"delete_failed\"") != std::string::npos ? 1 : 0;
    }
    // With 8 reports among the 24 requests, 16 are left for the 16 events. As each event is also
    // found in some body, none was lost or sent twice.
    EXPECT_EQ(m_Server.Requests().size(), static_cast<size_t>(3 * kPairs));
    EXPECT_EQ(reports, kPairs);
    for (int i = 0; i < kPairs; ++i)
        for (const char* key : {"u", "b"})
        {
            const std::string event = "{\"" + std::string(key) + "\":" + std::to_string(i) + "}";
            EXPECT_NE(bodies.find(event), std::string::npos) << event;
        }
}

TEST(DataDispatcherReport, DeleteFailureEventNamesTheBlockAndItsFindings)
{
    DataBlock block;
    block.archiveFolder = "/home/a/ArchivedEvents";
    block.name = "17.0000abcd";
    // Each file gets a different finding, so a swap of the files or of "result" and "locked" would
    // change the text: "e" is deleted but not locked, "s" locked but not deleted.
    block.eventsDeleted = true;
    block.headerLocked = true;
    core::string out;
    DataDispatcher::BuildDeleteFailureEvent(block, out);
    EXPECT_EQ(Text(out),
              "{\"type\":\"error\",\"ts\":0,\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"/home/a/"
              "ArchivedEvents\",\"folder\":\"17.0000abcd\",\"files\":[{\"name\":\"e\",\"result\":1,\"locked\":"
              "0},{\"name\":\"s\",\"result\":0,\"locked\":1}]}}");
}
