#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Rendering/MaskQueries.h"
#include "Managed/UI/Rendering/RectClipperRegistry.h"
#include "Managed/UI/Rendering/RectClipping.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/Canvas.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <string>

using namespace UITest;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;

using Target = UITest::ClipTarget;

class RectClippingFixture : public UIFixture
{
  protected:
    // An overlay canvas at the origin (its rectangle centred on it).
    ObjectRef MakeCanvas(const char* name, ObjectRef parent = nullptr)
    {
        ObjectRef go = Make(name, parent);
        go->AddComponent<TarvoEngine::RectTransform>()->set_sizeDelta(Vector2{1000, 1000});
        go->AddComponent<TarvoEngine::Canvas>();
        return go;
    }
    // A rectangle of the given size centred at (x, y) in its parent (anchors and pivot centred).
    ObjectRef MakeRect(const char* name, ObjectRef parent, float x, float y, float w, float h)
    {
        ObjectRef go = Make(name, parent);
        qv::Ref<TarvoEngine::RectTransform> rt = go->AddComponent<TarvoEngine::RectTransform>();
        rt->set_sizeDelta(Vector2{w, h});
        rt->set_anchoredPosition(Vector2{x, y});
        return go;
    }
    qv::Ref<RectMask2D> MakeMask(const char* name, ObjectRef parent, float x, float y, float w, float h)
    {
        return MakeRect(name, parent, x, y, w, h)->AddComponent<RectMask2D>();
    }
    qv::Ref<Target> MakeTarget(const char* name, ObjectRef parent)
    {
        return MakeRect(name, parent, 0, 0, 10, 10)->AddComponent<Target>();
    }
    static void Pass() { RectClipperRegistry::Instance()->CullAll(); }
};

