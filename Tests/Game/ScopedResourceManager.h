#pragma once
// The resource manager in its manager slot for one scope: its class registered, one made and put
// in the slot; on leaving, the slot emptied, the manager destroyed and the class record restored.
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Tests/Common/ObjectScopes.h"

#include <optional>

namespace GameTest
{
class ScopedResourceManager
{
  public:
    ScopedResourceManager() : m_SavedType(::TypeContainer<ResourceManager>::rtti)
    {
        RegisterClass_ResourceManager();
        m_Manager = static_cast<ResourceManager*>(
            Object::Produce(::TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Slot.emplace(kResourceManager, m_Manager);
    }
    ~ScopedResourceManager()
    {
        m_Slot.reset();
        DestroySingleObject(m_Manager);
        ::TypeContainer<ResourceManager>::rtti = m_SavedType;
    }
    ScopedResourceManager(const ScopedResourceManager&) = delete;
    ScopedResourceManager& operator=(const ScopedResourceManager&) = delete;
    ResourceManager* Manager() const { return m_Manager; }

  private:
    TypeRecord m_SavedType;
    ResourceManager* m_Manager = nullptr;
    std::optional<ScopedManager> m_Slot;
};
} // namespace GameTest
