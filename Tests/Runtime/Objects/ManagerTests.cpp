/*
 * Tests the table of global managers: loading it at startup, loading it by mask, removing
 * destroyed managers and the class expected in each slot. A fake file maps local identifiers to
 * registered objects and is installed as the loader hooks, so the loaders get instance IDs from it
 * and find the objects already in memory. The table is shared by the whole process, so the fixture
 * clears it before and after each of its tests. A manager with index n has local identifier n + 1
 * in the file.
 */
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <map>

// Declarations are enough here, because these classes only serve as arguments of TypeOf<>. The
// objects in the table are FakeGlobalManager instances that report the matching type record.
class PlayerSettings;
class TagManager;
class InputManager;
class BuildSettings;
class GraphicsSettings;
class QualitySettings;
class RuntimeInitializeOnLoadManager;
class AudioManager;
class PreloadData;

namespace
{
// A global manager object that reports one of the registered manager classes as its own.
class FakeGlobalManager : public GlobalGameManager
{
  public:
    FakeGlobalManager(MemLabel label, const TypeRecord* type) : GlobalGameManager(label), m_Type(type) {}
    const TypeRecord* GetTypeRecord() const override { return m_Type; }

  private:
    const TypeRecord* m_Type;
};

class FakePreloadData : public Object
{
  public:
    explicit FakePreloadData(MemLabel label) : Object(label) {}
    const TypeRecord* GetTypeRecord() const override { return TypeOf<PreloadData>(); }
};

Object* Register(Object* o)
{
    // The fake file hands out instance IDs and not pointers, so an object needs its ID before a
    // loader can find it.
    return Object::AllocateAndAssignInstanceID(o);
}

Object* MakeManager(const TypeRecord* type)
{
    return Register(new (TarvoObjectAllocate(sizeof(FakeGlobalManager), alignof(FakeGlobalManager), kMemBaseObject))
                        FakeGlobalManager(kMemBaseObject, type));
}

// A global managers "file": local identifier -> object, plus the assets file.
class FakeManagersFile : public ManagerLoaderHooks
{
  public:
    std::map<int64_t, Object*> managers;
    std::map<int64_t, Object*> assets;
    std::vector<int32_t> preloadList;
    std::vector<std::string> calls;
    bool completeLoadSucceeds = true;

    // Any path other than "globalgamemanagers" is looked up in the assets map. An unknown local
    // identifier gives 0, which stands for no object.
    int32_t GetInstanceIDFromPathAndLocalID(const char* path, int64_t localID) override
    {
        auto& file = std::string(path) == "globalgamemanagers" ? managers : assets;
        auto it = file.find(localID);
        return it != file.end() ? it->second->GetInstanceID() : 0;
    }
    // The pointer refers to the storage of `preloadList`, so the list must not be changed while a
    // loader is still using it.
    bool GetPreloadDataAssetInstanceIDs(Object*, const int32_t** ids, size_t* count) override
    {
        *ids = preloadList.data();
        *count = preloadList.size();
        return true;
    }
    // Loads nothing and only notes the call. The notes share one list with LoadFileCompletely,
    // which lets a test check the order of the two steps.
    void LoadObjects(const int32_t*, size_t count) override
    {
        calls.push_back("load-objects:" + std::to_string(count));
    }
    bool LoadFileCompletely(const char* path) override
    {
        calls.push_back(std::string("load-file:") + path);
        return completeLoadSucceeds;
    }
};

class ManagerTable : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ClearManagerContext();
        SetManagerLoaderHooks(&file);
        // The position in this array is the manager's index. Empty positions get no entry in the
        // file, so their lookup gives 0.
        const TypeRecord* startup[] = {TypeOf<PlayerSettings>(),
                                       TypeOf<InputManager>(),
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       TypeOf<GraphicsSettings>(),
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       TypeOf<BuildSettings>(),
                                       TypeOf<QualitySettings>()};
        for (int i = 0; i < 12; ++i)
            if (startup[i] != nullptr)
                file.managers[i + 1] = Own(MakeManager(startup[i]));
        // Local identifier 20 belongs to index 19, beyond the end of the array above, so this
        // manager is added on its own.
        file.managers[20] = Own(MakeManager(TypeOf<RuntimeInitializeOnLoadManager>()));
    }
    void TearDown() override
    {
        // The hooks point to a member of the fixture and must be gone before it is. Managers are
        // destroyed next, and the table is cleared last.
        SetManagerLoaderHooks(nullptr);
        for (Object* o : owned)
            DestroySingleObject(o);
        ClearManagerContext();
    }
    Object* Own(Object* o)
    {
        owned.push_back(o);
        return o;
    }
    FakeManagersFile file;
    std::vector<Object*> owned;
};
} // namespace

