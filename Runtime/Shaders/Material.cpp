// In this file: built-in materials; shared data and tags; life cycle and loading; creation and copies; shader and
// property building; property setters and getters; keywords; passes (set, apply, shared data for rendering);
// dependencies and CRC.

#include "Runtime/Shaders/Material.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cstring>

namespace
{

// These three pointers cache the built-in materials. Each is filled by its getter on the first
// request and set back to null when its material goes through ReleaseBeforeDestroy or when
// ForgetBuiltinMaterials runs, so a getter does not hand out a destroyed object.
Material* g_DefaultMaterial = nullptr;
Material* g_DefaultStandardMaterial = nullptr;
Material* g_StencilWriteMaterial = nullptr;

// Accepts null so that callers can test the result once: null means either no shader or a shader
// without a runtime.
Pallastre::RuntimeShader* RuntimeOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetRuntime() : nullptr;
}

void AddToCRC(uint32_t& crc, const void* data, size_t size)
{
    crc = UpdateCRC32(crc, data, size);
}

// A null name creates the material without a shader reference, and GetShader then answers with the
// error shader. A name that cannot be found, or a missing mapper, stores the error shader itself
// in the material.
Material* MakeBuiltinMaterial(const char* shaderName)
{
    Shader* shader = nullptr;
    if (shaderName != nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
        if (shader == nullptr)
            shader = GetErrorShader();
    }
    return Material::CreateMaterial(shader, kHideFlagsHideAndDontSave);
}
} // namespace

// SharedMaterialData

SharedMaterialData::SharedMaterialData()
    : properties(kMemMaterial), disabledPasses(kMemMaterial), stringTags(kMemMaterial)
{
}

// The copy starts with a count of its own instead of the source's, since UnshareData makes it the
// private block of one material. Flags, hash and state key come along, so a built source gives a
// built copy that needs no rebuild.
SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject(1), shader(other.shader), properties(other.properties, kMemMaterial), keywords(other.keywords),
      parametersHash(other.parametersHash), stateKey(other.stateKey), flags(other.flags),
      materialInstanceID(other.materialInstanceID), customRenderQueue(other.customRenderQueue),
      disabledPasses(other.disabledPasses), stringTags(other.stringTags)
{
}

namespace
{
// Binary search, which needs the pairs sorted by tag. The result is the place of the tag or the
// place where it belongs: with tags 3, 7 and 9, a search for 7 gives the second slot, 8 gives the
// slot of 9, and 10 gives end(). Callers therefore test for end() and compare the tag before they
// trust the slot.
std::pair<int32_t, int32_t>* FindTagSlot(dynamic_array<std::pair<int32_t, int32_t>>& tags, int32_t tag)
{
    return std::lower_bound(tags.begin(), tags.end(), tag,
                            [](const std::pair<int32_t, int32_t>& e, int32_t t) { return e.first < t; });
}
} // namespace

// Returns 0 for a tag that is not stored. The cast lets this const method share the search, which
// reads the array and changes nothing.
int32_t SharedMaterialData::GetTag(int32_t tag) const
{
    auto* it = FindTagSlot(const_cast<dynamic_array<std::pair<int32_t, int32_t>>&>(stringTags), tag);
    return it != stringTags.end() && it->first == tag ? it->second : 0;
}

// Inserting at the slot found keeps the array sorted and free of duplicate tags, on which
// FindTagSlot depends. It does not filter the value, so removal on zero is decided in SetTag.
void SharedMaterialData::StoreTag(int32_t tag, int32_t value)
{
    auto* it = FindTagSlot(stringTags, tag);
    if (it != stringTags.end() && it->first == tag)
        it->second = value;
    else
        stringTags.insert(it, std::make_pair(tag, value));
}

// Zero and negative values remove the entry rather than store it, which keeps GetTag's 0 equal to
// "not set". ResetForShader relies on this when it passes 0 to drop the render type tag.
void SharedMaterialData::SetTag(int32_t tag, int32_t value)
{
    if (value > 0)
    {
        StoreTag(tag, value);
        return;
    }
    auto* it = FindTagSlot(stringTags, tag);
    if (it != stringTags.end() && it->first == tag)
        stringTags.erase(it);
}

// Material

Material::Material(MemLabel label) : NamedObject(label) {}

// Gives up this material's reference alone. A block that was also retained for rendering lives on
// until that holder releases it.
Material::~Material()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemMaterial);
}

void Material::CreateSharedDataIfNeeded()
{
    if (m_SharedData == nullptr)
        m_SharedData = TARVO_NEW(SharedMaterialData, kMemMaterial)();
}

// Copy on write: call this before changing the shared data. If a renderer also holds the block,
// the count is 2; the material moves to a fresh copy, the old block drops to 1 and the renderer
// goes on reading unchanged values. Pointers or references to the old block must be fetched again
// afterwards.
void Material::UnshareData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    // The copy is made while this material still holds its reference, because the release on the
    // next line may be the last one if the other holder has let go in the meantime.
    SharedMaterialData* copy = TARVO_NEW(SharedMaterialData, kMemMaterial)(*m_SharedData);
    m_SharedData->Release(kMemMaterial);
    m_SharedData = copy;
}

