#pragma once
// The material asset: a shader with property values and keywords. It keeps its saved properties
// (what files store) and a built property sheet made from the shader's declared properties with the
// saved values applied. The sheet, keywords, state keys, tag overrides and disabled passes live in
// SharedMaterialData, shared by reference count with render commands and copied before any change
// (copy on write), so a command keeps drawing with the values it took. Materials change on the
// main thread; render jobs read shared data through references.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderData/SerializedShader.h"
#include "Runtime/ShaderData/ShaderKeywords.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/TarvoPropertySheet.h"

#include <cstdint>
#include <utility>

class Matrix4x4f;
class Shader;
struct PassContext;

namespace Pallastre
{
class Pass;
class SubProgram;
struct GrabRecords;
} // namespace Pallastre

class SharedMaterialData : public ThreadSharedObject
{
  public:
    enum : uint8_t
    {
        kBuilt = 1,      // properties hold the built sheet
        kInstancing = 2, // the material enables instancing variants
        kStateDirty = 4, // the state key and parameters hash must be recomputed
    };

    SharedMaterialData();
    SharedMaterialData(const SharedMaterialData& other);
    SharedMaterialData& operator=(const SharedMaterialData&) = delete;

    bool IsBuilt() const { return (flags & kBuilt) != 0; }
    bool IsStateDirty() const { return (flags & kStateDirty) != 0; }
    // The tag override's value ID, 0 when absent.
    int32_t GetTag(int32_t tag) const;
    // A value of 0 or less removes the tag.
    void SetTag(int32_t tag, int32_t value);
    // Inserts or overwrites, whatever the value (a read tag may hold the empty value 0).
    void StoreTag(int32_t tag, int32_t value);

    Shader* shader = nullptr; // what the sheet was built from (no reference)
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    // The state hash batching keys read: the shadow caster's parameter values for these keywords.
    int32_t parametersHash = 0;
    int32_t stateKey = 0;
    uint8_t flags = 0;
    // The identifier batching keys read: the instance ID of the material last built.
    int32_t materialInstanceID = 0;
    int32_t customRenderQueue = -1;
    dynamic_array<int32_t> disabledPasses;
    dynamic_array<std::pair<int32_t, int32_t>> stringTags; // (tag ID, value ID), sorted by tag
};

