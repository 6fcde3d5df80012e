/*
 * Turns loaded shader records into runtime shaders and keeps the built-in error and clear shaders.
 * Transfer reads a parsed form, and OnAfterLoad has EnsureRuntime build the runtime from it and
 * free the form. A failed build leaves the shader on one shared default runtime, that of the error
 * shader, so code that frees a shader's runtime first compares it with g_DefaultRuntime. Releases
 * and support rechecks are queued by instance ID under a lock and carried out later by
 * ProcessQueuedShaderChanges. The pass contexts hold the keyword and property state for drawing.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderLoading.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <climits>
#include <mutex>

namespace
{
// The built-in shaders' state; main thread only (GetErrorShader).
Shader* g_ErrorShader = nullptr;
Shader* g_ClearShader = nullptr;
// Set while the error shader loads: a build that fails during that load asks for the error shader
// again, and gets the current null instead of starting a second load.
bool g_LoadingErrorShader = false;
// A failed load of the error shader, remembered with the table filling it was tried on: every
// material made without a shader asks, and the miss is reported once.
bool g_ErrorShaderMissing = false;
uint32_t g_ErrorShaderMissingFill = 0;
Pallastre::RuntimeShader* g_DefaultRuntime = nullptr;
bool g_MaximumLODInitialized = false;
PassContext* g_GlobalPassContext = nullptr;
// DrawPassContext's kept copy; main thread only.
PassContext* g_KeptDrawPassContext = nullptr;
bool g_KeptDrawPassContextInUse = false;

// Render jobs may queue while the main thread reads: the queues take a lock.
std::mutex g_QueueLock;
// The queues hold instance IDs, not pointers, so a shader destroyed while it waits is looked up
// again rather than reached through a stale pointer.
dynamic_array<int32_t> g_ReleaseQueue(kMemShader);
dynamic_array<int32_t> g_RecheckQueue(kMemShader);

Shader* LoadShader(int32_t instanceID)
{
    return PPtr<Shader>(instanceID).Dereference();
}

// The index counts passes within the sub-shader that matched: if the first sub-shader reports -1
// and the second 2, the result is pass 2 of the second. A miss also gives index 0, so test the
// pointer.
Pallastre::Pass* FindFirstShadowCasterPass(const Pallastre::RuntimeShader* runtime, int32_t& passIndex)
{
    passIndex = 0;
    if (runtime == nullptr)
        return nullptr;
    for (const Pallastre::SubShader* sub : runtime->subShaders)
    {
        const int index = sub->FindShadowCasterPass();
        if (index >= 0)
        {
            passIndex = index;
            return sub->passes[static_cast<size_t>(index)];
        }
    }
    return nullptr;
}

void DestroyRuntime(Pallastre::RuntimeShader* runtime)
{
    if (runtime != nullptr)
        TARVO_DELETE(runtime, kMemShader);
}

Object* ProduceShader(MemLabel label, ObjectCreationMode mode)
{
    return new (TarvoObjectAllocate(sizeof(Shader), alignof(Shader), label)) Shader(label, mode);
}

void StartShaderModule(void*)
{
    Pallastre::SetGlobalMaximumLODValue(INT_MAX);
    Pallastre::InstallSubProgramDeleter();
}

void StopShaderModule(void*)
{
    std::lock_guard<std::mutex> guard(g_QueueLock);
    g_ReleaseQueue.clear_dealloc();
    g_RecheckQueue.clear_dealloc();
}

StaticInitRegistrar g_ShaderModuleInit(&StartShaderModule, &StopShaderModule, 1);

// Graphics start-up: the global pass context before the first shader loads, the time built-ins,
// and the player-loop step that handles queued rechecks and releases.
void InitializeShaderGraphics()
{
    CreateGlobalPassContext();
    if (IsGfxDeviceCreated())
        SetTimeBuiltins(-1.0f);
    GetPlayerLoopStepTable().steps[kStepMaterialPendingUpdates] = &ProcessQueuedShaderChanges;
}

// Shader's class clean-up: after every object is gone, the default runtime and the pass context.
void CleanupShaderClass()
{
    // The step is cleared only if it still holds this function, so a replacement set by other code
    // survives.
    if (GetPlayerLoopStepTable().steps[kStepMaterialPendingUpdates] == &ProcessQueuedShaderChanges)
        GetPlayerLoopStepTable().steps[kStepMaterialPendingUpdates] = nullptr;
    ReleaseDefaultRuntime();
    DestroyGlobalPassContext();
}
} // namespace

Shader::Shader(MemLabel label, ObjectCreationMode mode)
    : NamedObject(label), m_RuntimeShader(g_DefaultRuntime), m_ParsedForm(TARVO_NEW(SerializedShader, kMemShader)())
{
    m_InternedName.InitEmpty();
    if (!g_MaximumLODInitialized)
    {
        g_MaximumLODInitialized = true;
        Pallastre::SetGlobalMaximumLODValue(INT_MAX);
    }
    if (mode != kCreateObjectFromNonMainThread)
        UpdateShadowCasterPass();
}

Shader::~Shader()
{
    // The built-in shader slots were cleared in ReleaseBeforeDestroy: the destructor may run on the
    // deletion worker.
    if (m_ParsedForm != nullptr)
        TARVO_DELETE(m_ParsedForm, kMemShader);
}

// Frees the runtime only when it is the shader's own; the default one may still be in use by
// others. The shadow caster pass points into the runtime, so the pointer is dropped together with
// it.
void Shader::ReleaseRuntime()
{
    if (m_RuntimeShader != g_DefaultRuntime)
        DestroyRuntime(m_RuntimeShader);
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::ReleaseBeforeDestroy()
{
    if (g_ErrorShader == this)
        g_ErrorShader = nullptr;
    if (g_ClearShader == this)
        g_ClearShader = nullptr;
    ForgetLastSetPassOf(GetInstanceID());
    ReleaseRuntime();
    if (m_ParsedForm != nullptr)
    {
        TARVO_DELETE(m_ParsedForm, kMemShader);
        m_ParsedForm = nullptr;
    }
    RefreshMaterialsForShader(this);
    NamedObject::ReleaseBeforeDestroy();
}

void Shader::SetName(const char* name)
{
    StoreShaderName(name != nullptr ? name : "");
}

void Shader::StoreShaderName(const core::string& name)
{
    m_ShaderName = name;
    m_InternedName.Create(m_ShaderName.c_str(), GetMemoryLabel());
}

// A borrowed default runtime is dropped without being freed, and the parsing mark makes the later
// EnsureRuntime build one from the loaded data. A shader that has a different runtime is left as
// it is.
void Shader::PrepareLoadedData()
{
    NamedObject::PrepareLoadedData();
    if (m_RuntimeShader == g_DefaultRuntime)
    {
        m_RuntimeShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_NeedsParsing = true;
    }
}

void Shader::OnAfterLoad(uint32_t mode)
{
    NamedObject::OnAfterLoad(mode);
    EnsureRuntime();
}

void Shader::EnsureRuntime()
{
    // A shader that refers to itself (through a fallback chain) is not rebuilt while it builds, and
    // without a parsed form there is nothing to build from.
    if (m_Building || m_ParsedForm == nullptr)
        return;
    if (m_NeedsParsing || m_RuntimeShader == nullptr)
    {
        BuildRuntime();
        UpdateShadowCasterPass();
    }
}

void Shader::BuildRuntime()
{
    // Cleared before the build, so that a shader reached again through its own references does not
    // look unparsed.
    m_NeedsParsing = false;
    if (m_ParsedForm == nullptr)
        return;
    m_Building = true;
    if (m_RuntimeShader != g_DefaultRuntime)
        DestroyRuntime(m_RuntimeShader);
    m_RuntimeShader = nullptr;
    if (!m_ParsedForm->m_Name.empty())
        StoreShaderName(m_ParsedForm->m_Name);
    m_Errors.Clear();
    Pallastre::RuntimeShader* runtime =
        CreateRuntimeShaderOrReport(*m_ParsedForm, m_Dependencies, m_ShaderIsBaked, this);
    TARVO_DELETE(m_ParsedForm, kMemShader);
    m_ParsedForm = nullptr;
    m_ProgramBlob.clear_dealloc();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    m_Building = false;
    if (runtime == nullptr)
    {
        WarningFormat("WARNING: Shader Unsupported: '%s' - Setting to default shader.", m_ShaderName.c_str());
        // The error shader is loaded on this first demand, so that the shader draws with it.
        if (g_DefaultRuntime == nullptr && this != g_ErrorShader)
            GetErrorShader();
        // This can still be null, when the error shader is missing or is the one being built; the
        // shader then has no runtime at all.
        runtime = g_DefaultRuntime;
    }
    m_RuntimeShader = runtime;
}

void Shader::UpdateShadowCasterPass()
{
    if (m_RuntimeShader == nullptr)
    {
        m_ShadowCasterPassIndex = 0;
        return;
    }
    m_RuntimeShader->PostLoad(this);
    m_ShadowCasterPass = FindFirstShadowCasterPass(m_RuntimeShader, m_ShadowCasterPassIndex);
}

bool Shader::IsSupported() const
{
    return m_RuntimeShader != g_DefaultRuntime;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->activeSubShader : 0;
}

int Shader::GetPassCount() const
{
    const Pallastre::SubShader* active = m_RuntimeShader != nullptr ? m_RuntimeShader->GetActiveSubShader() : nullptr;
    return active != nullptr ? active->passCount : 0;
}

int Shader::FindSubShaderWithTagValue(int32_t tag, int32_t value) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (size_t i = 0; i < m_RuntimeShader->subShaders.size(); ++i)
        if (m_RuntimeShader->subShaders[i]->tags.Get(tag) == value)
            return static_cast<int>(i);
    return -1;
}

// A sub-shader without a pass of its own falls back to the one found for the whole shader, which
// may lie in another sub-shader. If sub-shader 1 casts shadows but has shadowCasterPass -1, and
// the shader-wide search found pass 2 of sub-shader 0, the result is that pass with index 2.
Pallastre::Pass* Shader::GetShadowCasterPassForSubShader(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 ||
        static_cast<size_t>(subShaderIndex) >= m_RuntimeShader->subShaders.size())
        return nullptr;
    const Pallastre::SubShader* sub = m_RuntimeShader->subShaders[static_cast<size_t>(subShaderIndex)];
    if (!sub->castsShadows)
        return nullptr;
    if (sub->shadowCasterPass < 0)
    {
        passIndex = m_ShadowCasterPassIndex;
        return m_ShadowCasterPass;
    }
    passIndex = sub->shadowCasterPass;
    return sub->passes[static_cast<size_t>(sub->shadowCasterPass)];
}

// Reading starts from an empty parsed form, so nothing of an earlier read remains. Other transfers
// after a build find no parsed form and pass an empty record instead. NamedObject::GetName is
// called by its full name because the override returns the shader's own name, not the stored
// object name.
template <typename TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // A fresh read is built again when the load completes.
        if (m_ParsedForm == nullptr)
            m_ParsedForm = TARVO_NEW(SerializedShader, kMemShader)();
        else
            *m_ParsedForm = SerializedShader();
        m_NeedsParsing = true;
    }
    if (m_ParsedForm != nullptr)
        TransferShaderAssetBody(transfer, *m_ParsedForm, m_ProgramBlob, m_Dependencies, m_ShaderIsBaked,
                                NamedObject::GetName());
    else
    {
        SerializedShader empty;
        TransferShaderAssetBody(transfer, empty, m_ProgramBlob, m_Dependencies, m_ShaderIsBaked,
                                NamedObject::GetName());
    }
}

TARVO_IMPLEMENT_TRANSFERS(Shader)
// The data generator builds the stored layout from the class itself.
template void Shader::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);

// Only records the request; the runtime stays in place until ProcessQueuedShaderChanges runs. A
// null shader is queued as ID 0.
void Shader::QueueRuntimeRelease(Shader* shader)
{
    std::lock_guard<std::mutex> guard(g_QueueLock);
    g_ReleaseQueue.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueSupportRecheck(Shader* shader)
{
    std::lock_guard<std::mutex> guard(g_QueueLock);
    g_RecheckQueue.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

// Copies field by field: a field added to PassContext has to be added here as well, or draw
// contexts would keep a stale or default value.
void PassContext::CopyFrom(const PassContext& other)
{
    keywords = other.keywords;
    properties = other.properties;
    applyStencilState = other.applyStencilState;
    jobifiedRendering = other.jobifiedRendering;
}

PassContext* GetGlobalPassContextPtr()
{
    return g_GlobalPassContext;
}

void CreateGlobalPassContext()
{
    if (g_GlobalPassContext == nullptr)
        g_GlobalPassContext = TARVO_NEW(PassContext, kMemShader)();
}

// Must not run while a DrawPassContext that borrowed the kept copy is alive, since that object
// would keep a pointer to freed memory.
void DestroyGlobalPassContext()
{
    if (g_GlobalPassContext != nullptr)
        TARVO_DELETE(g_GlobalPassContext, kMemShader);
    g_GlobalPassContext = nullptr;
    if (g_KeptDrawPassContext != nullptr)
        TARVO_DELETE(g_KeptDrawPassContext, kMemShader);
    g_KeptDrawPassContext = nullptr;
    g_KeptDrawPassContextInUse = false;
}

// The first scope on the main thread borrows the kept copy and marks it in use; a nested scope
// finds the mark and fills m_Own instead. Without the mark it would overwrite the state the outer
// scope still draws with.
DrawPassContext::DrawPassContext(const PassContext& global)
{
    // Other threads never read the kept copy's state: the thread test comes first.
    if (IsMainThread() && !g_KeptDrawPassContextInUse && g_GlobalPassContext != nullptr)
    {
        if (g_KeptDrawPassContext == nullptr)
            g_KeptDrawPassContext = TARVO_NEW(PassContext, kMemShader)();
        g_KeptDrawPassContextInUse = true;
        m_Kept = g_KeptDrawPassContext;
    }
    Get().CopyFrom(global);
}

// Just the borrower clears the mark; a nested scope has a null m_Kept and leaves it set for the
// outer one. The copy itself stays allocated for the next scope.
DrawPassContext::~DrawPassContext()
{
    if (m_Kept != nullptr)
        g_KeptDrawPassContextInUse = false;
}

// A miss is remembered with the fill count of the resource table: after a failure at count 3,
// calls return null at once while the count is 3 and try to load again when it is 4.
Shader* GetErrorShader()
{
    if (g_ErrorShader != nullptr || g_LoadingErrorShader)
        return g_ErrorShader;
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    if (g_ErrorShaderMissing && g_ErrorShaderMissingFill == resources.GetFillCount())
        return nullptr;
    g_LoadingErrorShader = true;
    Shader* shader = resources.GetResource<Shader>("Internal-ErrorShader.shader");
    g_LoadingErrorShader = false;
    g_ErrorShader = shader;
    g_ErrorShaderMissing = shader == nullptr;
    g_ErrorShaderMissingFill = resources.GetFillCount();
    if (shader != nullptr)
    {
        // The runtime must be built before it is published as the default. From here on the error
        // shader's runtime is the shared one, so ReleaseRuntime no longer frees it.
        shader->EnsureRuntime();
        g_DefaultRuntime = shader->GetRuntime();
    }
    return shader;
}

Shader* GetClearShader()
{
    if (g_ClearShader == nullptr)
        g_ClearShader = GetBuiltinResourceManager().GetResource<Shader>("Internal-Clear.shader");
    return g_ClearShader;
}

Pallastre::RuntimeShader* GetDefaultRuntime()
{
    return g_DefaultRuntime;
}

// Pointers in live shaders are cleared before the runtime is freed. Resetting the marks lets a
// later GetErrorShader load again and makes the next Shader constructor set the maximum LOD back
// to INT_MAX.
void ReleaseDefaultRuntime()
{
    if (g_DefaultRuntime != nullptr)
    {
        // Shaders still alive must not free it, nor keep pointing at it.
        dynamic_array<Object*> shaders(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Shader>(), shaders, false);
        for (Object* shader : shaders)
            if (static_cast<Shader*>(shader)->GetRuntime() == g_DefaultRuntime)
                static_cast<Shader*>(shader)->ForgetDefaultRuntime();
        DestroyRuntime(g_DefaultRuntime);
        g_DefaultRuntime = nullptr;
    }
    g_ErrorShader = nullptr;
    g_ErrorShaderMissing = false;
    g_MaximumLODInitialized = false;
    std::lock_guard<std::mutex> guard(g_QueueLock);
    g_ReleaseQueue.clear_dealloc();
    g_RecheckQueue.clear_dealloc();
}

void Shader::ForgetDefaultRuntime()
{
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

// In the baked case the list is the whole search space, taken in order, and "Diffuse" also accepts
// a shader named "Legacy Shaders/Diffuse". Otherwise the mapper searches, and the shader found is
// added unless its ID is listed already, so repeated references leave one entry.
Shader* FindShaderForReference(const char* name, std::vector<ShaderReference>& dependencyList, bool baked)
{
    if (name == nullptr)
        return nullptr;
    if (baked)
    {
        const char* newName = FindNewShaderName(name);
        for (size_t i = 0; i < dependencyList.size(); ++i)
        {
            Shader* shader = LoadShader(dependencyList[i].instanceID);
            if (shader == nullptr)
                continue;
            // The build stores the name from the parsed form, so an unparsed shader has to be
            // built before its name can be compared.
            if (shader->NeedsParsing())
                shader->EnsureRuntime();
            const core::string& shaderName = shader->GetShaderName();
            if (shaderName == name || (newName != nullptr && shaderName == newName))
                return shader;
        }
        return nullptr;
    }
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    if (shader == nullptr)
        return nullptr;
    if (shader->NeedsParsing())
        shader->EnsureRuntime();
    for (const ShaderReference& ref : dependencyList)
        if (ref.instanceID == shader->GetInstanceID())
            return shader;
    ShaderReference ref;
    ref.instanceID = shader->GetInstanceID();
    dependencyList.push_back(ref);
    return shader;
}

void SetGlobalMaximumShaderLOD(int32_t value)
{
    if (value == Pallastre::GetGlobalMaximumLOD())
        return;
    Pallastre::SetGlobalMaximumLODValue(value);
    dynamic_array<Object*> shaders(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Shader>(), shaders, false);
    for (Object* shader : shaders)
        if (Pallastre::RuntimeShader* runtime = static_cast<Shader*>(shader)->GetRuntime())
            runtime->PostLoad(nullptr);
}

int32_t GetGlobalMaximumShaderLOD()
{
    return Pallastre::GetGlobalMaximumLOD();
}

void Shader::ReplaceRuntimeWithDefault()
{
    ReleaseRuntime();
    m_RuntimeShader = g_DefaultRuntime;
}

// Both queues are swapped out under the lock and worked through after it is released, so requests
// queued in the meantime wait for the next call. Rechecks go first because a shader left with no
// sub-shaders joins the local release list and moves to the default runtime in the same call.
void ProcessQueuedShaderChanges()
{
    dynamic_array<int32_t> recheck(kMemShader), release(kMemShader);
    {
        std::lock_guard<std::mutex> guard(g_QueueLock);
        if (g_RecheckQueue.empty() && g_ReleaseQueue.empty())
            return;
        recheck.swap(g_RecheckQueue);
        release.swap(g_ReleaseQueue);
    }
    for (int32_t id : recheck)
    {
        Shader* shader = LoadShader(id);
        if (shader == nullptr || shader->GetRuntime() == g_DefaultRuntime || shader->GetRuntime() == nullptr)
            continue;
        Pallastre::RuntimeShader* runtime = shader->GetRuntime();
        runtime->RemoveUnsupportedSubShaders();
        // The old pass pointer may refer to a sub-shader that was just removed, so it is searched
        // for again.
        if (shader->GetShadowCasterPass() != nullptr)
            shader->UpdateShadowCasterPass();
        if (runtime->subShaders.empty())
            release.push_back(id);
    }
    for (int32_t id : release)
    {
        Shader* shader = LoadShader(id);
        // A duplicate ID ends here, because its first occurrence has already put the shader on the
        // default runtime.
        if (shader == nullptr || shader->GetRuntime() == g_DefaultRuntime)
            continue;
        shader->ReplaceRuntimeWithDefault();
    }
    // One refresh of all materials covers the shaders changed above; it is not reached when both
    // queues were empty.
    RefreshMaterialsForShader(nullptr);
}

const dynamic_array<int32_t>& GetQueuedShaderReleases()
{
    return g_ReleaseQueue;
}

const dynamic_array<int32_t>& GetQueuedShaderRechecks()
{
    return g_RecheckQueue;
}

void RegisterShaderRuntimeClasses()
{
    CompleteNativeClass({&TypeContainer<Shader>::rtti, TypeOf<NamedObject>(), "Shader", "", 48, sizeof(Shader),
                         &ProduceShader, false, false, nullptr, &InitializeShaderGraphics, &CleanupShaderClass});
    RegisterScriptMapperClass();
    RegisterMaterialClass();
    // Classes outside the engine's fixed table (its indices are pinned), with IDs of ours.
    RegisterComputeShaderClass();
    RegisterShaderVariantCollectionClass();
    Pallastre::InstallSubProgramDeleter();
}
