/*
 * Builds a compute shader in memory around a kernel source held as a string, and picks which
 * defect it carries. FaultOfVariant turns a content variant's name into a Fault; Make then builds
 * the shader, altering one part of its description per fault while the GLSL text stays the same.
 * The bindings in that text and the slots given in Make have to agree.
 */
#include "tools/datagen/content/ComputeKernels.h"

#include "Managed/PlayerCheck/ComputeCheck.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "tools/datagen/content/MakeObject.h"

#include <cstring>

namespace ComputeKernels
{
namespace
{
using namespace PlayerCheck::ComputeCheckData;

// Dividing by 63 lets the last texel of a row reach 1.0. The counter returns its value from before
// the increment, so each even texel gets its own place in the buffer, in no fixed order; texel (1,
// 1) is stored as 1 + 1 * 64 = 65.
const char kSource[] = "#version 310 es\n"
                       "layout(local_size_x = 8, local_size_y = 8) in;\n"
                       "layout(rgba8, binding = 0) writeonly uniform highp image2D Result;\n"
                       "layout(binding = 0, offset = 0) uniform atomic_uint Even_counter;\n"
                       "layout(std430, binding = 0) buffer Even { uint texels[]; };\n"
                       "void main()\n"
                       "{\n"
                       "    ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
                       "    imageStore(Result, p, vec4(vec2(p) / 63.0, 0.5, 1.0));\n"
                       "    if (((p.x + p.y) & 1) == 0)\n"
                       "        texels[atomicCounterIncrement(Even_counter)] = uint(p.x + p.y * 64);\n"
                       "}\n";
} // namespace

// The name has to match exactly; for an unknown one `fault` keeps its old value.
bool FaultOfVariant(const std::string& variant, Fault& fault)
{
    static const struct
    {
        const char* name;
        Fault fault;
    } kVariants[] = {{"compute", Fault::None},
                     {"compute-no-variant", Fault::NoVariantForTheDevice},
                     {"compute-slot-16", Fault::SlotSixteen},
                     {"compute-value-past", Fault::ValuePastItsBuffer}};
    for (const auto& v : kVariants)
        if (variant == v.name)
        {
            fault = v.fault;
            return true;
        }
    return false;
}

ComputeShader* Make(Fault fault)
{
    auto* shader = DataGen::Make<ComputeShader>();
    if (shader == nullptr)
        return nullptr;
    shader->SetName(kShaderName);
    ComputeShaderVariant variant;
    variant.rendererKind = fault == Fault::NoVariantForTheDevice ? 17 : 11;
    variant.rendererLevel = fault == Fault::NoVariantForTheDevice ? 9 : 3;
    ComputeShaderKernelDesc kernel;
    kernel.name = kKernelName;
    // The - 1 leaves the string's closing zero out of the code bytes.
    kernel.code.assign(reinterpret_cast<const uint8_t*>(kSource),
                       reinterpret_cast<const uint8_t*>(kSource) + sizeof kSource - 1);
    kernel.randomWrites = {{FastPropertyName(kResult).index, 0}};
    kernel.buffers = {{FastPropertyName(kEven).index, 0}};
    if (fault == Fault::SlotSixteen)
        kernel.textures = {{FastPropertyName("Source").index, 16}};
    if (fault == Fault::ValuePastItsBuffer)
    {
        // The buffer ends at byte 15, while the float4 would take bytes 16 to 31.
        ComputeShaderConstantBuffer params;
        params.nameID = FastPropertyName("Params").index;
        params.size = 16;
        params.params = {{FastPropertyName("Tint").index, 0, 16, 0, 1, 4}};
        variant.constantBuffers = {params};
        kernel.constantBuffers = {{params.nameID, 1}};
    }
    // This copies the kernel, so the changes for a fault must be in it by now.
    variant.kernels = {kernel};
    shader->GetVariants().push_back(std::move(variant));
    return shader;
}
} // namespace ComputeKernels
