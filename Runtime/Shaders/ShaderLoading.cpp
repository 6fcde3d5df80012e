/*
 * Builds the runtime form of a shader from its parsed form. CreateRuntimeShaderOrReport calls
 * CreateRuntimeShader, which works down through sub-shaders and passes to stages and variants, and
 * CreateSubProgram decides for a stored variant whether this device gets it. A null from a lower
 * builder means that piece is left out and the level above goes on, except that a use pass which
 * brings in nothing drops its whole sub-shader. The pass's referencedProperties list is handed
 * down to the variants, which keep its address. Fallback, dependencies and used properties are
 * handled after the sub-shaders are built, in that order.
 */
#include "Runtime/Shaders/ShaderLoading.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ProgramBlob.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <cstring>

namespace
{
// The object's own name is preferred and an empty one gives way to the shader name. A null owner
// gets a fixed text, so the result can go straight to %s.
const char* OwnerName(const Shader* owner)
{
    if (owner == nullptr)
        return "<unknown shader>";
    const char* stored = owner->NamedObject::GetName();
    return stored[0] != 0 ? stored : owner->GetShaderName().c_str();
}

int32_t OwnerID(const Shader* owner)
{
    return owner != nullptr ? owner->GetInstanceID() : 0;
}

// Index -1 marks a fixed state and keeps val; with any other index val is not carried over. Index
// -1 with val 2 gives 2, index 57 with val 2 gives 0.
Pallastre::PassStateValue StateValue(const SerializedShaderFloatValue& v)
{
    Pallastre::PassStateValue out;
    out.property = v.name.index;
    out.value = v.name.index == -1 ? v.val : 0.0f;
    return out;
}

// A property-driven state never matches, even when asked for 0, because the 0 stored in it is no
// real setting.
bool IsFixedAt(const Pallastre::PassStateValue& v, float value)
{
    return v.property == -1 && v.value == value;
}

// The slot order pass, fail, zFail, comp is fixed here, so code that reads stencilOps by index has
// to use the same order.
void SetStencilOps(Pallastre::PassStateValue ops[4], const SerializedStencilOp& stored)
{
    ops[0] = StateValue(stored.pass);
    ops[1] = StateValue(stored.fail);
    ops[2] = StateValue(stored.zFail);
    ops[3] = StateValue(stored.comp);
}

void BuildPassRenderState(const SerializedShaderState& s, Pallastre::PassState& state)
{
    state.culling = StateValue(s.culling);
    state.offsetFactor = StateValue(s.offsetFactor);
    state.offsetUnits = StateValue(s.offsetUnits);
    state.alphaToMask = StateValue(s.alphaToMask);
    state.zTest = StateValue(s.zTest);
    state.zWrite = StateValue(s.zWrite);
    state.stencilRef = StateValue(s.stencilRef);
    state.stencilReadMask = StateValue(s.stencilReadMask);
    state.stencilWriteMask = StateValue(s.stencilWriteMask);
    SetStencilOps(state.stencilOps[0], s.stencilOp);
    SetStencilOps(state.stencilOps[1], s.stencilOpFront);
    SetStencilOps(state.stencilOps[2], s.stencilOpBack);
    // Without separate blending just target 0 is filled. The others keep what PassState was
    // constructed with, and rtSeparateBlend, copied further down, tells the two cases apart.
    const int targets = s.rtSeparateBlend ? kShaderMaxRenderTargets : 1;
    for (int t = 0; t < targets; ++t)
    {
        const SerializedShaderRTBlendState& b = s.rtBlend[t];
        Pallastre::PassStateValue* out = state.blend[t];
        out[Pallastre::kBlendSrc] = StateValue(b.srcBlend);
        out[Pallastre::kBlendDst] = StateValue(b.destBlend);
        out[Pallastre::kBlendSrcAlpha] = StateValue(b.srcBlendAlpha);
        out[Pallastre::kBlendDstAlpha] = StateValue(b.destBlendAlpha);
        out[Pallastre::kBlendOp] = StateValue(b.blendOp);
        out[Pallastre::kBlendOpAlpha] = StateValue(b.blendOpAlpha);
        out[Pallastre::kBlendColorMask] = StateValue(b.colMask);
    }
    // Shadow casters do not take the usual depth offset of 1, 1.
    if (IsFixedAt(state.offsetFactor, 1.0f) && IsFixedAt(state.offsetUnits, 1.0f) &&
        s.m_Tags.Get(kShaderTagLightMode) == kShaderTagShadowCaster)
        state.offsetFactor.value = state.offsetUnits.value = 0.0f;
    // Index -1 is a fixed reference with nothing to collect. The unsigned cast turns any other
    // negative id into a number above the bound, so what gets listed is 0 to 0x3FFFFFFF.
    const int32_t ref = state.stencilRef.property;
    if (ref != -1 && static_cast<uint32_t>(ref) < 0x40000000u)
        state.referencedProperties.push_back(ref);
    state.rtSeparateBlend = s.rtSeparateBlend;
    state.gpuProgramID = s.gpuProgramID;
}

// A stored binding whose source is no vertex channel is dropped and reported.
void ReportInvalidChannel(Shader* owner, int32_t source, int32_t target)
{
    ErrorFormatObject(OwnerID(owner), "Invalid channel binding (%d to %d) in shader '%s'; the binding is dropped.",
                      static_cast<int>(source), static_cast<int>(target), OwnerName(owner));
    if (owner != nullptr)
    {
        // The fixed text and two numbers of up to 11 characters each come to 52 characters, so 64
        // bytes hold the longest message and its terminator.
        char message[64];
        snprintf(message, sizeof message, "Invalid channel binding (%d to %d)", static_cast<int>(source),
                 static_cast<int>(target));
        owner->GetErrors().AddError(message, 0, false);
    }
}

// More parameters of a kind than the device has slots: logged once per text; the variant goes.
bool ExceedsDeviceLimit(size_t count, int32_t limit, const char* what, const char* name, const Shader* owner)
{
    // Reaching the limit is fine: with a limit of 16, 16 parameters pass and 17 do not. Widening
    // to 64 bits keeps a huge count from turning into a small or negative number.
    if (static_cast<int64_t>(count) <= limit)
        return false;
    LogMessageOnce(Format("Shader '%s' uses %d %s, more than the %d supported by the current graphics device.", name,
                          static_cast<int>(count), what, limit)
                       .c_str(),
                   kLogModeWarning, OwnerID(owner));
    return true;
}

// The program blob's own claim of its entry count (checked later against its size).
uint32_t ClaimedEntryCount(const dynamic_array<uint8_t>& blob)
{
    // A blob too short to hold the count claims 0 entries, so no index passes the test in
    // CreateSubProgram and the data counts as missing.
    if (blob.size() < 4)
        return 0;
    uint32_t count;
    // Copied byte by byte because the blob's data need not be aligned for a 32-bit read.
    memcpy(&count, blob.data(), 4);
    return count;
}

// Adds the loose parameters first, then each constant buffer with its members, then the textures.
// Loose vectors and matrices pass -1 where members pass the index of their buffer. p must arrive
// without constant buffers, or those indices would point at the wrong groups.
void AddParameters(const SerializedSubProgram& s, GpuProgramParameters& p, dynamic_array<int32_t>* used,
                   const Shader* owner)
{
    for (const VectorParameter& v : s.m_VectorParams)
        AddVectorParam(p, v.m_Name.c_str(), v.m_Index, v.m_ArraySize, v.m_Type, v.m_Dim, -1, used);
    for (const MatrixParameter& m : s.m_MatrixParams)
        AddMatrixParam(p, m.m_Name.c_str(), m.m_Index, m.m_ArraySize, m.m_Type, m.m_RowCount, 4, -1, 1, used);
    const FastPropertyName drawCallInfo = GetBuiltinConstantBufferName(7);
    for (size_t i = 0; i < s.m_ConstantBuffers.size(); ++i)
    {
        const ConstantBuffer& cb = s.m_ConstantBuffers[i];
        GpuValueGroup group;
        group.nameID = FastPropertyName(cb.m_Name.c_str()).index;
        // Rounds up to a multiple of 16 bytes: 20 becomes 35 and is cut to 32, while 32 stays 32.
        // The built-in size check below compares this rounded number.
        group.size = static_cast<int32_t>((static_cast<uint32_t>(cb.m_Size) + 15u) & ~15u);
        // Buffers and their slots are joined by name. The first match wins, and with no match
        // group.binding keeps its initial value.
        for (const BufferBinding& b : s.m_ConstantBufferBindings)
            if (b.m_Name == cb.m_Name)
            {
                group.binding = b.m_Index;
                break;
            }
        bool builtinOfExpectedSize = false;
        for (int b = 0; b < kBuiltinConstantBufferCount; ++b)
        {
            // An expected size of 0 means there is nothing to compare with. A buffer that has a
            // built-in name but another size is reported and still added.
            const int expected = GetBuiltinConstantBufferExpectedSize(b);
            if (expected == 0 || GetBuiltinConstantBufferName(b).index != group.nameID)
                continue;
            if (expected == group.size)
                builtinOfExpectedSize = true;
            else
                LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeWarning, OwnerID(owner),
                                 "Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo "
                                 "rendering may not work.",
                                 GetBuiltinConstantBufferName(b).GetName(), expected, group.size, OwnerName(owner));
        }
        // The 15 characters compared are the whole prefix, so TarvoInstancing followed by any
        // suffix counts. A buffer that has a built-in name and its expected size stays at mode 0
        // even if its name says instanced.
        const bool instanced =
            group.nameID == drawCallInfo.index || strncmp(cb.m_Name.c_str(), "TarvoInstancing", 15) == 0;
        group.mode = !builtinOfExpectedSize && instanced ? 1 : 0;
        // Comes before the push because group is moved away there. The null pointer means that
        // just the id and the rounded size are announced, with no contents.
        if (IsGfxDeviceCreated())
            GetGfxDevice().UpdateConstantBuffer(group.nameID, static_cast<size_t>(group.size), nullptr);
        p.constantBuffers.push_back(std::move(group));
        // The outer loop pushes one group per round, so i is also the index of this group in
        // p.constantBuffers.
        for (const VectorParameter& v : cb.m_VectorParams)
            AddVectorParam(p, v.m_Name.c_str(), v.m_Index, v.m_ArraySize, v.m_Type, v.m_Dim, static_cast<int>(i), used);
        for (const MatrixParameter& m : cb.m_MatrixParams)
            AddMatrixParam(p, m.m_Name.c_str(), m.m_Index, m.m_ArraySize, m.m_Type, m.m_RowCount, 4,
                           static_cast<int>(i), 1, used);
    }
    for (const TextureParameter& t : s.m_TextureParams)
        AddTextureParam(p, t.m_Name.c_str(), t.m_Index, t.m_SamplerIndex, t.m_Dim, used);
}

