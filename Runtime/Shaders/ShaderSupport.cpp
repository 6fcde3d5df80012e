// Completing and trimming a runtime shader: fallback sub-shaders, dependencies, and the removal
// of passes and sub-shaders the device cannot run.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>

namespace Pallastre
{
namespace
{
// A blend value as the state built for key 0 sees it: the constant, or the property's float in the
// global sheet (0 when absent), clamped to [0, high] and truncated.
int EvaluateBlendValue(const PassStateValue& v, int high)
{
    float value = v.value;
    if (v.property != -1)
    {
        value = 0.0f;
        if (const PassContext* context = GetGlobalPassContextPtr())
        {
            const int position = context->properties.FindProperty(v.property, kShaderPropFloat);
            if (position >= 0)
                value = context->properties.GetFloat(position);
        }
    }
    // Written as a negated test so that NaN also gives 0.
    if (!(value > 0.0f))
        return 0;
    // Comparing as floats first keeps a huge value out of the integer conversion. With a high of
    // 10, 3.7 gives 3 and 40 gives 10.
    return value >= static_cast<float>(high) ? high : static_cast<int>(value);
}

bool IsBlendTargetSupported(const PassStateValue* target, const GraphicsCaps& caps)
{
    const int src = EvaluateBlendValue(target[kBlendSrc], 10), dst = EvaluateBlendValue(target[kBlendDst], 10);
    const int srcAlpha = EvaluateBlendValue(target[kBlendSrcAlpha], 10);
    const int dstAlpha = EvaluateBlendValue(target[kBlendDstAlpha], 10);
    const int op = EvaluateBlendValue(target[kBlendOp], 35), opAlpha = EvaluateBlendValue(target[kBlendOpAlpha], 35);
    // Without separate alpha blending the device has one set of factors and one operation, so the
    // alpha values must equal the colour ones.
    if (!caps.hasSeparateAlphaBlend && (srcAlpha != src || dstAlpha != dst || opAlpha != op))
        return false;
    const auto within = [](int x, int lo, int hi) { return x >= lo && x <= hi; };
    if ((within(op, 1, 2) || within(opAlpha, 1, 2)) && !caps.hasBlendSubtract)
        return false;
    if ((within(op, 3, 4) || within(opAlpha, 3, 4)) && !caps.hasBlendMinMax)
        return false;
    if (within(op, 5, 20) && !caps.hasBlendLogicOps)
        return false;
    // Operations 21 to 35 must be the same for colour and alpha. Colour 25 with alpha 25 passes
    // when the device has advanced blending, while colour 0 with alpha 25 is turned down by the
    // next test.
    if (within(op, 21, 35) && (!caps.hasBlendAdvanced || opAlpha != op))
        return false;
    if (within(opAlpha, 21, 35) && opAlpha != op)
        return false;
    return true;
}

bool IsVertexLitMode(int32_t mode)
{
    return mode == kShaderTagVertex || mode == kShaderTagVertexLM || mode == kShaderTagVertexLMRGBM;
}
} // namespace

bool Pass::IsRenderStateSupported() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (state.hasBrokenProgram)
        return false;
    if (state.rtSeparateBlend && !caps.hasPerRenderTargetBlend)
        return false;
    const int targets = state.rtSeparateBlend ? kShaderMaxRenderTargets : 1;
    for (int t = 0; t < targets; ++t)
        if (!IsBlendTargetSupported(state.blend[t], caps))
            return false;
    return true;
}

// The order matters: a use-pass reference is refused outright, and a grab pass is decided by the
// texture capability alone, before the vertex and fragment programs are looked for.
bool Pass::IsSupported(const char* shaderName) const
{
    if (kind == kPassKindUsePass)
        return false;
    if (kind == kPassKindGrab)
        return GetGraphicsCaps().npotRenderTextures > 0;
    if (state.programs[1] == nullptr)
    {
        WarningFormat("WARNING: Shader Unsupported: '%s' - Pass '%s' has no vertex shader", shaderName, name.c_str());
        return false;
    }
    if (state.programs[2] == nullptr)
    {
        PrintToConsole("WARNING: Shader Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName,
                       name.c_str());
        return false;
    }
    return IsRenderStateSupported();
}

