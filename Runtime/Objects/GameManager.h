#pragma once
// Game managers: the three abstract manager bases, the fixed 29-slot manager table and the two
// start-up loaders of the global managers file.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/Object.h"

#include <cstddef>
#include <cstdint>

class GameManager : public Object
{
    TARVO_DECLARE_OBJECT_CLASS(GameManager, Object)
  public:
    explicit GameManager(MemLabel label) : Object(label) {}
    ~GameManager() override;

    void ReleaseBeforeDestroy() override { RemoveFromManagerTable(); }

    virtual bool ManagerFlag() const { return true; }
    virtual void NetworkShutdown() {}
    virtual void NetworkUpdate() {}

    void RemoveFromManagerTable();
};

class GlobalGameManager : public GameManager
{
    TARVO_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
  public:
    explicit GlobalGameManager(MemLabel label) : GameManager(label) {}
    ~GlobalGameManager() override;
    // A global manager is named after its class.
    const char* GetName() const override { return GetTypeRecord()->className; }
};

class LevelGameManager : public GameManager
{
    TARVO_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
  public:
    explicit LevelGameManager(MemLabel label) : GameManager(label) {}
    ~LevelGameManager() override;
    const char* GetName() const override { return GetTypeRecord()->className; }
};

enum ManagerContextIndex
{
    kPlayerSettings = 0,
    kInputManager = 1,
    kTagManager = 2,
    kAudioManager = 3,
    kScriptMapper = 4,
    kScriptRuntimeManager = 5,
    kGraphicsSettings = 6,
    kTimeManager = 7,
    kDelayedCallManager = 8,
    kPhysicsManager = 9,
    kBuildSettings = 10,
    kQualitySettings = 11,
    kResourceManager = 12,
    kNetworkManager = 13,
    kMasterServerInterface = 14,
    kNavMeshProjectSettings = 15,
    kPhysics2DSettings = 16,
    kTarvoAdsManager = 17,
    kClusterInputManager = 18,
    kRuntimeInitializeOnLoadManager = 19,
    kCloudWebServicesManager = 20,
    kTarvoAnalyticsManager = 21,
    kTarvoConnectSettings = 22,
    kCrashReportManager = 23,
    kPerformanceReportingManager = 24,
    kGlobalManagerCount = 25,
    kOcclusionCullingSettings = 25,
    kRenderSettings = 26,
    kLightmapSettings = 27,
    kNavMeshSettings = 28,
    kManagerCount = 29,
};

struct ManagerContext
{
    Object* managers[kManagerCount];
    const TypeRecord* managerTypes[kManagerCount];
};

ManagerContext& GetManagerContext();
// Class names of the table's slots, in index order.
const char* GetManagerClassName(int index);
void InitializeManagerContextTypes();
void ClearManagerContext();

inline Object* GetManagerByIndexUnchecked(int index)
{
    return GetManagerContext().managers[index];
}
Object* GetManagerByIndex(int index);
bool HasManagerByIndex(int index);
void SetManagerByIndex(int index, Object* manager);

// The persistent manager's answers the loaders need, installed by the persistent manager.
class ManagerLoaderHooks
{
  public:
    virtual ~ManagerLoaderHooks() = default;
    virtual int32_t GetInstanceIDFromPathAndLocalID(const char* path, int64_t localID) = 0;
    // Instance IDs of the assets a PreloadData object lists; false when the object is none.
    virtual bool GetPreloadDataAssetInstanceIDs(Object* preloadData, const int32_t** ids, size_t* count) = 0;
    virtual void LoadObjects(const int32_t* ids, size_t count) = 0;
    // True on success.
    virtual bool LoadFileCompletely(const char* path) = 0;
};
void SetManagerLoaderHooks(ManagerLoaderHooks* hooks);

// Both return the error text, empty on success; neither logs.
core::string LoadGlobalManagersForStartup(const char* path);
core::string LoadAllGlobalManagers(const char* path, const char* assetsPath, uint32_t indexMask);
