/*
 * Runs event sessions through a CloudServiceHandler and checks how queued events are cut into
 * blocks, written to the archive and told to a listener. The fixture starts a session and queues
 * records from the test thread; the work on them runs as jobs on the handler's scheduler, where
 * the listener copies what it sees. A test therefore drains the scheduler or releases the handler
 * before it reads those copies. They are then set against the archive folder, read as raw files or
 * through DataBlock::Load.
 */
#include "Runtime/Analytics/CloudServiceHandler.h"
#include "Runtime/Analytics/DataProducer.h"
#include "Tests/Runtime/Analytics/AnalyticsTestHome.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace TarvoEngine::CloudWebService;
namespace fs = std::filesystem;

namespace
{
// Expected back unchanged in file "s" of a block and as the sessionHeader of a loaded one.
const char* const kSessionHeader = "{\"sessionid\":\"7\"}";

// What the dispatcher would be told, as seen on the worker.
struct RecordingDispatcher : IDataProducerListener
{
    // Holds copies rather than a pointer to the block, because the slot of a block that is not
    // taken over is free again after the callback.
    struct Seen
    {
        std::string name;
        std::vector<std::string> texts;
        std::string format;
        bool onDisk;
    };
    // Locked by the callbacks but not by the tests, which must let the worker finish before they
    // read the vectors.
    std::mutex mutex;
    std::vector<Seen> started, closed;
    // These point into the producer's slots, so a slot that is used again shows up here as the
    // same address twice.
    std::vector<DataBlock*> held;
    bool takeOver = false;
    // Has to be set before the first event is queued, since See looks for the block's files below
    // it.
    fs::path archive;

    Seen See(DataBlock& block)
    {
        Seen seen{Text(block.name), {}, Text(block.formatText), false};
        for (EventRecord* record : block.events)
            seen.texts.push_back(Text(record->text));
        // An empty name is ruled out first: joined to the archive path it would make the check
        // look for "s" and "e" in the archive folder itself.
        seen.onDisk =
            !block.name.empty() && fs::exists(archive / seen.name / "s") && fs::exists(archive / seen.name / "e");
        return seen;
    }
    void OnBlockStarted(DataBlock& block) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        started.push_back(See(block));
    }
    void OnBlockClosed(DataBlock& block) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed.push_back(See(block));
        if (takeOver)
        {
            // Set during the callback, this keeps the slot in use after the return, until somebody
            // calls Reset on the block.
            block.handedOver = true;
            held.push_back(&block);
        }
    }
};

// A null text stands for a flush in the table test, which must filter it out before Queue builds a
// string from it.
struct Event
{
    const char* text;
    int32_t flags = 0;
    int32_t mode = 0;
    const char* url = "";
};