TEST_F(RectClippingFixture, IntersectionsTouchingAndApart)
{
    struct Case
    {
        const char* name;
        Rect a, b;
        Rect expected;
        bool valid;
    };
    const Case cases[] = {
        {"overlapping", {0, 0, 100, 100}, {50, 25, 100, 100}, {50, 25, 50, 75}, true},
        {"inside", {0, 0, 100, 100}, {10, 10, 5, 5}, {10, 10, 5, 5}, true},
        {"sharing an edge", {0, 0, 100, 100}, {100, 0, 50, 100}, {100, 0, 0, 100}, false},
        {"sharing a corner", {0, 0, 10, 10}, {10, 10, 10, 10}, {10, 10, 0, 0}, false},
        {"apart", {0, 0, 10, 10}, {20, 0, 10, 10}, {0, 0, 0, 0}, false},
        {"apart vertically", {0, 0, 10, 10}, {0, -30, 10, 10}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        const Rect r = ClipRectMath::IntersectRects(c.a, c.b);
        EXPECT_EQ(r.m_XMin, c.expected.m_XMin) << c.name;
        EXPECT_EQ(r.m_YMin, c.expected.m_YMin) << c.name;
        EXPECT_EQ(r.m_Width, c.expected.m_Width) << c.name;
        EXPECT_EQ(r.m_Height, c.expected.m_Height) << c.name;
        EXPECT_EQ(r.m_Width > 0 && r.m_Height > 0, c.valid) << c.name;
    }
    bool valid = true;
    const Rect none = ClipRectMath::CommonClipRect(qv::New<RectMaskList>(), valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(none.m_Width, 0.0f);
}

// Nested masks intersect; apart or touching they are invalid and every target is told to stop
// clipping and culled; one mask clips to its own rectangle; a mask with no canvas is invalid.
TEST_F(RectClippingFixture, NestedMasksIntersectAndAMaskWithoutCanvasIsInvalid)
{
    struct Case
    {
        const char* name;
        float innerX, innerW;
        const char* expected;
    };
    // Outer mask: (-50, -50, 100, 100) in the canvas; inner mask of height 100 centred at (x, 0).
    const Case cases[] = {
        {"overlapping", 40, 40, "t apply 20 -50 30 100 1, t cull 20 -50 30 100 1"},
        {"touching", 75, 50, "t apply 0 0 0 0 0, t cull 0 0 0 0 0"},
        {"apart", 200, 50, "t apply 0 0 0 0 0, t cull 0 0 0 0 0"},
    };
    for (const Case& c : cases)
    {
        ObjectRef canvas = MakeCanvas("canvas");
        qv::Ref<RectMask2D> outer = MakeMask("outer", canvas, 0, 0, 100, 100);
        qv::Ref<RectMask2D> inner = MakeMask("inner", outer->get_gameObject(), c.innerX, 0, c.innerW, 100);
        qv::Ref<Target> t = MakeTarget("t", inner->get_gameObject());
        inner->AddClippable(t);
        Events().clear();
        Pass();
        EXPECT_EQ(EventsText(), c.expected) << c.name;
        TarvoEngine::Object::DestroyImmediate(canvas);
    }
    // Alone: its own rectangle.
    ObjectRef canvas = MakeCanvas("canvas");
    qv::Ref<RectMask2D> single = MakeMask("single", canvas, 10, 20, 60, 40);
    qv::Ref<Target> t = MakeTarget("t", single->get_gameObject());
    single->AddClippable(t);
    Events().clear();
    Pass();
    EXPECT_EQ(EventsText(), "t apply -20 0 60 40 1, t cull -20 0 60 40 1");
    EXPECT_TRUE(single->LastClipRectValid());
    // No canvas above: invalid.
    ObjectRef loose = MakeRect("loose", nullptr, 0, 0, 100, 100);
    qv::Ref<RectMask2D> orphan = loose->AddComponent<RectMask2D>();
    qv::Ref<Target> u = MakeTarget("u", loose);
    orphan->AddClippable(u);
    Events().clear();
    orphan->ApplyClipping();
    EXPECT_EQ(EventsText(), "u apply 0 0 0 0 0, u cull 0 0 0 0 0");
}

// A removed target loses its clip at once; after any add or remove every pass pushes the rectangle;
// a target that throws is logged and the next one is still clipped and culled.
TEST_F(RectClippingFixture, RemovalsForcedPushesAndFailingTargets)
{
    ObjectRef canvas = MakeCanvas("canvas");
    qv::Ref<RectMask2D> mask = MakeMask("mask", canvas, 0, 0, 100, 100);
    qv::Ref<Target> a = MakeTarget("a", mask->get_gameObject());
    qv::Ref<Target> b = MakeTarget("b", mask->get_gameObject());
    mask->AddClippable(a);
    mask->AddClippable(b);
    mask->AddClippable(nullptr);
    mask->AddClippable(a);
    EXPECT_EQ(mask->ClipTargetCount(), 2);
    Pass();
    Events().clear();
    Pass();
    // Unchanged rectangle, yet pushed again (the adds force it); targets that are not graphics are
    // culled every pass.
    EXPECT_EQ(EventsText(), "a apply -50 -50 100 100 1, b apply -50 -50 100 100 1, a cull -50 -50 100 100 1, "
                            "b cull -50 -50 100 100 1");
    Events().clear();
    mask->RemoveClippable(a);
    mask->RemoveClippable(nullptr);
    EXPECT_EQ(EventsText(), "a apply 0 0 0 0 0");
    EXPECT_EQ(mask->ClipTargetCount(), 1);
    // One bad target never aborts the pass.
    qv::Ref<Target> c = MakeTarget("c", mask->get_gameObject());
    mask->AddClippable(c);
    b->failApply = true;
    Events().clear();
    LogLines().clear();
    Pass();
    EXPECT_EQ(EventsText(), "b apply -50 -50 100 100 1, c apply -50 -50 100 100 1, b cull -50 -50 100 100 1, "
                            "c cull -50 -50 100 100 1");
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], "exception InvalidOperationException: apply failed");
    EXPECT_EQ(LogContexts()[0], b.get());
}

// Enabling or disabling a mask asks every clippable below (not on its own object) to look again;
// the clip parent is the nearest usable mask; a canvas that sorts on its own between them cuts it.
TEST_F(RectClippingFixture, ClipParentsAndNotices)
{
    ObjectRef canvas = MakeCanvas("canvas");
    qv::Ref<RectMask2D> outer = MakeMask("outer", canvas, 0, 0, 100, 100);
    qv::Ref<RectMask2D> inner = MakeMask("inner", outer->get_gameObject(), 0, 0, 50, 50);
    qv::Ref<Target> own = inner->get_gameObject()->AddComponent<Target>();
    qv::Ref<Target> below = MakeTarget("below", inner->get_gameObject());
    Events().clear();
    inner->set_enabled(false);
    EXPECT_EQ(EventsText(), "below refresh");
    EXPECT_EQ(MaskQueries::FindClipParent(below).get(), outer.get());
    // Its own object's mask is never its parent.
    EXPECT_EQ(MaskQueries::FindClipParent(own).get(), outer.get());
    Events().clear();
    inner->set_enabled(true);
    EXPECT_EQ(EventsText(), "below refresh");
    EXPECT_EQ(MaskQueries::FindClipParent(below).get(), inner.get());
    qv::Ref<RectMaskList> parents = qv::New<RectMaskList>();
    MaskQueries::CollectClipParents(inner, parents);
    ASSERT_EQ(parents->Count(), 2);
    EXPECT_EQ((*parents)[0].get(), outer.get());
    EXPECT_EQ((*parents)[1].get(), inner.get());
    // A sorting canvas between the target and the mask.
    ObjectRef nested = MakeCanvas("nested", inner->get_gameObject());
    nested->GetComponent<TarvoEngine::Canvas>()->set_overrideSorting(true);
    qv::Ref<Target> apart = MakeTarget("apart", nested);
    EXPECT_EQ(MaskQueries::FindClipParent(apart).get(), nullptr);
    EXPECT_TRUE(MaskQueries::IsAtOrBelow(canvas->get_transform(), apart->get_transform()));
    EXPECT_FALSE(MaskQueries::IsAtOrBelow(apart->get_transform(), canvas->get_transform()));
    EXPECT_FALSE(MaskQueries::IsAtOrBelow(nullptr, canvas->get_transform()));
}