void Material::ReleaseBeforeDestroy()
{
    if (m_SharedData != nullptr)
    {
        m_SharedData->flags &= ~SharedMaterialData::kBuilt;
        m_SharedData->Release(kMemMaterial);
        // With the pointer null, the destructor does not release the same reference a second time.
        m_SharedData = nullptr;
    }
    // Clearing the cached pointer makes the matching getter create a new material at its next
    // call.
    if (g_DefaultMaterial == this)
        g_DefaultMaterial = nullptr;
    if (g_DefaultStandardMaterial == this)
        g_DefaultStandardMaterial = nullptr;
    if (g_StencilWriteMaterial == this)
        g_StencilWriteMaterial = nullptr;
    NamedObject::ReleaseBeforeDestroy();
}

void Material::ResetDefaults()
{
    NamedObject::ResetDefaults();
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= ~SharedMaterialData::kBuilt;
    m_SavedProperties.Clear();
    // Uses the remembered shader where there is one, so a material coming from CreateMaterial
    // needs no look-up. Unlike GetShader this gives null, not the error shader, when the reference
    // does not resolve.
    m_SharedData->shader = ResolveShaderReference();
    // With neither a shader nor an error shader there is nothing to build from, so the material
    // stays unbuilt and EnsureBuiltForUse tries again later.
    if (m_SharedData->shader == nullptr && GetErrorShader() == nullptr)
        return;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    ResetForShader();
}

// Carries the loaded members over into the shared data. The keyword text becomes bits before the
// build, because the build computes the parameters hash from those bits.
void Material::OnAfterLoad(uint32_t mode)
{
    NamedObject::OnAfterLoad(mode);
    CreateSharedDataIfNeeded();
    UnshareData();
    ParseKeywordString();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= ~SharedMaterialData::kBuilt;
    if (m_EnableInstancingVariants)
        m_SharedData->flags |= SharedMaterialData::kInstancing;
    else
        m_SharedData->flags &= ~SharedMaterialData::kInstancing;
    // The build below writes the queue too, but it returns early when the shader has no runtime.
    // Setting it here makes the loaded queue count in that case as well.
    m_SharedData->customRenderQueue = m_CustomRenderQueue;
    EnsurePropertiesBuilt();
}

size_t Material::GetMemoryUsage() const
{
    size_t size = NamedObject::GetMemoryUsage();
    // An unbuilt sheet adds nothing. For a built one with 10 properties and 96 bytes of values the
    // sum is 96 + 80 + 152 = 328 bytes on top of the base object's size.
    if (m_SharedData != nullptr && m_SharedData->IsBuilt())
        size += m_SharedData->properties.GetValueBytesSize() +
                8 * static_cast<size_t>(m_SharedData->properties.GetTotalCount()) + 152;
    return size;
}

Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material =
        static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    // The shader is known before the defaults: they parse the keywords and build the properties
    // from it once. A new material has no loaded data, so loading would only build them again.
    material->m_Shader = PPtr<Shader>(shader);
    // The caller holds the shader object: the defaults and the properties then need no look-up of it.
    if (shader != nullptr)
        material->RememberPassShader(shader);
    material->ResetDefaults();
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->ShareName(shader->GetInternedName());
    return material;
}

// Works in layers: a new material for the same shader, then the saved values, then a second build
// from them, then the settings. CopySettingsFrom comes last and marks the state dirty, since the
// build computed its keys before the source's keywords were there.
Material* Material::CreateMaterialCopy(Material& source, uint32_t hideFlags)
{
    Material* material = CreateMaterial(source.m_Shader.Dereference(), hideFlags);
    if (material == nullptr)
        return nullptr;
    material->SetName(source.GetName());
    // The source's values win over the defaults the new material saved when it was built.
    TarvoPropertySheet merged = source.m_SavedProperties;
    // Fills in just the entries the source lacks. If the source saved 2 for a property and the new
    // material's default is 1, the merged sheet keeps 2.
    merged.AddMissingFrom(material->m_SavedProperties);
    material->m_SavedProperties = merged;
    material->EnsurePropertiesBuilt();
    material->CopySettingsFrom(source);
    return material;
}

// Copies keywords, tags, disabled passes, queue and the instancing, double-sided and lightmap
// settings, but neither the shader nor property values. Callers deal with those themselves.
void Material::CopySettingsFrom(Material& source)
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->shader == nullptr)
        EnsurePropertiesBuilt();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->customRenderQueue = m_CustomRenderQueue;
    if (const SharedMaterialData* from = source.m_SharedData)
    {
        m_SharedData->keywords = from->keywords;
        m_SharedData->stringTags = from->stringTags;
        m_SharedData->disabledPasses = from->disabledPasses;
        // Takes the instancing bit from the source and leaves the target's other bits alone,
        // because whether the sheet is built or dirty describes the target's own data.
        m_SharedData->flags = static_cast<uint8_t>((m_SharedData->flags & ~SharedMaterialData::kInstancing) |
                                                   (from->flags & SharedMaterialData::kInstancing));
    }
    // The keywords feed the parameters hash, so the keys must be computed again before the next
    // pass.
    m_SharedData->flags |= SharedMaterialData::kStateDirty;
}

