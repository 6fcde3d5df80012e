#pragma once
// The effect shaders the game's components find by name (RuntimeLiterals.inc), each declaring the
// property names the components set: the flicker (two floats, two colours), the scroller (the scroll
// value and the level), the afterimage (two blend amounts and the captured frame), the overlay (six
// values and a second texture) and the gauge's glow.
#include "Runtime/ShaderData/ShaderWriterForTools.h"

#include <vector>

namespace EffectShaders
{
std::vector<GlslShaderForTools> ShadersFoundByName();
} // namespace EffectShaders
