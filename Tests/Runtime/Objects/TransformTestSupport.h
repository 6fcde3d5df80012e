/*
 * Builds transform trees for a test, destroys them afterwards, compares vectors and rotations
 * within a tolerance, and tests a tree's storage for consistency. Make records each object in
 * `made`, and TearDown destroys from that list. CheckHierarchyInvariants derives the expected
 * order from the links, then holds the block's arrays to it. Its fatal assertions leave only the
 * helper itself, so a caller that loops must ask HasFatalFailure before going on.
 */
#pragma once
// Shared by the transform suites: a fixture that owns its game objects and a walker that checks
// every invariant of a tree's storage block.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

class TransformFixture : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        // Roots first found by walking up: every tree goes once.
        std::vector<GameObject*> roots;
        // Collect the roots before destroying anything: a destroyed tree takes its descendants
        // along, and `made` still points to them.
        for (GameObject* go : made)
        {
            Transform* t = go->QueryTransform();
            if (t != nullptr && t->GetParent() == nullptr)
                roots.push_back(go);
        }
        for (GameObject* go : roots)
            DestroyGameObjectTree(go);
        made.clear();
    }

  public:
    // Public because MakeRandomTree, a free function, calls it through a fixture reference. A
    // refused parent fails the test, yet the transform is still returned.
    Transform* Make(const char* name, Transform* parent = nullptr, bool active = false)
    {
        GameObject* go = MakeGameObject(name, active);
        made.push_back(go);
        Transform* t = go->QueryTransform();
        if (parent != nullptr)
        {
            EXPECT_TRUE(t->SetParent(parent, Transform::kLocalPositionStays));
        }
        return t;
    }
    std::vector<GameObject*> made;
};

inline void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

inline void ExpectNear(const Quaternionf& expected, const Quaternionf& actual, float tolerance = 1e-4f)
{
    // q and -q are the same rotation.
    const float dot = expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w;
    // For unit quaternions the dot is the cosine of half the angle between them, so a tolerance of
    // 1e-4 admits about 1.6 degrees.
    EXPECT_NEAR(1.0f, std::fabs(dot), tolerance)
        << expected.x << " " << expected.y << " " << expected.z << " " << expected.w << " vs " << actual.x << " "
        << actual.y << " " << actual.z << " " << actual.w;
}

// Checks the storage of the tree rooted at `root` against its m_Father / m_Children links.
inline void CheckHierarchyInvariants(Transform& root)
{
    ASSERT_EQ(nullptr, root.GetParent());
    TransformHierarchy* h = root.GetHierarchy();
    ASSERT_NE(nullptr, h);
    ASSERT_EQ(0, root.GetHierarchyIndex());
    ASSERT_EQ(-1, h->m_ParentIndices[0]);

    // Expected pre-order from the links.
    std::vector<Transform*> order;
    std::vector<Transform*> stack = {&root};
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        order.push_back(t);
        // Pushed last to first, so that the first child is popped next and its whole subtree comes
        // before its siblings.
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            stack.push_back(&t->GetChild(i));
    }
    ASSERT_EQ(order.size(), h->m_DeepChildCount[0]);
    std::vector<char> used(h->m_Capacity, 0);
    int32_t x = 0;
    int32_t previous = -1;
    for (size_t i = 0; i < order.size(); ++i)
    {
        ASSERT_GE(x, 0);
        ASSERT_LT(static_cast<uint32_t>(x), h->m_Capacity);
        ASSERT_EQ(previous, h->m_PrevIndices[x]);
        Transform* t = order[i];
        ASSERT_EQ(t, h->m_Transforms[x]) << "node " << x;
        ASSERT_EQ(h, t->GetHierarchy());
        ASSERT_EQ(x, t->GetHierarchyIndex());
        const int32_t parentNode = t->GetParent() != nullptr ? t->GetParent()->GetHierarchyIndex() : -1;
        ASSERT_EQ(parentNode, h->m_ParentIndices[x]);
        // The count includes the node itself: a leaf holds 1.
        ASSERT_EQ(t->CountSubtree(), h->m_DeepChildCount[x]);
        used[x] = 1;
        previous = x;
        x = h->m_NextIndices[x];
    }
    ASSERT_EQ(-1, x) << "the used chain ends after the last node";

    size_t free = 0;
    previous = -1;
    for (int32_t f = h->m_FirstFreeIndex; f != -1; f = h->m_NextIndices[f])
    {
        ASSERT_EQ(0, used[f]) << "node " << f << " is both used and free";
        ASSERT_EQ(nullptr, h->m_Renderers[f]) << "free node " << f << " links a renderer";
        ASSERT_EQ(previous, h->m_PrevIndices[f]);
        // The mark 2 makes a cyclic free list fail the `used` check on its second visit instead of
        // looping.
        used[f] = 2;
        previous = f;
        ++free;
        ASSERT_LE(free, h->m_Capacity);
    }
    // No slot may be lost: 4 used nodes in a block of 14 need 10 free ones.
    ASSERT_EQ(h->m_Capacity, order.size() + free);
}
