#pragma once
// The managed Renderer: the base of every renderer component as scripts see it (enabled, shadow
// flags, materials, world bounds, sorting). `material`/`materials` hand out the renderer's own
// copies (" (Instance)", made on first read); the shared forms read and write the slots as they are.
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"

namespace TarvoEngine::Rendering
{
enum class ShadowCastingMode : int32_t
{
    Off = 0,
    On = 1,
    TwoSided = 2,
    ShadowsOnly = 3,
};
} // namespace TarvoEngine::Rendering

QV_ENUM(TarvoEngine::Rendering::ShadowCastingMode, "TarvoEngine.Rendering", "ShadowCastingMode")

namespace TarvoEngine
{
class Renderer;
class LineRenderer;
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
    // positionCount (numPositions the old name; a negative count logs and leaves no point),
    // SetPosition (an index outside the points logs), the start and end widths (over the width
    // multiplier) and colours (8 bits a channel), useWorldSpace. Writes only, as the API has them.
    QV_API_TarvoEngine_LineRenderer LineRenderer() = default;
};
} // namespace TarvoEngine