class DataProducerTest : public AnalyticsHomeTest
{
  protected:
    DataProducerTest() : AnalyticsHomeTest("data-producer") {}
    // A started session over the home's archive, told to `m_Dispatcher`.
    CloudServiceHandler& Start(int32_t eventsPerBlock, int32_t folderFlags = 0)
    {
        Handler("proj-1", folderFlags);
        m_Dispatcher.archive = Archive();
        // The listener is in place before the session starts, so no block can begin or close
        // untold.
        m_Handler->GetDataProducer().SetListener(&m_Dispatcher);
        // The last argument is the block timeout, the value GetBlockTimeout gives back.
        EXPECT_TRUE(m_Handler->StartEventSession(core::string(kSessionHeader), eventsPerBlock, 30));
        return *m_Handler;
    }
    void Queue(const Event& event)
    {
        // The new record carries one reference, the caller's. It is dropped below whether or not
        // the queue took the event, so a queue that accepts it has to hold a reference of its own.
        EventRecord* record =
            EventRecord::Create(core::string(event.text), event.flags, event.mode, core::string(event.url));
        EXPECT_TRUE(m_Handler->QueueEvent(record));
        record->Release();
    }
    // Waits until every job queued so far has run.
    void Drain()
    {
        // Relies on jobs running in the order they were scheduled: once this last one has run, so
        // have the earlier ones. The flag can live on the stack because the loop does not end
        // before the job has written to it.
        std::atomic<bool> done{false};
        m_Handler->GetScheduler().Schedule([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                                           &done);
        while (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fs::path Archive() const { return ServiceFolder() / "ArchivedEvents"; }
    std::vector<std::string> BlockFolders() const
    {
        // The iteration order of a folder is unspecified, so callers use the count or look blocks
        // up by name.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Archive()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Every block of the archive, loaded as the dispatcher would after a restart.
    std::map<std::string, std::vector<std::string>> LoadArchive()
    {
        // A block that loads without events gets no entry, because blocks[name] is first touched
        // in the inner loop.
        std::map<std::string, std::vector<std::string>> blocks;
        uint8_t buffer[CloudServiceHandler::kReadBufferSize];
        for (const std::string& name : BlockFolders())
        {
            DataBlock block;
            // Load receives just the block's name, so the folder has to be filled in beforehand.
            block.archiveFolder = core::string(Archive().c_str());
            EXPECT_TRUE(block.Load(core::string(name.c_str()), buffer, sizeof buffer)) << name;
            EXPECT_EQ(Text(block.sessionHeader), kSessionHeader);
            for (EventRecord* record : block.events)
                blocks[name].push_back(Text(record->text));
        }
        return blocks;
    }

    RecordingDispatcher m_Dispatcher;
};

typedef std::vector<std::string> Texts;

// Three plain events reach the limit of three, so the close comes from the count alone, with no
// flag, format or flush involved.
TEST_F(DataProducerTest, TheThirdEventClosesABlockOfThreeSavedAndHandedToTheDispatcher)
{
    Start(3);
    for (const char* text : {"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"})
        Queue({text});
    Drain();
    ASSERT_EQ(m_Dispatcher.closed.size(), 1u);
    const RecordingDispatcher::Seen& block = m_Dispatcher.closed[0];
    EXPECT_EQ(block.texts, (Texts{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}));
    EXPECT_TRUE(block.onDisk) << "saved before the dispatcher hears of it";
    // A block is told as started when an event with the save flag puts it on disk while open; none
    // of these events has that flag.
    EXPECT_TRUE(m_Dispatcher.started.empty());
    EXPECT_EQ(ReadText(Archive() / block.name / "s"), kSessionHeader);
    // Each event is followed by a newline, the last one too, while "s" holds the header without
    // one.
    EXPECT_EQ(ReadText(Archive() / block.name / "e"), "{\"n\":1}\n{\"n\":2}\n{\"n\":3}\n");
    // The format file "g" is missing because mode 0 without a url gives an empty format.
    EXPECT_FALSE(fs::exists(Archive() / block.name / "g"));
    for (int i = 0; i < DataProducer::kSlotCount; ++i)
        EXPECT_FALSE(m_Handler->GetDataProducer().GetSlot(i).inUse) << "not taken over: the slot is free again";
}

// Blocks take ten events here, more than any case queues, so the size never ends one. In the case
// "bit 1 saves and keeps open", "a" saves and announces the block, "b" saves it again without a
// second announcement, and "c" joins it. Two mode 3 events with the same url still part, although
// two mode 2 events of equal format share a block.
TEST_F(DataProducerTest, FlagsFormatsAndFlushesDecideWhereBlocksEnd)
{
    const Event flush{nullptr};
    const struct
    {
        const char* what;
        std::vector<Event> events;
        std::vector<Texts> closed;
        // Parallel to closed, one entry per block: empty for mode 0, the mode alone as in "2", or
        // mode and url as in "3|x".
        std::vector<std::string> formats; // of the closed blocks
        std::vector<Texts> started;
        Texts open; // left in the open block
    } cases[] = {
        {"bit 0 closes at once", {{"a", 1}, {"b"}}, {{"a"}}, {""}, {}, {"b"}},
        {"bit 1 saves and keeps open", {{"a", 2}, {"b", 2}, {"c"}}, {}, {}, {{"a"}}, {"a", "b", "c"}},
        {"bit 0 wins over bit 1", {{"a", 3}}, {{"a"}}, {""}, {}, {}},
        {"mode 3 is alone",
         {{"a"}, {"u", 0, 3, "https://h/one"}, {"b"}},
         {{"a"}, {"u"}},
         {"", "3|https://h/one"},
         {},
         {"b"}},
        {"two mode 3 events", {{"u", 0, 3, "x"}, {"v", 0, 3, "x"}}, {{"u"}}, {"3|x"}, {}, {"v"}},
        {"a format change closes", {{"a", 0, 2}, {"b", 0, 2}, {"c"}}, {{"a", "b"}}, {"2"}, {}, {"c"}},
        {"a flush closes", {{"a"}, flush, {"b"}, flush, flush}, {{"a"}, {"b"}}, {"", ""}, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Dispatcher.closed.clear();
        m_Dispatcher.started.clear();
        // Each case needs an empty archive. The first case leaves a block {"b"} on disk, and
        // without the delete flag the later case that also leaves {"b"} open would count two.
        Start(10, kCloudFolderDeleteArchive);
        for (const Event& event : c.events)
        {
            if (event.text == nullptr)
            {
                EXPECT_TRUE(m_Handler->FlushAll());
            }
            else
                Queue(event);
        }
        Drain();
        ASSERT_EQ(m_Dispatcher.closed.size(), c.closed.size());
        for (size_t i = 0; i < c.closed.size(); ++i)
        {
            EXPECT_EQ(m_Dispatcher.closed[i].texts, c.closed[i]);
            EXPECT_EQ(m_Dispatcher.closed[i].format, c.formats[i]);
            const fs::path g = Archive() / m_Dispatcher.closed[i].name / "g";
            // A missing "g" reads as an empty string, so blocks with and without a format pass
            // through the same comparison.
            EXPECT_EQ(fs::exists(g) ? ReadText(g) : "", c.formats[i]);
        }
        ASSERT_EQ(m_Dispatcher.started.size(), c.started.size());
        for (size_t i = 0; i < c.started.size(); ++i)
        {
            EXPECT_EQ(m_Dispatcher.started[i].texts, c.started[i]);
            EXPECT_TRUE(m_Dispatcher.started[i].onDisk) << "told with its name, already saved";
        }
        // What is still open is saved by the stop and stays on disk, untold.
        EXPECT_TRUE(m_Handler->StopEventSession());
        // The stop returns before its save has run, so the archive may be read after this wait and
        // not earlier.
        Drain();
        EXPECT_EQ(m_Dispatcher.closed.size(), c.closed.size());
        size_t archived = 0;
        // Cases with nothing left open expect zero matches, which holds because LoadArchive lists
        // no block without events.
        for (const auto& [name, texts] : LoadArchive())
            archived += texts == c.open ? 1 : 0;
        EXPECT_EQ(archived, c.open.empty() ? 0u : 1u);
        ReleaseHandler();
    }
}

TEST_F(DataProducerTest, EventsQueuedBeforeAStopEndInOneBlockThatTheNextRunFinds)
{
    CloudServiceHandler& handler = Start(100);
    // Hold the worker so that the stop comes while every add is still queued.
    std::atomic<bool> release{false};
    // This job occupies the worker until release turns true, so the adds and the stop pile up
    // behind it.
    handler.GetScheduler().Schedule(
        [](void* flag)
        {
            while (!static_cast<std::atomic<bool>*>(flag)->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        &release);
    for (const char* text : {"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"})
        Queue({text});
    EXPECT_TRUE(handler.StopEventSession());
    EventRecord* late = EventRecord::Create(core::string("{\"late\":1}"));
    EXPECT_FALSE(handler.QueueEvent(late)) << "a stopped session takes no events";
    // A refused event is not retained: the count is still the caller's one reference.
    EXPECT_EQ(late->GetReferenceCount(), 1);
    late->Release();
    // The gate has to open before Release, which lets the queued jobs finish; the checks below
    // read their results without a Drain.
    release = true;
    handler.Release();
    m_Handler = nullptr;
    EXPECT_TRUE(m_Dispatcher.closed.empty()) << "a stopped session tells no dispatcher";

    // A restart over the same folder (flags 0) finds the block.
    CloudServiceHandler* next = CloudWebServicesManager::Get().GetOrCreateHandler(kCloudServiceAnalytics);
    m_Handler = next;
    ASSERT_TRUE(next->Initialize(core::string("proj-1"), 0));
    const auto blocks = LoadArchive();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks.begin()->second, (Texts{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}));
}

TEST_F(DataProducerTest, StatesRefuseWhatTheyDoNotAllow)
{
    CloudServiceHandler* handler = CloudWebServicesManager::Get().GetOrCreateHandler(kCloudServiceAnalytics);
    m_Handler = handler;
    EXPECT_FALSE(handler->StartEventSession(core::string(kSessionHeader), 3, 30)) << "not initialised";
    EXPECT_FALSE(handler->FlushAll());
    ASSERT_TRUE(handler->Initialize(core::string("proj-1"), 0));
    DataProducer& producer = handler->GetDataProducer();
    EXPECT_EQ(producer.GetState(), kProducerStopped);
    EXPECT_FALSE(handler->PauseEventSession(false));
    EXPECT_FALSE(handler->StopEventSession());
    EXPECT_TRUE(handler->FlushAll()) << "a flush needs only an initialised batcher";
    EXPECT_TRUE(handler->StartEventSession(core::string(kSessionHeader), 3, 30));
    // Starting twice succeeds but keeps the first values, hence 3 and not 9 below. From the paused
    // state, further down, a start does take the new ones.
    EXPECT_TRUE(handler->StartEventSession(core::string("other"), 9, 9)) << "already started: unchanged";
    EXPECT_EQ(producer.GetEventsPerBlock(), 3);
    EXPECT_TRUE(handler->PauseEventSession(false));
    EXPECT_EQ(producer.GetState(), kProducerPaused);
    EXPECT_FALSE(handler->PauseEventSession(false));
    EXPECT_TRUE(handler->StartEventSession(core::string(kSessionHeader), 5, 60));
    EXPECT_EQ(producer.GetEventsPerBlock(), 5);
    EXPECT_EQ(producer.GetBlockTimeout(), 60);
    EXPECT_TRUE(handler->StopEventSession());
    EXPECT_TRUE(handler->Shutdown());
    EXPECT_EQ(producer.GetState(), kProducerNone);
    EXPECT_FALSE(handler->QueueEvent(nullptr));
}

// With one event per block every event closes its own. "a" to "d" fill the four slots; "e" and "f"
// find none free and leave no folder behind.
TEST_F(DataProducerTest, BlocksHeldByTheDispatcherKeepTheirSlotsAndLaterEventsAreDropped)
{
    Start(1);
    m_Dispatcher.takeOver = true;
    for (const char* text : {"a", "b", "c", "d", "e", "f"})
        Queue({text});
    Drain();
    ASSERT_EQ(m_Dispatcher.closed.size(), 4u) << "four slots, then no room";
    EXPECT_EQ(m_Dispatcher.closed[3].texts, Texts{"d"});
    EXPECT_EQ(BlockFolders().size(), 4u);
    // The dispatcher done with one block frees its slot for the next event.
    m_Handler->GetScheduler().Schedule([](void* block) { static_cast<DataBlock*>(block)->Reset(); },
                                       m_Dispatcher.held[1]);
    Queue({"g"});
    Drain();
    ASSERT_EQ(m_Dispatcher.closed.size(), 5u);
    EXPECT_EQ(m_Dispatcher.closed[4].texts, Texts{"g"});
    EXPECT_EQ(m_Dispatcher.held[4], m_Dispatcher.held[1]) << "the freed slot";
}

TEST_F(DataProducerTest, StressTenThousandEventsEachEndInExactlyOneBlock)
{
    CloudServiceHandler& handler = Start(7);
    std::atomic<bool> stop{false};
    std::thread poller(
        [&]
        {
            // The handler's update polls its download queue (empty here) while the worker saves.
            while (!stop.load())
                handler.Update();
        });
    const int kEvents = 10000;
    for (int i = 0; i < kEvents; ++i)
    {
        // Closing goes first where both divisors fit: 3007 is 31 * 97 and closes, while 31 just
        // saves.
        const int32_t flags = i % 97 == 0 ? kEventCloseBlock : i % 31 == 0 ? kEventSaveBlock : 0;
        const std::string text = "{\"n\":" + std::to_string(i) + "}";
        Queue({text.c_str(), flags});
        if (i % 1000 == 999)
        {
            EXPECT_TRUE(handler.FlushAll());
        }
    }
    EXPECT_TRUE(handler.StopEventSession());
    stop = true;
    // The poller calls into the handler, so it must have ended before the handler is released.
    poller.join();
    handler.Release();
    m_Handler = nullptr;

    std::vector<int> seen(kEvents, 0);
    const auto archive = LoadArchive();
    for (const auto& block : m_Dispatcher.closed)
    {
        const auto found = archive.find(block.name);
        ASSERT_NE(found, archive.end()) << block.name;
        EXPECT_EQ(found->second, block.texts) << "the dispatcher sees what the archive holds";
    }
    for (const auto& [name, texts] : archive)
    {
        EXPECT_LE(texts.size(), 7u) << name;
        // The prefix {"n": is five characters long and stoi stops at the brace, so {"n":42} counts
        // event 42.
        for (const std::string& text : texts)
            ++seen[std::stoi(text.substr(5))];
    }
    // Zero would mean a dropped event, two an event saved in two blocks.
    for (int i = 0; i < kEvents; ++i)
        ASSERT_EQ(seen[i], 1) << "event " << i;
}
} // namespace
