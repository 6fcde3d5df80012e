#pragma once
// "Set camera culling mask": sets or clears one named layer's bit in a camera's culling mask; the
// other bits stay. A name that names no layer warns, naming it, and leaves the mask alone; a null
// camera raises NullReferenceException.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Camera.h"

namespace Game
{
class SetCameraCullingMaskNode final : public LogicNode
{
    QV_CLASS(SetCameraCullingMaskNode, LogicNode)
  public:
    SetCameraCullingMaskNode() = default;
    void In(qv::Ref<TarvoEngine::Camera> Camera, qv::Ref<System::String> Layer, bool Enabled);
    bool get_Out() const { return true; }
};
} // namespace Game
