/*
 * Clones game objects, components and a loose asset, then compares each copy with its source:
 * name, flags, references, placement, enabled state and lifecycle calls. The fixture keeps two
 * lists that its teardown empties, one for the roots of game object trees and one for objects that
 * belong to no game object. A clone that ends up as a root has to be recorded through Keep, while
 * one placed under a recorded parent goes away with that parent. Each object must therefore be
 * reachable from exactly one entry, or it would be destroyed twice or left behind for the next
 * test.
 */
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Runtime/Objects/ComponentStandIns.h"

#include <cmath>

namespace
{
class CloneObjectTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        // Destroying the tree takes the children along, so only roots may be in the list.
        for (GameObject* go : made)
            DestroyGameObjectTree(go);
        made.clear();
        for (Object* o : assets)
            DestroySingleObject(o);
    }
    GameObject& Make(const char* name, bool active = true)
    {
        GameObject& go = CreateGameObjectWithHideFlags(name, active, 0, {"Transform"});
        made.push_back(&go);
        return go;
    }
    // The child is not recorded in made, because destroying the root's tree destroys it as well.
    GameObject& Child(GameObject& parent, const char* name)
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        go.QueryTransform()->SetParent(parent.QueryTransform());
        return go;
    }
    // Takes a clone that is a game object or a component and records the game object behind it. A
    // loose asset must not be passed, since everything that is not a GameObject is cast to
    // Component, and null is not accepted either.
    GameObject* Keep(Object* clone)
    {
        GameObject* go = clone->IsDerivedFrom<GameObject>() ? static_cast<GameObject*>(clone)
                                                            : static_cast<Component*>(clone)->GetGameObjectPtr();
        made.push_back(go);
        return go;
    }
    // Answers null when the game object has no such component, as the static_cast keeps a null
    // pointer null.
    static ReferencingBehaviour* Behaviour(GameObject& go)
    {
        return static_cast<ReferencingBehaviour*>(go.QueryComponentByType(TypeOf<ReferencingBehaviour>()));
    }

    // As a member it outlives TearDown, so it is still in place while the recorded objects are
    // destroyed.
    ScopedComponentStandIns standIns;
    std::vector<GameObject*> made;
    std::vector<Object*> assets;
};

TEST_F(CloneObjectTest, ClonesAreNamedAndGetHideFlagsZero)
{
    GameObject& enemy = Make("Enemy");
    // A non-zero value on the source shows that the clone's 0 is a reset and not a copy.
    enemy.SetHideFlags(1);
    GameObject* clone = Keep(CloneObject(enemy));
    EXPECT_STREQ("Enemy(Clone)", clone->GetName());
    EXPECT_EQ(0u, clone->GetHideFlags());
    EXPECT_EQ(0u, clone->QueryTransform()->GetHideFlags());
    // The suffix is appended without looking for an earlier one, so a clone of a clone carries it
    // twice.
    GameObject* again = Keep(CloneObject(*clone));
    EXPECT_STREQ("Enemy(Clone)(Clone)", again->GetName());
    EXPECT_NE(clone->GetInstanceID(), again->GetInstanceID());
}

TEST_F(CloneObjectTest, ReferencesInsideTheCloneAreRemappedAndOutsideOnesKept)
{
    GameObject& root = Make("root");
    GameObject& left = Child(root, "left");
    GameObject& right = Child(root, "right");
    // The reference runs from left to right. Cloning left alone leaves its target outside the
    // copy, while cloning root takes both ends along, so one setup covers both outcomes.
    auto* pointer = static_cast<ReferencingBehaviour*>(AddComponent(left, TypeOf<ReferencingBehaviour>()));
    auto* pointee = static_cast<ReferencingBehaviour*>(AddComponent(right, TypeOf<ReferencingBehaviour>()));
    Object* shared = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    assets.push_back(shared);
    pointer->target = PPtr<Object>(pointee);
    pointer->value = 7;
    pointee->target = PPtr<Object>(shared);
    pointee->value = 9;
    right.QueryTransform()->SetLocalPosition(Vector3f(1, 2, 3));

    // Cloning a component clones its whole game object's subtree and answers the copy of it.
    Object* result = CloneObject(*pointer);
    ASSERT_NE(nullptr, result);
    ASSERT_EQ(TypeOf<ReferencingBehaviour>(), result->GetTypeRecord());
    auto* clonedPointer = static_cast<ReferencingBehaviour*>(result);
    GameObject* clonedLeft = clonedPointer->GetGameObjectPtr();
    // The copy of left has no parent, so teardown would not reach it through root.
    Keep(clonedLeft);
    EXPECT_STREQ("left(Clone)", clonedLeft->GetName());
    EXPECT_EQ(nullptr, clonedLeft->QueryTransform()->GetParent()); // the clone is a root
    EXPECT_EQ(0u, clonedLeft->QueryTransform()->GetChildrenCount());
    EXPECT_EQ(7, clonedPointer->value);
    // Its reference goes to the original right (outside the cloned subtree).
    EXPECT_EQ(pointee->GetInstanceID(), clonedPointer->target.GetInstanceID());

    GameObject* clonedRoot = Keep(CloneObject(root));
    Transform* t = clonedRoot->QueryTransform();
    ASSERT_EQ(2u, t->GetChildrenCount());
    GameObject* cl = t->GetChild(0).GetGameObjectPtr();
    GameObject* cr = t->GetChild(1).GetGameObjectPtr();
    // Only the top object of a clone gets the suffix; the children keep their plain names.
    EXPECT_STREQ("left", cl->GetName());
    EXPECT_STREQ("right", cr->GetName());
    EXPECT_EQ(Vector3f(1, 2, 3), t->GetChild(1).GetLocalPosition());
    ReferencingBehaviour* p = Behaviour(*cl);
    ReferencingBehaviour* q = Behaviour(*cr);
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(q->GetInstanceID(), p->target.GetInstanceID()) << "sibling reference goes to the sibling's clone";
    EXPECT_EQ(shared->GetInstanceID(), q->target.GetInstanceID()) << "shared asset stays";
    EXPECT_EQ(9, q->value);
    EXPECT_EQ(cl, p->GetGameObjectPtr());
    // The originals are untouched.
    EXPECT_EQ(pointee->GetInstanceID(), pointer->target.GetInstanceID());
    // Still left and right: neither clone was attached to the source's tree.
    EXPECT_EQ(2u, root.QueryTransform()->GetChildrenCount());
}

