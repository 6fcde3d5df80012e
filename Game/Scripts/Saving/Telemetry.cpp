/*
 * Keeps a segment as a start moment on the game clock, so no running total is needed: the elapsed
 * time is the clock minus segmentStart. Saving turns that moment into a duration, and loading
 * turns the duration back into a moment on the clock of the current run. A restore has to come
 * after Start, which would otherwise overwrite the loaded values with a fresh segment.
 */
#include "Game/Scripts/Saving/Telemetry.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Saving/BadRecord.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::TelemetryState, "", "TelemetryState") {}
QV_DEFINE_TYPE(Game::Telemetry, "", "Telemetry")
{
    t.Method<&Telemetry::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&Telemetry::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Telemetry::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&Telemetry::AddCheckpoint>("AddCheckpoint");
    t.Method<&Telemetry::ReportEvent>("ReportEvent");
    t.Method<&Telemetry::RecordHintLevel>("RecordHintLevel");
}

namespace Game
{
namespace
{
qv::Ref<System::String> TelemetryText(const char* text)
{
    return System::String::FromUtf8(text);
}
} // namespace

void Telemetry::Awake()
{
    S().s_Instance = this;
}

void Telemetry::Start()
{
    segmentStart = TarvoEngine::Time::get_time();
    hintLevel = 0;
}

void Telemetry::OnDestroy()
{
    // Awake lets a newer object take the slot, so an older one destroyed later must not clear it.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void Telemetry::AddCheckpoint(qv::Ref<System::String> name)
{
    // The clock is read once, so the reported segment ends exactly where the next begins: a start
    // of 10 and a clock of 25 report 15, and the new start is 25.
    const float now = TarvoEngine::Time::get_time();
    qv::Ref<AnalyticsStub::Parameters> entries = qv::New<AnalyticsStub::Parameters>();
    entries->Add(TelemetryText(Names::kTelemetryCheckpointKey), name);
    entries->Add(TelemetryText(Names::kTelemetrySecondsKey), System::Convert::ToString(now - segmentStart));
    entries->Add(TelemetryText(Names::kTelemetryHintLevelKey), System::Convert::ToString(hintLevel));
    AnalyticsStub::LogEvent(TelemetryText(Names::kTelemetryCheckpointEvent), entries);
    segmentStart = now;
    hintLevel = 0;
}

void Telemetry::ReportEvent(qv::Ref<System::String> name)
{
    qv::Ref<AnalyticsStub::Parameters> entries = qv::New<AnalyticsStub::Parameters>();
    entries->Add(TelemetryText(Names::kTelemetryEventKey), name);
    AnalyticsStub::LogEvent(TelemetryText(Names::kTelemetryLevelEvent), entries);
}

void Telemetry::RecordHintLevel(int32_t level)
{
    // Keeps the highest level of the segment: 1, then 3, then 2 leaves 3.
    hintLevel = std::max(hintLevel, level);
}

qv::Ref<SavedState> Telemetry::CreateState()
{
    return qv::New<State>();
}

void Telemetry::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->elapsed = TarvoEngine::Time::get_time() - segmentStart;
        s->hintLevel = hintLevel;
    }
}

void Telemetry::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    float elapsed = s->elapsed;
    // The finite test is needed beside the sign test, because NaN < 0 is false.
    if (!std::isfinite(elapsed) || elapsed < 0.0f)
    {
        ReportBadRecord(this, QV_STR(u"holds an elapsed time that is not a number of seconds; counted as 0"));
        elapsed = 0.0f;
    }
    // Moves the start back by the saved duration: at clock 100 with 12.5 saved it becomes 87.5,
    // and a checkpoint at 105 reports 17.5. It may fall below 0 early in a run, and the difference
    // still comes out right.
    segmentStart = TarvoEngine::Time::get_time() - elapsed;
    hintLevel = s->hintLevel;
}
} // namespace Game
