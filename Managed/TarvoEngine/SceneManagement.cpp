/*
 * Registers the Scene value with the runtime, its handle as a private field, and decides equality
 * for scenes that arrive boxed as objects.
 */
#include "Managed/TarvoEngine/SceneManagement.h"

#include "Platform/Qorvex/Box.h"

using TarvoEngine::SceneManagement::LoadSceneMode;
using TarvoEngine::SceneManagement::Scene;

QV_DEFINE_STRUCT(TarvoEngine::SceneManagement::Scene, "TarvoEngine.SceneManagement", "Scene", qv::kTypeAttrPublic)
{
    t.Field("m_Handle", &Scene::m_Handle, qv::kFieldAttrPrivate);
}

namespace TarvoEngine::SceneManagement
{
bool Scene::Equals(qv::Ref<System::Object> other) const
{
    // The class test has to come before the unboxing, which reads the object as a Scene.
    if (other.IsNull() || other->GetClass() != qv::TypeOf<Scene>())
        return false;
    return qv::Unbox<Scene>(other).m_Handle == m_Handle;
}
} // namespace TarvoEngine::SceneManagement

// The forwarding methods generated from SceneManagement.api.
#include "Managed/TarvoEngine/SceneManagement.api.inc"
