#pragma once
// The shader asset. Loading reads the stored record (name, parsed form, the device's program blob,
// dependencies); completing the load builds one runtime shader from it with only the program
// variants the device, its tier and its program types support, then releases the parsed form and
// the blob. A shader left with no usable sub-shader uses the runtime of the built-in error shader
// (the default runtime) and says so on the console. Main thread.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/ShaderData/ShaderAssetRecord.h"
#include "Runtime/ShaderData/ShaderErrors.h"
#include "Runtime/ShaderData/ShaderKeywords.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <cstdint>
#include <vector>

namespace Pallastre
{
class RuntimeShader;
class Pass;
class SubShader;
} // namespace Pallastre

class Shader : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(Shader, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Shader(MemLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Shader() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void PrepareLoadedData() override;
    // The shader's own name (from its parsed form), not the stored object name.
    const char* GetName() const override { return m_ShaderName.c_str(); }
    void SetName(const char* name) override;
    virtual const core::string& GetShaderName() const { return m_ShaderName; }
    // The same text interned once, for the materials named after the shader.
    const InternedString& GetInternedName() const { return m_InternedName; }

    static const char* GetTypeString() { return "Shader"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Builds the runtime when the loaded data has not been turned into one yet.
    void EnsureRuntime();
    void BuildRuntime();
    void UpdateShadowCasterPass();

    Pallastre::RuntimeShader* GetRuntime() const { return m_RuntimeShader; }
    // Not the default runtime: the shader draws with its own passes.
    bool IsSupported() const;
    int GetActiveSubShaderIndex() const;
    // Passes of the active sub-shader; 0 without a runtime.
    int GetPassCount() const;
    int FindSubShaderWithTagValue(int32_t tag, int32_t value) const;
    Pallastre::Pass* GetShadowCasterPassForSubShader(int subShaderIndex, int& passIndex) const;
    Pallastre::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
    bool NeedsParsing() const { return m_NeedsParsing; }

    // What loading keeps until the runtime is built.
    SerializedShader* GetParsedForm() { return m_ParsedForm; }
    const dynamic_array<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }
    std::vector<ShaderReference>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    ShaderErrors& GetErrors() { return m_Errors; }

    static void QueueRuntimeRelease(Shader* shader);
    static void QueueSupportRecheck(Shader* shader);
    // The queued release: the own runtime goes, the default runtime takes its place.
    void ReplaceRuntimeWithDefault();
    // The default runtime is being destroyed: stop pointing at it.
    void ForgetDefaultRuntime();

  private:
    void ReleaseRuntime();
    void StoreShaderName(const core::string& name);

    Pallastre::RuntimeShader* m_RuntimeShader;
    Pallastre::Pass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterPassIndex = 0;
    bool m_NeedsParsing = false;
    bool m_Building = false;
    core::string m_ShaderName;
    InternedString m_InternedName;
    dynamic_array<uint8_t> m_ProgramBlob{kMemDynamicArray};
    std::vector<ShaderReference> m_Dependencies;
    bool m_ShaderIsBaked = false;
    SerializedShader* m_ParsedForm;
    ShaderErrors m_Errors;
};

// The keyword and global-property state passes are applied against. One global instance lives
// from graphics start-up to shut-down; render loops and jobs take copies.
struct PassContext
{
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{kMemShader};
    bool applyStencilState = true;
    bool jobifiedRendering = false;

    void CopyFrom(const PassContext& other);
};
// Null before graphics start-up and after shut-down.
PassContext* GetGlobalPassContextPtr();
void CreateGlobalPassContext();
void DestroyGlobalPassContext();

// A render loop's working copy of the global context, for the scope of its draws. The main
// thread's first one reuses a copy kept beside the global context (its sheet's storage would
// otherwise be made and freed for every draw list); another thread or a nested scope copies into
// its own.
class DrawPassContext
{
  public:
    explicit DrawPassContext(const PassContext& global);
    ~DrawPassContext();
    DrawPassContext(const DrawPassContext&) = delete;
    DrawPassContext& operator=(const DrawPassContext&) = delete;
    PassContext& Get() { return m_Kept != nullptr ? *m_Kept : m_Own; }

  private:
    PassContext* m_Kept = nullptr;
    PassContext m_Own;
};

// The built-in shaders, loaded once by name from the built-in resources. Loading the error shader
// makes its runtime the default runtime. Null (with the resource manager's error) when missing; a
// missing error shader is asked for again only once the resource table has been filled anew.
// Main thread only: their state is not synchronised.
Shader* GetErrorShader();
Shader* GetClearShader();
// The runtime of the error shader, null while it is not loaded.
Pallastre::RuntimeShader* GetDefaultRuntime();
// Player shut-down: destroys the default runtime; the queues are emptied.
void ReleaseDefaultRuntime();

// A shader referenced by name from another: with the baked flag among the dependency list's
// shaders (old names translated), else through the script mapper (and then added to the list).
Shader* FindShaderForReference(const char* name, std::vector<ShaderReference>& dependencyList, bool baked);

// With a new value every live shader chooses its active sub-shader again.
void SetGlobalMaximumShaderLOD(int32_t value);
int32_t GetGlobalMaximumShaderLOD();

// Removes unsupported sub-shaders of the shaders queued for a recheck and hands the runtimes of
// those queued for release back for the default runtime. Player loop and end of camera rendering.
void ProcessQueuedShaderChanges();
// The instance IDs queued, for tests and diagnostics.
const dynamic_array<int32_t>& GetQueuedShaderReleases();
const dynamic_array<int32_t>& GetQueuedShaderRechecks();

// Materials built with `shader` (every material for null) rebuild their data; materials of a
// shader that goes away fall back to the error shader.
void RefreshMaterialsForShader(Shader* shader);

// The class registration step and the module's start-up: completes the Shader and ScriptMapper
// records and installs the sub-program deleter in the device layer.
void RegisterShaderRuntimeClasses();
