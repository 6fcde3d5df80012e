#pragma once
// The set-pass entry of a shader: the program variants of one pass of the active sub-shader for the
// context's keywords.
#include "Runtime/ShaderData/SerializedShader.h"

class Shader;
struct PassContext;

namespace Pallastre
{
class SubProgram;
}

// False, with every output none, for a missing shader, a shader without runtime, a pass index out
// of range (each logged once), or when not even the error shader can draw.
bool SelectShaderPassPrograms(Shader* shader, int passIndex, Pallastre::SubProgram* out[kShaderProgramStageCount],
                              const PassContext& context);
