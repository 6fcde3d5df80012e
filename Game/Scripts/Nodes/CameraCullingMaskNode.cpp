#include "Game/Scripts/Nodes/CameraCullingMaskNode.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::SetCameraCullingMaskNode, "", "SetCameraCullingMaskNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Set camera culling mask");
    t.Attr(&MetaDescription::s_Type, "Enables or disables a layer in the cameras culling mask");
    t.Attr(&MetaToolTip::s_Type, "Changes the culling mask on a camera to enable/disable a layer ");
    t.Method<&SetCameraCullingMaskNode::In>("In");
    t.Method<&SetCameraCullingMaskNode::get_Out>("get_Out");
}

namespace Game
{
void SetCameraCullingMaskNode::In(qv::Ref<TarvoEngine::Camera> Camera, qv::Ref<System::String> Layer, bool Enabled)
{
    if (!qv::IsLive(Camera.get()))
        qv::ThrowNullReference();
    const int32_t layer = TarvoEngine::LayerMask::NameToLayer(Layer);
    if (layer < 0 || layer > 31)
    {
        // Without a layer its bit would be bit 31's: the mask stays as it is.
        TarvoEngine::Debug::LogWarning(System::String::Concat(GraphRuntimeLiterals::CullingMaskNoLayer(), Layer));
        return;
    }
    const uint32_t bit = 1u << uint32_t(layer);
    const uint32_t mask = uint32_t(Camera->get_cullingMask());
    Camera->set_cullingMask(int32_t(Enabled ? (mask | bit) : (mask & ~bit)));
}
} // namespace Game
