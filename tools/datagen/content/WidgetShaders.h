#pragma once
// The widget layer's shaders, found by name (Game/Core/GameNames.h): the UI shader (the main texture
// times the vertex colour, blended), its two clip variants (the base name and a clip suffix) and
// the depth-only shader a panel's depth pre-pass draws first. A clip variant takes the panel-space
// position p = position x main-texture scale + offset (the draw call puts the clip rectangle there):
// the hard one cuts where |p| > 1, the soft one fades alpha by clamp01((1 - |p|) x sharpness).
#include "Runtime/ShaderData/ShaderWriterForTools.h"

#include <vector>

namespace WidgetShaders
{
std::vector<GlslShaderForTools> ShadersFoundByName();
} // namespace WidgetShaders