// The returned program carries one reference that the caller has to release. Variants refused by
// CreateSubProgram are skipped, so it may hold fewer variants than are stored, or none.
Pallastre::Program* CreatePassProgram(const SerializedProgram& stored, int stage, int32_t gpuProgramID,
                                      dynamic_array<int32_t>* passReferences, Shader* owner)
{
    Pallastre::Program* program =
        TARVO_NEW(Pallastre::Program, kMemShader)(stage, gpuProgramID, stored.m_SubPrograms.size());
    bool first = true;
    for (const SerializedSubProgram& s : stored.m_SubPrograms)
    {
        Pallastre::SubProgram* variant = CreateSubProgram(s, passReferences, owner);
        if (variant == nullptr)
            continue;
        // The first variant that survives gets its GPU program at once, so AddSubProgram can
        // already turn it down if the device does not support it. The later ones wait until
        // GetSubProgram picks them.
        if (first)
            variant->CreateGpuProgram();
        first = false;
        program->AddSubProgram(variant);
    }
    return program;
}

Pallastre::Pass* CreateRuntimePass(const SerializedPass& stored, Shader* owner)
{
    // Returning null lets the sub-shader go on without its deferred pass on a device that has no
    // deferred path.
    if (!GetGraphicsCaps().hasDeferredPath &&
        stored.m_State.m_Tags.Get(kShaderTagLightMode) == Pallastre::GetPassTypeTagID(Pallastre::kPassTypeDeferred))
        return nullptr;
    Pallastre::Pass* pass = TARVO_NEW(Pallastre::Pass, kMemShader)(Pallastre::kPassKindNormal);
    BuildPassRenderState(stored.m_State, pass->state);
    pass->tags = stored.m_State.m_Tags;
    // Lighting without a LightMode tag counts as vertex lighting. The test is for presence, so a
    // tag that was written out is left alone, and the pass's copy is changed while the parsed form
    // stays as it was.
    if (stored.m_State.lighting && pass->tags.tags.find(kShaderTagLightMode) == pass->tags.tags.end())
        pass->tags.tags[kShaderTagLightMode] = kShaderTagVertex;
    pass->hasInstancingVariant = stored.m_HasInstancingVariant;
    pass->name = stored.m_State.m_Name;
    for (int stage = 0; stage < kShaderProgramStageCount; ++stage)
    {
        // Bit n of the mask stands for stage n, so a mask of 3 builds stages 0 and 1.
        if ((stored.m_ProgramMask & (1u << stage)) == 0)
            continue;
        // The variants keep the address of this list and hand it to the device when their GPU
        // program is created, possibly long after loading. The pass must therefore exist before
        // its programs and must not move.
        Pallastre::Program* program = CreatePassProgram(stored.m_Programs[stage], stage, stored.m_State.gpuProgramID,
                                                        &pass->state.referencedProperties, owner);
        pass->AttachProgram(stage, program);
        // Gives up the reference the program was created with, so that it lives on through the
        // pass it was attached to.
        program->Release(kMemShader);
    }
    // Runs after the loop so that the variants of all stages are in place.
    pass->RemoveUnsupportedVariants();
    return pass;
}

