#pragma once
// The player's check of the Temple's crossbow relay: on Start it listens to `relay` and writes
// "crossbow relay: a shot at <target> at frame <n>" (the target's name, "nothing" for none; "from
// another sender" when the relay is not the sender) through the graph runtime's information log, once
// for each shot the relay passes on.
#include "Game/Scripts/Nodes/TempleCrossbowFiredEvent.h"

namespace Game
{
#define GAME_CROSSBOW_RELAY_CHECK_FIELDS(F) F(public, qv::Ref<TempleCrossbowFiredEvent>, relay, )
class CrossbowRelayCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CrossbowRelayCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(CrossbowRelayCheck, GAME_CROSSBOW_RELAY_CHECK_FIELDS)
  public:
    void Start();

  private:
    void OnRelayed(qv::Ref<System::Object> sender, qv::Ref<TempleCrossbowFiredEventArgs> args);
};
#undef GAME_CROSSBOW_RELAY_CHECK_FIELDS
} // namespace Game
