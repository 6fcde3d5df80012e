/*
 * Ties a script asset, stored as assembly, namespace and class name, to the shared cache of the
 * managed class with those names. The names come from Transfer or from Init, and
 * RebuildScriptCache then looks the class up and swaps the asset's counted cache reference, so the
 * names must be in place before OnAfterLoad or PrepareLoadedData runs. Init also enters the
 * asset's instance ID in a sorted list shared by the whole file. The lookups by name and by class
 * walk that list, turn each ID back into an asset and compare.
 */
#include "Runtime/Scripting/GameScript.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <cstring>

namespace
{
// The instance IDs of every initialised script asset, ascending.
dynamic_array<int32_t> g_InitializedScriptIDs(kMemScriptManager);

// Keeps the list sorted and free of duplicates, so calling Init twice on one asset is harmless.
// With {-20, 5, 9}, adding 7 finds the position of 9 and inserts before it, while adding 5 changes
// nothing. ID 0 is not an asset and is ignored.
void AddInitializedScriptID(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    int32_t* at = std::lower_bound(g_InitializedScriptIDs.begin(), g_InitializedScriptIDs.end(), instanceID);
    if (at != g_InitializedScriptIDs.end() && *at == instanceID)
        return;
    g_InitializedScriptIDs.insert(at, instanceID);
}

// The class a script asset names: the class library for "mscorlib.dll", else the first opened
// assembly of that file name holding it.
ScriptingClassPtr FindScriptAssetClass(const core::string& assemblyName, const core::string& classNamespace,
                                       const core::string& className)
{
    // Without a script manager there is no class to find. RebuildScriptCache then ends with no
    // cache at all, because GetOrCreateScriptCache also needs the manager.
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    return manager != nullptr
               ? manager->FindClassInAssembly(assemblyName.c_str(), classNamespace.c_str(), className.c_str())
               : nullptr;
}

// An ID in the list may no longer lead to an object, or may lead to one of another type; both give
// null. The type test has to come before the cast.
GameScript* ResolveScriptAsset(int32_t instanceID)
{
    Object* o = InstanceIDToObjectThreadSafe(instanceID, 0);
    return o != nullptr && o->IsDerivedFrom<GameScript>() ? static_cast<GameScript*>(o) : nullptr;
}

// Node meta flag of the script asset's stored fields.
constexpr uint32_t kScriptAssetFieldMetaFlag = 0x10;
} // namespace

GameScript::GameScript(MemLabel label) : TextAsset(label) {}

GameScript::~GameScript()
{
    // Normally released before destruction; never leak a reference.
    ReleaseScriptCache();
}

void GameScript::ReleaseBeforeDestroy()
{
    // Leaves m_ScriptCache null, so the destructor's own call finds nothing more to release.
    ReleaseScriptCache();
    TextAsset::ReleaseBeforeDestroy();
}

void GameScript::OnAfterLoad(uint32_t mode)
{
    TextAsset::OnAfterLoad(mode);
    // CreateGameScriptForClass passes 4, and 4 & 2 is 0, so the cache is built; a mode of 2 or 6
    // leaves it as it was.
    if ((mode & 2) == 0)
        RebuildScriptCache();
}

void GameScript::PrepareLoadedData()
{
    // Running this as well as OnAfterLoad does no harm: for an unchanged class the same cache
    // comes back and its count ends where it began.
    RebuildScriptCache();
}

// Only stores the values. The cache still belongs to the former names until RebuildScriptCache
// runs.
void GameScript::Init(const core::string& text, const core::string& className, const core::string& classNamespace,
                      const core::string& assemblyName, bool isEditorScript)
{
    SetScriptText(text);
    m_ClassName = className;
    m_Namespace = classNamespace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = SerializedHash128();
    AddInitializedScriptID(GetInstanceID());
}

void GameScript::InitFromClass(ScriptingClassPtr klass)
{
    // A null class, or a name the backend can't give, turns into an empty string, so the asset is
    // always left with valid strings.
    const char* name = klass != nullptr ? ScriptingClassGetName(klass) : nullptr;
    const char* ns = klass != nullptr ? ScriptingClassGetNamespace(klass) : nullptr;
    ScriptingImagePtr image = klass != nullptr ? ScriptingClassGetImage(klass) : nullptr;
    const char* assembly = image != nullptr ? ScriptingImageGetFileName(image) : nullptr;
    Init(core::string(), core::string(name != nullptr ? name : ""), core::string(ns != nullptr ? ns : ""),
         core::string(assembly != nullptr ? assembly : ""), false);
}

void GameScript::RebuildScriptCache()
{
    ScriptingClassPtr klass = FindScriptAssetClass(m_AssemblyName, m_Namespace, GetScriptClassName());
    // The pointer comes back without a reference for this asset, hence the AddRef below. When no
    // class was found but a manager exists, this is the shared cache for the null class, not null.
    // A changed m_ExecutionOrder reaches the cache only through this call.
    GameScriptCache* cache = GetOrCreateScriptCache(klass, this, m_ExecutionOrder);
    // Referenced before the old one goes, so a rebuild of the same class never frees its cache.
    if (cache != nullptr)
        cache->AddRef();
    ReleaseScriptCache();
    m_ScriptCache = cache;
}

void GameScript::ReleaseScriptCache()
{
    // The member is cleared before the release, so the asset never points at a cache that may just
    // have been freed, and a second call does nothing.
    GameScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    if (cache != nullptr)
        cache->Release();
}

ScriptingClassPtr GameScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

