#pragma once
// The player's check of the Lab's mechanisms room: it logs each new point the token's relay reports
// ("slid over <point>"), evaluates the indicators in their order every frame and logs each change
// ("<indicator> lit" / "dark"), asks the checkpoint-save node for a save (at `checkpoint`) at frame
// saveFrame, and at frame reportFrame logs where the token and the bolt stand on the screen beside
// their goals ("<object> at X Y px, goal X Y px"), the bolt's point and each indicator. All through
// the graph runtime's information log, prefixed "lab check: ".
#include "Game/Scripts/Nodes/PuzzleItemPathSliderSlidOverPointEvent.h"
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPointSlider.h"

namespace Game
{
using SliderPointIndicatorArray = qv::Array<qv::Ref<SliderPointIndicator>>;

#define GAME_LAB_MECHANISMS_CHECK_FIELDS(F)                                                                            \
    F(public, qv::Ref<PathSlider>, token, )                                                                            \
    F(public, qv::Ref<PuzzleItemPathSliderSlidOverPointEvent>, tokenRelay, )                                           \
    F(public, qv::Ref<TarvoEngine::Transform>, tokenGoal, )                                                            \
    F(public, qv::Ref<PuzzleItemPointSlider>, bolt, )                                                                  \
    F(public, qv::Ref<TarvoEngine::Transform>, boltGoal, )                                                             \
    F(public, qv::Ref<SliderPointIndicatorArray>, indicators, )                                                        \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, saveFrame, 220)                                                                                 \
    F(public, int32_t, reportFrame, 280)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )                                         \
    F(private_nonserialized, qv::Ref<System::String>, m_LastPoint, )
class LabMechanismsCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabMechanismsCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabMechanismsCheck, GAME_LAB_MECHANISMS_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnSlidOverPoint(qv::Ref<System::Object> sender, qv::Ref<SlidOverPointEventArgs> args);
    void ReportPlace(const qv::Ref<TarvoEngine::Component>& piece, const qv::Ref<TarvoEngine::Transform>& goal);
};
#undef GAME_LAB_MECHANISMS_CHECK_FIELDS
} // namespace Game
