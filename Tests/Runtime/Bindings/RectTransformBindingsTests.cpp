// RectTransform and RectTransformUtility as a script uses them: the stored vectors through the
// engine (changes within 10 units in the last place dropped), corners, offsets, edge and size
// helpers, screen points on rectangles, mirrored layouts, the utility's natives with null
// arguments and the reapply event the engine raises by name.
#include "Managed/TarvoEngine/UI.h"
#include "Runtime/Bindings/UIBindings.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/UIModule.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Checks the scripted rect transform through its managed wrapper: a test builds one or more rects,
// sets their stored vectors, and compares what the derived getters, layout helpers and screen
// point functions return with figures worked out by hand. The fixture supplies each rect as a
// managed reference and, on request, the native pointer for calls scripts do not have, such as
// parenting. This constant's initializer runs before any test starts and adds the UI classes to
// the suite's class list. The last test also installs global script hooks and has to clear them
// again.
const bool s_RectTransformUIClasses = AddSuiteClassList(&RegisterUIClasses);

using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using ManagedRect = TarvoEngine::RectTransform;

// Adds rect creation to the query fixture. Tests hold the managed side and ask for the native
// pointer only where they must parent a rect or call the engine directly.
class ManagedRectTransforms : public QueryFixture
{
  protected:
    // A game object whose transform is a rect transform, optionally under a parent's.
    qv::Ref<ManagedRect> MakeRect(const char* name, GameObject* parent = nullptr, RectTransform** native = nullptr)
    {
        GameObject* go = Make(name, true, nullptr);
        auto* rect = static_cast<RectTransform*>(AddComponent(*go, ::TypeOf<RectTransform>()));
        // The parent is passed as a game object and resolved to its transform here, so a child can
        // only be made once its parent exists.
        if (parent != nullptr)
            rect->SetParent(parent->QueryTransform(), 0);
        if (native != nullptr)
            *native = rect;
        return qv::AsObject<ManagedRect>(GetOrCreateScriptingWrapper(rect));
    }
};

