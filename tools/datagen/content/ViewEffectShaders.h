#pragma once
// The scene effects' shaders, found by name (Game/Core/GameNames.h): the ripple surface's, which
// shows its normal map (the property the surface sets) as colour, and the progressive blur's blit
// shader, whose passes 2 and 3 (the two halves of one step) each average five taps of "_MainTex" one
// texel apart (a four-pass shader, so those pass indices exist).
#include "Runtime/ShaderData/ShaderWriterForTools.h"

#include <vector>

namespace ViewEffectShaders
{
std::vector<GlslShaderForTools> ShadersFoundByName();
constexpr int kBlurPassCount = 4;
bool WriteBlurShader(std::vector<uint8_t>& out);
} // namespace ViewEffectShaders
