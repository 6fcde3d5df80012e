// Applying a pass: render-state objects built from the pass's values (constants or properties),
// cached per state key, and the selected programs handed to the device.
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pallastre
{
namespace
{
const uint32_t kPassHashSeed = 0x8F37154Bu;
// One 4-byte word per property: 500 words take 2000 bytes of stack.
const size_t kStateKeyStackWords = 500;

float ResolveValue(const PassStateValue& v, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet)
{
    // Property -1 marks a constant stored in the pass; any other ID is looked up in the given
    // sheets on each call.
    return v.property == -1 ? v.value : LookupFloatValue(sheet, globalSheet, v.property);
}

// Truncation toward zero into lo..hi; NaN gives lo.
int ClampToInt(float value, int lo, int hi)
{
    // Written as a negated comparison because each comparison with NaN is false, which sends NaN
    // here too. With the range 0..10, -0.5 gives 0, 7.9 gives 7 and 12.6 gives 10.
    if (!(value >= static_cast<float>(lo)))
        return lo;
    // Tested before the cast, since converting a float outside the int range is undefined in C++.
    if (value >= static_cast<float>(hi))
        return hi;
    return static_cast<int>(value);
}

int ToInt(float value)
{
    // As a float the upper bound rounds to 2147483648, so values from there on return the int
    // maximum, and the largest float below it, 2147483520, still converts. The lower bound is
    // spelled as a subtraction because 2147483648 does not fit an int literal.
    return ClampToInt(value, -2147483647 - 1, 2147483647);
}

bool IsPlainStencilBlock(const PassStateValue block[4])
{
    // Plain means the constants compare 8 and operations 0, the same values BuildStates starts
    // each face with. A block that reads a property is never plain, even if the property currently
    // holds 8 or 0, because the value can change.
    if (block[kStencilOpCompare].property != -1 || block[kStencilOpCompare].value != 8.0f)
        return false;
    for (int i = kStencilOpPass; i <= kStencilOpZFail; ++i)
        if (block[i].property != -1 || block[i].value != 0.0f)
            return false;
    return true;
}

// Writes a non-plain block into one face: compare 0..8, operations 0..7; stencil on.
void WriteStencilFace(const PassStateValue block[4], const ShaderPropertySheet* sheet,
                      const ShaderPropertySheet* globalSheet, uint8_t face[4], GfxStencilDesc& desc)
{
    // A plain block leaves the face at its defaults and does not touch the enabled flag, so
    // stencil stays off when both faces are plain.
    if (IsPlainStencilBlock(block))
        return;
    // The caller passes the address of a face's first byte in the description, so compare, pass,
    // fail and depth-fail must lie there as four consecutive bytes in this order.
    face[0] = static_cast<uint8_t>(ClampToInt(ResolveValue(block[kStencilOpCompare], sheet, globalSheet), 0, 8));
    face[1] = static_cast<uint8_t>(ClampToInt(ResolveValue(block[kStencilOpPass], sheet, globalSheet), 0, 7));
    face[2] = static_cast<uint8_t>(ClampToInt(ResolveValue(block[kStencilOpFail], sheet, globalSheet), 0, 7));
    face[3] = static_cast<uint8_t>(ClampToInt(ResolveValue(block[kStencilOpZFail], sheet, globalSheet), 0, 7));
    desc.enabled = 1;
}

// Visits every state value the pass uses, in the order state keys and property lists follow.
template <typename F> void ForEachStateValue(const PassState& state, F&& visit)
{
    // Without separate blending only target 0 counts, and properties named by other targets are
    // not collected. The stencil reference is not visited either: Apply resolves it on each call,
    // so changing it needs no new state objects.
    const int targets = state.rtSeparateBlend ? kShaderMaxRenderTargets : 1;
    for (int t = 0; t < targets; ++t)
    {
        const PassStateValue* b = state.blend[t];
        visit(b[kBlendSrc]);
        visit(b[kBlendDst]);
        visit(b[kBlendSrcAlpha]);
        visit(b[kBlendDstAlpha]);
        visit(b[kBlendColorMask]);
        visit(b[kBlendOp]);
        visit(b[kBlendOpAlpha]);
    }
    visit(state.alphaToMask);
    visit(state.zWrite);
    visit(state.zTest);
    visit(state.culling);
    visit(state.offsetUnits);
    visit(state.offsetFactor);
    visit(state.stencilReadMask);
    visit(state.stencilWriteMask);
    for (const PassStateValue* block : state.stencilOps)
    {
        visit(block[kStencilOpCompare]);
        visit(block[kStencilOpPass]);
        visit(block[kStencilOpFail]);
        visit(block[kStencilOpZFail]);
    }
}

bool IsInternedProperty(int32_t id)
{
    // An ID with either of the top two bits set is not collected: it takes no part in state keys
    // and does not by itself make a pass dynamic. For example, 0x40000001 is refused and
    // 0x00000001 is accepted.
    return id != -1 && (static_cast<uint32_t>(id) & 0xC0000000u) == 0;
}

void AppendUnique(dynamic_array<int32_t>& list, int32_t id)
{
    // New IDs go to the end, so a list keeps the order of first use, which fixes the order of the
    // words that ComputeStateKey hashes.
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}
} // namespace

PassStateCacheEntry PassState::BuildStates(GfxDevice& device, const ShaderPropertySheet* sheet,
                                           const ShaderPropertySheet* globalSheet) const
{
    // Targets the loop does not reach keep these opaque defaults; without separate blending that
    // is each one after target 0.
    GfxBlendDesc blendDesc = MakeOpaqueBlendDesc();
    const int targets = rtSeparateBlend ? kShaderMaxRenderTargets : 1;
    for (int t = 0; t < targets; ++t)
    {
        const PassStateValue* b = blend[t];
        GfxBlendTargetDesc& out = blendDesc.targets[t];
        // Property values are outside the pass's control, so each is clamped before it is narrowed
        // to a byte: a source factor of 12.6 becomes 10, and NaN becomes 0.
        out.srcColor = static_cast<uint8_t>(ClampToInt(ResolveValue(b[kBlendSrc], sheet, globalSheet), 0, 10));
        out.dstColor = static_cast<uint8_t>(ClampToInt(ResolveValue(b[kBlendDst], sheet, globalSheet), 0, 10));
        out.srcAlpha = static_cast<uint8_t>(ClampToInt(ResolveValue(b[kBlendSrcAlpha], sheet, globalSheet), 0, 10));
        out.dstAlpha = static_cast<uint8_t>(ClampToInt(ResolveValue(b[kBlendDstAlpha], sheet, globalSheet), 0, 10));
        out.colorOp = static_cast<uint8_t>(ClampToInt(ResolveValue(b[kBlendOp], sheet, globalSheet), 0, 35));
        out.alphaOp = static_cast<uint8_t>(ClampToInt(ResolveValue(b[kBlendOpAlpha], sheet, globalSheet), 0, 35));
        out.writeMask = static_cast<uint8_t>(ClampToInt(ResolveValue(b[kBlendColorMask], sheet, globalSheet), 0, 15));
    }
    blendDesc.flags = (rtSeparateBlend ? kGfxBlendIndependent : 0u) |
                      (ResolveValue(alphaToMask, sheet, globalSheet) != 0.0f ? kGfxBlendAlphaToCoverage : 0u);

    GfxDepthDesc depthDesc;
    depthDesc.write = ResolveValue(zWrite, sheet, globalSheet) != 0.0f ? 1 : 0;
    depthDesc.func = static_cast<uint8_t>(ClampToInt(ResolveValue(zTest, sheet, globalSheet), 0, 8));

    GfxRasterDesc rasterDesc;
    rasterDesc.cullMode = ClampToInt(ResolveValue(culling, sheet, globalSheet), 0, 2);
    // The constant bias is a whole number, so 1.7 becomes 1, while the slope bias below keeps its
    // fraction.
    rasterDesc.depthBias = ToInt(ResolveValue(offsetUnits, sheet, globalSheet));
    rasterDesc.slopeDepthBias = ResolveValue(offsetFactor, sheet, globalSheet);

    // Stencil off, both masks full, and compare 8 with operations 0 for the two faces.
    // WriteStencilFace relies on these defaults for plain blocks.
    GfxStencilDesc stencilDesc = {0, 255, 255, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    // The masks keep the low 8 bits instead of being clamped: 255 stays 255, 256 becomes 0 and -1
    // becomes 255.
    stencilDesc.readMask = static_cast<uint8_t>(ToInt(ResolveValue(stencilReadMask, sheet, globalSheet)));
    stencilDesc.writeMask = static_cast<uint8_t>(ToInt(ResolveValue(stencilWriteMask, sheet, globalSheet)));
    const PassStateValue* general = stencilOps[0];
    const PassStateValue* front = stencilOps[1];
    const PassStateValue* back = stencilOps[2];
    // With a non-plain general block, cull mode 0 uses it for both faces, mode 1 for the back face
    // only and mode 2 for the front face only; the other face keeps its own block. With a plain
    // general block, each face uses its own block whatever the cull mode.
    if (!IsPlainStencilBlock(general))
    {
        // The general block stands in for the face the cull mode keeps.
        front = rasterDesc.cullMode == 1 ? stencilOps[1] : general;
        back = rasterDesc.cullMode == 2 ? stencilOps[2] : general;
    }
    WriteStencilFace(front, sheet, globalSheet, &stencilDesc.frontFunc, stencilDesc);
    WriteStencilFace(back, sheet, globalSheet, &stencilDesc.backFunc, stencilDesc);

    // The key is left for the caller to set. AddCacheEntry does so before storing the entry; the
    // dynamic path of Apply uses the states directly and needs none.
    PassStateCacheEntry entry;
    entry.blend = device.CreateBlendState(blendDesc);
    entry.depth = device.CreateDepthState(depthDesc);
    entry.raster = device.CreateRasterState(rasterDesc);
    entry.stencil = device.CreateStencilState(stencilDesc);
    return entry;
}

bool PassState::AddCacheEntry(int32_t key, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet)
{
    // The first entry for a key stays. A second call with the same key builds nothing and returns
    // false, even if it brings other sheets.
    for (const PassStateCacheEntry& e : stateCache)
        if (e.key == key)
            return false;
    PassStateCacheEntry entry = BuildStates(GetGfxDevice(), sheet, globalSheet);
    entry.key = key;
    stateCache.push_back(entry);
    return true;
}

const PassStateCacheEntry* PassState::FindCacheEntry(int32_t key) const
{
    for (const PassStateCacheEntry& e : stateCache)
        if (e.key == key)
            return &e;
    // An unknown key falls back to the first entry, so the result is null only while the cache is
    // empty.
    return stateCache.empty() ? nullptr : &stateCache[0];
}

void RuntimeShader::CollectUsedProperties()
{
    // Lists and flags are rebuilt from scratch, so the function can run again after the passes or
    // the state sheet change. State keys computed before such a change may not match later ones,
    // since they depend on this list.
    usedProperties.clear();
    for (SubShader* sub : subShaders)
        for (Pass* pass : sub->passes)
        {
            PassState& state = pass->state;
            state.usedProperties.clear();
            state.dynamicState = false;
            ForEachStateValue(state,
                              [&](const PassStateValue& v)
                              {
                                  if (!IsInternedProperty(v.property))
                                      return;
                                  AppendUnique(state.usedProperties, v.property);
                                  // Cached states are only used when each collected property is a
                                  // float in the shader's state sheet. One property missing there
                                  // makes the whole pass dynamic, and without a state sheet any
                                  // collected property does.
                                  if (stateSheet == nullptr ||
                                      stateSheet->FindProperty(v.property, kShaderPropFloat) < 0)
                                      state.dynamicState = true;
                              });
            // The shader's list is the union over its passes, so one state key serves them all.
            for (int32_t id : state.usedProperties)
                AppendUnique(usedProperties, id);
        }
}

int32_t RuntimeShader::ComputeStateKey(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet) const
{
    const size_t count = usedProperties.size();
    // With no properties the states are constants, and the key 0 is the one Apply uses for an
    // entry it adds itself.
    if (count == 0)
        return 0;
    uint32_t stackWords[kStateKeyStackWords];
    // Declared outside the branch below so that its memory is still alive when the words are
    // hashed.
    dynamic_array<uint32_t> heapWords(kMemTempAlloc);
    uint32_t* words = stackWords;
    // Up to 499 properties fit the stack path; 500 or more take the temporary heap array.
    if (count >= kStateKeyStackWords)
    {
        heapWords.resize_uninitialized(count);
        words = heapWords.data();
    }
    for (size_t i = 0; i < count; ++i)
    {
        const float value = LookupFloatValue(sheet, globalSheet, usedProperties[i]);
        // The raw float bits are hashed, not rounded values, so close values get different keys,
        // and so do 0.0 and -0.0. Three properties make 12 hashed bytes.
        memcpy(&words[i], &value, 4);
    }
    return static_cast<int32_t>(HashXXH32(words, count * 4, kPassHashSeed));
}

void RuntimeShader::AddStateCacheEntries(int32_t key, const ShaderPropertySheet* sheet,
                                         const ShaderPropertySheet* globalSheet)
{
    // The key covers the properties of the whole shader, so a pass can hold equal states under
    // several keys when only another pass's property differs. Passes that already have the key
    // skip it.
    for (SubShader* sub : subShaders)
        for (Pass* pass : sub->passes)
            pass->state.AddCacheEntry(key, sheet, globalSheet);
}

int32_t Pass::ComputeParametersHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* sheet,
                                    const PassContext& context) const
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The buffer starts with the address of the program array, then the keyword words, then the
    // parameter values. The address keeps passes with equal values apart, and it ties the hash to
    // this run, so it must not be stored.
    const void* programsAddress = state.programs;
    buffer.resize_uninitialized(8 + sizeof(ShaderKeywordSet));
    // Widened first, so that 8 defined bytes are copied even where pointers are shorter.
    const uint64_t address = reinterpret_cast<uintptr_t>(programsAddress);
    memcpy(buffer.data(), &address, 8);
    memcpy(buffer.data() + 8, keywords.words, sizeof(ShaderKeywordSet));
    // Without a device there are no built-in values, and null is passed on instead.
    const BuiltinShaderParamValues* builtins = IsGfxDeviceCreated() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
    for (Program* program : state.programs)
    {
        if (program == nullptr)
            continue;
        int status;
        SubProgram* variant = program->GetSubProgram(keywords, nullptr, status);
        // The buffer is handed on to take this variant's values; stages without a program or a
        // matching variant add nothing. The hash below runs over the size the buffer has after the
        // last stage.
        if (variant != nullptr)
            PrepareValues(variant->GetParameters(), sheet, builtins, buffer, &context.properties);
    }
    return static_cast<int32_t>(HashXXH32(buffer.data(), buffer.size(), kPassHashSeed));
}