// Copies saved values, the built sheet and the settings, while the material keeps its own shader
// reference. Passing the material itself skips both value copies.
void Material::CopyPropertiesFromMaterial(Material& source)
{
    if (&source != this)
        m_SavedProperties = source.m_SavedProperties;
    CreateSharedDataIfNeeded();
    UnshareData();
    source.EnsureBuiltForUse();
    if (source.m_SharedData != nullptr && &source != this)
        m_SharedData->properties = source.m_SharedData->properties;
    // Marking the sheet as built keeps CopySettingsFrom from rebuilding it over the values just
    // copied, provided the shared data already has a shader.
    m_SharedData->flags |= SharedMaterialData::kBuilt;
    CopySettingsFrom(source);
    if (m_Shader.Dereference() == nullptr)
        GetErrorShader();
    m_SharedData->flags |= SharedMaterialData::kStateDirty;
}

namespace
{
// Optional hook that creates the instance object for GetInstanceForRenderer. While it is null, or
// when it returns null, the material is produced natively there.
Material::InstanceMaker s_InstanceMaker = nullptr;
} // namespace

void Material::SetInstanceMaker(InstanceMaker maker)
{
    s_InstanceMaker = maker;
}

Material::InstanceMaker Material::GetInstanceMaker()
{
    return s_InstanceMaker;
}

// Gives a renderer its own copy of a material, and the same copy on later calls. Null stands for
// the default standard material, and the result is null if that cannot be made either.
Material* Material::GetInstanceForRenderer(Material* shared, int32_t rendererInstanceID, bool quiet)
{
    if (shared == nullptr)
        shared = GetDefaultStandardMaterial();
    if (shared == nullptr)
        return nullptr;
    // The owner ID stops repeated copying: renderer 40 gets a copy marked 40, and asking again
    // with that copy returns it unchanged. If renderer 41 is given the same copy, it receives one
    // of its own.
    if (shared->m_OwnerRendererID == rendererInstanceID)
        return shared;
    if (!quiet && !IsGamePlaying())
        LogMessage("Instantiating material due to calling renderer.material during edit mode. This will leak "
                   "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                   0, "", __LINE__, kLogModeError, rendererInstanceID);
    shared->EnsureBuiltForUse();
    Material* copy = s_InstanceMaker != nullptr ? s_InstanceMaker(*shared) : nullptr;
    if (copy == nullptr)
    {
        copy = static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (copy == nullptr)
            return nullptr;
        copy->ResetDefaults();
        copy->OnAfterLoad(4);
    }
    core::string name = shared->GetName();
    name += " (Instance)";
    copy->SetName(name.c_str());
    copy->m_Shader = shared->m_Shader;
    copy->m_OwnerRendererID = rendererInstanceID;
    SharedMaterialData* data = TARVO_NEW(SharedMaterialData, kMemMaterial)(*shared->m_SharedData);
    // The duplicated block still carries the shared material's ID, so it is replaced with the
    // copy's own.
    data->materialInstanceID = copy->GetInstanceID();
    // The copy already got a block when it was created. That reference must be dropped before the
    // pointer is overwritten, or the block would never be freed.
    if (copy->m_SharedData != nullptr)
        copy->m_SharedData->Release(kMemMaterial);
    copy->m_SharedData = data;
    copy->CopySettingsFrom(*shared);
    // A rebuild takes its values from the saved sheet. Without this line the copy would fall back
    // at its next rebuild to what was saved when it was created.
    copy->m_SavedProperties = shared->m_SavedProperties;
    return copy;
}

// The saved properties are kept, so values carry over to properties that the new shader shares
// with the old one. The custom queue and the render type tag are reset.
void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    ResetForShader();
}

Shader* Material::GetShader() const
{
    return GetShaderForPass(); // the error shader when the reference does not resolve
}

int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    return RuntimeOf(shader) != nullptr ? shader->GetPassCount() : 0;
}

// Common end of ResetDefaults and SetShader. The queue goes back to -1 in the member as well as in
// the shared data, because the build copies the member over. Keywords are parsed again from their
// text, so they survive a change of shader.
void Material::ResetForShader()
{
    m_CustomRenderQueue = -1;
    CreateSharedDataIfNeeded();
    SetTag(kShaderTagRenderType, 0);
    UnshareData();
    m_SharedData->customRenderQueue = -1;
    ParseKeywordString();
    EnsurePropertiesBuilt();
}

// Rebuilds on every call, whatever the flags say; EnsureBuiltForUse is the variant that checks
// first. Values that live in the built sheet alone are replaced. Without a runtime it returns at
// once and may leave the shared data null.
void Material::EnsurePropertiesBuilt()
{
    Shader* shader = GetShader();
    Pallastre::RuntimeShader* runtime = RuntimeOf(shader);
    if (runtime == nullptr)
        return;
    CreateSharedDataIfNeeded();
    UnshareData();
    SharedMaterialData& data = *m_SharedData;
    if (runtime->stateSheet != nullptr)
    {
        data.properties = *runtime->stateSheet;
        m_SavedProperties.CompleteFrom(*runtime->stateSheet);
    }
    else
        data.properties.Clear(false);
    // Saved values go on after the shader's defaults, otherwise the defaults would win. With a
    // default of 0.5 and a saved 0.8, the sheet ends up with 0.8.
    m_SavedProperties.ApplyTo(data.properties);
    data.shader = shader;
    data.flags |= SharedMaterialData::kBuilt;
    data.materialInstanceID = GetInstanceID();
    data.customRenderQueue = m_CustomRenderQueue;
    // Must follow the setting of kBuilt, since UpdateStateKeys leaves both keys at zero for an
    // unbuilt sheet.
    UpdateStateKeys();
}

