#pragma once
// "Set camera culling mask": sets or clears one named layer's bit in a camera's culling mask; the
// other bits stay. A name that names no layer leaves the mask alone and warns, naming it, once per
// graph (the nodes sharing one parent) and name, so a graph whose steps reach a missing layer several
// times says so once; a node without a parent warns once per name of its own. A null camera raises
// NullReferenceException.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Camera.h"

#include <cstdint>

namespace Game
{
#define GAME_SET_CAMERA_CULLING_MASK_NODE_FIELDS(F)                                                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::GameObject>, m_Parent, )                                             \
    F(private_nonserialized, int64_t, m_WarningKey, )
class SetCameraCullingMaskNode final : public LogicNode
{
    QV_CLASS(SetCameraCullingMaskNode, LogicNode)
    QV_FIELDS(SetCameraCullingMaskNode, GAME_SET_CAMERA_CULLING_MASK_NODE_FIELDS)
  public:
    void SetParent(qv::Ref<TarvoEngine::GameObject> parent) override;
    void In(qv::Ref<TarvoEngine::Camera> Camera, qv::Ref<System::String> Layer, bool Enabled);
    bool get_Out() const { return true; }

  private:
    // Whose warnings these are: the parent's (its instance ID) or, without one, this node's own.
    int64_t WarningKey();
};
#undef GAME_SET_CAMERA_CULLING_MASK_NODE_FIELDS
} // namespace Game