// Exact comparison with no tolerance, so expected values must be what the float arithmetic yields
// to the bit; most inputs here are whole numbers or binary fractions such as 0.25 for that reason.
bool SameComponents(Vector2 a, Vector2 b)
{
    return a.x == b.x && a.y == b.y;
}
bool SameComponents(Vector3 a, Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

TEST_F(ManagedRectTransforms, CornersOfTheRectangleAndShortArraysRefused)
{
    qv::Ref<ManagedRect> rect = MakeRect("Rect");
    ASSERT_FALSE(rect.IsNull()) << "the wrapper of a native rect transform is the managed RectTransform";
    // No pivot is set, and the expected rectangle shows it is centred: xMin is -100 * 0.5 = -50
    // and yMin is -50 * 0.5 = -25.
    rect->set_sizeDelta(Vector2{100, 50});
    const TarvoEngine::Rect r = rect->get_rect();
    EXPECT_TRUE(r.m_XMin == -50 && r.m_YMin == -25 && r.m_Width == 100 && r.m_Height == 50);

    // One element longer than the four corners, with a marker in the fifth, so a write past the
    // fourth would show.
    qv::Ref<qv::Array<Vector3>> five = qv::Array<Vector3>::New(5);
    five->Data()[4] = Vector3{7, 7, 7};
    rect->GetLocalCorners(five);
    // Corner order is part of the contract: bottom left, top left, top right, bottom right, which
    // is clockwise from the lower left.
    const Vector3 want[4] = {{-50, -25, 0}, {-50, 25, 0}, {50, 25, 0}, {50, -25, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SameComponents(want[i], five->Data()[i])) << i;
    EXPECT_TRUE(SameComponents(Vector3{7, 7, 7}, five->Data()[4])) << "past the fourth is left alone";

    rect->set_position(Vector3{10, 20, 30});
    rect->GetWorldCorners(five);
    // World corners are the local ones moved by the position: (-50 + 10, -25 + 20, 30) for the
    // first, and (50 + 10, 25 + 20, 30) for the third.
    EXPECT_TRUE(SameComponents(Vector3{-40, -5, 30}, five->Data()[0]));
    EXPECT_TRUE(SameComponents(Vector3{60, 45, 30}, five->Data()[2]));

    for (const bool world : {false, true})
    {
        // Three elements cannot hold four corners. The call must log under its own name and write
        // nothing, not even the corners that would fit, so the first element keeps its marker.
        qv::Ref<qv::Array<Vector3>> three = qv::Array<Vector3>::New(3);
        three->Data()[0] = Vector3{1, 2, 3};
        ConsoleCapture console;
        world ? rect->GetWorldCorners(three) : rect->GetLocalCorners(three);
        // A null array must not let an exception escape either; one would end the test here.
        rect->GetLocalCorners(qv::Ref<qv::Array<Vector3>>());
        EXPECT_TRUE(console.Contains(world ? "GetWorldCorners" : "GetLocalCorners")) << console.Text();
        EXPECT_TRUE(SameComponents(Vector3{1, 2, 3}, three->Data()[0]));
    }
}

TEST_F(ManagedRectTransforms, OffsetsInsetsAndSizesFromTheParent)
{
    qv::Ref<ManagedRect> rect = MakeRect("Rect");
    rect->set_anchoredPosition(Vector2{3, -4});
    rect->set_sizeDelta(Vector2{40, 20});
    rect->set_pivot(Vector2{0.25f, 0.75f});
    // The offsets are the anchored position less or plus the pivot's share of the size: min is 3 -
    // 40 * 0.25 = -7 and -4 - 20 * 0.75 = -19, max is 3 + 40 * 0.75 = 33 and -4 + 20 * 0.25 = 1.
    EXPECT_TRUE(SameComponents(Vector2{-7, -19}, rect->get_offsetMin()));
    EXPECT_TRUE(SameComponents(Vector2{33, 1}, rect->get_offsetMax()));
    // Writing each offset back as read must change nothing, which shows that getter and setter are
    // exact inverses even with an off-centre pivot.
    rect->set_offsetMin(rect->get_offsetMin());
    rect->set_offsetMax(rect->get_offsetMax());
    EXPECT_TRUE(SameComponents(Vector2{3, -4}, rect->get_anchoredPosition()));
    EXPECT_TRUE(SameComponents(Vector2{40, 20}, rect->get_sizeDelta()));
    // The right edge stays at 33 while the left goes from -7 to -17, so the anchored x becomes 3 -
    // 10 * (1 - 0.25) = -4.5.
    rect->set_offsetMin(Vector2{-17, -19}); // 10 further left: 10 wider, the pivot moves by 7.5
    EXPECT_EQ(50.0f, rect->get_sizeDelta().x);
    EXPECT_EQ(-4.5f, rect->get_anchoredPosition().x);

    // With a centred pivot the inset arithmetic below is symmetrical: from the left 10 + 100 * 0.5
    // = 60, from the right the same distance negated.
    rect->set_pivot(Vector2{0.5f, 0.5f});
    for (const auto& [edge, anchor, position] :
         {std::tuple{ManagedRect::Edge::Left, 0.0f, 60.0f}, std::tuple{ManagedRect::Edge::Right, 1.0f, -60.0f}})
    {
        rect->SetInsetAndSizeFromParentEdge(edge, 10, 100);
        EXPECT_EQ(anchor, rect->get_anchorMin().x);
        EXPECT_EQ(anchor, rect->get_anchorMax().x);
        EXPECT_EQ(100.0f, rect->get_sizeDelta().x);
        EXPECT_EQ(position, rect->get_anchoredPosition().x);
    }
    // Top works like Right on the vertical axis: both anchors go to 1 and the position is -(5 + 30
    // * 0.5) = -20.
    rect->SetInsetAndSizeFromParentEdge(ManagedRect::Edge::Top, 5, 30);
    EXPECT_EQ(1.0f, rect->get_anchorMin().y);
    EXPECT_EQ(-20.0f, rect->get_anchoredPosition().y);

    // Without a rect-transform parent the size is the size delta; under a 300-wide one the anchors'
    // share of the parent is taken off.
    rect->set_anchorMin(Vector2{0, 0});
    // The anchors now span the full parent range, so a parent's size would count in full; having
    // none, it counts as zero.
    rect->set_anchorMax(Vector2{1, 1});
    rect->SetSizeWithCurrentAnchors(ManagedRect::Axis::Horizontal, 200);
    EXPECT_EQ(200.0f, rect->get_sizeDelta().x);
    RectTransform* parentNative = nullptr;
    qv::Ref<ManagedRect> parent = MakeRect("Parent", nullptr, &parentNative);
    parent->set_sizeDelta(Vector2{300, 80});
    // Parented before any size is set, because the size helper reads the parent's rectangle at the
    // moment it is called.
    qv::Ref<ManagedRect> child = MakeRect("Child", &parentNative->GetGameObject());
    child->set_anchorMin(Vector2{0, 0.5f});
    child->set_anchorMax(Vector2{1, 0.5f});
    child->SetSizeWithCurrentAnchors(ManagedRect::Axis::Horizontal, 200);
    // The anchors span the whole width, so the delta is 200 - 300 * (1 - 0) = -100. Vertically
    // both anchors are 0.5, the span is zero and the 80 high parent takes nothing off the 70.
    EXPECT_EQ(-100.0f, child->get_sizeDelta().x);
    child->SetSizeWithCurrentAnchors(ManagedRect::Axis::Vertical, 70);
    EXPECT_EQ(70.0f, child->get_sizeDelta().y);
    // An axis value outside the enum is not clamped; it reaches the vector's indexer, which
    // accepts 0 and 1 and throws for 2.
    EXPECT_EQ("IndexOutOfRangeException: Invalid Vector2 index!",
              ManagedExceptionText(
                  qv::Catch([&] { child->SetSizeWithCurrentAnchors(static_cast<ManagedRect::Axis>(2), 1); }).get()));

    child->set_anchoredPosition3D(Vector3{5, 6, 7});
    EXPECT_TRUE(SameComponents(Vector3{5, 6, 7}, child->get_anchoredPosition3D()));
}

TEST_F(ManagedRectTransforms, AnAnchorWithinTenUnitsInTheLastPlaceIsNotStored)
{
    qv::Ref<ManagedRect> rect = MakeRect("Rect");
    // Moves a positive float by a number of representable values by adding to its bit pattern;
    // memcpy reads the bits without breaking aliasing rules.
    auto step = [](float f, int32_t ulps)
    {
        int32_t bits;
        std::memcpy(&bits, &f, 4);
        bits += ulps;
        std::memcpy(&f, &bits, 4);
        return f;
    };
    // Ten steps above 0.5 is still within the tolerance, so the setter drops the change and the
    // getter returns exactly 0.5.
    rect->set_anchorMin(Vector2{step(0.5f, 10), 0.5f});
    EXPECT_EQ(0.5f, rect->get_anchorMin().x);
    // Eleven steps is the first distance that is stored. The previous call left 0.5 in place, so
    // this one is again measured from 0.5 and not from the earlier attempt.
    rect->set_anchorMin(Vector2{step(0.5f, 11), 0.5f});
    EXPECT_EQ(step(0.5f, 11), rect->get_anchorMin().x);
}

TEST_F(ManagedRectTransforms, ScreenPointsMeetTheRectanglesPlane)
{
    // Without a camera the screen point is taken as a world position: the ray starts 100 units in
    // front of z = 0 and runs straight along +z.
    const TarvoEngine::Ray ray = TarvoEngine::RectTransformUtility::ScreenPointToRay(nullptr, Vector2{10, 20});
    EXPECT_TRUE(SameComponents(Vector3{10, 20, -100}, ray.get_origin()));
    EXPECT_TRUE(SameComponents(Vector3{0, 0, 1}, ray.get_direction()));

    qv::Ref<ManagedRect> rect = MakeRect("Rect");
    rect->set_position(Vector3{4, 5, 6});
    Vector3 world{9, 9, 9};
    ASSERT_TRUE(
        TarvoEngine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, Vector2{10, 20}, nullptr, world));
    // The ray keeps x and y and meets the plane at the rect's z of 6. The local point subtracts
    // the rect's position: (10 - 4, 20 - 5) = (6, 15).
    EXPECT_TRUE(SameComponents(Vector3{10, 20, 6}, world));
    Vector2 local{9, 9};
    ASSERT_TRUE(
        TarvoEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2{10, 20}, nullptr, local));
    EXPECT_TRUE(SameComponents(Vector2{6, 15}, local));
    // Behind the ray's origin: no hit, and the result is zero.
    rect->set_position(Vector3{4, 5, -200});
    EXPECT_FALSE(
        TarvoEngine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, Vector2{10, 20}, nullptr, world));
    EXPECT_TRUE(SameComponents(Vector3{0, 0, 0}, world));
    // Only the 22 characters of the exception's name are compared, leaving the message after it
    // open.
    EXPECT_EQ("NullReferenceException",
              ManagedExceptionText(qv::Catch(
                                       [&] {
                                           TarvoEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
                                               nullptr, Vector2{0, 0}, nullptr, local);
                                       })
                                       .get())
                  .substr(0, 22));

    // The natives with null arguments: false, the point unchanged, the zero rectangle.
    EXPECT_FALSE(TarvoEngine::RectTransformUtility::RectangleContainsScreenPoint(nullptr, Vector2{0, 0}, nullptr));
    EXPECT_TRUE(SameComponents(
        Vector2{1.3f, 2.7f}, TarvoEngine::RectTransformUtility::PixelAdjustPoint(Vector2{1.3f, 2.7f}, rect, nullptr)));
    const TarvoEngine::Rect zero = TarvoEngine::RectTransformUtility::PixelAdjustRect(nullptr, nullptr);
    EXPECT_TRUE(zero.m_XMin == 0 && zero.m_YMin == 0 && zero.m_Width == 0 && zero.m_Height == 0);
    // Moved back from z = -200 so that the screen point (4, 5) falls on the rect's own position.
    rect->set_position(Vector3{4, 5, 6});
    EXPECT_TRUE(TarvoEngine::RectTransformUtility::RectangleContainsScreenPoint(rect, Vector2{4, 5}, nullptr))
        << "no canvas camera: the point against the world corners";
}

