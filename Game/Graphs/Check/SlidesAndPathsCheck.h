#pragma once
// The player's check of the slides-and-paths room: it logs the pull rod's solve and unsolve ("rod
// solved" / "rod unsolved", once per change) and the trigger slider's solve ("trigger solved"); at
// frame saveFrame it asks the checkpoint-save node for a save (at `checkpoint`); at frame
// reportFrame it logs the rod's travel and hold flag, and the trigger slider's travel, its two
// reached flags and whether each of its shown and hidden objects is visible. All through the graph
// runtime's information log, prefixed "slides check: ".
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemDarianNotchedSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemMultiSlider.h"

#include <string>

namespace Game
{
#define GAME_SLIDES_AND_PATHS_CHECK_FIELDS(F)                                                                          \
    F(public, qv::Ref<PuzzleItemMultiSlider>, rod, )                                                                   \
    F(public, qv::Ref<PuzzleItemDarianNotchedSlider>, trigger, )                                                       \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, saveFrame, 300)                                                                                 \
    F(public, int32_t, reportFrame, 310)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )
class SlidesAndPathsCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SlidesAndPathsCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(SlidesAndPathsCheck, GAME_SLIDES_AND_PATHS_CHECK_FIELDS)
  public:
    void Start();
    void Update();

    // One line of the check's log.
    static void Log(const std::string& text);

  private:
    void OnRodSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnRodUnsolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnTriggerSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void ReportSlides();
};
#undef GAME_SLIDES_AND_PATHS_CHECK_FIELDS
} // namespace Game
