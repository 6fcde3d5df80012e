#pragma once
// A 2D physics world for one test (the manager in the module's slot, default settings), and test
// boxes in it: what the 2D casting nodes need of a scene. Including it registers the 2D module's
// classes with the suite (once, however many test files include it), whose settings class makes
// the world once for the run.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Physics2D/TestCollider2D.h"

#include <memory>
#include <optional>

namespace GameTest
{
inline const bool s_NodePhysics2DClasses = AddSuiteClassList(&RegisterPhysics2DClasses);

class NodePhysics2DScope
{
  public:
    NodePhysics2DScope() : m_Manager(std::make_unique<Physics2DManager>())
    {
        m_Module.emplace(&SetPhysics2DModule, m_Manager.get(), GetPhysics2DModule());
        m_Settings = static_cast<Physics2DSettings*>(
            Object::Produce(::TypeOf<Physics2DSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->ResetDefaults();
        m_SettingsSlot.emplace(kPhysics2DSettings, m_Settings);
    }
    ~NodePhysics2DScope()
    {
        m_SettingsSlot.reset();
        DestroySingleObject(m_Settings);
        m_Module.reset();
        m_Manager.reset();
    }
    NodePhysics2DScope(const NodePhysics2DScope&) = delete;
    NodePhysics2DScope& operator=(const NodePhysics2DScope&) = delete;

    // A 2D box of half extent `halfSize` on `go`, at the object's place.
    static void AddBox(const qv::Ref<TarvoEngine::GameObject>& go, float halfSize)
    {
        auto* native = static_cast<GameObject*>(GetCachedNativePointer(go.get()));
        auto* collider = static_cast<TestCollider2D*>(AddComponent(*native, ::TypeOf<TestCollider2D>()));
        collider->kind = TestCollider2D::kBox;
        collider->size = halfSize;
        collider->Recreate(nullptr);
    }

  private:
    std::unique_ptr<Physics2DManager> m_Manager;
    std::optional<ScopedGlobal<IPhysics2D*>> m_Module;
    Physics2DSettings* m_Settings = nullptr;
    std::optional<ScopedManager> m_SettingsSlot;
};
} // namespace GameTest
