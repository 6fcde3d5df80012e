#include "Runtime/Rendering/SortingGroup.h"

#include "Runtime/Rendering/BaseRenderer.h"

Component* FindSortingGroup(const BaseRenderer&)
{
    return nullptr;
}

void UpdateRendererSortingGroup(BaseRenderer& renderer)
{
    if (FindSortingGroup(renderer) != nullptr)
        return;
    TransformInfo& info = renderer.GetTransformInfo();
    info.sortingGroupWord |= kSortingGroupIndexField;
}
