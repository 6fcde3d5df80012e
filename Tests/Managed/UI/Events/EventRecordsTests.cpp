/*
 * Exercises the event records as plain data: each one is built over a null EventSystem reference
 * and its fields and setters are used directly, with no frame update involved. The cases cover
 * starting values, how the previous pressed object is kept, and what a hit reports once its
 * raycaster is destroyed.
 */
#include "Managed/UI/Events/EventRecords.h"
#include "Managed/UI/Events/EventSystem.h"
#include "Tests/Managed/UI/UITestWorld.h"

using namespace UITest;

TEST_F(UIFixture, ANewPointerRecordStartsAsTheLeftButtonWithNoHits)
{
    qv::Ref<PointerEvent> e = qv::New<PointerEvent>(qv::Ref<EventSystem>());
    EXPECT_EQ(e->m_PointerId, -1);
    EXPECT_EQ(e->m_Button, PointerButton::Left);
    EXPECT_TRUE(e->m_UseDragThreshold);
    ASSERT_FALSE(e->m_HoveredObjects.IsNull());
    EXPECT_EQ(e->m_HoveredObjects->Count(), 0);
    for (const RaycastResult& r : {e->m_CurrentRaycast, e->m_PressRaycast})
    {
        EXPECT_TRUE(r.m_GameObject.IsNull() && r.m_Raycaster.IsNull());
        EXPECT_EQ(r.m_Distance + r.m_Index + float(r.m_Depth + r.m_SortingLayer + r.m_SortingOrder), 0.0f);
        EXPECT_FALSE(r.IsValid());
    }
    EXPECT_FALSE(e->IsPointerMoving());
    // A delta of 0.5 on a single axis is already enough to count as moving.
    e->m_Delta = TarvoEngine::Vector2(0.5f, 0.0f);
    EXPECT_TRUE(e->IsPointerMoving());
    qv::Ref<MoveEventData> move = qv::New<MoveEventData>(qv::Ref<EventSystem>());
    EXPECT_EQ(move->GetMoveDirection(), NavDirection::None);
    EXPECT_EQ(move->GetMoveVector().get_sqrMagnitude(), 0.0f);
}

TEST_F(UIFixture, ThePressedObjectKeepsTheOneBeforeOnlyWhenItChanges)
{
    qv::Ref<PointerEvent> e = qv::New<PointerEvent>(qv::Ref<EventSystem>());
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    qv::Ref<TarvoEngine::GameObject> b = Make("b");
    e->SetPressedObject(a);
    e->SetPressedObject(b);
    EXPECT_EQ(e->GetLastPressedObject().get(), a.get());
    // Setting b again is not a change, so the last object stays a; an unconditional copy would
    // overwrite it with b.
    e->SetPressedObject(b);
    EXPECT_EQ(e->GetLastPressedObject().get(), a.get());
    // Null counts as a change like any other object, so b moves into the last slot.
    e->SetPressedObject(nullptr);
    EXPECT_EQ(e->GetLastPressedObject().get(), b.get());
    EXPECT_TRUE(e->GetPressedObject().IsNull());
}

TEST_F(UIFixture, AHitWhoseRaycasterWasDestroyedIsInvalidAndHasNoCamera)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("hit");
    qv::Ref<ListRaycaster> raycaster = Add<ListRaycaster>(Make("raycaster"));
    qv::Ref<PointerEvent> e = qv::New<PointerEvent>(qv::Ref<EventSystem>());
    e->m_CurrentRaycast.m_GameObject = go;
    e->m_CurrentRaycast.m_Raycaster = raycaster;
    EXPECT_TRUE(e->m_CurrentRaycast.IsValid());
    EXPECT_NE(e->m_CurrentRaycast.ToString()->ToUtf8(), "");
    EXPECT_FALSE(raycaster->IsDestroyed());
    // The record still holds a non-null reference after this, so IsValid has to look at the
    // destroyed state and not only at the reference. The hit's text and camera follow the same
    // rule.
    TarvoEngine::Object::DestroyImmediate(raycaster);
    EXPECT_TRUE(raycaster->IsDestroyed());
    EXPECT_FALSE(e->m_CurrentRaycast.IsValid());
    EXPECT_EQ(e->m_CurrentRaycast.ToString()->ToUtf8(), "");
    EXPECT_TRUE(e->GetEnterEventCamera().IsNull());
    EXPECT_NE(e->ToString()->ToUtf8().find("pressed: null"), std::string::npos);
}