TEST_F(ManagedRectTransforms, FlippingTwiceRestoresAndTheChildrenFlipToo)
{
    RectTransform* parentNative = nullptr;
    qv::Ref<ManagedRect> rect = MakeRect("Rect", nullptr, &parentNative);
    qv::Ref<ManagedRect> child = MakeRect("Child", &parentNative->GetGameObject());
    auto setUp = [](const qv::Ref<ManagedRect>& r)
    {
        r->set_anchorMin(Vector2{0.25f, 0.0f});
        r->set_anchorMax(Vector2{0.5f, 1.0f});
        r->set_anchoredPosition(Vector2{12, -3});
        r->set_sizeDelta(Vector2{40, 20});
        r->set_pivot(Vector2{0.25f, 0.75f});
    };
    setUp(rect);
    setUp(child);
    using Utility = TarvoEngine::RectTransformUtility;
    // Flips x only, does not keep positions, and recurses into children. Pivot becomes 1 - 0.25 =
    // 0.75, the anchors 0.25 to 0.5 become 1 - 0.5 = 0.5 to 1 - 0.25 = 0.75, and the anchored x
    // changes sign.
    Utility::FlipLayoutOnAxis(rect, 0, false, true);
    for (const qv::Ref<ManagedRect>& r : {rect, child})
    {
        EXPECT_EQ(0.75f, r->get_pivot().x);
        EXPECT_EQ(-12.0f, r->get_anchoredPosition().x);
        EXPECT_EQ(0.5f, r->get_anchorMin().x);
        EXPECT_EQ(0.75f, r->get_anchorMax().x);
        EXPECT_EQ(0.75f, r->get_pivot().y) << "the other axis stays";
    }
    Utility::FlipLayoutOnAxis(rect, 0, false, true);
    for (const qv::Ref<ManagedRect>& r : {rect, child})
    {
        EXPECT_TRUE(SameComponents(Vector2{0.25f, 0.75f}, r->get_pivot()));
        EXPECT_TRUE(SameComponents(Vector2{12, -3}, r->get_anchoredPosition()));
        EXPECT_TRUE(SameComponents(Vector2{0.25f, 0.0f}, r->get_anchorMin()));
        EXPECT_TRUE(SameComponents(Vector2{0.5f, 1.0f}, r->get_anchorMax()));
    }
    EXPECT_EQ("IndexOutOfRangeException: Invalid Vector2 index!",
              ManagedExceptionText(qv::Catch([&] { Utility::FlipLayoutOnAxis(rect, 2, false, false); }).get()));
    // The axis is out of range here as well, so this also shows that the null check comes before
    // the axis is used.
    Utility::FlipLayoutOnAxis(nullptr, 2, false, true); // a null rect does nothing

    Utility::FlipLayoutAxes(rect, true, false);
    EXPECT_TRUE(SameComponents(Vector2{0.75f, 0.25f}, rect->get_pivot()));
    EXPECT_TRUE(SameComponents(Vector2{20, 40}, rect->get_sizeDelta()));
    EXPECT_TRUE(SameComponents(Vector2{12, -3}, rect->get_anchoredPosition()))
        << "keeping positions swaps nothing else";
    EXPECT_TRUE(SameComponents(Vector2{0.25f, 0.75f}, child->get_pivot())) << "not recursive";
    // The second swap does not keep positions, so the anchors and anchored position trade x and y
    // too. The rect's pivot returns to its start, while the child is swapped for the first time.
    Utility::FlipLayoutAxes(rect, false, true);
    EXPECT_TRUE(SameComponents(Vector2{0.25f, 0.75f}, rect->get_pivot()));
    EXPECT_TRUE(SameComponents(Vector2{-3, 12}, rect->get_anchoredPosition()));
    EXPECT_TRUE(SameComponents(Vector2{0.0f, 0.25f}, rect->get_anchorMin()));
    EXPECT_TRUE(SameComponents(Vector2{1.0f, 0.5f}, rect->get_anchorMax()));
    EXPECT_TRUE(SameComponents(Vector2{0.75f, 0.25f}, child->get_pivot()));
}

