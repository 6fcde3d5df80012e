#pragma once
// Scenes as scripts see them: the Scene value (the engine's handle), the load modes, and the
// scene manager's loads by name or build index and its notifications. The engine calls the
// Internal_* raisers through their typed callers (SceneManagement.raisers.h); natives in
// Runtime/Bindings/ResourceBindings.cpp.
#include "Managed/TarvoEngine/YieldInstructions.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Runtime.h"

namespace TarvoEngine::SceneManagement
{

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

// SceneManager, whole from SceneManagement.api.
#include "Managed/TarvoEngine/SceneManagement.api.h"
