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
