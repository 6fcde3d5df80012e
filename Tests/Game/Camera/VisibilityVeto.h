#pragma once
// A test component that answers the visibility message by marking it handled, so the visibility
// controller leaves its renderer alone.
#include "Game/Scripts/Scene/VisibilityMessage.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace GameTest
{
class VisibilityVeto final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(VisibilityVeto, TarvoEngine::GameBehaviour)
  public:
    VisibilityVeto() = default;
    void OnVisibilityChanged(qv::Ref<Game::VisibilityMessage> message) { message->handled = true; }
};
} // namespace GameTest