namespace
{
// The handler's lambda captures nothing, so the instance IDs it sees are gathered in this static
// list. It outlives a test and has to be cleared before use.
std::vector<int32_t>& Reapplied()
{
    static std::vector<int32_t> ids;
    return ids;
}
} // namespace

TEST_F(ManagedRectTransforms, TheEngineRaisesReapplyDrivenPropertiesByName)
{
    EXPECT_FALSE(GetCoreScriptingClasses().sendReapplyDrivenProperties.IsNull());
    RectTransform* native = nullptr;
    qv::Ref<ManagedRect> rect = MakeRect("Rect", nullptr, &native);
    Reapplied().clear();
    using Handler = ManagedRect::ReapplyDrivenProperties;
    qv::Ref<Handler> handler = qv::MakeDelegateFromLambda<Handler>([](qv::Ref<ManagedRect> driven)
                                                                   { Reapplied().push_back(driven->GetInstanceID()); });
    ManagedRect::add_reapplyDrivenProperties(handler);
    native->SendReapplyDrivenProperties(); // no hook: nothing
    InstallUIScriptingHooks();
    native->SendReapplyDrivenProperties();
    // Joined at once, so the call has finished before the hooks are cleared and the list is read.
    std::thread([native] { native->SendReapplyDrivenProperties(); }).join(); // no scripts off the main thread
    // Hooks are global; both are cleared so that later tests start without them.
    SetCanvasWillRenderScriptHook(nullptr);
    SetRectTransformReapplyHook(nullptr);
    ManagedRect::remove_reapplyDrivenProperties(handler);
    // With the handler removed, raising the event directly must add nothing. Of the four sends in
    // this test only the second, on the main thread with the hook in place, may be recorded.
    ManagedRect::SendReapplyDrivenProperties(rect);
    EXPECT_EQ((std::vector<int32_t>{native->GetInstanceID()}), Reapplied());
}