// A null shader in the shared data also forces a build; RefreshMaterialsForShader uses that. The
// build may do nothing when there is no runtime, so callers still create the shared data or test
// it for null afterwards.
void Material::EnsureBuiltForUse()
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->shader == nullptr)
        EnsurePropertiesBuilt();
}

// Recomputes the two values derived from keywords and properties. The dirty flag is cleared and
// the keys are zeroed first, so a material without a runtime ends clean with zero keys and does
// not come back here on every pass.
void Material::UpdateStateKeys()
{
    CreateSharedDataIfNeeded();
    UnshareData();
    SharedMaterialData& data = *m_SharedData;
    data.flags &= ~SharedMaterialData::kStateDirty;
    data.parametersHash = data.stateKey = 0;
    Shader* shader = GetShader();
    Pallastre::RuntimeShader* runtime = RuntimeOf(shader);
    if (runtime == nullptr || !data.IsBuilt())
        return;
    const PassContext* context = GetGlobalPassContextPtr();
    const ShaderPropertySheet* globalSheet = context != nullptr ? &context->properties : nullptr;
    // The hash needs both a shadow caster pass and a global context, and stays 0 if either is
    // absent. The state key below is computed even without a context, then with no global sheet.
    if (const Pallastre::Pass* caster = shader->GetShadowCasterPass(); caster != nullptr && context != nullptr)
        data.parametersHash = caster->ComputeParametersHash(data.keywords, &data.properties, *context);
    data.stateKey = runtime->ComputeStateKey(&data.properties, globalSheet);
    // Pass::Apply later receives this key from the shared data, so its entries are added here from
    // the same two sheets that produced it.
    runtime->AddStateCacheEntries(data.stateKey, &data.properties, globalSheet);
}

// Empties the built sheet but leaves the saved properties, from which the next use builds it
// again.
void Material::ClearBuiltProperties()
{
    if (m_SharedData == nullptr)
        return;
    UnshareData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= ~SharedMaterialData::kBuilt;
}

// Sets the dirty flag just when the property can influence the keys: it is named by the shadow
// caster's state or by the runtime's list of used properties. Changing a property in neither list
// leaves the keys valid and spares the recomputation. Call it after the value is written.
void Material::MarkStateDirtyForProperty(int32_t id)
{
    Shader* shader = GetShader();
    Pallastre::RuntimeShader* runtime = RuntimeOf(shader);
    if (runtime == nullptr || m_SharedData == nullptr || !m_SharedData->IsBuilt())
        return;
    UnshareData();
    m_SharedData->shader = shader;
    bool dirty = false;
    if (const Pallastre::Pass* caster = shader->GetShadowCasterPass())
    {
        const dynamic_array<int32_t>& read = caster->state.referencedProperties;
        dirty = std::find(read.begin(), read.end(), id) != read.end();
    }
    if (!dirty)
        dirty = std::find(runtime->usedProperties.begin(), runtime->usedProperties.end(), id) !=
                runtime->usedProperties.end();
    if (dirty)
        m_SharedData->flags |= SharedMaterialData::kStateDirty;
}

// Setters: saved entry (when present), built sheet (private copy), state.

void Material::SetColor(int32_t id, const ColorRGBAf& color)
{
    FastPropertyName name;
    name.index = id;
    // Updates an existing saved entry and does not add one. This happens before EnsureBuiltForUse,
    // so that a build triggered there already picks up the new colour.
    if (auto it = m_SavedProperties.m_Colors.find(name); it != m_SavedProperties.m_Colors.end())
        it->second = color;
    EnsureBuiltForUse();
    // EnsureBuiltForUse may return without creating shared data when the shader has no runtime,
    // and the write below needs a block.
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->properties.SetVector(id, Vector4f(color.r, color.g, color.b, color.a), 0);
    MarkStateDirtyForProperty(id);
}

void Material::SetColorComponent(int32_t id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    FastPropertyName name;
    name.index = id;
    // Indexes from r across the four consecutive floats, so component 2 changes blue. The range
    // check above keeps the index within the colour.
    if (auto it = m_SavedProperties.m_Colors.find(name); it != m_SavedProperties.m_Colors.end())
        (&it->second.r)[component] = value;
    EnsureBuiltForUse();
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->properties.SetVectorComponent(id, component, Vector4f(0, 0, 0, 0), 0, value);
    MarkStateDirtyForProperty(id);
}

void Material::SetFloat(int32_t id, float value)
{
    FastPropertyName name;
    name.index = id;
    if (auto it = m_SavedProperties.m_Floats.find(name); it != m_SavedProperties.m_Floats.end())
        it->second = value;
    EnsureBuiltForUse();
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->properties.SetFloat(id, 0, value);
    MarkStateDirtyForProperty(id);
}