Pallastre::Pass* CreateRuntimeGrabPass(const SerializedPass& stored)
{
    Pallastre::Pass* pass = TARVO_NEW(Pallastre::Pass, kMemShader)(Pallastre::kPassKindGrab);
    pass->name = stored.m_Name;
    pass->tags = stored.m_Tags;
    // With an empty name grabTextureName keeps its initial value, and no id is made for an empty
    // string.
    if (!stored.m_TextureName.empty())
        pass->grabTextureName = FastPropertyName(stored.m_TextureName.c_str()).index;
    return pass;
}

Pallastre::SubShader* CreateRuntimeSubShader(const SerializedSubShader& stored,
                                             std::vector<ShaderReference>& dependencyList, bool baked, Shader* owner)
{
    Pallastre::SubShader* sub = TARVO_NEW(Pallastre::SubShader, kMemShader)();
    sub->passes.reserve(stored.m_Passes.size());
    for (const SerializedPass& pass : stored.m_Passes)
    {
        if (pass.m_Type == 2)
            sub->AddPass(CreateRuntimeGrabPass(pass));
        else if (pass.m_Type == 1)
        {
            // Comparing the pass count afterwards catches every way a use pass can bring in
            // nothing, without a test for each.
            const int before = sub->passCount;
            const char* useName = pass.m_UseName.c_str();
            // The last slash parts shader from pass: Effects/Blur/DOWN gives shader Effects/Blur
            // and pass DOWN. A name with no slash, or with one at the start, is not looked up and
            // ends in the failure below.
            const char* slash = strrchr(useName, '/');
            if (slash != nullptr && useName[0] != '/')
            {
                const core::string shaderName(useName, static_cast<size_t>(slash - useName));
                Shader* source = FindShaderForReference(shaderName.c_str(), dependencyList, baked);
                const Pallastre::RuntimeShader* runtime = source != nullptr ? source->GetRuntime() : nullptr;
                // Passes are taken from the source's first sub-shader alone, and the source must
                // already have its runtime form.
                if (runtime != nullptr && !runtime->subShaders.empty())
                    sub->AppendPassesNamed(*runtime->subShaders[0], slash + 1);
            }
            // An unknown shader, one without a runtime form and an unmatched pass name all arrive
            // here. The sub-shader is given up whole instead of being kept with a pass missing.
            if (sub->passCount == before)
            {
                TARVO_DELETE(sub, kMemShader);
                return nullptr;
            }
        }
        else if (pass.m_Type == 0)
        {
            if (Pallastre::Pass* built = CreateRuntimePass(pass, owner))
                sub->AddPass(built);
        }
    }
    sub->tags = stored.m_Tags;
    sub->lod = stored.m_LOD;
    return sub;
}

