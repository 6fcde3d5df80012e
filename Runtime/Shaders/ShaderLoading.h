#pragma once
// The load step's builders: the runtime shader from the parsed form, each pass with its render
// state and programs, and each program variant the device, its tier and its program types allow.
// `owner` (may be null) supplies the program blob, the error list and the name in messages.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/ShaderData/ShaderAssetRecord.h"

#include <vector>

class Shader;
struct SerializedShader;
struct SerializedSubProgram;

namespace Pallastre
{
class RuntimeShader;
class SubProgram;
} // namespace Pallastre

// Null, with "ERROR: Shader Shader is not supported on this GPU ..." (unless the parsed form turns
// the message off), when no sub-shader is left.
Pallastre::RuntimeShader* CreateRuntimeShaderOrReport(SerializedShader& parsedForm,
                                                      std::vector<ShaderReference>& dependencyList, bool baked,
                                                      Shader* owner);
Pallastre::RuntimeShader* CreateRuntimeShader(SerializedShader& parsedForm,
                                              std::vector<ShaderReference>& dependencyList, bool baked, Shader* owner);
// Null for a variant of another tier, an unsupported or unknown program type (the latter logged),
// or more texture or random-write parameters than the device has (logged once).
Pallastre::SubProgram* CreateSubProgram(const SerializedSubProgram& stored, dynamic_array<int32_t>* passReferences,
                                        Shader* owner);
// The device's answer for a program type; an unknown type is logged with the owner's name.
bool CheckGpuProgramTypeSupported(int programType, const Shader* owner);
