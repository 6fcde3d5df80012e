#pragma once
// The player's check of the mechanisms room: it logs the notched slider's releases ("slider
// released at notch N") and solve, the combination's solve (which asks the checkpoint-save node
// for a save at `checkpoint`), and at frame reportFrame where things stand: the slider's notch and
// solved flag with its own and its end's screen points, the toggles that are on, and, when set, the
// panel slider's and the panel's screen points. All through the graph runtime's information log,
// prefixed "mechanisms check: ".
#include "Game/Camera/NotchedSlider.h"
#include "Game/Core/Mechanisms/ToggleCombination.h"
#include "Game/Scripts/Nodes/SaveProgressNodes.h"

namespace Game
{
#define GAME_MECHANISMS_CHECK_FIELDS(F)                                                                                \
    F(public, qv::Ref<NotchedSlider>, slider, )                                                                        \
    F(public, qv::Ref<ToggleCombination>, combination, )                                                               \
    F(public, qv::Ref<TarvoEngine::Transform>, panelSlider, )                                                          \
    F(public, qv::Ref<TarvoEngine::Transform>, panel, )                                                                \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, reportFrame, 280)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )
class MechanismsCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MechanismsCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(MechanismsCheck, GAME_MECHANISMS_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnSliderReleased(qv::Ref<System::Object> sender, qv::Ref<NotchEventArgs> args);
    void OnSliderSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnCombinationSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_MECHANISMS_CHECK_FIELDS
} // namespace Game