void FillStateSheet(const SerializedShader& parsed, ShaderPropertySheet& sheet)
{
    for (const SerializedProperty& p : parsed.m_PropInfo.m_Props)
    {
        const int32_t id = FastPropertyName(p.m_Name.c_str()).index;
        // Applies to vectors, floats and ranges. Colors carry the gamma flag whatever the stored
        // flags say.
        const int gamma = (p.m_Flags & kSerializedPropFlagGamma) ? kShaderPropFlagGammaColor : 0;
        const Vector4f value(p.m_DefValue[0], p.m_DefValue[1], p.m_DefValue[2], p.m_DefValue[3]);
        switch (p.m_Type)
        {
        case kSerializedPropColor:
            sheet.SetVector(id, value, kShaderPropFlagGammaColor);
            break;
        case kSerializedPropVector:
            sheet.SetVector(id, value, gamma);
            break;
        case kSerializedPropFloat:
        case kSerializedPropRange:
            sheet.SetFloat(id, gamma, p.m_DefValue[0]);
            break;
        case kSerializedPropTexture:
        {
            // The description points into the parsed form's string, so it is good only while
            // parsed is alive and unchanged.
            const TexturePropertyDefault description{p.m_DefTexture.m_DefaultName.c_str(), p.m_DefTexture.m_TexDim};
            sheet.AddTextureProperty(id, &description);
            break;
        }
        default:
            break;
        }
    }
}
} // namespace

