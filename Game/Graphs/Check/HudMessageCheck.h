#pragma once
// The check scenes' view of the HUD's message box: a text other than the last one it wrote is
// written once through the graph runtime's information log ("hud message: <text>"), so a replay
// through the player shows when a message first appeared.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_HUD_MESSAGE_CHECK_FIELDS(F) F(private_nonserialized, qv::Ref<System::String>, m_Seen, )
class HudMessageCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(HudMessageCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(HudMessageCheck, GAME_HUD_MESSAGE_CHECK_FIELDS)
  public:
    void LateUpdate();
};
#undef GAME_HUD_MESSAGE_CHECK_FIELDS
} // namespace Game