void Material::SetVector(int32_t id, const Vector4f& value)
{
    // Vectors have no saved entry here, so the value lasts until the next rebuild of the sheet.
    // The same holds for matrices and arrays. GetColor sees it too, as colours are stored as
    // vectors.
    EnsureBuiltForUse();
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->properties.SetVector(id, value, 0);
    MarkStateDirtyForProperty(id);
}

void Material::SetMatrix(int32_t id, const Matrix4x4f& value)
{
    EnsureBuiltForUse();
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->properties.SetMatrix(id, value, 0);
    MarkStateDirtyForProperty(id);
}

void Material::SetFloatArray(int32_t id, const float* data, int count)
{
    EnsureBuiltForUse();
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->properties.SetArray(id, kShaderPropFloat, data, count);
    MarkStateDirtyForProperty(id);
}

void Material::SetVectorArray(int32_t id, const Vector4f* data, int count)
{
    EnsureBuiltForUse();
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->properties.SetArray(id, kShaderPropVector, data, count);
    MarkStateDirtyForProperty(id);
}

void Material::SetTexture(int32_t id, int32_t textureInstanceID, const TextureReferenceRecord* record)
{
    FastPropertyName name;
    name.index = id;
    if (auto it = m_SavedProperties.m_TexEnvs.find(name); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture.SetInstanceID(textureInstanceID);
    // The saved reference above is updated even without a runtime, so a later build can still
    // apply it.
    if (RuntimeOf(GetShader()) != nullptr)
    {
        EnsureBuiltForUse();
        UnshareData();
        // An ID of 0 clears the texture, whatever record the caller passes along.
        m_SharedData->properties.SetTextureReference(id, textureInstanceID != 0 ? record : nullptr);
    }
    MarkStateDirtyForProperty(id);
}

void Material::SetTextureScaleAndOffset(int32_t id, const Vector2f& scale, const Vector2f& offset)
{
    FastPropertyName name;
    name.index = id;
    if (auto it = m_SavedProperties.m_TexEnvs.find(name); it != m_SavedProperties.m_TexEnvs.end())
    {
        it->second.m_Scale = scale;
        it->second.m_Offset = offset;
    }
    EnsureBuiltForUse();
    CreateSharedDataIfNeeded();
    UnshareData();
    const float s[2] = {scale.x, scale.y};
    const float o[2] = {offset.x, offset.y};
    m_SharedData->properties.SetTextureScaleOffset(id, s, o);
    MarkStateDirtyForProperty(id);
}

void Material::SetTextureScaleOffsetComponent(int32_t id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    FastPropertyName name;
    name.index = id;
    if (auto it = m_SavedProperties.m_TexEnvs.find(name); it != m_SavedProperties.m_TexEnvs.end())
    {
        TarvoTexEnv& slot = it->second;
        // Components 0 and 1 are the scale, 2 and 3 the offset, the same order
        // GetTextureScaleAndOffset returns. Component 2 with 0.25 therefore sets the x offset to
        // 0.25.
        float* values[4] = {&slot.m_Scale.x, &slot.m_Scale.y, &slot.m_Offset.x, &slot.m_Offset.y};
        *values[component] = value;
    }
    EnsureBuiltForUse();
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->properties.SetTextureScaleOffsetComponent(id, component, value);
    MarkStateDirtyForProperty(id);
}

void Material::SetRenderQueue(int32_t queue)
{
    // The member outlives rebuilds, which copy it into the shared data; the shared copy is what
    // holders of the block see. The queue enters neither key, so the state is not marked dirty.
    m_CustomRenderQueue = queue;
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->customRenderQueue = queue;
}

void Material::SetTag(int32_t tag, int32_t value)
{
    CreateSharedDataIfNeeded();
    UnshareData();
    m_SharedData->SetTag(tag, value);
}

int32_t Material::GetTag(int32_t tag) const
{
    return m_SharedData != nullptr ? m_SharedData->GetTag(tag) : 0;
}

// Getters read the built sheet.

ColorRGBAf Material::GetColor(int32_t id)
{
    // A property that is not in the sheet gives zero in all four channels, alpha included.
    const Vector4f v = GetVector(id);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

Vector4f Material::GetVector(int32_t id)
{
    EnsureBuiltForUse();
    if (m_SharedData == nullptr)
        return Vector4f(0, 0, 0, 0);
    const int position = m_SharedData->properties.FindProperty(id, kShaderPropVector);
    return position >= 0 ? m_SharedData->properties.GetVector(position) : Vector4f(0, 0, 0, 0);
}

float Material::GetFloat(int32_t id)
{
    EnsureBuiltForUse();
    if (m_SharedData == nullptr)
        return 0.0f;
    const int position = m_SharedData->properties.FindProperty(id, kShaderPropFloat);
    return position >= 0 ? m_SharedData->properties.GetFloat(position) : 0.0f;
}

// Reads the saved entries rather than the built sheet, so it is const and triggers no build. An ID
// without a saved entry gives 0.
int32_t Material::GetTextureInstanceID(int32_t id) const
{
    FastPropertyName name;
    name.index = id;
    const auto it = m_SavedProperties.m_TexEnvs.find(name);
    return it != m_SavedProperties.m_TexEnvs.end() ? it->second.m_Texture.GetInstanceID() : 0;
}

// Looks in three places: the vector paired with the texture in the built sheet, then the saved
// entry, and last scale 1 with offset 0, which leaves texture coordinates unchanged.
Vector4f Material::GetTextureScaleAndOffset(int32_t id)
{
    EnsureBuiltForUse();
    if (m_SharedData != nullptr)
    {
        const ShaderPropertySheet& sheet = m_SharedData->properties;
        const int position = sheet.FindProperty(id, kShaderPropTexture);
        if (position >= 0)
        {
            const int st = sheet.GetTextureValue(position).stCompanion;
            // The companion is an index into the sheet's vectors. A negative or too large one
            // falls through to the saved entry.
            if (st >= 0 && st < sheet.GetCount(kShaderPropVector))
                return sheet.GetVector(st);
        }
    }
    FastPropertyName name;
    name.index = id;
    const auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        return Vector4f(it->second.m_Scale.x, it->second.m_Scale.y, it->second.m_Offset.x, it->second.m_Offset.y);
    return Vector4f(1, 1, 0, 0);
}

bool Material::HasProperty(int32_t id)
{
    EnsureBuiltForUse();
    return m_SharedData != nullptr && m_SharedData->properties.HasProperty(id);
}

// Keywords

void Material::SetKeywordEnabled(const char* name, bool enabled)
{
    CreateSharedDataIfNeeded();
    UnshareData();
    const int index = ShaderKeywordRegistry::GetIndex(name);
    // A keyword past the registry's 256 names has no bit.
    if (!ShaderKeywordSet::IsValidIndex(index) || m_SharedData->keywords.IsEnabled(index) == enabled)
        return;
    if (enabled)
        m_SharedData->keywords.Enable(index);
    else
        m_SharedData->keywords.Disable(index);
    // The text must follow the bits, because ResetForShader and OnAfterLoad parse the bits anew
    // from the text and would otherwise undo this change.
    UpdateKeywordString();
}

void Material::EnableKeyword(const char* name)
{
    SetKeywordEnabled(name, true);
}

void Material::DisableKeyword(const char* name)
{
    SetKeywordEnabled(name, false);
}

bool Material::IsKeywordEnabled(const char* name)
{
    return m_SharedData != nullptr && m_SharedData->keywords.IsEnabled(ShaderKeywordRegistry::GetIndex(name));
}

// Null counts as an empty string and so switches the material's keywords off.
void Material::SetKeywordString(const char* text)
{
    m_ShaderKeywords = text != nullptr ? text : "";
    CreateSharedDataIfNeeded();
    UnshareData();
    ParseKeywordString();
    m_SharedData->flags |= SharedMaterialData::kStateDirty;
}

void Material::UpdateKeywordString()
{
    ShaderKeywordSetToString(m_SharedData->keywords, m_ShaderKeywords);
    m_SharedData->flags |= SharedMaterialData::kStateDirty;
}

// Replaces the whole set: without the reset, keywords no longer in the text would stay on. It does
// not unshare the data, so callers do that first.
void Material::ParseKeywordString()
{
    CreateSharedDataIfNeeded();
    m_SharedData->keywords.Reset();
    ParseShaderKeywordString(m_ShaderKeywords.c_str(), m_SharedData->keywords);
}

// Rendering

void ForgetLastSetPassOf(int32_t shaderInstanceID)
{
    // Drops the remembered channel mask if the last pass set belonged to this shader. ID 0 is
    // skipped because SetPass records 0 when it had no shader.
    LastSetPassRecord& record = GetLastSetPass();
    if (shaderInstanceID != 0 && record.shaderInstanceID == shaderInstanceID)
        record.channelMask = -1;
}

namespace
{
// Applies with the material's keywords ORed into the context for the call, also when it unwinds.
__attribute__((noinline)) int32_t ApplyWithKeywords(const ShaderKeywordSet& keywords, Pallastre::Pass& pass,
                                                    int32_t stateKey, const ShaderPropertySheet* sheet,
                                                    PassContext& context, Shader* shader, Pallastre::GrabRecords* grabs,
                                                    Pallastre::SubProgram* programsOut[kShaderProgramStageCount])
{
    // Puts back the complete former set instead of switching off the material's keywords. With A
    // on in the context and A and B in the material, both are on during the call and A alone
    // afterwards; disabling the material's keywords would have lost A.
    struct Restore
    {
        PassContext& context;
        ShaderKeywordSet saved;
        ~Restore() { context.keywords = saved; }
    } restore{context, context.keywords};
    context.keywords.Or(keywords);
    return pass.Apply(stateKey, sheet, context, shader, grabs, programsOut);
}

// Most materials have no keywords: then the context is left alone and no frame saves it.
inline int32_t ApplyWithData(SharedMaterialData& data, Pallastre::Pass& pass, PassContext& context, Shader* shader,
                             Pallastre::GrabRecords* grabs,
                             Pallastre::SubProgram* programsOut[kShaderProgramStageCount])
{
    if (data.keywords.IsEmpty())
        return pass.Apply(data.stateKey, &data.properties, context, shader, grabs, programsOut);
    return ApplyWithKeywords(data.keywords, pass, data.stateKey, &data.properties, context, shader, grabs, programsOut);
}
} // namespace

Shader* Material::GetShaderForPassSlow() const
{
    Shader* shader = m_Shader.Dereference();
    if (shader == nullptr)
    {
        // The error shader is not remembered, so the reference is looked up again next time and
        // can still resolve later.
        m_PassShader = nullptr;
        return GetErrorShader();
    }
    // Read after the look-up: a load it caused may have removed objects.
    RememberPassShader(shader);
    return shader;
}

Shader* Material::ResolveShaderReference() const
{
    return HasPassShaderMemo() ? m_PassShader : m_Shader.Dereference();
}

// The shader must not be null. Its ID and the current removal count are stored beside the pointer,
// as the pointer alone cannot tell whether objects have been removed since.
void Material::RememberPassShader(Shader* shader) const
{
    m_PassShader = shader;
    m_PassShaderID = shader->GetInstanceID();
    m_PassShaderRemovals = GetInstanceIDMapRemovalCount();
}

bool Material::SetPass(int passIndex, PassContext& context, int subShaderIndex, int32_t* channelMask)
{
    Shader* shader = GetShaderForPass();
    Pallastre::RuntimeShader* runtime = RuntimeOf(shader);
    LastSetPassRecord& last = GetLastSetPass();
    last.shaderInstanceID = shader != nullptr ? shader->GetInstanceID() : 0;
    // Set before the checks, so a call that fails leaves no mask from an earlier pass in the
    // record.
    last.channelMask = -1;
    // The order matters: the runtime is tested before it is used, and negative indices are refused
    // before the cast to size_t would turn them into huge values. A subshader with two passes
    // accepts pass 0 and 1. On failure the caller's channelMask is not written.
    if (runtime == nullptr || subShaderIndex < 0 || static_cast<size_t>(subShaderIndex) >= runtime->subShaders.size() ||
        passIndex < 0 ||
        static_cast<size_t>(passIndex) >= runtime->subShaders[static_cast<size_t>(subShaderIndex)]->passes.size())
    {
        LogMessageOnce(runtime == nullptr ? "A material without a usable shader cannot set a pass; nothing is drawn."
                                          : "A material cannot set a pass its shader does not have; nothing is drawn.",
                       kLogModeError, GetInstanceID());
        return false;
    }
    Pallastre::Pass& pass =
        *runtime->subShaders[static_cast<size_t>(subShaderIndex)]->passes[static_cast<size_t>(passIndex)];
    const int32_t mask = ApplyWithData(PrepareSharedDataForPass(), pass, context, shader, nullptr, nullptr);
    last.channelMask = mask;
    if (channelMask != nullptr)
        *channelMask = mask;
    return true;
}

SharedMaterialData& Material::PrepareSharedDataForPassSlow()
{
    EnsureBuiltForUse();
    CreateSharedDataIfNeeded();
    if (m_SharedData->IsStateDirty())
        UpdateStateKeys(); // may replace the shared data
    // Reads the member again rather than a reference taken earlier. The result holds until the
    // material next replaces or releases its block.
    return *m_SharedData;
}

int32_t Material::ApplyPass(Pallastre::Pass& pass, PassContext& context, Shader* shader, int passIndex)
{
    (void)passIndex;
    return ApplyWithData(PrepareSharedDataForPass(), pass, context, shader, nullptr, nullptr);
}

// For callers that already hold a block. It neither builds nor tests the dirty flag, so the data
// should come from one of the acquire methods, which hand out current keys.
int32_t ApplyPassWithSharedData(SharedMaterialData& data, PassContext& context, Shader* shader, Pallastre::Pass& pass,
                                int passIndex, Pallastre::GrabRecords* grabs,
                                Pallastre::SubProgram* programsOut[kShaderProgramStageCount])
{
    (void)passIndex;
    return ApplyWithData(data, pass, context, shader, grabs, programsOut);
}

SharedMaterialData* Material::AcquireSharedDataForRender()
{
    EnsureBuiltForUse();
    CreateSharedDataIfNeeded();
    if (m_SharedData->IsStateDirty())
        UpdateStateKeys();
    // Retained last on purpose: an earlier retain would raise the count, and UpdateStateKeys would
    // then copy the block and leave the caller with the old one. The caller must release the
    // returned reference.
    m_SharedData->Retain();
    return m_SharedData;
}

// Does no building at all. Null tells the caller that the data is absent, unbuilt or has outdated
// keys, and that AcquireSharedDataForRender is needed instead.
SharedMaterialData* Material::TryAcquireSharedData()
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->IsStateDirty())
        return nullptr;
    m_SharedData->Retain();
    return m_SharedData;
}

