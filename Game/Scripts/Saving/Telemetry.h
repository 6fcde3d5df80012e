#pragma once
// One per scene: measures the game time of each checkpoint segment and the highest hint level used in
// it, and reports checkpoints and level events to the telemetry sink (AnalyticsStub::LogEvent). The
// segment's elapsed time and hint level travel with the level save, so a restored level continues
// the segment it was saved in; a loaded elapsed time that is not finite or below 0 counts as 0.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_TELEMETRY_STATE_FIELDS(F)                                                                                 \
    F(public, float, elapsed, )                                                                                        \
    F(public, int32_t, hintLevel, )
class TelemetryState final : public SavedState
{
    QV_CLASS(TelemetryState, SavedState)
    QV_FIELDS(TelemetryState, GAME_TELEMETRY_STATE_FIELDS)
};
#undef GAME_TELEMETRY_STATE_FIELDS

#define GAME_TELEMETRY_FIELDS(F)                                                                                       \
    F(public, float, segmentStart, )                                                                                   \
    F(public, int32_t, hintLevel, )
#define GAME_TELEMETRY_STATICS(F) F(private, qv::Ref<Telemetry>, s_Instance, )
class Telemetry final : public SaveableBehaviour
{
    QV_CLASS(Telemetry, SaveableBehaviour)
    QV_FIELDS(Telemetry, GAME_TELEMETRY_FIELDS)
    QV_STATICS(Telemetry, GAME_TELEMETRY_STATICS)
  public:
    using State = TelemetryState;
    static qv::Ref<Telemetry> get_Instance() { return S().s_Instance; }

    void Awake();
    void Start();
    void OnDestroy();
    // Reports (name, seconds of the segment, hint level), then starts a new segment.
    void AddCheckpoint(qv::Ref<System::String> name);
    // Reports the name alone.
    void ReportEvent(qv::Ref<System::String> name);
    void RecordHintLevel(int32_t level);

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_TELEMETRY_FIELDS
#undef GAME_TELEMETRY_STATICS
} // namespace Game
