#include "Game/Graphs/Check/CheckLogNode.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::CheckLogNode, "", "CheckLogNode") {}

namespace Game
{
void CheckLogNode::In(qv::Ref<System::String> text)
{
    GraphRuntime::LogInfo(text);
}
} // namespace Game
