/*
 * Checks how the anchors, pivot, size delta and local position of a rect transform work on one
 * another. MakeRect swaps a rect transform into a new game object and then parents it; the tests
 * change a layout value or the tree and compare the rectangle and position read back. Rectangles
 * are measured from the transform's own pivot, so a size of 100 with a centred pivot starts at
 * -50.
 */
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/RectTransform.h"
#include "Tests/Runtime/Objects/TransformTestSupport.h"

#include <cstring>

namespace
{
class RectTransformLayout : public TransformFixture
{
  protected:
    // The rect transform goes onto its game object before it is parented, because ReplaceTransform
    // exchanges the transform that the object started with.
    RectTransform* MakeRect(const char* name, Transform* parent = nullptr)
    {
        GameObject* go = MakeGameObject(name, false);
        made.push_back(go);
        RectTransform* rect = static_cast<RectTransform*>(
            Object::Produce(TypeOf<RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
        rect->ResetDefaults();
        go->ReplaceTransform(rect);
        if (parent != nullptr)
        {
            EXPECT_TRUE(rect->SetParent(parent, Transform::kLocalPositionStays));
        }
        return rect;
    }
};

void ExpectRect(float x, float y, float w, float h, const Rectf& r)
{
    EXPECT_FLOAT_EQ(x, r.x);
    EXPECT_FLOAT_EQ(y, r.y);
    EXPECT_FLOAT_EQ(w, r.width);
    EXPECT_FLOAT_EQ(h, r.height);
}

// Steps through the bit pattern: for a positive finite float, adding 1 to the integer gives the
// next larger float. Near 100 one step is about 7.6e-6. A negative input would move down, away
// from zero.
float NextFloatUp(float f, int ulps)
{
    int32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    bits += ulps;
    memcpy(&f, &bits, sizeof(bits));
    return f;
}
} // namespace

TEST_F(RectTransformLayout, DefaultsUnderAPlainParentUseAZeroParentRect)
{
    Transform* plain = Make("plain");
    RectTransform* rect = MakeRect("rect", plain);
    rect->SetLocalPosition(Vector3f(0, 0, 4));
    ExpectRect(-50, -50, 100, 100, rect->GetRect());
    ExpectNear(Vector3f(0, 0, 4), rect->GetLocalPosition());
    // Anchors have no effect without a parent rectangle.
    rect->SetAnchorMin(Vector2f(0, 0));
    rect->SetAnchorMax(Vector2f(1, 1));
    ExpectRect(-50, -50, 100, 100, rect->GetRect());
}

TEST_F(RectTransformLayout, StretchedChildFillsItsParent)
{
    RectTransform* parent = MakeRect("parent");
    parent->SetSizeDelta(Vector2f(200, 100));
    ExpectRect(-100, -50, 200, 100, parent->GetRect());
    RectTransform* child = MakeRect("child", parent);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    // Anchors 0 to 1 span the parent's 200 by 100, and a size delta of zero adds nothing to that
    // span.
    ExpectRect(-100, -50, 200, 100, child->GetParentRelativeRect());
    ExpectRect(-100, -50, 200, 100, child->GetRect());
    ExpectNear(Vector3f(0, 0, 0), child->GetLocalPosition());

    // A pivot in the corner moves the local position, not the rectangle's place in the parent.
    child->SetPivot(Vector2f(0, 0));
    // Measured from the corner pivot the rectangle starts at 0, so the local position takes over
    // the offset: -100 + 0 is the same left edge as before.
    ExpectRect(0, 0, 200, 100, child->GetRect());
    ExpectNear(Vector3f(-100, -50, 0), child->GetLocalPosition());
}

TEST_F(RectTransformLayout, ValuesWithinTenUlpsChangeNothing)
{
    RectTransform* rect = MakeRect("rect");
    AddComponent<RecordingComponent>(rect->GetGameObjectPtr(), "rect");
    rect->GetRect();
    TestEventLog().clear();
    // Ten steps are still inside the tolerance, so the stored value stays exactly 100 and no
    // message goes out; eleven steps below are taken as a change.
    rect->SetSizeDelta(Vector2f(NextFloatUp(100.0f, 10), 100.0f));
    EXPECT_EQ(100.0f, rect->GetSizeDelta().x);
    EXPECT_TRUE(TestEventLog().empty());
    rect->SetSizeDelta(Vector2f(NextFloatUp(100.0f, 11), 100.0f));
    EXPECT_NE(100.0f, rect->GetSizeDelta().x);
    // The two zeros are equal although their bits are far apart, while tiny values of opposite
    // sign differ although they are only a few steps apart.
    EXPECT_TRUE(CompareApproximatelyULP(Vector2f(0.0f, 1.0f), Vector2f(-0.0f, 1.0f), 10));
    EXPECT_FALSE(CompareApproximatelyULP(Vector2f(1e-45f, 0.0f), Vector2f(-1e-45f, 0.0f), 10));
}

TEST_F(RectTransformLayout, MovingTheTransformDerivesTheAnchoredPosition)
{
    RectTransform* parent = MakeRect("parent");
    RectTransform* rect = MakeRect("rect", parent);
    RectTransform* child = MakeRect("child", rect);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    const Rectf before = rect->GetRect();
    const Rectf childBefore = child->GetRect();
    const Vector3f p = rect->GetLocalPosition();
    rect->SetLocalPosition(Vector3f(p.x + 5, p.y, p.z));
    EXPECT_FLOAT_EQ(5.0f, rect->GetAnchoredPosition().x);
    EXPECT_FLOAT_EQ(0.0f, rect->GetAnchoredPosition().y);
    ExpectRect(before.x, before.y, before.width, before.height, rect->GetRect());
    ExpectRect(childBefore.x, childBefore.y, childBefore.width, childBefore.height, child->GetRect());
    ExpectNear(Vector3f(p.x + 5, p.y, p.z), rect->GetLocalPosition());
}

TEST_F(RectTransformLayout, ReparentingKeepsTheWorldPlaceAndSize)
{
    RectTransform* a = MakeRect("a");
    a->SetSizeDelta(Vector2f(400, 300));
    RectTransform* b = MakeRect("b");
    b->SetSizeDelta(Vector2f(50, 60));
    b->SetLocalPosition(Vector3f(30, 40, 0));
    RectTransform* rect = MakeRect("rect", a);
    rect->SetAnchorMin(Vector2f(0, 0));
    rect->SetAnchorMax(Vector2f(1, 1));
    rect->SetSizeDelta(Vector2f(-100, -100));
    const Vector3f world = rect->GetPosition();
    const Rectf size = rect->GetRect();
    EXPECT_TRUE(rect->SetParent(b, Transform::kWorldPositionStays));
    ExpectNear(world, rect->GetPosition(), 1e-3f);
    // The size is 400 - 100 = 300 by 300 - 100 = 200. Unchanged layout values under b would give a
    // width of 50 - 100 = -50, so changing the parent link alone is not enough.
    EXPECT_FLOAT_EQ(size.width, rect->GetRect().width);
    EXPECT_FLOAT_EQ(size.height, rect->GetRect().height);
    CheckHierarchyInvariants(*b);
}
