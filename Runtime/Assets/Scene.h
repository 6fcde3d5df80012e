#pragma once
// A scene: its identity (handle, path, build index), its load state, its four level managers and
// the list of its root transforms. Scenes are reference-counted: the scene manager's list, its
// list of loading scenes and every load operation hold a reference each.
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/SceneRootList.h"
#include "Runtime/Serialization/HideFlags.h"

#include <cstdint>

class Transform;

enum SceneLoadingMode : int32_t
{
    kSceneLoadSingle = 0,     // a script's non-additive load
    kSceneLoadAdditive = 1,   // keeps everything loaded
    kSceneLoadFirstScene = 2, // the player's load of the first scene at start-up
};

enum SceneState : int32_t
{
    kSceneNotLoaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
};

// Hide flag that marks, during a single load, what the DontDestroyOnLoad scene keeps.
constexpr uint32_t kSceneLoadKeepHideFlag = kHideFlagDontSaveInEditor;

class TarvoScene
{
  public:
    // Occlusion culling, render, lightmap and navigation-mesh settings, in manager-table order.
    static constexpr int kLevelManagerCount = 4;

    // The handle comes from the instance-ID counter; the name is the path's last component
    // without its extension.
    TarvoScene(const core::string& path, const core::string& sharedAssetsPath, int32_t buildIndex, MemLabel label);
    TarvoScene(const TarvoScene&) = delete;
    TarvoScene& operator=(const TarvoScene&) = delete;

    void Retain() { __atomic_add_fetch(&m_RefCount, 1, __ATOMIC_SEQ_CST); }
    // Deletes the scene (under its memory label) with the last reference.
    virtual void Release();
    int32_t GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_SEQ_CST); }

    int32_t GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    MemLabel GetMemoryLabel() const { return m_Label; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    SceneState GetState() const { return m_State; }
    void SetState(SceneState state) { m_State = state; }
    void SetName(const char* name) { m_Name = name; }

    // Instance IDs of the level managers; 0 = none.
    int32_t GetLevelManager(int kind) const { return m_LevelManagers[kind]; }
    void SetLevelManager(int kind, int32_t instanceID) { m_LevelManagers[kind] = instanceID; }
    // Destroys the live level managers and clears the slots.
    void DestroyLevelManagers();
    // Fills every empty slot whose class the player has with a new manager at its defaults.
    void CreateDefaultLevelManagers();
    // Puts the managers into the manager table (entries 25 to 28).
    void InstallLevelManagers() const;

    SceneRootList& GetRoots() { return m_Roots; }
    const SceneRootList& GetRoots() const { return m_Roots; }
    // Appends a root that is in no list yet (a listed root stays where it is).
    void AddRootTransform(Transform& root);
    static void RemoveRootTransform(Transform& root);

    // Use Release.
    virtual ~TarvoScene();

  private:
    int32_t m_RefCount = 1;
    int32_t m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    MemLabel m_Label;
    int32_t m_BuildIndex;
    SceneState m_State = kSceneNotLoaded;
    int32_t m_LevelManagers[kLevelManagerCount] = {};
    SceneRootList m_Roots;
};
