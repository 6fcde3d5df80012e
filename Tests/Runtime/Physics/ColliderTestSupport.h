#pragma once
// The fixture of the component and query tests: the suite's kit and scene (started once by the
// physics classes' init callbacks), a physics manager in the manager table for one test and
// helpers to make game objects with components. Every object made is destroyed after the test.
#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxShape.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsSDK.h"

#include <gtest/gtest.h>
#include <vector>

class PhysicsManager;
namespace physx
{
class PxTriangleMesh;
}

// A cooked strip of `squares` unit squares in the plane z = `z` (two triangles each, facing -z,
// square i at x = 2i): source triangle 2i is the lower-left half of square i. Null without cooking.
physx::PxTriangleMesh* CookTestTriangleStrip(int squares, float z);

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
    // Actors added to the scene since the test began.
    physx::PxU32 StaticActorCount() const;
    physx::PxU32 DynamicActorCount() const;
    // One simulation step of `dt` (the kit's step, without the manager's write-back).
    void Step(float dt);

    PhysicsManager* manager = nullptr;

  private:
    Object* m_PreviousManager = nullptr;
    physx::PxU32 m_StaticBaseline = 0, m_DynamicBaseline = 0;
    std::vector<int32_t> m_Objects;
};
