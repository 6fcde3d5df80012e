#pragma once
// Scenes as scripts see them: the Scene value (the engine's handle), the load modes, and the
// scene manager's loads by name or build index and its notifications. The engine calls the
// Internal_* methods by name; natives in Runtime/Bindings/SceneBindings.cpp.
#include "Managed/TarvoEngine/YieldInstructions.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Runtime.h"

namespace TarvoEngine::SceneManagement
{
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};

// A scene by its engine handle; 0 is no scene.
struct Scene
{
    QV_STRUCT(Scene)
    int32_t m_Handle;

    int32_t get_handle() const { return m_Handle; }
    int32_t GetHashCode() const { return m_Handle; }
    // False unless `other` is a boxed Scene (exactly) with the same handle.
    bool Equals(qv::Ref<System::Object> other) const;
};
} // namespace TarvoEngine::SceneManagement

QV_ENUM(TarvoEngine::SceneManagement::LoadSceneMode, "TarvoEngine.SceneManagement", "LoadSceneMode")

// The members of SceneManager, from SceneManagement.api.
#include "Managed/TarvoEngine/SceneManagement.api.h"

namespace TarvoEngine::SceneManagement
{
using SceneLoadedAction = System::Action<Scene, LoadSceneMode>;
using SceneUnloadedAction = System::Action<Scene>;
using ActiveSceneChangedAction = System::Action<Scene, Scene>;

#define SCENEMANAGER_STATICS(F)                                                                                        \
    F(private, qv::Ref<SceneLoadedAction>, sceneLoaded, )                                                              \
    F(public, qv::Ref<SceneUnloadedAction>, sceneUnloaded, )                                                           \
    F(public, qv::Ref<ActiveSceneChangedAction>, activeSceneChanged, )
class SceneManager : public System::Object
{
    QV_CLASS(SceneManager, System::Object)
    QV_STATICS(SceneManager, SCENEMANAGER_STATICS)
    QV_API_TarvoEngine_SceneManagement_SceneManager
        // Loads that complete in the next frame; a refused load has been logged by the engine. Any
        // mode other than Additive is a single load.
        static void
        LoadScene(qv::Ref<System::String> sceneName, LoadSceneMode mode = LoadSceneMode::Single);
    static void LoadScene(int32_t sceneBuildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Background loads: the operation, or null when the load did not start.
    static qv::Ref<AsyncOperation> LoadSceneAsync(qv::Ref<System::String> sceneName,
                                                  LoadSceneMode mode = LoadSceneMode::Single);
    static qv::Ref<AsyncOperation> LoadSceneAsync(int32_t sceneBuildIndex, LoadSceneMode mode = LoadSceneMode::Single);

    static void add_sceneLoaded(qv::Ref<SceneLoadedAction> handler);
    static void remove_sceneLoaded(qv::Ref<SceneLoadedAction> handler);

    // Called by the engine.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);
};
} // namespace TarvoEngine::SceneManagement