// An asset that has no cache and one whose class was not found give different answers: the latter
// has a cache of kind kScriptTypeMissing.
int GameScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

core::string GameScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    core::string full = m_Namespace;
    full += ".";
    full += m_ClassName;
    return full;
}

// -------------------------------------------------------------------------------------------------
// Serialization

template <typename TransferFunction> void GameScript::TransferOldAssemblyIdentifier(TransferFunction& transfer)
{
    // Reads the older single identifier and derives the assembly name from it. Transfer calls this
    // after the namespace and assembly fields, so what is set here replaces what they held.
    ConversionFunction converter = nullptr;
    const int r = transfer.BeginTransfer("m_AssemblyIdentifier", "string", &converter, 0);
    // At 0 nothing was begun, so EndTransfer must not be called. Any other result needs it, but
    // only a positive one has a string to read; a negative one leaves the names untouched.
    if (r == 0)
        return;
    core::string identifier;
    if (r > 0)
        TransferValueContents(identifier, transfer);
    transfer.EndTransfer();
    if (r < 0)
        return;
    if (identifier == "Tarvo Engine Special")
    {
        m_AssemblyName = "TarvoEngine.dll";
        m_Namespace = "TarvoEngine";
    }
    else if (identifier == "Tarvo Editor Special")
    {
        m_AssemblyName = "TarvoEditor.dll";
        m_Namespace = "TarvoEditor";
    }
    else
    {
        // "CSharp" becomes "Assembly - CSharp.dll". The namespace keeps the value read before,
        // unlike in the two special cases.
        m_AssemblyName = "Assembly - ";
        m_AssemblyName += identifier;
        m_AssemblyName += ".dll";
    }
}

template <typename TransferFunction> void GameScript::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    // The text asset's own fields stay empty and are not stored for script assets.
    NamedObject::Transfer(transfer);
    // These fields hold no object references, so a pass that only remaps references can skip them.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptAssetFieldMetaFlag);
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptAssetFieldMetaFlag);
        transfer.Transfer(m_ClassName, "m_ClassName", kScriptAssetFieldMetaFlag);
        transfer.Transfer(m_Namespace, "m_Namespace", kScriptAssetFieldMetaFlag);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptAssetFieldMetaFlag);
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            if (transfer.IsVersionSmallerOrEqual(1))
                TransferOldAssemblyIdentifier(transfer);
        }
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kNotEditableMetaFlag);
    }
}

TARVO_IMPLEMENT_TRANSFERS(GameScript)

// -------------------------------------------------------------------------------------------------
// Creation and lookups

namespace
{
Object* ProduceGameScript(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(GameScript), 16, label)) GameScript(label);
}
} // namespace

void RegisterClass_GameScript()
{
    CompleteNativeClass({&TypeContainer<GameScript>::rtti, TypeOf<TextAsset>(), "GameScript", "", 115,
                         sizeof(GameScript), &ProduceGameScript, false, false, nullptr, nullptr, nullptr});
}

// The class serves only to supply names; OnAfterLoad(4) looks it up again by them. That is why
// InitFromClass has to come first. Returns null when the object can't be produced.
GameScript* CreateGameScriptForClass(ScriptingClassPtr klass)
{
    Object* o = Object::Produce(TypeOf<GameScript>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (o == nullptr)
        return nullptr;
    GameScript* script = static_cast<GameScript*>(o);
    script->ResetDefaults();
    script->InitFromClass(klass);
    script->OnAfterLoad(4);
    return script;
}

GameScript* FindScriptByClassName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // "Game.UI.Menu" splits into the class "Menu" and a namespace of length 7, "Game.UI". A bare
    // "Menu" matches in any namespace, while ".Menu" matches only a class without one.
    const char* dot = strrchr(name, '.');
    const char* className = dot != nullptr ? dot + 1 : name;
    const size_t nsLength = dot != nullptr ? size_t(dot - name) : 0;
    // Copied: resolving may load assets and change the list.
    dynamic_array<int32_t> ids(g_InitializedScriptIDs, kMemTempAlloc);
    for (int32_t id : ids)
    {
        GameScript* script = ResolveScriptAsset(id);
        if (script == nullptr || script->GetScriptClassName() != className)
            continue;
        if (dot == nullptr)
            return script;
        const core::string& ns = script->GetNamespace();
        // Comparing the lengths first keeps "Game" from matching "Game.UI" and keeps memcmp within
        // both strings.
        if (ns.size() == nsLength && memcmp(ns.c_str(), name, nsLength) == 0)
            return script;
    }
    return nullptr;
}

GameScript* FindScriptByClass(ScriptingClassPtr klass)
{
    dynamic_array<int32_t> ids(g_InitializedScriptIDs, kMemTempAlloc);
    for (int32_t id : ids)
    {
        GameScript* script = ResolveScriptAsset(id);
        // GetClass gives null for an asset without a cache or with a missing class, so a null
        // klass finds the first such asset.
        if (script != nullptr && script->GetClass() == klass)
            return script;
    }
    return nullptr;
}

// The pointer leads into the live list, so it is good only until an ID is added or the list is
// cleared.
const int32_t* GetInitializedScriptIDs(size_t* count)
{
    *count = g_InitializedScriptIDs.size();
    return g_InitializedScriptIDs.data();
}

void ClearInitializedScriptIDs()
{
    // The assets themselves stay alive, but the lookups can't find them until Init lists them
    // again.
    g_InitializedScriptIDs.clear_dealloc();
}
