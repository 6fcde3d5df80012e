/*
 * Keeps a table of 29 manager slots, each with an expected type, and fills the slots of the global
 * managers from a data file. InitializeManagerContextTypes has to run before the loaders, which
 * consult the types it looks up by class name. Slot index i corresponds to local ID i + 1 in the
 * managers file, and the installed hooks turn that ID into an instance ID. The table does not own
 * its objects: clearing or overwriting a slot destroys nothing, and a manager takes itself out
 * through RemoveFromManagerTable.
 */
#include "Runtime/Objects/GameManager.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdio>

class PreloadData;

namespace
{
ManagerContext g_ManagerContext = {};
// Null until SetManagerLoaderHooks is called. The pointer is borrowed and must stay valid while a
// loader runs.
ManagerLoaderHooks* g_LoaderHooks = nullptr;

// Order must match ManagerContextIndex: entry i names the type of slot i and appears in the load
// error for that slot.
const char* const kManagerClassNames[kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "ScriptRuntimeManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "TarvoAdsManager",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "TarvoAnalyticsManager",
    "TarvoConnectSettings",
    "CrashReportManager",
    "PerformanceReportingManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

// Gives null when no hooks are installed, so callers treat that case like an object that could not
// be loaded.
Object* LoadLocalObject(const char* path, int64_t localID)
{
    if (g_LoaderHooks == nullptr)
        return nullptr;
    const int32_t id = g_LoaderHooks->GetInstanceIDFromPathAndLocalID(path, localID);
    return PPtr<Object>(id).Dereference();
}
} // namespace

GameManager::~GameManager() = default;
GlobalGameManager::~GlobalGameManager() = default;
LevelGameManager::~LevelGameManager() = default;

// Scans the whole table, as a manager does not know its slot. ReleaseBeforeDestroy calls this so
// that no slot keeps a pointer to a dying manager.
void GameManager::RemoveFromManagerTable()
{
    for (Object*& m : g_ManagerContext.managers)
        if (m == this)
            m = nullptr;
}

ManagerContext& GetManagerContext()
{
    return g_ManagerContext;
}

const char* GetManagerClassName(int index)
{
    return index >= 0 && index < kManagerCount ? kManagerClassNames[index] : nullptr;
}

void InitializeManagerContextTypes()
{
    for (int i = 0; i < kManagerCount; ++i)
        g_ManagerContext.managerTypes[i] = FindTypeByName(kManagerClassNames[i], 0);
}

// Empties the object slots only; the looked-up types stay, so managers can be loaded again without
// another type lookup.
void ClearManagerContext()
{
    for (Object*& m : g_ManagerContext.managers)
        m = nullptr;
}

// No range check: index must be 0 to 28, unlike GetManagerClassName, which answers null outside
// that range.
Object* GetManagerByIndex(int index)
{
    return g_ManagerContext.managers[index];
}

bool HasManagerByIndex(int index)
{
    return g_ManagerContext.managers[index] != nullptr;
}

void SetManagerByIndex(int index, Object* manager)
{
    g_ManagerContext.managers[index] = manager;
}

void SetManagerLoaderHooks(ManagerLoaderHooks* hooks)
{
    NoteSeamInstalled("SetManagerLoaderHooks", hooks != nullptr);
    g_LoaderHooks = hooks;
}

core::string LoadGlobalManagersForStartup(const char* path)
{
    static const int kStartupIndices[] = {kPlayerSettings,   kInputManager,    kBuildSettings,
                                          kGraphicsSettings, kQualitySettings, kRuntimeInitializeOnLoadManager};
    for (int index : kStartupIndices)
    {
        // For kBuildSettings, index 10, the object is local ID 11 and has to derive from the type
        // found for "BuildSettings".
        const TypeRecord* expected = g_ManagerContext.managerTypes[index];
        Object* o = LoadLocalObject(path, index + 1);
        if (o != nullptr && expected != nullptr && o->IsDerivedFrom<GlobalGameManager>() && o->IsDerivedFrom(expected))
        {
            g_ManagerContext.managers[index] = o;
            continue;
        }
        // A manager whose class is not built yet (a stub without factory) cannot be in the data:
        // its index is skipped.
        if (o == nullptr && (expected == nullptr || expected->factory == nullptr))
        {
            g_ManagerContext.managers[index] = nullptr;
            continue;
        }
        // Reached when a buildable class gave no object or when the object has the wrong type. The
        // slot is emptied and loading stops here; slots filled in earlier rounds keep their
        // managers.
        g_ManagerContext.managers[index] = nullptr;
        char text[512];
        snprintf(text, sizeof text,
                 "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with "
                 "mismatching\r\neditor and "
                 "platform support versions.",
                 kManagerClassNames[index], index);
        return core::string(text);
    }
    return core::string();
}

core::string LoadAllGlobalManagers(const char* path, const char* assetsPath, uint32_t indexMask)
{
    for (int i = 0; i < kGlobalManagerCount; ++i)
    {
        // Bit i selects slot i, so a mask of 0x401 loads slots 0 and 10. Slots left out keep what
        // they hold.
        if ((indexMask & (1u << i)) == 0 || g_ManagerContext.managerTypes[i] == nullptr)
            continue;
        Object* o = LoadLocalObject(path, i + 1);
        // A manager that fails to load leaves its slot null without ending the load, unlike at
        // start-up.
        g_ManagerContext.managers[i] = (o != nullptr && o->IsDerivedFrom<GlobalGameManager>()) ? o : nullptr;
    }
    Object* preload = LoadLocalObject(assetsPath, 1);
    // Also covers absent hooks: LoadLocalObject then returned null, so the hook calls below are
    // reached only with hooks installed.
    if (preload == nullptr || !preload->IsDerivedFrom<PreloadData>())
        return core::string("PreloadData is missing. It should always be there.");
    const int32_t* ids = nullptr;
    size_t count = 0;
    // The listed assets are loaded before the rest of the file; an empty list is no error.
    if (g_LoaderHooks->GetPreloadDataAssetInstanceIDs(preload, &ids, &count) && count > 0)
        g_LoaderHooks->LoadObjects(ids, count);
    if (!g_LoaderHooks->LoadFileCompletely(assetsPath))
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");
    return core::string();
}

void RegisterClass_GameManager()
{
    RegisterNativeClass({&TypeContainer<GameManager>::rtti, TypeOf<Object>(), "GameManager", "", 9, sizeof(GameManager),
                         nullptr, true, false, nullptr, nullptr, nullptr});
}

void RegisterClass_GlobalGameManager()
{
    RegisterNativeClass({&TypeContainer<GlobalGameManager>::rtti, TypeOf<GameManager>(), "GlobalGameManager", "", 6,
                         sizeof(GlobalGameManager), nullptr, true, false, nullptr, nullptr, nullptr});
}

void RegisterClass_LevelGameManager()
{
    RegisterNativeClass({&TypeContainer<LevelGameManager>::rtti, TypeOf<GameManager>(), "LevelGameManager", "", 3,
                         sizeof(LevelGameManager), nullptr, true, false, nullptr, nullptr, nullptr});
}