SharedMaterialData* Material::TryAcquireSharedData(DeferredRetains& retains)
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->IsStateDirty())
        return nullptr;
    // Same conditions as the overload above, but the reference goes through the caller's
    // DeferredRetains instead of a direct Retain.
    retains.Take(m_SharedData, kMemMaterial);
    return m_SharedData;
}

void Material::CollectDependencies(dynamic_array<int32_t>& instanceIDs) const
{
    // IDs are added unfiltered, so the list can hold 0 for empty references and the same texture
    // more than once.
    instanceIDs.push_back(m_Shader.GetInstanceID());
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
        instanceIDs.push_back(entry.second.m_Texture.GetInstanceID());
}

// Covers the shader ID, keyword bits and saved textures, floats and colours. The queue, the tags
// and values present in the built sheet alone do not change the result.
uint32_t Material::ComputeCRC() const
{
    uint32_t crc = CRC32Begin();
    const int32_t shaderID = m_Shader.GetInstanceID();
    AddToCRC(crc, &shaderID, 4);
    ShaderKeywordSet keywords;
    // Without shared data a default keyword set is hashed instead of being skipped, so the same
    // number of bytes goes in either way.
    if (m_SharedData != nullptr)
        keywords = m_SharedData->keywords;
    AddToCRC(crc, keywords.words, sizeof(keywords.words));
    for (const auto& [name, slot] : m_SavedProperties.m_TexEnvs)
    {
        const int32_t textureID = slot.m_Texture.GetInstanceID();
        AddToCRC(crc, &name.index, 4);
        AddToCRC(crc, &slot.m_Scale, 8);
        AddToCRC(crc, &slot.m_Offset, 8);
        AddToCRC(crc, &textureID, 4);
    }
    for (const auto& [name, value] : m_SavedProperties.m_Floats)
    {
        AddToCRC(crc, &name.index, 4);
        AddToCRC(crc, &value, 4);
    }
    for (const auto& [name, color] : m_SavedProperties.m_Colors)
    {
        AddToCRC(crc, &name.index, 4);
        // The 16 bytes starting at r are the four channels of the colour.
        AddToCRC(crc, &color.r, 16);
    }
    return CRC32End(crc);
}

