// The telemetry on a fake game clock: checkpoints report the segment's seconds and highest hint
// level to the sink in a fixed entry order, events report their name alone, and a level saved
// mid-segment and restored later continues that segment; a loaded elapsed time that is not a number
// of seconds counts as 0, once reported.
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Saving/Telemetry.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::TelemetrySuite
{
// One sink call: the event name, then "key=value" per entry in the dictionary's order.
std::vector<std::vector<std::string>>& SinkCalls()
{
    // One list for the whole test binary, because the static outlives each test; SetUp has to
    // empty it or calls from an earlier test would be counted.
    static std::vector<std::vector<std::string>> calls;
    return calls;
}
// A free function, so that its address can be the delegate's template argument; it therefore
// reaches the list through SinkCalls(). Entries are appended as they come, so comparing whole
// vectors also checks the dictionary's order.
void RecordSinkCall(qv::Ref<System::String> name, qv::Ref<Game::AnalyticsParameters> entries)
{
    std::vector<std::string> call{name->ToUtf8()};
    for (auto entry : entries)
        call.push_back(entry.key->ToUtf8() + "=" + entry.value->ToUtf8());
    SinkCalls().push_back(call);
}

class TelemetryTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        SinkCalls().clear();
        // The arguments are the setter, the recorder to install and the recorder in place
        // beforehand. The optional lets the swap begin here and end in TearDown rather than with
        // the fixture object.
        m_Sink.emplace([](qv::Ref<Game::AnalyticsRecorder> r) { Game::AnalyticsStub::S().Recorder = r; },
                       qv::MakeDelegate<Game::AnalyticsRecorder, &RecordSinkCall>(), Game::AnalyticsStub::S().Recorder);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the sink goes while the base fixture is still
        // up.
        m_Sink.reset();
        SaveSceneFixture::TearDown();
    }
    // "Clock" with a telemetry woken and started at game time `now`.
    qv::Ref<Game::Telemetry> Clock(float now)
    {
        // Set before waking and starting, so that both already see `now` as the current time.
        s_Time = now;
        qv::Ref<Game::Telemetry> t = Wake(Add<Game::Telemetry>(Make("Clock")));
        t->Start();
        return t;
    }
    static std::vector<std::string> Checkpoint(const char* name, const char* seconds, const char* hintLevel)
    {
        using namespace Game::Names;
        return {kTelemetryCheckpointEvent, std::string(kTelemetryCheckpointKey) + "=" + name,
                std::string(kTelemetrySecondsKey) + "=" + seconds,
                std::string(kTelemetryHintLevelKey) + "=" + hintLevel};
    }

    std::optional<ScopedGlobal<qv::Ref<Game::AnalyticsRecorder>>> m_Sink;
};

TEST_F(TelemetryTest, CheckpointsReportTheirSegmentAndHighestHintLevelAndEventsTheirNameAlone)
{
    qv::Ref<Game::Telemetry> clock = Clock(100.0f);
    EXPECT_EQ(Game::Telemetry::get_Instance().get(), clock.get());
    s_Time = 110.0f;
    clock->AddCheckpoint(Text("Hall"));
    // The highest level stands in the middle, so keeping the first or the last one instead of the
    // maximum would fail.
    for (int32_t level : {1, 3, 2})
        clock->RecordHintLevel(level);
    s_Time = 140.0f;
    clock->AddCheckpoint(Text("Stairs"));
    clock->ReportEvent(Text("Finished"));
    ASSERT_EQ(SinkCalls().size(), 3u);
    EXPECT_EQ(SinkCalls()[0], Checkpoint("Hall", "10", "0"));
    EXPECT_EQ(SinkCalls()[1], Checkpoint("Stairs", "30", "3")) << "30 s apart, the highest level between";
    EXPECT_EQ(SinkCalls()[2], (std::vector<std::string>{Game::Names::kTelemetryLevelEvent,
                                                        std::string(Game::Names::kTelemetryEventKey) + "=Finished"}));
    // Destroyed at once and not at the end of a frame, so the cleared instance can be checked on
    // the next line.
    TarvoEngine::Object::DestroyImmediate(clock->get_gameObject());
    EXPECT_TRUE(Game::Telemetry::get_Instance().IsNull());
}