namespace
{
// The entry's states; the stencil state too when the context applies stencil, else the reference.
inline void ApplyRenderStates(GfxDevice& device, const PassContext& context, const PassStateCacheEntry& entry,
                              int stencilRef)
{
    GraphicsHelper::SetRenderStates(device, entry.blend, entry.depth, entry.raster, entry.stencil, stencilRef,
                                    context.applyStencilState);
}

// Most materials of a fixed pass share the first entry.
inline const PassStateCacheEntry& CachedStates(const PassState& state, int32_t stateKey)
{
    // The cache must not be empty here; both uses in Apply make sure of it. FindCacheEntry then
    // cannot return null, since it falls back to the first entry.
    const PassStateCacheEntry& first = state.stateCache[0];
    return first.key == stateKey ? first : *state.FindCacheEntry(stateKey);
}
} // namespace

// Inline in its one caller: the repeated set-pass reads the memo without a call.
__attribute__((always_inline)) inline bool
Pass::RecallBinding(const ShaderKeywordSet& keywords, GpuProgram* programs[kShaderProgramStageCount],
                    const GpuProgramParameters* params[kShaderProgramStageCount], SubProgram*& vertex) const
{
    // The sequence is read before the memo's entries and compared again after them. If another
    // thread rewrote the memo in between, the two differ and the mixed result is refused. Sequence
    // 0 means that no selection stands for these keywords.
    const uint32_t sequence = m_Selection.StandingSequence(keywords, GetVariantGeneration);
    if (sequence == 0 || !m_Selection.bound.load(std::memory_order_acquire))
        return false;
    programs[0] = nullptr;
    params[0] = nullptr;
#pragma GCC unroll 5
    for (int s = 1; s < kShaderProgramStageCount; ++s)
    {
        // The acquire loads keep the final check of the sequence from moving ahead of them; that
        // is why the check itself can be relaxed.
        programs[s] = m_Selection.programs[s].load(std::memory_order_acquire);
        params[s] = m_Selection.params[s].load(std::memory_order_acquire);
    }
    // Stage 1 is the vertex stage. Its variant is needed as well as its device program, because
    // the channel mask comes from the variant.
    vertex = m_Selection.variants[1].load(std::memory_order_acquire);
    // On false the output arrays may already be partly or wholly filled; Apply overwrites them
    // from its own selection before use.
    return m_Selection.sequence.load(std::memory_order_relaxed) == sequence;
}

