/*
 * Keeps a list of shader variants, each a keyword set and a pass type under its shader, and can
 * draw with them once so that their GPU programs are made ahead of real use. Transfer turns the
 * map into a list of records with keyword names, hands it to the transfer and rebuilds the map
 * from the result. WarmUp does its work on the first call: it sets up a frame, a tiny triangle and
 * matrices, then WarmUpEntries finds the matching passes, applies them and draws. Keywords are
 * stored by name because their bit positions come from the registry.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderRecordTransfer.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <cstring>
#include <vector>

namespace
{
// Position, normal, colour, two texture coordinates and tangent: 60 bytes a vertex.
constexpr int32_t kWarmUpChannels = 159;
constexpr uint32_t kWarmUpVertexBytes = 60;
constexpr int32_t kHighestWarmUpPassType = 13;

StaticVertexFormat g_WarmUpVertexFormat = {0, nullptr};
// Registered at start-up; graphics start-up gives it its format.
const bool g_WarmUpVertexFormatRegistered = RegisterStaticVertexFormat(g_WarmUpVertexFormat, kWarmUpChannels);
// Smallest stored sizes: a variant (empty keyword text, pass type), a shader entry (reference,
// empty variant list).
constexpr uint64_t kStoredVariantBytes = 8;
constexpr uint64_t kStoredEntryBytes = 16;

struct StoredVariant
{
    core::string keywords;
    int32_t passType = 0;
    static const char* GetTypeString() { return "VariantInfo"; }
    template <typename TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(keywords, "keywords", kAlignBytesFlag);
        transfer.Transfer(passType, "passType");
    }
};

struct StoredShaderEntry
{
    PPtr<Shader> shader;
    std::vector<StoredVariant> variants;
    static const char* GetTypeString() { return "ShaderInfo"; }
    template <typename TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(shader, "first");
        TransferRecordArray(transfer, variants, "variants", kStoredVariantBytes);
    }
};

// Lists the names in index order with single spaces between them; an empty set gives an empty
// text. KeywordSetOf reads the same form back, so a name must not contain a space.
core::string KeywordNames(const ShaderKeywordSet& keywords)
{
    core::string names;
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        if (keywords.IsEnabled(i))
        {
            if (!names.empty())
                names += ' ';
            names += ShaderKeywordRegistry::GetName(i);
        }
    return names;
}

ShaderKeywordSet KeywordSetOf(const core::string& names)
{
    ShaderKeywordSet set;
    size_t start = 0;
    // For FOG, two spaces and SUN the ends are 3, 4 and 8: FOG is enabled, the empty piece between
    // the spaces is skipped, SUN runs to the end of the text, and start becomes 9, which stops the
    // loop.
    while (start < names.size())
    {
        size_t end = names.find(' ', start);
        if (end == core::string::npos)
            end = names.size();
        if (end > start)
            set.Enable(ShaderKeywordRegistry::GetIndex(core::string(names.c_str() + start, end - start).c_str()));
        start = end + 1;
    }
    return set;
}
} // namespace

ShaderVariantCollection::ShaderVariantCollection(MemLabel label) : NamedObject(label) {}

ShaderVariantCollection::~ShaderVariantCollection() = default;

template <typename TransferFunction> void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The stored list is built from the map and read back into it, so that the reference
    // remapper reaches the shader references too.
    std::vector<StoredShaderEntry> entries;
    if constexpr (!TransferFunction::IsReading())
        for (const auto& [shader, variants] : m_Shaders)
        {
            StoredShaderEntry& entry = entries.emplace_back();
            entry.shader = shader;
            for (const Variant& v : variants)
                entry.variants.push_back({KeywordNames(v.keywords), v.passType});
        }
    TransferRecordArray(transfer, entries, "m_Shaders", kStoredEntryBytes);
    if constexpr (TransferFunction::IsReading())
        if (transfer.GetCursor().IsOutOfBounds())
        {
            ErrorStringObject("The shader variant collection's stored list is corrupt (a count exceeds the data); it "
                              "holds no variants",
                              GetInstanceID());
            entries.clear();
        }
    // The map is rebuilt after every kind of transfer, not just reading, since a remapper may have
    // changed the references. Two entries that end up with the same shader are joined under one
    // key, and pointers into the map do not survive.
    m_Shaders.clear();
    for (const StoredShaderEntry& entry : entries)
    {
        std::vector<Variant>& variants = m_Shaders[entry.shader];
        for (const StoredVariant& v : entry.variants)
            variants.push_back({KeywordSetOf(v.keywords), v.passType});
    }
}

TARVO_IMPLEMENT_TRANSFERS(ShaderVariantCollection)

void RegisterShaderVariantCollectionClass()
{
    RegisterNativeClass({&TypeContainer<ShaderVariantCollection>::rtti, TypeOf<NamedObject>(),
                         "ShaderVariantCollection", "", ShaderVariantCollection::kClassID,
                         sizeof(ShaderVariantCollection), &ProduceObjectOfClass<ShaderVariantCollection>, false, false,
                         nullptr, nullptr, nullptr});
}

// Does not look for duplicates, so the same variant added twice is warmed up twice. It leaves
// m_WarmedUp alone: variants added after the warm-up are not drawn by a later call.
void ShaderVariantCollection::AddVariant(Shader* shader, const ShaderKeywordSet& keywords, int32_t passType)
{
    if (shader == nullptr)
        return;
    Variant v;
    v.keywords = keywords;
    v.passType = passType;
    m_Shaders[PPtr<Shader>(shader->GetInstanceID())].push_back(v);
}

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set before the early returns, so the first call counts even when the collection is empty or
    // no device exists.
    m_WarmedUp = true;
    if (m_Shaders.empty() || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }
    DynamicVBO* vbo = device.GetRenderer() != kGfxRendererNone ? device.GetDynamicVBO() : nullptr;
    DynamicVBOChunk chunk;
    if (vbo != nullptr && vbo->GetChunk(kWarmUpVertexBytes, 3, 0, kPrimitiveTriangles, chunk))
    {
        // All three corners are the same 60 zero bytes, 180 in total, so under an ordinary
        // transform the triangle has no area and the draws leave no visible mark.
        std::memset(chunk.vertices, 0, 3 * kWarmUpVertexBytes);
        vbo->ReleaseChunk(chunk, 3, 0);
        // The warm-up replaces projection and view, so the device's matrices are saved here and
        // put back after the draws.
        GfxDeviceMatrixState saved;
        device.SaveMatrixState(saved);
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
        WarmUpEntries(*vbo, chunk);
        device.RestoreMatrixState(saved);
    }
    if (beganFrame)
        device.EndFrame();
}

void ShaderVariantCollection::WarmUpEntries(DynamicVBO& vbo, const DynamicVBOChunk& chunk)
{
    const PassContext* global = GetGlobalPassContextPtr();
    MeshVertexFormat* format = g_WarmUpVertexFormat.format;
    if (global == nullptr || format == nullptr)
        return;
    // A private copy, so that setting the keywords of each variant leaves the global context
    // unchanged.
    PassContext context;
    context.CopyFrom(*global);
    const int32_t maximumLOD = GetGlobalMaximumShaderLOD();
    std::vector<Pallastre::Pass*> collected;
    for (const auto& [reference, variants] : m_Shaders)
    {
        // Loaded shaders only: warming up never loads.
        Object* object = InstanceIDToObjectNoLoad(reference.GetInstanceID());
        // The type is checked because the stored ID may belong to an object that is not a shader.
        Shader* shader =
            object != nullptr && object->IsDerivedFrom(TypeOf<Shader>()) ? static_cast<Shader*>(object) : nullptr;
        Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
        if (runtime == nullptr)
            continue;
        for (const Variant& variant : variants)
        {
            if (variant.passType > kHighestWarmUpPassType)
                continue;
            collected.clear();
            // Sub-shaders within the LOD limit are all searched, not just the active one, so one
            // variant can lead to several draws.
            for (const Pallastre::SubShader* sub : runtime->subShaders)
            {
                if (sub == nullptr || sub->lod > maximumLOD)
                    continue;
                for (Pallastre::Pass* pass : sub->passes)
                    if (pass != nullptr && pass->passType == variant.passType)
                        collected.push_back(pass);
            }
            for (Pallastre::Pass* pass : collected)
            {
                if (pass->kind != Pallastre::kPassKindNormal)
                    continue;
                context.keywords = variant.keywords;
                Pallastre::SubProgram* programs[kShaderProgramStageCount] = {};
                const int32_t channels = pass->Apply(0, runtime->stateSheet, context, shader, nullptr, programs);
                // Tested before the cast below, where -1 would turn into a mask with all 32
                // channel bits set.
                if (channels == -1)
                    continue;
                const uint32_t mask = static_cast<uint32_t>(channels);
                // The vertex declaration depends on the channels the pass reports, so it is looked
                // up for each draw.
                vbo.DrawChunk(chunk, mask, format->GetLayout(), GetVertexDeclarationForChannels(format, mask, nullptr),
                              nullptr, 0);
            }
        }
    }
}
