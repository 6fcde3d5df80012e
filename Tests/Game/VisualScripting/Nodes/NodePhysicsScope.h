#pragma once
// A 3D physics manager in its slot for one test, with the physics kit started and stopped around
// it (what the casting and character-moving nodes need of a scene).
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <optional>

namespace GameTest
{
class NodePhysicsScope
{
  public:
    NodePhysicsScope()
    {
        {
            ConsoleCapture quiet;
            InitializePhysics();
        }
        m_Physics = Object::Produce(::TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Physics->ResetDefaults();
        m_Slot.emplace(kPhysicsManager, m_Physics);
    }
    ~NodePhysicsScope()
    {
        m_Slot.reset();
        DestroySingleObject(m_Physics);
        CleanupPhysics();
    }
    NodePhysicsScope(const NodePhysicsScope&) = delete;
    NodePhysicsScope& operator=(const NodePhysicsScope&) = delete;

  private:
    Object* m_Physics = nullptr;
    std::optional<ScopedManager> m_Slot;
};
} // namespace GameTest