TEST_F(CloneObjectTest, WorldPositionStaysUnderAScaledRotatedParent)
{
    GameObject& parent = Make("parent");
    parent.QueryTransform()->SetLocalScale(Vector3f(2, 2, 2));
    parent.QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0.7f, 0)));
    parent.QueryTransform()->SetLocalPosition(Vector3f(5, 0, 0));
    GameObject& source = Make("source");
    source.QueryTransform()->SetLocalPosition(Vector3f(1, 2, 3));

    // With true the clone keeps the source's world placement, so its local values must undo the
    // parent's. The source has world scale 1 and the parent 2, which gives a local scale of 1 / 2
    // = 0.5.
    GameObject* stays = static_cast<GameObject*>(CloneObjectWithParent(source, parent.QueryTransform(), true));
    ASSERT_NE(nullptr, stays);
    EXPECT_EQ(parent.QueryTransform(), stays->QueryTransform()->GetParent());
    const Vector3f world = stays->QueryTransform()->GetPosition();
    EXPECT_NEAR(1.0f, world.x, 1e-4f);
    EXPECT_NEAR(2.0f, world.y, 1e-4f);
    EXPECT_NEAR(3.0f, world.z, 1e-4f);
    EXPECT_NEAR(0.5f, stays->QueryTransform()->GetLocalScale().x, 1e-4f);

    // With false the source's local values are taken over unchanged, so the world position moves
    // with the parent.
    GameObject* local = static_cast<GameObject*>(CloneObjectWithParent(source, parent.QueryTransform(), false));
    EXPECT_EQ(Vector3f(1, 2, 3), local->QueryTransform()->GetLocalPosition());
    // Both clones are children of parent and go with its tree, which is why neither is passed to
    // Keep.
    EXPECT_EQ(2u, parent.QueryTransform()->GetChildrenCount());
    EXPECT_EQ(&parent, FindGameObject("parent")); // the parent's tree still resolves
    // Both clones answer to this path; the lookup gives the first child of that name.
    EXPECT_EQ(stays, FindGameObject("parent/source(Clone)"));

    // This clone gets no parent, so it has to be recorded.
    GameObject* placed = Keep(InstantiateObjectAt(source, Vector3f(4, 5, 6), EulerToQuaternion(Vector3f(0.3f, 0, 0))));
    EXPECT_NEAR(4.0f, placed->QueryTransform()->GetPosition().x, 1e-5f);
    EXPECT_NEAR(6.0f, placed->QueryTransform()->GetPosition().z, 1e-5f);
}

TEST_F(CloneObjectTest, DisabledBehavioursStayDisabledAndEveryCloneIsAwakenedOnce)
{
    GameObject& go = Make("host");
    auto* off = static_cast<ReferencingBehaviour*>(AddComponent(go, TypeOf<ReferencingBehaviour>()));
    off->SetEnabled(false);
    GameObject* clone = Keep(CloneObject(go));
    ReferencingBehaviour* copy = Behaviour(*clone);
    ASSERT_NE(nullptr, copy);
    EXPECT_FALSE(copy->GetEnabled());
    EXPECT_FALSE(copy->IsInUpdateLists()) << "a disabled clone stays out of the update lists";
    // Being disabled does not hold back the awake call, and the call comes once, not once per
    // stage of cloning.
    EXPECT_EQ(1, copy->awakeCount);
    // The disabled flag belongs to the behaviour alone; its game object is active all the same.
    EXPECT_TRUE(clone->IsActive());

    off->SetEnabled(true);
    GameObject* enabledClone = Keep(CloneObject(go));
    EXPECT_TRUE(Behaviour(*enabledClone)->IsInUpdateLists()) << "an enabled clone of an active object joins them";

    // An inactive source gives an inactive clone.
    GameObject& sleeping = Make("sleeping", false);
    GameObject* sleepingClone = Keep(CloneObject(sleeping));
    EXPECT_FALSE(sleepingClone->IsActive());
    EXPECT_FALSE(sleepingClone->IsInActiveList());
}

TEST_F(CloneObjectTest, AnObjectWithoutGameObjectIsClonedAlone)
{
    Object* asset = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    asset->SetName("texture");
    assets.push_back(asset);
    Object* copy = CloneObject(*asset);
    ASSERT_NE(nullptr, copy);
    // Recorded after the null check, because teardown destroys each entry without testing it.
    assets.push_back(copy);
    EXPECT_EQ(TypeOf<TestAsset>(), copy->GetTypeRecord());
    EXPECT_STREQ("texture(Clone)", copy->GetName());
}
} // namespace
