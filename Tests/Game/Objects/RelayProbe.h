#pragma once
// A component that notes the message relay's three messages (into Calls(), with the value).
#include "Managed/TarvoEngine/GameObject.h"

namespace GameTest
{
class RelayProbe final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RelayProbe, TarvoEngine::GameBehaviour)
  public:
    void OnRelayBegin();
    void OnRelayValue(float value);
    void OnRelayEnd();
};
} // namespace GameTest