int32_t Pass::Apply(int32_t stateKey, const ShaderPropertySheet* sheet, PassContext& context, Shader* shader,
                    GrabRecords* grabs, SubProgram* programsOut[kShaderProgramStageCount])
{
    static_assert(int(kShaderProgramStageCount) == int(kShaderTypeCount), "one device program per stage");
    GfxDevice& device = GetGfxDevice();
    GfxPassApplication application;
    SubProgram* vertex = nullptr;
    // Draws repeat one keyword state: the memo's device programs answer without a selection, unless
    // the caller wants the variants. With the cached states of a fixed pass, all of it reaches the
    // device in one call.
    const bool recalled = kind == kPassKindNormal && programsOut == nullptr &&
                          RecallBinding(context.keywords, application.programs, application.params, vertex);
    // A recalled pass still takes the longer path when its states must be built for this call or
    // when its cache has no entry yet.
    if (recalled && !state.dynamicState && !state.stateCache.empty())
    {
        const PassStateCacheEntry& entry = CachedStates(state, stateKey);
        application.sheet = sheet;
        application.globalSheet = &context.properties;
        application.blend = entry.blend;
        application.depth = entry.depth;
        application.raster = entry.raster;
        application.stencil = entry.stencil;
        // Resolved on each application, since the cached stencil state does not include the
        // reference.
        application.stencilRef = ToInt(ResolveValue(state.stencilRef, sheet, &context.properties));
        application.applyStencilState = context.applyStencilState;
        device.ApplyPass(application);
        return vertex != nullptr ? vertex->GetSourceChannelMask() : -1;
    }

    device.CountSetPassCall();
    // Cleared before the early returns below, so a caller that asked for the programs finds null
    // for grab passes, use passes and failed selections.
    if (programsOut != nullptr)
        for (int s = 0; s < kShaderProgramStageCount; ++s)
            programsOut[s] = nullptr;
    if (kind == kPassKindGrab)
    {
        // A pass without a texture name of its own (-1) grabs into the default one. With a record
        // list the grab is deferred into it; without one it is performed at once.
        const int32_t nameID = grabTextureName != -1 ? grabTextureName : GetDefaultGrabTextureName();
        if (grabs != nullptr)
            PerformDeferredGrab(nameID, context, *grabs);
        else
            PerformImmediateGrab(nameID, context);
        return -1;
    }
    // Nothing is bound for this kind, and -1 reports that there are no vertex channels to name.
    if (kind == kPassKindUsePass)
        return -1;

    if (!recalled)
    {
        SubProgram* selected[kShaderProgramStageCount];
        // A failed selection returns before any program or render state is set, so the device
        // keeps those of the previous pass.
        if (!SelectPrograms(shader, selected, context))
            return -1;
        if (programsOut != nullptr)
            for (int s = 0; s < kShaderProgramStageCount; ++s)
                programsOut[s] = selected[s];
        // Stage 0 never holds a program (passes attach none there).
        application.programs[0] = nullptr;
        application.params[0] = nullptr;
        for (int s = 1; s < kShaderProgramStageCount; ++s)
        {
            application.programs[s] = selected[s] != nullptr ? selected[s]->GetGpuProgram() : nullptr;
            // The parameters depend on the device program, not on the variant: a variant without a
            // device program gives null for both.
            application.params[s] = application.programs[s] != nullptr ? selected[s]->GetParametersPtr() : nullptr;
        }
        vertex = selected[1];
    }
    GraphicsHelper::SetShaders(device, application.programs, application.params, sheet, &context.properties);

    // States a pass builds are created after its programs are set.
    const int stencilRef = ToInt(ResolveValue(state.stencilRef, sheet, &context.properties));
    // States built here are not put in the cache, and stateKey plays no part: the property values
    // are resolved anew at each application.
    if (state.dynamicState)
    {
        ApplyRenderStates(device, context, state.BuildStates(device, sheet, &context.properties), stencilRef);
    }
    else
    {
        // Passes built before a device existed get their key-0 entry at the first application.
        if (state.stateCache.empty())
            state.AddCacheEntry(0, nullptr, &context.properties);
        ApplyRenderStates(device, context, CachedStates(state, stateKey), stencilRef);
    }
    // Without a vertex variant there is no mask, and -1 is returned as for the passes that bind
    // nothing.
    return vertex != nullptr ? vertex->GetSourceChannelMask() : -1;
}
} // namespace Pallastre