TEST_F(TelemetryTest, ALevelSavedMidSegmentAndRestoredLaterContinuesThatSegment)
{
    qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
    Wake(Add<Game::GameController>(managers))->set_CurrentLevelName(Text("Timed"));
    RestoreStartupSwitches();
    AddSavePath(managers);
    qv::Ref<Game::Telemetry> clock = Clock(20.0f);
    clock->RecordHintLevel(2);
    saver->CollectSaveables();
    // The segment began at 20, so 40 s have passed when the save is requested.
    s_Time = 60.0f;
    progress->RequestSave();
    ASSERT_TRUE(Saved());
    TarvoEngine::Object::DestroyImmediate(clock->get_gameObject());

    // The new clock starts at 500, far from the 60 of the save, so the result is right only if the
    // elapsed seconds are carried over and not the absolute start time.
    qv::Ref<Game::Telemetry> fresh = Clock(500.0f);
    // Collected again because the first collection was made with the telemetry that has since been
    // destroyed.
    saver->CollectSaveables();
    ASSERT_TRUE(saver->LoadCurrentLevelState());
    // 40 s from the record plus 510 - 500 gives 50. The level 2 can come only from the record, as
    // this telemetry was given no hint.
    s_Time = 510.0f;
    fresh->AddCheckpoint(Text("Cellar"));
    ASSERT_EQ(SinkCalls().size(), 1u);
    EXPECT_EQ(SinkCalls()[0], Checkpoint("Cellar", "50", "2")) << "40 s saved, 10 s since the restore";
}

TEST_F(TelemetryTest, ALoadedElapsedTimeThatIsNoNumberOfSecondsCountsAsZero)
{
    const struct
    {
        const char* what;
        bool ownRecord;
        float elapsed;
        const char* reported; // the next checkpoint's seconds, 10 s after the load
        size_t errors;
    } cases[] = {
        {"25 s", true, 25.0f, "35", 0},
        {"NaN", true, std::nanf(""), "10", 1},
        {"infinite", true, INFINITY, "10", 1},
        {"negative", true, -5.0f, "10", 1},
        {"another record", false, 25.0f, "110", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogLines().clear();
        SinkCalls().clear();
        qv::Ref<Game::Telemetry> clock = Clock(100.0f);
        // The load happens 100 s after the start so that the outcomes differ at 210: 25 s loaded
        // gives 35, a value counted as 0 gives 10, and a record that is ignored leaves the start
        // at 100 and gives 110.
        s_Time = 200.0f;
        qv::Ref<Game::SavedState> record;
        if (c.ownRecord)
        {
            qv::Ref<Game::TelemetryState> own = qv::New<Game::TelemetryState>();
            own->elapsed = c.elapsed;
            record = own;
        }
        else
            record = qv::New<Game::SavedState>();
        clock->LoadState(record, 1);
        s_Time = 210.0f;
        clock->AddCheckpoint(Text("Gate"));
        ASSERT_EQ(SinkCalls().size(), 1u);
        // Index 0 is the event name and 1 the checkpoint entry, so 2 holds the seconds.
        EXPECT_EQ(SinkCalls()[0][2], std::string(Game::Names::kTelemetrySecondsKey) + "=" + c.reported);
        size_t errors = 0;
        // Lines that begin with '0' are counted as errors, and each must contain the telemetry's
        // key so that the log tells which object had the bad value.
        for (const std::string& line : LogLines())
            if (line[0] == '0')
            {
                ++errors;
                EXPECT_NE(line.find(clock->GetKey()->ToUtf8()), std::string::npos) << line;
            }
        EXPECT_EQ(errors, c.errors);
        // Each case wakes its own telemetry, so the previous one must be gone before the next
        // pass.
        TarvoEngine::Object::DestroyImmediate(clock->get_gameObject());
    }
}
} // namespace GameTest::TelemetrySuite
