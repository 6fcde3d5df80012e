#pragma once
// The player's check of the effects room: at frame switchFrame it switches the particle player off
// (as a room script would), at saveFrame it asks the checkpoint-save node for a save, and at each
// of reportFrames it logs the player's choice and the living particles ("particles on|off, N
// alive") and the texture the localised sign holds ("sign texture <name>|none"). All through the
// graph runtime's information log, prefixed "effects check: ". At switchFrame it also sets the
// material switcher's material 1 and reports its index ("switcher material N").
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/Scene/MaterialSwitcher.h"
#include "Game/Scripts/Scene/ParticlePlayer.h"
#include "Game/UI/LocalizeTexture.h"

namespace Game
{
#define GAME_EFFECTS_ROOM_CHECK_FIELDS(F)                                                                              \
    F(public, qv::Ref<ParticlePlayer>, particles, )                                                                    \
    F(public, qv::Ref<LocalizeTexture>, sign, )                                                                        \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, switchFrame, 60)                                                                                \
    F(public, int32_t, saveFrame, 90)                                                                                  \
    F(public, qv::Ref<qv::Array<int32_t>>, reportFrames, )                                                             \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )                                         \
    F(public, qv::Ref<MaterialSwitcher>, switcher, )
class EffectsRoomCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(EffectsRoomCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(EffectsRoomCheck, GAME_EFFECTS_ROOM_CHECK_FIELDS)
  public:
    void Start() { m_Save = qv::New<SaveProgressAndCheckpointNode>(); }
    void Update();

  private:
    void Report();
};
#undef GAME_EFFECTS_ROOM_CHECK_FIELDS
} // namespace Game