// Built-in materials

Material* GetDefaultMaterial()
{
    // Created on first use. If creation fails the pointer stays null and the next call tries
    // again.
    if (g_DefaultMaterial == nullptr)
        g_DefaultMaterial = MakeBuiltinMaterial(nullptr);
    return g_DefaultMaterial;
}

Material* GetDefaultStandardMaterial()
{
    if (g_DefaultStandardMaterial == nullptr)
        g_DefaultStandardMaterial = MakeBuiltinMaterial("Standard");
    return g_DefaultStandardMaterial;
}

Material* GetStencilWriteMaterial()
{
    if (g_StencilWriteMaterial == nullptr)
        g_StencilWriteMaterial = MakeBuiltinMaterial("Hidden/Internal-StencilWrite");
    return g_StencilWriteMaterial;
}

// Forgets the pointers without destroying the materials.
void ForgetBuiltinMaterials()
{
    g_DefaultMaterial = g_DefaultStandardMaterial = g_StencilWriteMaterial = nullptr;
}

// A null shader selects all materials that have shared data; otherwise those whose data was built
// from the given shader.
void RefreshMaterialsForShader(Shader* shader)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Material>(), materials, false);
    for (Object* object : materials)
    {
        Material& material = *static_cast<Material*>(object);
        SharedMaterialData* data = material.GetSharedData();
        if (data == nullptr || (shader != nullptr && data->shader != shader))
            continue;
        // Rebuilt at the next use, from the error shader when this one is gone.
        material.ClearBuiltProperties();
        // Fetched again rather than through the earlier pointer, because ClearBuiltProperties may
        // have moved the material to a private copy.
        material.GetSharedData()->shader = nullptr;
    }
}

