#include "Managed/TarvoEngine/SceneManagement.h"

#include "Platform/Qorvex/Box.h"

using TarvoEngine::SceneManagement::LoadSceneMode;
using TarvoEngine::SceneManagement::Scene;
using TarvoEngine::SceneManagement::SceneManager;

QV_DEFINE_ENUM(TarvoEngine::SceneManagement::LoadSceneMode, "TarvoEngine.SceneManagement", "LoadSceneMode",
               qv::g_Int32Type, {{0, "Single"}, {1, "Additive"}})

QV_DEFINE_STRUCT(TarvoEngine::SceneManagement::Scene, "TarvoEngine.SceneManagement", "Scene", qv::kTypeAttrPublic)
{
    t.Field("m_Handle", &Scene::m_Handle, qv::kFieldAttrPrivate);
}

QV_DEFINE_TYPE(TarvoEngine::SceneManagement::SceneManager, "TarvoEngine.SceneManagement", "SceneManager")
{
    t.Method<&SceneManager::Internal_SceneLoaded>("Internal_SceneLoaded", qv::kMethodAttrPrivate);
    t.Method<&SceneManager::Internal_SceneUnloaded>("Internal_SceneUnloaded", qv::kMethodAttrPrivate);
    t.Method<&SceneManager::Internal_ActiveSceneChanged>("Internal_ActiveSceneChanged", qv::kMethodAttrPrivate);
}

namespace TarvoEngine::SceneManagement
{
bool Scene::Equals(qv::Ref<System::Object> other) const
{
    if (other.IsNull() || other->GetClass() != qv::TypeOf<Scene>())
        return false;
    return qv::Unbox<Scene>(other).m_Handle == m_Handle;
}

void SceneManager::LoadScene(qv::Ref<System::String> sceneName, LoadSceneMode mode)
{
    LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode::Additive, true);
}
void SceneManager::LoadScene(int32_t sceneBuildIndex, LoadSceneMode mode)
{
    LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, mode == LoadSceneMode::Additive, true);
}
qv::Ref<AsyncOperation> SceneManager::LoadSceneAsync(qv::Ref<System::String> sceneName, LoadSceneMode mode)
{
    return LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode::Additive, false);
}
qv::Ref<AsyncOperation> SceneManager::LoadSceneAsync(int32_t sceneBuildIndex, LoadSceneMode mode)
{
    return LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, mode == LoadSceneMode::Additive, false);
}

void SceneManager::add_sceneLoaded(qv::Ref<SceneLoadedAction> handler)
{
    qv::CasUpdate(S().sceneLoaded,
                  [&](qv::Ref<SceneLoadedAction> current) { return qv::Combine<SceneLoadedAction>(current, handler); });
}
void SceneManager::remove_sceneLoaded(qv::Ref<SceneLoadedAction> handler)
{
    qv::CasUpdate(S().sceneLoaded,
                  [&](qv::Ref<SceneLoadedAction> current) { return qv::Remove<SceneLoadedAction>(current, handler); });
}

void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    if (qv::Ref<SceneLoadedAction> handler = S().sceneLoaded; !handler.IsNull())
        handler->Invoke(scene, mode);
}
void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (qv::Ref<SceneUnloadedAction> handler = S().sceneUnloaded; !handler.IsNull())
        handler->Invoke(scene);
}
void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    if (qv::Ref<ActiveSceneChangedAction> handler = S().activeSceneChanged; !handler.IsNull())
        handler->Invoke(previousActiveScene, newActiveScene);
}
} // namespace TarvoEngine::SceneManagement