// Raycasts outside an enabled mask are refused; with the mask disabled every point is accepted.
TEST_F(RectClippingFixture, RaycastsOutsideAnEnabledMaskAreRefused)
{
    ObjectRef go = MakeRect("mask", nullptr, 0, 0, 100, 100);
    go->get_transform()->set_position(TarvoEngine::Vector3{50, 50, 0});
    qv::Ref<RectMask2D> mask = go->AddComponent<RectMask2D>();
    EXPECT_TRUE(mask->IsLocationValid(Vector2{50, 50}, nullptr));
    EXPECT_FALSE(mask->IsLocationValid(Vector2{150, 50}, nullptr));
    mask->set_enabled(false);
    EXPECT_TRUE(mask->IsLocationValid(Vector2{150, 50}, nullptr));
}

// A graphic whose renderer did not move under an unchanged rectangle keeps its cull state; a move,
// a new rectangle or the removal of another target's swap keeps the right graphic in step.
TEST_F(RectClippingFixture, UnmovedGraphicsAreNotCulledAgain)
{
    ObjectRef canvas = MakeCanvas("canvas");
    qv::Ref<RectMask2D> mask = MakeMask("mask", canvas, 0, 0, 100, 100);
    auto graphic = [&](const char* name)
    {
        ObjectRef go = MakeRect(name, mask->get_gameObject(), 0, 0, 10, 10);
        go->AddComponent<TarvoEngine::CanvasRenderer>();
        return go->AddComponent<ClipGraphic>();
    };
    qv::Ref<ClipGraphic> g = graphic("g");
    qv::Ref<Target> t = MakeTarget("t", mask->get_gameObject());
    qv::Ref<ClipGraphic> h = graphic("h");
    for (qv::Ref<IRectClippable> c :
         {qv::Ref<IRectClippable>(g), qv::Ref<IRectClippable>(t), qv::Ref<IRectClippable>(h)})
        mask->AddClippable(c);
    // The target between them leaves: h takes its place in the set.
    mask->RemoveClippable(t);
    Events().clear();
    Pass();
    EXPECT_EQ(EventsText(), "g apply -50 -50 100 100 1, h apply -50 -50 100 100 1, g cull -50 -50 100 100 1, "
                            "h cull -50 -50 100 100 1");
    // Drawn once: nothing moved, so only the (forced) push.
    auto& native = *static_cast<::Canvas*>(GetCachedNativePointer(canvas->GetComponent<TarvoEngine::Canvas>().get()));
    native.UpdateForRender();
    native.WaitForBatches();
    ASSERT_FALSE(g->GetCanvasRenderer()->get_hasMoved());
    Events().clear();
    Pass();
    EXPECT_EQ(EventsText(), "g apply -50 -50 100 100 1, h apply -50 -50 100 100 1");
    // h moves: only h is culled again.
    h->get_transform()->set_localPosition(TarvoEngine::Vector3{5, 0, 0});
    Events().clear();
    Pass();
    EXPECT_EQ(EventsText(), "g apply -50 -50 100 100 1, h apply -50 -50 100 100 1, h cull -50 -50 100 100 1");
    // A new rectangle culls both.
    native.UpdateForRender();
    native.WaitForBatches();
    mask->GetRectTransform()->set_sizeDelta(Vector2{50, 50});
    Events().clear();
    Pass();
    EXPECT_EQ(EventsText(), "g apply -25 -25 50 50 1, h apply -25 -25 50 50 1, g cull -25 -25 50 50 1, "
                            "h cull -25 -25 50 50 1");
}