namespace
{
// The engine is up (global managers loaded): the default material exists before any renderer or
// script asks for it.
void MakeDefaultMaterialAtStartup()
{
    GetDefaultMaterial();
}

void InitializeMaterialClass()
{
    CallbackArray<>& engineUp = GetGlobalCallbacks().playerInitEngineGraphicsFinished;
    // The check keeps a repeated initialisation from registering the callback twice.
    if (!engineUp.IsRegistered(&MakeDefaultMaterialAtStartup))
        engineUp.Register(&MakeDefaultMaterialAtStartup);
}

// Graphics shut-down: built sheets go before the shaders and the device do.
void CleanupMaterialClass()
{
    GetGlobalCallbacks().playerInitEngineGraphicsFinished.Unregister(&MakeDefaultMaterialAtStartup);
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Material>(), materials, false);
    for (Object* object : materials)
        static_cast<Material*>(object)->ClearBuiltProperties();
    // Without this, the getters would go on returning the old built-in materials after graphics is
    // started again.
    ForgetBuiltinMaterials();
}
} // namespace

void RegisterMaterialClass()
{
    // Ties the class to NamedObject as its base and hands over the two functions above as its
    // start-up and clean-up steps.
    CompleteNativeClass({&TypeContainer<Material>::rtti, TypeOf<NamedObject>(), "Material", "", 21, sizeof(Material),
                         &ProduceObjectOfClass<Material>, false, false, &InitializeMaterialClass, nullptr,
                         &CleanupMaterialClass});
}
