#pragma once
// Scene files for the scene-loading tests and benchmarks: game objects with transforms written by
// the engine's own writer, and the environment a scene load needs (persistent manager, build
// settings, current directory, scene manager).
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Runtime/Persistence/WriteObjectsToFile.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Writes `roots` root game objects named "<prefix><i>", each with one child "<prefix><i>.child"
// and `extraComponents` RecordingComponents on the root.
inline void WriteSceneFile(const std::string& path, const std::string& prefix, int roots, int extraComponents = 0)
{
    std::vector<GameObject*> made;
    std::vector<std::pair<Object*, int64_t>> objects;
    int64_t pathID = 1;
    for (int i = 0; i < roots; ++i)
    {
        GameObject* root = MakeGameObject((prefix + std::to_string(i)).c_str(), false);
        GameObject* child = MakeGameObject((prefix + std::to_string(i) + ".child").c_str(), false);
        child->QueryTransform()->SetParent(root->QueryTransform(), Transform::kLocalPositionStays);
        objects.push_back({root, pathID++});
        objects.push_back({root->QueryTransform(), pathID++});
        for (int c = 0; c < extraComponents; ++c)
            objects.push_back({AddComponent<RecordingComponent>(root), pathID++});
        objects.push_back({child, pathID++});
        objects.push_back({child->QueryTransform(), pathID++});
        made.push_back(root);
    }
    WriteObjectsToFile(path, objects);
    for (GameObject* go : made)
        DestroyGameObjectTree(go);
}

// Suites that use the scene helpers complete the build settings class, as the registration unit does.
inline const bool g_SceneSuiteBuildSettingsClass = AddSuiteClassList(&RegisterClass_BuildSettings);

// Build settings in manager slot 10 for one scope.
class ScopedBuildSettings
{
  public:
    explicit ScopedBuildSettings(std::initializer_list<const char*> scenes)
    {
        m_Settings = static_cast<BuildSettings*>(
            Object::Produce(TypeOf<BuildSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* scene : scenes)
            m_Settings->scenes.push_back(core::string(scene));
        m_Settings->OnAfterLoad(0);
        m_Previous = GetManagerByIndexUnchecked(kBuildSettings);
        SetManagerByIndex(kBuildSettings, m_Settings);
    }
    ~ScopedBuildSettings()
    {
        SetManagerByIndex(kBuildSettings, m_Previous);
        DestroySingleObject(m_Settings);
    }
    ScopedBuildSettings(const ScopedBuildSettings&) = delete;
    ScopedBuildSettings& operator=(const ScopedBuildSettings&) = delete;

  private:
    BuildSettings* m_Settings;
    Object* m_Previous;
};

// Destroys every game object still alive (objects the scenes loaded or the test made).
inline void DestroyAllGameObjects()
{
    std::vector<Object*> all;
    FindObjectsOfType(TypeOf<GameObject>(), all, true);
    std::vector<int32_t> ids;
    for (Object* o : all)
        ids.push_back(o->GetInstanceID());
    for (int32_t id : ids)
    {
        auto* go = static_cast<GameObject*>(InstanceIDToObjectNoLoad(id));
        if (go == nullptr)
            continue;
        const Transform* t = go->QueryTransform();
        if (t == nullptr || t->GetParent() == nullptr)
        {
            go->SetIsPersistent(false);
            DestroyGameObjectTree(go);
        }
    }
}
