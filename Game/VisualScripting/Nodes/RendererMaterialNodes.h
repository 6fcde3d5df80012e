#pragma once
// Nodes that edit the material array of each target's renderer as a whole: remove the material at
// an index, or put a new one there (over the renderer's own copies, as `materials` gives them). A
// bad index, which copies nothing, or a failing target is logged with the target's name and the
// rest are still changed.
#include "Game/VisualScripting/Nodes/SetterNodes.h"

namespace TarvoEngine
{
class Material;
}

namespace Game
{
inline constexpr const char16_t kMaterialIndexBefore[] = u"Material index out of range on ";
inline constexpr const char16_t kMaterialIndexAfter[] = u": left unchanged";
inline constexpr const char16_t kMaterialFailedBefore[] = u"Materials of ";
inline constexpr const char16_t kMaterialFailedAfter[] = u" not changed: ";
inline constexpr const char kNoNewMaterial[] = "Replace Material: no new material given";

class RemoveMaterialNode final : public OutNode
{
    QV_CLASS(RemoveMaterialNode, OutNode)
  public:
    RemoveMaterialNode() = default;
    void In(qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> target, int32_t materialIndex);
};

class ReplaceMaterialNode final : public OutNode
{
    QV_CLASS(ReplaceMaterialNode, OutNode)
  public:
    ReplaceMaterialNode() = default;
    void In(qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> target, int32_t materialIndex,
            qv::Ref<TarvoEngine::Material> newMaterial);
};

#define GAME_RENDERER_MATERIAL_NODE_CLASSES(X) X(RemoveMaterialNode) X(ReplaceMaterialNode)
} // namespace Game