class Material : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(Material, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Material(MemLabel label);
    ~Material() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    size_t GetMemoryUsage() const override;

    static const char* GetTypeString() { return "Material"; }
    // Version 6. Tags and disabled passes are stored by name.
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // New materials get an instance ID, defaults and their built sheet.
    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);
    static Material* CreateMaterialCopy(Material& source, uint32_t hideFlags);
    // The per-renderer copy behind a renderer's material (null: the "Standard" material). A
    // material the renderer already owns is answered as it is.
    static Material* GetInstanceForRenderer(Material* shared, int32_t rendererInstanceID, bool quiet);
    // Makes the instance of a material of a derived class that clones itself (null: a plain copy).
    typedef Material* (*InstanceMaker)(const Material& shared);
    static void SetInstanceMaker(InstanceMaker maker);
    static InstanceMaker GetInstanceMaker();
    void CopySettingsFrom(Material& source);
    void CopyPropertiesFromMaterial(Material& source);

    void SetShader(Shader* shader);
    int32_t GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    // The referenced shader, or the error shader when it cannot be loaded (null without either).
    Shader* GetShader() const;
    // 0 when the shader is missing or has no runtime.
    int GetPassCount() const;
    void ResetForShader();
    void EnsurePropertiesBuilt();
    void UnshareData();
    void UpdateStateKeys();
    void ClearBuiltProperties();

    void SetColor(int32_t id, const ColorRGBAf& color);
    void SetColorComponent(int32_t id, int component, float value);
    void SetFloat(int32_t id, float value);
    void SetVector(int32_t id, const Vector4f& value);
    void SetMatrix(int32_t id, const Matrix4x4f& value);
    void SetFloatArray(int32_t id, const float* data, int count);
    void SetVectorArray(int32_t id, const Vector4f* data, int count);
    // `textureInstanceID` 0 clears; `record` (may be null) is what the texture supplies to the sheet.
    void SetTexture(int32_t id, int32_t textureInstanceID, const TextureReferenceRecord* record);
    void SetTextureScaleAndOffset(int32_t id, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(int32_t id, int component, float value);
    void SetRenderQueue(int32_t queue);
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetTag(int32_t tag, int32_t value);
    int32_t GetTag(int32_t tag) const;

    ColorRGBAf GetColor(int32_t id);
    Vector4f GetVector(int32_t id);
    float GetFloat(int32_t id);
    // The saved slot's texture instance ID, 0 when none.
    int32_t GetTextureInstanceID(int32_t id) const;
    // (scale x, scale y, offset x, offset y); (1, 1, 0, 0) for an unknown slot.
    Vector4f GetTextureScaleAndOffset(int32_t id);
    bool HasProperty(int32_t id);

    // Unknown names are registered; past 256 keywords the name is ignored.
    void EnableKeyword(const char* name);
    void DisableKeyword(const char* name);
    bool IsKeywordEnabled(const char* name);
    const core::string& GetKeywordString() const { return m_ShaderKeywords; }
    void SetKeywordString(const char* text);

    // Applies a pass of the shader's sub-shader; false (logged once) when the shader is missing,
    // has no runtime, or has no such pass. `channelMask` (may be null) receives the vertex
    // channels the pass reads.
    bool SetPass(int passIndex, PassContext& context, int subShaderIndex, int32_t* channelMask = nullptr);
    int32_t ApplyPass(Pallastre::Pass& pass, PassContext& context, Shader* shader, int passIndex);
    // A reference for a render command (built, keys current); release with label Material.
    SharedMaterialData* AcquireSharedDataForRender();
    // Only when built with current keys; else null. The second takes the reference through a
    // job's deferred references.
    SharedMaterialData* TryAcquireSharedData();
    SharedMaterialData* TryAcquireSharedData(DeferredRetains& retains);
    SharedMaterialData* GetSharedData() const { return m_SharedData; }

    // The shader and every saved texture.
    void CollectDependencies(dynamic_array<int32_t>& instanceIDs) const;
    // CRC-32 over shader, keywords and saved values.
    uint32_t ComputeCRC() const;

    const TarvoPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    TarvoPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    int32_t GetOwnerRendererID() const { return m_OwnerRendererID; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }

  private:
    void CreateSharedDataIfNeeded();
    void EnsureBuiltForUse();
    void MarkStateDirtyForProperty(int32_t id);
    void UpdateKeywordString();
    void ParseKeywordString();
    void SetKeywordEnabled(const char* name, bool enabled);
    template <typename TransferFunction> void TransferTagsAndPasses(TransferFunction& transfer);
    bool HasPassShaderMemo() const
    {
        return m_PassShader != nullptr && m_PassShaderID == m_Shader.GetInstanceID() &&
               m_PassShaderRemovals == GetInstanceIDMapRemovalCount();
    }
    // The memo of the shader object, else a look-up that refreshes it.
    Shader* GetShaderForPass() const { return HasPassShaderMemo() ? m_PassShader : GetShaderForPassSlow(); }
    Shader* GetShaderForPassSlow() const;
    void RememberPassShader(Shader* shader) const;
    // What m_Shader resolves to (null for none), through the memo when it holds; leaves the memo as it is.
    Shader* ResolveShaderReference() const;
    // The shared data built, with current state keys, for applying a pass.
    SharedMaterialData& PrepareSharedDataForPass()
    {
        SharedMaterialData* data = m_SharedData;
        if (data != nullptr && data->shader != nullptr &&
            (data->flags & (SharedMaterialData::kBuilt | SharedMaterialData::kStateDirty)) ==
                SharedMaterialData::kBuilt)
            return *data;
        return PrepareSharedDataForPassSlow();
    }
    SharedMaterialData& PrepareSharedDataForPassSlow();

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_OwnerRendererID = 0;
    TarvoPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    uint32_t m_LightmapFlags = 4;
    SharedMaterialData* m_SharedData = nullptr;
    // SetPass's memo of the shader object: good while m_Shader keeps its ID and no object has left
    // the registry since (main thread, like SetPass).
    mutable Shader* m_PassShader = nullptr;
    mutable int32_t m_PassShaderID = 0;
    mutable uint64_t m_PassShaderRemovals = 0;
};

// Runs a pass with a shared-data snapshot (render jobs); copies the selected programs out when
// `programsOut` is given.
int32_t ApplyPassWithSharedData(SharedMaterialData& data, PassContext& context, Shader* shader, Pallastre::Pass& pass,
                                int passIndex, Pallastre::GrabRecords* grabs,
                                Pallastre::SubProgram* programsOut[kShaderProgramStageCount]);

// What the last Material::SetPass applied: the shader's instance ID and the channels its pass reads
// (-1 when applying failed or once that shader is destroyed). Immediate mesh draws read it. Main
// thread.
struct LastSetPassRecord
{
    int32_t shaderInstanceID = 0;
    int32_t channelMask = -1;
};
// Inline: every set-pass writes it; constant-initialised, so no guard.
inline LastSetPassRecord& GetLastSetPass()
{
    static constinit LastSetPassRecord record;
    return record;
}
// The shader goes away: a pass it applied can no longer be drawn with.
void ForgetLastSetPassOf(int32_t shaderInstanceID);

// Built-in materials, made on first demand with kHideFlagsHideAndDontSave; the default one also as soon as the
// engine is up (the class start-up listens for it).
Material* GetDefaultMaterial();
Material* GetDefaultStandardMaterial();
Material* GetStencilWriteMaterial();
// Static clean-up: forgets them.
void ForgetBuiltinMaterials();

void RegisterMaterialClass();
