/*
 * Registers the node for the graph editor and runs its one action: In walks the target list in
 * index order and hands the layer name to the LayerSaver of each live entry that has one.
 */
#include "Game/Scripts/Nodes/MoveHeirarchyToLayerNode.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Saving/LayerSaver.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::MoveHeirarchyToLayerNode, "", "MoveHeirarchyToLayerNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "MoveHeirarchyToLayer");
    t.Method<&MoveHeirarchyToLayerNode::In>("In");
    t.Method<&MoveHeirarchyToLayerNode::get_Out>("get_Out");
}

namespace Game
{
void MoveHeirarchyToLayerNode::In(qv::Ref<NodeTargets> Target, qv::Ref<System::String> Layer)
{
    // Tested before the loop, which reads the length through this reference; an empty list passes
    // the test and changes nothing.
    if (Target.IsNull())
        qv::ThrowNullReference();
    for (int32_t i = 0; i < Target->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = Target->Data()[i];
        if (!qv::IsLive(entry.get()))
            continue;
        qv::Ref<LayerSaver> saver = entry->GetComponent<LayerSaver>();
        if (!qv::IsLive(saver.get()))
        {
            // Only this entry is given up, so the ones after it still get the layer.
            GameDebug::AssertAndWarn(Names::kMoveToLayerNoSaver, entry);
            continue;
        }
        saver->SetLayer(Layer);
    }
}
} // namespace Game
