/*
 * Registers the logic graph base types and gives nodes a parent hook that ignores its argument by
 * default.
 */
#include "Game/VisualScripting/Runtime/LogicNode.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LogicNode, "", "LogicNode") {}
QV_DEFINE_TYPE(Game::EventNode, "", "EventNode") {}
QV_DEFINE_TYPE(Game::GraphComponent, "", "GraphComponent") {}

namespace Game
{
void LogicNode::SetParent(qv::Ref<TarvoEngine::GameObject>) {}
} // namespace Game