bool CheckGpuProgramTypeSupported(int programType, const Shader* owner)
{
    // Unknown and unsupported both end as false. Just the unknown type is logged, as it hints at
    // stale data, while an unsupported one is an ordinary limit of the device.
    const int support = GetGpuProgramTypeSupport(programType);
    if (support == kGpuProgramTypeUnknown)
        LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeWarning, OwnerID(owner),
                         "Failed to create a shader variant in '%s'. You probably have precompiled shader asset from "
                         "an old Tarvo version.",
                         OwnerName(owner));
    return support == kGpuProgramTypeSupported;
}

// A variant kept in the blob takes two rounds: the first finds and reads its entry, the second is
// a call to itself that builds from what was read. If the blob cannot deliver, the code and
// parameters in s are used. The caller owns the result, and passReferences must stay valid for as
// long as the variant may still create its GPU program.
Pallastre::SubProgram* CreateSubProgram(const SerializedSubProgram& s, dynamic_array<int32_t>* passReferences,
                                        Shader* owner)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const char* name = OwnerName(owner);
    // Tiers 0 to 2 must equal the active one; a number outside that range, such as -1, fits every
    // tier.
    if (s.m_ShaderHardwareTier >= 0 && s.m_ShaderHardwareTier <= 2 && s.m_ShaderHardwareTier != caps.activeTier)
        return nullptr;
    if (s.m_BlobIndex != 0xFFFFFFFFu)
    {
        // Type 0 leaves the question open until the entry's own type is read. A type that is
        // refused here saves the work on the blob.
        if (s.m_GpuProgramType != 0 && !CheckGpuProgramTypeSupported(s.m_GpuProgramType, owner))
            return nullptr;
        const dynamic_array<uint8_t>* blob = owner != nullptr ? &owner->GetProgramBlob() : nullptr;
        if (blob != nullptr && !blob->empty() && s.m_BlobIndex < ClaimedEntryCount(*blob))
        {
            const uint8_t* begin;
            const uint8_t* end;
            if (GetProgramBlobEntry(blob->data(), blob->size(), s.m_BlobIndex, &begin, &end, name))
            {
                const int32_t entryType = ReadProgramBlobType(begin, end);
                if (entryType != 0 && !CheckGpuProgramTypeSupported(entryType, owner))
                    return nullptr;
                SerializedSubProgram entry;
                entry.m_ShaderHardwareTier = s.m_ShaderHardwareTier;
                entry.m_BlobIndex = s.m_BlobIndex;
                if (ReadProgramBlobEntry(begin, end, entry, owner != nullptr ? &owner->GetErrors() : nullptr))
                {
                    // Marks the entry as complete in itself. With the old index still set, the
                    // nested call would look up the same entry again without end.
                    entry.m_BlobIndex = 0xFFFFFFFFu;
                    return CreateSubProgram(entry, passReferences, owner);
                }
            }
            // A claimed entry that cannot be read is reported on any device, whereas missing data
            // is reported only when a real renderer would need it. In both cases control goes on
            // below with the data in s.
            LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeWarning, OwnerID(owner),
                             "Failed to load GpuProgram from binary shader data in '%s'.", name);
        }
        else if (IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() != kGfxRendererNone)
            LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeWarning, OwnerID(owner),
                             "Failed to find expected binary shader data in '%s'.", name);
    }
    // Type 0 is not exempt here, unlike in the blob steps above, because the variant is now about
    // to be built with this type.
    if (!CheckGpuProgramTypeSupported(s.m_GpuProgramType, owner))
        return nullptr;

    Pallastre::SubProgram* variant = TARVO_NEW(Pallastre::SubProgram, kMemShader)(
        name, s.m_GpuProgramType, s.m_ProgramCode.data(), s.m_ProgramCode.size(), s.m_KeywordSet, passReferences);
    for (const ShaderBindChannel& c : s.m_Channels.m_Channels)
    {
        // Source -1 and targets outside 12 to 27 are passed over in silence. A bad source is
        // reported only if its target is in range.
        if (c.source == -1 || c.target < 12 || c.target > 27)
            continue;
        if (c.source < 0 || c.source >= Pallastre::kVertexChannelCount)
        {
            ReportInvalidChannel(owner, c.source, c.target);
            continue;
        }
        // Targets 12 to 27 become slots 0 to 15, so source 0 with target 14 stores 2 at index 0.
        variant->GetChannelMap()[c.source] = c.target - 12;
    }
    // The mask must not stay 0: it takes the stored source map, or bit 0 alone if that is 0 as
    // well.
    if (variant->GetSourceChannelMask() == 0)
        variant->SetSourceChannelMask(s.m_Channels.m_SourceMap != 0 ? s.m_Channels.m_SourceMap : 1);

    GpuProgramParameters& params = variant->GetParameters();
    AddParameters(s, params, passReferences, owner);
    if (ExceedsDeviceLimit(s.m_TextureParams.size(), caps.maxTextureUnits, "texture parameters", name, owner))
    {
        // No GPU program exists yet, so the variant can be deleted directly instead of through
        // DestroySubProgram.
        TARVO_DELETE(variant, kMemShader);
        return nullptr;
    }
    for (const BufferBinding& b : s.m_BufferParams)
        AddBufferParam(params, b.m_Name.c_str(), b.m_Index, passReferences, 0, 0);
    if (ExceedsDeviceLimit(s.m_UAVParams.size(), caps.maxRandomWriteTargets, "random write textures", name, owner))
    {
        TARVO_DELETE(variant, kMemShader);
        return nullptr;
    }
    for (const UAVParameter& u : s.m_UAVParams)
        AddUAVParam(params, u.m_Name.c_str(), u.m_Index, passReferences);
    // Comes after the last parameter is added, so that it works on the full set.
    FinalizeParameters(params);
    return variant;
}

