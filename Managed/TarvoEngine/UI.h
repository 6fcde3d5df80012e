#pragma once
// The managed canvas classes: Canvas (render mode, root, scale, sorting), CanvasGroup (alpha and the
// interaction flags the UI library reads) and CanvasRenderer (what one UI element draws).
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Texture.h"

namespace TarvoEngine
{
class Canvas;
class CanvasGroup;
class CanvasRenderer;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/UI.api.h"

namespace TarvoEngine
{
class Canvas : public Behaviour
{
    QV_CLASS(Canvas, Behaviour)
    // renderMode, worldCamera, scaleFactor, referencePixelsPerUnit and targetDisplay are the root's;
    // sortingOrder and sortingLayerID those of the sorting canvas; renderOrder is the place in the
    // top-level list (its length for a nested canvas that does not sort on its own).
    QV_API_TarvoEngine_Canvas Canvas() = default;
};

class CanvasGroup : public Behaviour
{
    QV_CLASS(CanvasGroup, Behaviour)
    // alpha (kept within 0..1, NaN stores 0), interactable, blocksRaycasts, ignoreParentGroups.
    QV_API_TarvoEngine_CanvasGroup CanvasGroup() = default;
};

class CanvasRenderer : public Component
{
    QV_CLASS(CanvasRenderer, Component)
    // Colour, clipping, materials (an index outside the count logs and changes nothing), textures,
    // mesh, cull; absoluteDepth is -1 without an instruction.
    QV_API_TarvoEngine_CanvasRenderer CanvasRenderer() = default;
};
} // namespace TarvoEngine
