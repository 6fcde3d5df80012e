#pragma once
// The physics world of the bindings' tests that run the real physics module.
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <gtest/gtest.h>

// The kit, its scene and a physics manager for one test; game objects go first.
class PhysicsWorld : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        {
            ConsoleCapture quiet;
            InitializePhysics();
        }
        ASSERT_TRUE(IsPhysicsAvailable());
        m_Previous = GetManagerByIndex(kPhysicsManager);
        m_Manager = Object::Produce(::TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Manager->ResetDefaults();
        SetManagerByIndex(kPhysicsManager, m_Manager);
    }
    void TearDown() override
    {
        QueryFixture::TearDown();
        SetManagerByIndex(kPhysicsManager, m_Previous);
        DestroySingleObject(m_Manager);
        CleanupPhysics();
    }

    template <class T> T* Add(GameObject* go)
    {
        Component* c = ::AddComponent(*go, ::TypeOf<T>());
        EXPECT_NE(c, nullptr);
        return static_cast<T*>(c);
    }

  private:
    Object* m_Previous = nullptr;
    Object* m_Manager = nullptr;
};