Pallastre::RuntimeShader* CreateRuntimeShader(SerializedShader& parsed, std::vector<ShaderReference>& dependencyList,
                                              bool baked, Shader* owner)
{
    // The same list goes to each lookup by name below. A baked load brings a list that has to be
    // kept, any other load starts with an empty one.
    if (!baked)
        dependencyList.clear();
    Pallastre::RuntimeShader* runtime = TARVO_NEW(Pallastre::RuntimeShader, kMemShader)();
    // A shader that names itself as its fallback has none.
    if (!(parsed.m_FallbackName == parsed.m_Name))
        runtime->fallbackName = parsed.m_FallbackName;
    runtime->name = parsed.m_Name;
    runtime->customEditorName = parsed.m_CustomEditorName;
    for (const SerializedShaderDependency& d : parsed.m_Dependencies)
        runtime->dependencies.emplace_back(d.from, d.to);
    runtime->stateSheet = TARVO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    FillStateSheet(parsed, *runtime->stateSheet);
    runtime->subShaders.reserve(parsed.m_SubShaders.size());
    // Sub-shaders that could not be built are left out and the rest keep their order, so the first
    // usable one lands at index 0, where use passes of other shaders look.
    for (const SerializedSubShader& stored : parsed.m_SubShaders)
        if (Pallastre::SubShader* sub = CreateRuntimeSubShader(stored, dependencyList, baked, owner))
            runtime->subShaders.push_back(sub);
    // These steps need the finished sub-shader list. Properties are collected last so that
    // whatever the fallback adds can be covered.
    runtime->ApplyFallback(dependencyList, baked);
    runtime->ResolveDependencies(dependencyList, baked);
    runtime->CollectUsedProperties();
    // Key 0: the states of a sheet that sets nothing the states read.
    if (IsGfxDeviceCreated())
    {
        const PassContext* context = GetGlobalPassContextPtr();
        runtime->AddStateCacheEntries(0, nullptr, context != nullptr ? &context->properties : nullptr);
    }
    return runtime;
}

Pallastre::RuntimeShader* CreateRuntimeShaderOrReport(SerializedShader& parsed,
                                                      std::vector<ShaderReference>& dependencyList, bool baked,
                                                      Shader* owner)
{
    Pallastre::RuntimeShader* runtime = CreateRuntimeShader(parsed, dependencyList, baked, owner);
    // Tested after the fallback was applied, so a shader whose own sub-shaders all failed can
    // still be usable. The caller owns what is returned.
    if (!runtime->subShaders.empty())
        return runtime;
    if (!parsed.m_DisableNoSubshadersMessage)
        ErrorFormat("ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are "
                    "suitable)");
    TARVO_DELETE(runtime, kMemShader);
    return nullptr;
}
