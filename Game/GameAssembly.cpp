#include "Game/GameAssembly.h"

#include "Game/Core/GameController.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Nodes/ComparisonNodes.h"
#include "Game/VisualScripting/Nodes/FlowNodes.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

namespace Game
{
qv::Assembly* RegisterGameAssembly()
{
    qv::Assembly* assembly = qv::GetOrCreateAssembly("TarvoGame.dll");
    if (assembly == nullptr)
        return nullptr;
    for (qv::TypeInfo* type :
         {&LogicNode::s_Type, &EventNode::s_Type, &GraphComponent::s_Type, &GraphRuntime::s_Type,
          &GraphMasterComponent::s_Type, &GameController::s_Type, &GraphEventHandler::s_Type,
          &LevelLoadEventHandler::s_Type, &GraphStartEvent::s_Type, &GraphLifecycleEvent::s_Type,
          &GameObjectLifecycleEvent::s_Type, &LevelLoadEventArgs::s_Type, &LevelLoadEvent::s_Type, &DelayNode::s_Type})
        qv::RegisterType(assembly, *type);
#define GAME_REGISTER_NODE_(Class) qv::RegisterType(assembly, Class::s_Type);
    GAME_COMPARISON_NODE_CLASSES(GAME_REGISTER_NODE_)
    GAME_FLOW_NODE_CLASSES(GAME_REGISTER_NODE_)
    GAME_SETTER_NODE_CLASSES(GAME_REGISTER_NODE_)
#undef GAME_REGISTER_NODE_
#define GAME_REGISTER_METADATA_(Record) qv::RegisterType(assembly, Record::s_Type);
    GAME_NODE_METADATA_CLASSES(GAME_REGISTER_METADATA_)
#undef GAME_REGISTER_METADATA_
    return assembly;
}
} // namespace Game