TEST_F(ManagerTable, StartupLoaderFillsTheSixEssentialManagers)
{
    EXPECT_EQ("", std::string(LoadGlobalManagersForStartup("globalgamemanagers").c_str()));
    for (int index : {kPlayerSettings, kInputManager, kBuildSettings, kGraphicsSettings, kQualitySettings,
                      kRuntimeInitializeOnLoadManager})
    {
        EXPECT_TRUE(HasManagerByIndex(index)) << index;
        EXPECT_EQ(file.managers[index + 1], GetManagerByIndex(index));
    }
    EXPECT_FALSE(HasManagerByIndex(kTagManager));
}

TEST_F(ManagerTable, StartupLoaderNamesTheFirstManagerOfTheWrongClass)
{
    // Replaces the map entry only. The input manager made in SetUp stays in `owned` and is still
    // destroyed by TearDown.
    file.managers[2] = Own(MakeManager(TypeOf<AudioManager>())); // local ID 2 should be the input manager
    const core::string error = LoadGlobalManagersForStartup("globalgamemanagers");
    EXPECT_STREQ("Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted, or built "
                 "with mismatching\r\n"
                 "editor and platform support versions.",
                 error.c_str());
    EXPECT_TRUE(HasManagerByIndex(kPlayerSettings));
    EXPECT_FALSE(HasManagerByIndex(kInputManager));
    EXPECT_FALSE(HasManagerByIndex(kBuildSettings)); // later indices are not loaded
}

TEST_F(ManagerTable, LoadAllHonoursTheMaskAndNeedsPreloadData)
{
    file.managers[4] = Own(MakeManager(TypeOf<AudioManager>()));
    // The mask has one bit per manager index. Only the audio manager is loaded although the file
    // holds others, and it stays in the table even though the call then fails for want of preload
    // data.
    EXPECT_STREQ("PreloadData is missing. It should always be there.",
                 LoadAllGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", 1u << kAudioManager).c_str());
    EXPECT_TRUE(HasManagerByIndex(kAudioManager));
    EXPECT_FALSE(HasManagerByIndex(kPlayerSettings));

    file.assets[1] =
        Own(Register(new (TarvoObjectAllocate(sizeof(FakePreloadData), alignof(FakePreloadData), kMemBaseObject))
                         FakePreloadData(kMemBaseObject)));
    file.preloadList = {11, 12, 13};
    EXPECT_STREQ("", LoadAllGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", 0xffffffffu).c_str());
    const std::vector<std::string> expected = {"load-objects:3", "load-file:globalgamemanagers.assets"};
    // The list holds no notes from the first call, which failed before reaching either hook. In
    // the second call the three preload objects are loaded before the rest of the assets file.
    EXPECT_EQ(expected, file.calls);
    EXPECT_TRUE(HasManagerByIndex(kPlayerSettings));

    file.completeLoadSucceeds = false;
    // A mask of 0 selects no manager, yet the assets file is still loaded, so its failure is
    // reported.
    EXPECT_STREQ("PlayerInitEngineGraphics: Loading game manager assets failed",
                 LoadAllGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", 0).c_str());
}

TEST_F(ManagerTable, DestroyedManagersLeaveTheTable)
{
    // Not passed to Own, because the test destroys the object itself and TearDown would destroy it
    // a second time. Placing it in two slots shows that destruction empties each slot that holds
    // it, not just the first one found.
    Object* m = MakeManager(TypeOf<AudioManager>());
    SetManagerByIndex(kAudioManager, m);
    SetManagerByIndex(kScriptMapper, m);
    EXPECT_STREQ("AudioManager", m->GetName()); // global managers are named after their class
    DestroySingleObject(m);
    EXPECT_FALSE(HasManagerByIndex(kAudioManager));
    EXPECT_FALSE(HasManagerByIndex(kScriptMapper));
}

TEST(ManagerContextTypes, RegisteredClassesFillTheirSlots)
{
    const ManagerContext& ctx = GetManagerContext();
    EXPECT_EQ(TypeOf<TagManager>(), ctx.managerTypes[kTagManager]);
    EXPECT_EQ(FindTypeByName("RenderSettings"), ctx.managerTypes[kRenderSettings]);
    // A slot whose class is not registered has a null type, so code that reads managerTypes has to
    // allow for null.
    EXPECT_EQ(nullptr, ctx.managerTypes[kNavMeshSettings]); // no such class here
    EXPECT_EQ(nullptr, ctx.managerTypes[kTarvoAdsManager]);
}
