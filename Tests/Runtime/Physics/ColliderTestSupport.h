#pragma once
// The fixture of the component and query tests: a kit with one scene (gravity off unless a test
// sets it), the physics record pointing at it, a physics manager in the manager table and helpers
// to make game objects with components. Everything is torn down after each test.
#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxShape.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsSDK.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class PhysicsManager;

// Kit errors seen during a test (the kit reports refused calls through its callback).
struct KitErrorLog
{
    std::vector<std::string> messages;
};

class PhysicsComponentTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // A root game object (or a child of `parent`) at a local position; active unless asked.
    GameObject* MakeObject(const char* name, GameObject* parent = nullptr, const Vector3f& position = Vector3f(),
                           bool active = true);
    template <typename T> T* Add(GameObject* go) { return static_cast<T*>(AddComponentOfType(go, TypeOf<T>())); }
    Component* AddComponentOfType(GameObject* go, const TypeRecord* type);
    void DestroyComponent(Component* component);

    physx::PxScene& Scene() const { return *GetPhysicsSDK().scene; }
    physx::PxU32 StaticActorCount() const;
    physx::PxU32 DynamicActorCount() const;
    // One simulation step of `dt` (the kit's step, without the manager's write-back).
    void Step(float dt);

    PhysicsManager* manager = nullptr;
    KitErrorLog kitErrors;

  private:
    PhysicsSDK m_SavedSDK;
    std::vector<int32_t> m_Objects;
};
