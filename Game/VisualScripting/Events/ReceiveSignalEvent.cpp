/*
 * Registers the event component with reflection and gives its signal handler an empty body.
 */
#include "Game/VisualScripting/Events/ReceiveSignalEvent.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ReceiveSignalEvent, "", "ReceiveSignalEvent") {}

namespace Game
{
void ReceiveSignalEvent::HandleSignal(qv::Ref<TarvoEngine::GameObject>, qv::Ref<System::String>) {}
} // namespace Game
