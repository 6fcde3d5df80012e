#pragma once
// The managed Renderer: the base of every renderer component as scripts see it (enabled, shadow
// flags, materials, world bounds, sorting). `material`/`materials` hand out the renderer's own
// copies (" (Instance)", made on first read); the shared forms read and write the slots as they are.
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"

namespace TarvoEngine
{
class Renderer;
class LineRenderer;
class MeshRenderer;
class SkinnedMeshRenderer;
class RenderSettings;
class Skybox;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Renderer.api.h"

namespace TarvoEngine
{
class Renderer : public Component
{
    QV_CLASS(Renderer, Component)
    // enabled, shadowCastingMode (the low two bits are kept), receiveShadows, the materials, bounds
    // (all zero when their extents are), sortingLayerID, sortingOrder. Setting `materials` or
    // `sharedMaterials` to null raises NullReferenceException "material array is null".
    QV_API_TarvoEngine_Renderer Renderer() = default;
};
} // namespace TarvoEngine

namespace TarvoEngine
{
class LineRenderer : public Renderer
{
    QV_CLASS(LineRenderer, Renderer)
    // positionCount (numPositions and SetVertexCount the old names, obsolete; a negative count logs and
    // leaves no point),
    // SetPosition (an index outside the points logs), the start and end widths (over the width
    // multiplier) and colours (8 bits a channel), useWorldSpace. Writes only, as the API has them.
    QV_API_TarvoEngine_LineRenderer LineRenderer() = default;
};

// The renderer of a mesh filter's mesh, and of a skinned mesh: nothing beyond the base yet, but
// their own classes, so scripts can tell the two apart by exact type.
class MeshRenderer : public Renderer
{
    QV_CLASS(MeshRenderer, Renderer)
  public:
    MeshRenderer() = default;
};

class SkinnedMeshRenderer : public Renderer
{
    QV_CLASS(SkinnedMeshRenderer, Renderer)
  public:
    SkinnedMeshRenderer() = default;
};
} // namespace TarvoEngine

namespace TarvoEngine
{
// The active scene's fog, ambient colour, halo and flare strengths and sky material. Every setter
// acts at once (the device's fog, the lights, the sky-derived lighting). Without the settings the
// getters answer zero and the setters do nothing.
class RenderSettings final : public Object
{
    QV_CLASS(RenderSettings, Object)
    QV_API_TarvoEngine_RenderSettings RenderSettings() = default;
};

// A camera's own sky material (null: the scene's).
class Skybox : public Behaviour
{
    QV_CLASS(Skybox, Behaviour)
    QV_API_TarvoEngine_Skybox Skybox() = default;
};
} // namespace TarvoEngine