// Removes the passes the device cannot run and reports whether the sub-shader is still worth
// keeping. It can change the sub-shader even when the answer is false, so the caller has to drop
// it then, as RemoveUnsupportedSubShaders does.
bool SubShader::IsSupported(const char* shaderName)
{
    uint32_t removedPaths = 0, removedTypes = 0;
    bool removed = false;
    // The index moves on only past a kept pass, since a removal brings the next pass to the same
    // index.
    for (size_t i = 0; i < passes.size();)
    {
        Pass* pass = passes[i];
        pass->UpdateTypeAndFlags();
        if (pass->IsSupported(shaderName))
        {
            ++i;
            continue;
        }
        // A vertex-lit pass (or one without a light mode) cannot be done without: the sub-shader goes.
        const auto mode = pass->tags.tags.find(kShaderTagLightMode);
        if (mode == pass->tags.tags.end() || IsVertexLitMode(mode->second))
            return false;
        const int path = GetPassTypeRenderPath(pass->passType);
        if (path >= 0)
            removedPaths |= 1u << path;
        // The bits are taken before the removal, after which pass must not be used. A pass of type
        // 4 on path 1 sets bit 4 of removedTypes and bit 1 of removedPaths.
        removedTypes |= 1u << pass->passType;
        RemovePassAt(static_cast<int>(i));
        removed = true;
    }
    if (removed)
    {
        // The other passes of a path that lost one go too.
        for (size_t i = 0; i < passes.size();)
        {
            const int path = GetPassTypeRenderPath(passes[i]->passType);
            // A pass type with a negative path belongs to no path, so it takes down only passes of
            // its own type.
            if ((path >= 0 && (removedPaths & (1u << path))) || (removedTypes & (1u << passes[i]->passType)))
                RemovePassAt(static_cast<int>(i));
            else
                ++i;
        }
        // Removals shift the pass indices, so a recorded shadow caster is looked up again; -1
        // means there was none.
        if (shadowCasterPass != -1)
            shadowCasterPass = FindShadowCasterPass();
    }
    if (!passes.empty())
        return true;
    PrintToConsole("WARNING: Shader Unsupported: '%s' - All passes removed\n", shaderName);
    return false;
}

void RuntimeShader::ApplyFallback(std::vector<ShaderReference>& dependencyList, bool baked)
{
    if (fallbackName.empty())
        return;
    Shader* fallback = FindShaderForReference(fallbackName.c_str(), dependencyList, baked);
    if (fallback == nullptr)
    {
        PrintToConsole("Shader '%s': fallback shader '%s' not found\n", name.c_str(), fallbackName.c_str());
        return;
    }
    const RuntimeShader* source = fallback->GetRuntime();
    // A shader naming itself is refused, because the loop below would then append to the very list
    // it is walking.
    if (source == nullptr || source == this)
    {
        ErrorFormat("Shader '%s': failed to set fallback shader '%s'", name.c_str(), fallbackName.c_str());
        return;
    }
    subShaders.reserve(subShaders.size() + source->subShaders.size());
    for (const SubShader* sub : source->subShaders)
        subShaders.push_back(SubShader::CopySharingPasses(*sub));
}

// A missing dependency is only reported. Trimming then follows, which also covers sub-shaders
// ApplyFallback has already added, and the removed ones are destroyed at the end.
void RuntimeShader::ResolveDependencies(std::vector<ShaderReference>& dependencyList, bool baked)
{
    for (const auto& dependency : dependencies)
        if (FindShaderForReference(dependency.second.c_str(), dependencyList, baked) == nullptr)
            PrintToConsole("Shader '%s': dependency '%s' shader '%s' not found\n", name.c_str(),
                           dependency.first.c_str(), dependency.second.c_str());
    RemoveUnsupportedSubShaders();
    for (SubShader* sub : removedSubShaders)
        TARVO_DELETE(sub, kMemShader);
    removedSubShaders.clear();
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    // Walking backwards means an erase shifts only sub-shaders already tested. The removed ones
    // are parked in removedSubShaders, which then holds them until ResolveDependencies deletes
    // them.
    for (size_t i = subShaders.size(); i-- > 0;)
        if (!subShaders[i]->IsSupported(name.c_str()))
        {
            removedSubShaders.push_back(subShaders[i]);
            subShaders.erase(subShaders.begin() + static_cast<std::ptrdiff_t>(i));
        }
}
} // namespace Pallastre
