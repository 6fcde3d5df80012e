/*
 * Scrolls a clipped panel by moving the content one way and the clip region the other, so the
 * window stays put while other content shows through it. HandleDrag shifts at once and feeds
 * momentum, HandleScroll feeds wheelDelta, and LateUpdate spends both as coasting and fades the
 * bars. ConstrainToClip brings the content back inside or, when paging, springs to a child. The
 * measured bounds are cached behind boundsValid, so code that changes the content must have them
 * measured again, as UpdateScrollbars(true) does.
 */
#include "Game/UI/Widgets/DraggablePanelWidget.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/SpringPanel.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetGrid.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_ENUM(Game::ReboundMode, "", "ReboundMode", qv::g_Int32Type,
               {{0, "Clamp"}, {1, "ClampMomentum"}, {2, "Spring"}})
QV_DEFINE_ENUM(Game::ScrollBarVisibility, "", "ScrollBarVisibility", qv::g_Int32Type,
               {{0, "AlwaysShown"}, {1, "WhenScrollable"}, {2, "WhileMoving"}})
QV_DEFINE_NESTED_DELEGATE(Game::DraggablePanelWidget::DragFinished, "", "DragFinished", Game::DraggablePanelWidget)
QV_DEFINE_TYPE(Game::DraggablePanelWidget, "", "DraggablePanelWidget")
{
    t.Method<&DraggablePanelWidget::get_Panel>("get_Panel");
    t.Method<&DraggablePanelWidget::get_Bounds>("get_Bounds");
    t.Method<&DraggablePanelWidget::get_CanMoveHorizontally>("get_CanMoveHorizontally");
    t.Method<&DraggablePanelWidget::get_CanMoveVertically>("get_CanMoveVertically");
    t.Method<&DraggablePanelWidget::get_CurrentChild>("get_CurrentChild");
    t.Method<&DraggablePanelWidget::set_CurrentChild>("set_CurrentChild");
    t.Method<&DraggablePanelWidget::get_Momentum>("get_Momentum");
    t.Method<&DraggablePanelWidget::set_Momentum>("set_Momentum");
    t.Method<&DraggablePanelWidget::ConstrainToClip>("ConstrainToClip");
    t.Method<&DraggablePanelWidget::JumpToChild>("JumpToChild");
    t.Method<&DraggablePanelWidget::SpringToChild>("SpringToChild");
    t.Method<&DraggablePanelWidget::StopSpring>("StopSpring");
    t.Method<&DraggablePanelWidget::UpdateScrollbars>("UpdateScrollbars");
    t.Method<&DraggablePanelWidget::ScrollToFraction>("ScrollToFraction");
    t.Method<&DraggablePanelWidget::ResetScroll>("ResetScroll");
    t.Method<&DraggablePanelWidget::OnHorizontalBar>("OnHorizontalBar");
    t.Method<&DraggablePanelWidget::OnVerticalBar>("OnVerticalBar");
    t.Method<&DraggablePanelWidget::ShiftContent>("ShiftContent");
    t.Method<&DraggablePanelWidget::ShiftContentWorld>("ShiftContentWorld");
    t.Method<&DraggablePanelWidget::HandlePress>("HandlePress");
    t.Method<&DraggablePanelWidget::HandleDrag>("HandleDrag");
    t.Method<&DraggablePanelWidget::HandleScroll>("HandleScroll");
    t.Method<&DraggablePanelWidget::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&DraggablePanelWidget::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&DraggablePanelWidget::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&DraggablePanelWidget::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Bounds;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

namespace
{
// A missing bar reads as 0, so a list with a single bar can still pass a fraction for both axes. A
// value that is not finite also becomes 0 before it can reach the clip region.
float BarValue(const qv::Ref<ScrollBarWidget>& bar)
{
    if (!qv::IsLive(bar.get()))
        return 0.0f;
    const float v = bar->get_ScrollValue();
    return std::isfinite(v) ? v : 0.0f;
}

// Sign of 0 counts as positive.
bool Positive(float v)
{
    return v >= 0.0f;
}
} // namespace

// Replaces scene values that are not finite before they are used: a NaN momentumGain would pass
// through HandleDrag into momentum and from there into the content's position. A vector is
// replaced whole, so a resetPosition of (NaN, 0.5) becomes (0, 0). However many values were bad,
// fixedOne leads to a single warning.
void DraggablePanelWidget::ScrubSceneValues()
{
    bool fixedOne = false;
    auto keep = [&fixedOne](auto& value, auto fallback, bool finite)
    {
        if (!finite)
        {
            value = fallback;
            fixedOne = true;
        }
    };
    keep(momentumGain, 35.0f, std::isfinite(momentumGain));
    keep(wheelSpeed, 0.0f, std::isfinite(wheelSpeed));
    keep(dragAxes, Vector3{1, 1, 1}, TarvoEngine::IsFinite(dragAxes));
    keep(resetPosition, Vector2{0, 0}, std::isfinite(resetPosition.x) && std::isfinite(resetPosition.y));
    if (fixedOne)
        GameDebug::Warn(System::String::Concat(L::DraggablePanelValueNotFinite(), get_gameObject()->get_name()), this);
}

void DraggablePanelWidget::Awake()
{
    // Start tests this flag; without it a second run would subscribe OnPanelChanged twice.
    awakened = true;
    ownTransform = get_transform();
    panel = get_gameObject()->GetComponent<WidgetPanel>();
    ScrubSceneValues();
    if (!qv::IsLive(panel.get()))
    {
        GameDebug::Warn(System::String::Concat(L::DraggablePanelNoPanel(), get_gameObject()->get_name()), this);
        // The component stays enabled without a panel; the input handlers and LateUpdate return at
        // their own liveness test.
        panel = nullptr;
    }
    else
        panel->onGeometryChange = qv::Combine<WidgetPanel::ChangeHandler>(
            panel->onGeometryChange,
            qv::MakeDelegate<WidgetPanel::ChangeHandler, &DraggablePanelWidget::OnPanelChanged>(this));
    grid = get_gameObject()->GetComponent<WidgetGrid>();
    // Without a grid Paging is false and the list scrolls freely, so this is a warning and not a
    // stop.
    if (snapToChildren && !qv::IsLive(grid.get()))
        GameDebug::Warn(System::String::Concat(L::DraggablePanelPagingWithoutGrid(), get_gameObject()->get_name()),
                        this);
}

// Takes back the subscriptions made in Awake and Start. Each delegate is built again from the same
// method and object instead of being stored.
void DraggablePanelWidget::OnDestroy()
{
    if (qv::IsLive(panel.get()))
        panel->onGeometryChange = qv::Remove<WidgetPanel::ChangeHandler>(
            panel->onGeometryChange,
            qv::MakeDelegate<WidgetPanel::ChangeHandler, &DraggablePanelWidget::OnPanelChanged>(this));
    // A bar that outlives the list would otherwise scroll a destroyed component.
    if (qv::IsLive(horizontalBar.get()))
        horizontalBar->onChange = qv::Remove<ScrollBarWidget::OnScrollBarChange>(
            horizontalBar->onChange,
            qv::MakeDelegate<ScrollBarWidget::OnScrollBarChange, &DraggablePanelWidget::OnHorizontalBar>(this));
    if (qv::IsLive(verticalBar.get()))
        verticalBar->onChange = qv::Remove<ScrollBarWidget::OnScrollBarChange>(
            verticalBar->onChange,
            qv::MakeDelegate<ScrollBarWidget::OnScrollBarChange, &DraggablePanelWidget::OnVerticalBar>(this));
}

void DraggablePanelWidget::Start()
{
    if (!awakened)
        Awake();
    // Measures the content afresh, since the first alpha of each bar below depends on whether the
    // content is larger than the clip.
    UpdateScrollbars(true);
    const bool always = barVisibility == ScrollBarVisibility::AlwaysShown;
    if (qv::IsLive(horizontalBar.get()))
    {
        horizontalBar->onChange = qv::Combine<ScrollBarWidget::OnScrollBarChange>(
            horizontalBar->onChange,
            qv::MakeDelegate<ScrollBarWidget::OnScrollBarChange, &DraggablePanelWidget::OnHorizontalBar>(this));
        // A WhileMoving bar also starts fully visible when the content can move; LateUpdate then
        // fades it out.
        horizontalBar->set_Alpha(always || get_CanMoveHorizontally() ? 1.0f : 0.0f);
    }
    if (qv::IsLive(verticalBar.get()))
    {
        verticalBar->onChange = qv::Combine<ScrollBarWidget::OnScrollBarChange>(
            verticalBar->onChange,
            qv::MakeDelegate<ScrollBarWidget::OnScrollBarChange, &DraggablePanelWidget::OnVerticalBar>(this));
        verticalBar->set_Alpha(always || get_CanMoveVertically() ? 1.0f : 0.0f);
    }
}

bool DraggablePanelWidget::Clips() const
{
    return qv::IsLive(panel.get()) && panel->GetClipMode() != int32_t(PanelClipMode::None);
}

bool DraggablePanelWidget::Paging() const
{
    return snapToChildren && qv::IsLive(grid.get());
}

// Forwarders call the handlers directly, so a disabled or inactive list has to be turned away
// here.
bool DraggablePanelWidget::UsableNow()
{
    return qv::IsLive(panel.get()) && get_enabled() && get_gameObject()->get_activeInHierarchy();
}

// Measured on demand and kept until boundsValid is cleared. The bounds are relative to the
// content's own transform, so shifting the content leaves them valid; that is why ShiftContent
// asks for no recalculation.
Bounds DraggablePanelWidget::get_Bounds()
{
    if (!boundsValid)
    {
        // The bounds can be asked for before Awake has set the transform.
        if (!qv::IsLive(ownTransform.get()))
            ownTransform = get_transform();
        contentBounds = WidgetMath::RelativeWidgetBounds(ownTransform, ownTransform);
        boundsValid = true;
    }
    return contentBounds;
}

// Compares sizes only, not positions. A soft border counts on both sides: content 190 wide with a
// softness of 10 measures 210 and can move in a clip 200 wide, while without the soft border it
// could not.
bool DraggablePanelWidget::get_CanMoveHorizontally()
{
    if (!qv::IsLive(panel.get()))
        return false;
    float width = get_Bounds().get_size().x;
    if (panel->GetClipMode() == int32_t(PanelClipMode::Soft))
        width += panel->GetClipSoftness().x * 2.0f;
    return width > panel->GetClipRegion().z;
}

bool DraggablePanelWidget::get_CanMoveVertically()
{
    if (!qv::IsLive(panel.get()))
        return false;
    float height = get_Bounds().get_size().y;
    if (panel->GetClipMode() == int32_t(PanelClipMode::Soft))
        height += panel->GetClipSoftness().y * 2.0f;
    return height > panel->GetClipRegion().w;
}

// Setting canMove lets LateUpdate coast on the given momentum even if the last CanMove said no.
// The flag holds until it is next worked out.
void DraggablePanelWidget::set_Momentum(Vector3 value)
{
    momentum = value;
    canMove = true;
}

// Compares edges, so position counts as well as size. The clip region holds its centre in x and y
// and its size in z and w: centred on 0 with a width of 200 it spans -100 to 100, and content from
// -50 to 120 may move although it is only 170 wide. An axis whose dragAxes value is 0 is no reason
// to move.
bool DraggablePanelWidget::CanMove()
{
    if (!lockWhenFits)
        return true;
    if (!qv::IsLive(panel.get()))
        return false;
    const Vector4 clip = panel->GetClipRegion();
    const Bounds b = get_Bounds();
    const Vector3 min = b.get_min(), max = b.get_max();
    // A size of 0 is the whole screen: its full size stands for the half.
    const float hx = clip.z == 0.0f ? float(TarvoEngine::Screen::get_width()) : clip.z * 0.5f;
    const float hy = clip.w == 0.0f ? float(TarvoEngine::Screen::get_height()) : clip.w * 0.5f;
    if (!TarvoEngine::Mathf::Approximately(dragAxes.x, 0.0f) && (min.x < clip.x - hx || max.x > clip.x + hx))
        return true;
    // The x axis gave no reason to move, so y decides alone.
    if (TarvoEngine::Mathf::Approximately(dragAxes.y, 0.0f))
        return false;
    return min.y < clip.y - hy || max.y > clip.y + hy;
}

// Disables the spring instead of removing it. Left running, it would pull the content towards its
// old target against a new shift.
void DraggablePanelWidget::StopSpring()
{
    qv::Ref<SpringPanel> spring = get_gameObject()->GetComponent<SpringPanel>();
    if (qv::IsLive(spring.get()))
        spring->set_enabled(false);
}

// In free scrolling the result says whether a correction was made or started. When paging, instant
// is not read and the result is false even if a spring to a child was started.
bool DraggablePanelWidget::ConstrainToClip(bool instant)
{
    if (!qv::IsLive(panel.get()))
        return false;
    const Bounds b = get_Bounds();
    const Vector3 min = b.get_min(), max = b.get_max();
    const Vector3 c = panel->GetKeepInsideOffset(Vector2{min.x, min.y}, Vector2{max.x, max.y});
    if (!Paging())
    {
        // The tolerance keeps tiny rounding remainders from setting off another correction.
        if (c.get_magnitude() <= 0.001f)
            return false;
        // Clamp and ClampMomentum correct at once even when instant is false, which is how
        // LateUpdate holds them while coasting.
        if (instant || reboundMode != ReboundMode::Spring)
        {
            ShiftContent(c);
            // Leftover momentum or wheel push would carry the content out again on the next frame.
            momentum = Vector3{0, 0, 0};
            wheelDelta = 0.0f;
            return true;
        }
        SpringPanel::Begin(get_gameObject(), ownTransform->get_localPosition() + c, 13.0f);
        return true;
    }
    // Paging: the child nearest where the momentum would carry the content within a second.
    Vector3 coast = momentum;
    // The damping changes the vector it is given, so it runs on a copy and the real momentum is
    // kept.
    const Vector3 travel = WidgetMath::DampVelocity(coast, 9.0f, 1.0f);
    // InverseTransformPoint also applies the transform's position; subtracting the transformed
    // origin leaves just the travel in local space.
    const Vector3 local = ownTransform->InverseTransformPoint(travel) - ownTransform->InverseTransformPoint(Vector3{});
    const Vector3 p = ownTransform->get_localPosition() + local;
    // A child at x 300 is lined up when the content is at -300, hence the negation. With the
    // content at -200 and a travel of -150, p.x is -350 and aim.x is 350; of children at 0, 300
    // and 600 the one at 300 is nearest.
    const Vector3 aim{-p.x, -p.y, -p.z};
    const bool skip = grid->get_SkipInactive();
    qv::Ref<TarvoEngine::Transform> best;
    float bestDistance = 0.0f;
    const int32_t n = ownTransform->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::Transform> child = ownTransform->GetChild(i);
        if (!qv::IsLive(child.get()) || (skip && !child->get_gameObject()->get_activeInHierarchy()))
            continue;
        const float d = Vector3::Distance(aim, child->get_localPosition());
        // The strict comparison lets the earlier of two equally near children win.
        if (!best || d < bestDistance)
        {
            best = child;
            bestDistance = d;
        }
    }
    if (best)
        SpringToChild(best);
    return false;
}

// Pages along x only: for a child at x 300 the content springs to x -300 and keeps its y and z.
// currentChild changes at once, before the spring arrives.
void DraggablePanelWidget::SpringToChild(qv::Ref<TarvoEngine::Transform> child)
{
    const Vector3 own = ownTransform->get_localPosition();
    SpringPanel::Begin(get_gameObject(), Vector3{-child->get_localPosition().x, own.y, own.z}, 13.0f);
    currentChild = child;
}

// Shifts by the difference on x: with the child at 300 and the content at -100, the shift is -200
// and the content ends at -300. Going through ShiftContent moves the clip region and the bars in
// the same call.
void DraggablePanelWidget::JumpToChild(qv::Ref<TarvoEngine::Transform> child)
{
    const Vector3 own = ownTransform->get_localPosition();
    ShiftContent(Vector3{-child->get_localPosition().x - own.x, 0.0f, 0.0f});
    currentChild = child;
}

// A shift of 30 on x moves the content by 30 and the clip centre by -30. The clip region is
// relative to the moving panel, so changing one without the other would make the window travel
// with the content.
void DraggablePanelWidget::ShiftContent(Vector3 offset)
{
    ownTransform->set_localPosition(ownTransform->get_localPosition() + offset);
    if (qv::IsLive(panel.get()))
    {
        const Vector4 clip = panel->GetClipRegion();
        panel->SetClipRegion(Vector4{clip.x - offset.x, clip.y - offset.y, clip.z, clip.w});
    }
    UpdateScrollbars(false);
}

// Turns a world offset into a local one; the transformed origin is subtracted so that the panel's
// position drops out.
void DraggablePanelWidget::ShiftContentWorld(Vector3 offset)
{
    ShiftContent(ownTransform->InverseTransformPoint(offset) - ownTransform->InverseTransformPoint(Vector3{}));
}

void DraggablePanelWidget::UpdateScrollbars(bool recalculate)
{
    if (!qv::IsLive(panel.get()))
        return;
    const bool horizontal = qv::IsLive(horizontalBar.get()), vertical = qv::IsLive(verticalBar.get());
    // With no bars to update canMove is not refreshed here; HandlePress and HandleScroll work it
    // out themselves.
    if (!horizontal && !vertical)
    {
        if (recalculate)
            boundsValid = false;
        return;
    }
    if (recalculate)
    {
        boundsValid = false;
        canMove = CanMove();
    }
    const Bounds b = get_Bounds();
    const Vector3 bmin = b.get_min(), bmax = b.get_max();
    Vector2 lo{bmin.x, bmin.y}, hi{bmax.x, bmax.y};
    if (panel->GetClipMode() == int32_t(PanelClipMode::Soft))
    {
        const Vector2 soft = panel->GetClipSoftness();
        lo = Vector2{lo.x - soft.x, lo.y - soft.y};
        hi = Vector2{hi.x + soft.x, hi.y + soft.y};
    }
    const Vector4 clip = panel->GetClipRegion();
    // Content without extent is skipped, since the extent is the divisor below.
    if (horizontal && lo.x < hi.x)
    {
        const float hw = clip.z * 0.5f;
        // Shares of the content hidden on either side of the clip. Without softness, content from
        // 0 to 400 and a clip 200 wide centred on 150 give 50/400 = 0.125 before and 150/400 =
        // 0.375 after, so the bar size is 0.5 and the value 0.125 / 0.5 = 0.25.
        const float before = std::clamp((clip.x - hw - bmin.x) / (hi.x - lo.x), 0.0f, 1.0f);
        const float after = std::clamp((bmax.x - hw - clip.x) / (hi.x - lo.x), 0.0f, 1.0f);
        const float hidden = before + after;
        // Writing to the bar can raise its change event, and the handler would scroll the panel in
        // answer to the panel's own update.
        ignoreBarEvents = true;
        horizontalBar->set_BarSize(1.0f - hidden);
        // With almost nothing hidden the division would be by about zero, so the value falls back
        // to 0.
        horizontalBar->set_ScrollValue(hidden > 0.001f ? before / hidden : 0.0f);
        ignoreBarEvents = false;
    }
    if (vertical && lo.y < hi.y)
    {
        const float hh = clip.w * 0.5f;
        const float before = std::clamp((clip.y - hh - lo.y) / (hi.y - lo.y), 0.0f, 1.0f);
        const float after = std::clamp((hi.y - hh - clip.y) / (hi.y - lo.y), 0.0f, 1.0f);
        const float hidden = before + after;
        ignoreBarEvents = true;
        verticalBar->set_BarSize(1.0f - hidden);
        // Here before is the part hidden below the clip, while the bar counts from the top. With
        // everything hidden lying below, before / hidden is 1 and the value is 0.
        verticalBar->set_ScrollValue(hidden > 0.001f ? 1.0f - before / hidden : 0.0f);
        ignoreBarEvents = false;
    }
}

// Places the clip centre at a fraction of its range, where x runs from left to right and y from
// top to bottom. With fromBars false the content moves against the clip and the bars are left as
// they are; with true only the clip region is set and the bars are refreshed. The bar handlers
// pass false, so the bar being dragged is not rewritten under the pointer.
void DraggablePanelWidget::ScrollToFraction(float x, float y, bool fromBars)
{
    if (!qv::IsLive(panel.get()))
        return;
    // A running spring would move the content away from the requested place.
    StopSpring();
    const Bounds b = get_Bounds();
    const Vector3 bmin = b.get_min(), bmax = b.get_max();
    if (bmin.x == bmax.x || bmin.y == bmax.y)
        return;
    const Vector4 clip = panel->GetClipRegion();
    // The centre stops half a clip short of the content's edges: content from 0 to 400 and a width
    // of 200 give 100 to 300, so an x of 0.25 lands on 150.
    float left = bmin.x + clip.z * 0.5f, right = bmax.x - clip.z * 0.5f;
    float bottom = bmin.y + clip.w * 0.5f, top = bmax.y - clip.w * 0.5f;
    // A soft border widens the range so that the outermost content can be scrolled clear of it.
    if (panel->GetClipMode() == int32_t(PanelClipMode::Soft))
    {
        const Vector2 soft = panel->GetClipSoftness();
        left -= soft.x;
        right += soft.x;
        bottom -= soft.y;
        top += soft.y;
    }
    const float ox = TarvoEngine::Mathf::Lerp(left, right, x);
    const float oy = TarvoEngine::Mathf::Lerp(top, bottom, y);
    if (!fromBars)
    {
        Vector3 p = ownTransform->get_localPosition();
        if (dragAxes.x != 0.0f)
            p.x += clip.x - ox;
        if (dragAxes.y != 0.0f)
            p.y += clip.y - oy;
        ownTransform->set_localPosition(p);
    }
    panel->SetClipRegion(Vector4{ox, oy, clip.z, clip.w});
    if (fromBars)
        UpdateScrollbars(false);
}

// The first pass moves the content together with the clip. The second arrives at the same centre
// and refreshes the bars, which the first leaves out. The bounds are dropped beforehand so that
// changed content is counted.
void DraggablePanelWidget::ResetScroll()
{
    boundsValid = false;
    ScrollToFraction(resetPosition.x, resetPosition.y, false);
    ScrollToFraction(resetPosition.x, resetPosition.y, true);
}

// Both bars are read because ScrollToFraction sets both axes; passing the other bar's value holds
// that axis where its bar stands.
void DraggablePanelWidget::OnHorizontalBar(qv::Ref<ScrollBarWidget>)
{
    if (!ignoreBarEvents)
        ScrollToFraction(BarValue(horizontalBar), BarValue(verticalBar), false);
}

void DraggablePanelWidget::OnVerticalBar(qv::Ref<ScrollBarWidget>)
{
    if (!ignoreBarEvents)
        ScrollToFraction(BarValue(horizontalBar), BarValue(verticalBar), false);
}

void DraggablePanelWidget::HandlePress(bool pressed)
{
    // Makes the first HandleDrag of this press record a new start offset.
    if (absorbDragThreshold && pressed)
    {
        dragOffsetTaken = false;
        dragStartOffset = Vector2{0, 0};
    }
    if (!UsableNow())
        return;
    // A release frees the drag only when it comes from the pointer that HandleDrag recorded.
    if (!pressed && dragPointerId == WidgetEventCamera::S().activePointerId)
        dragPointerId = kNoDragPointer;
    // The content may have changed since it was last measured, and CanMove depends on the bounds.
    boundsValid = false;
    canMove = CanMove();
    if (!canMove)
        return;
    isPressed = pressed;
    if (pressed)
    {
        momentum = Vector3{0, 0, 0};
        wheelDelta = 0.0f;
        StopSpring();
        lastDragPoint = WidgetEventCamera::S().latestHit.get_point();
        // The plane goes through the pressed point and faces along the content's own z axis, so
        // HandleDrag measures movement on the content's surface even when the panel is rotated.
        dragPlane = TarvoEngine::Plane::Make(ownTransform->get_rotation() * Vector3{0, 0, -1}, lastDragPoint);
        return;
    }
    // The other modes are constrained on each drag step; Spring lets the content out and has to
    // bring it back on release.
    if (keepInsideClip && Clips() && reboundMode == ReboundMode::Spring)
        ConstrainToClip(false);
    // Raised on release even if the content still coasts; LateUpdate raises it again when the
    // coasting ends.
    if (qv::Ref<DragFinished> callback = dragFinished; callback)
        callback->Invoke();
}

// The delta argument is not used. Movement is the distance between successive hits of the
// pointer's ray on dragPlane, so the content keeps to the pointer whatever the camera's scale.
void DraggablePanelWidget::HandleDrag(Vector2)
{
    if (!UsableNow() || !canMove)
        return;
    WidgetEventCamera::Statics& camera = WidgetEventCamera::S();
    if (dragPointerId == kNoDragPointer)
        dragPointerId = camera.activePointerId;
    qv::Ref<Pointer> pointer = camera.activePointer;
    if (!pointer || !qv::IsLive(camera.activeCamera.get()))
        return;
    pointer->clickMode = ClickMode::IfNotMoved;
    Vector2 point = pointer->position;
    if (absorbDragThreshold)
    {
        // The travel at the first drag is taken off each position of this press, so the content
        // does not jump. With a travel of 12 on x, a pointer at 112 counts as 100.
        if (!dragOffsetTaken)
        {
            dragStartOffset = pointer->travel;
            dragOffsetTaken = true;
        }
        point = Vector2{point.x - dragStartOffset.x, point.y - dragStartOffset.y};
    }
    const TarvoEngine::Ray ray = camera.activeCamera->ScreenPointToRay(Vector3{point.x, point.y, 0.0f});
    float enter = 0.0f;
    // A miss leaves lastDragPoint alone, so the next hit covers the whole movement.
    if (!dragPlane.Raycast(ray, enter))
        return;
    const Vector3 hit = ray.GetPoint(enter);
    Vector3 offset = hit - lastDragPoint;
    lastDragPoint = hit;
    if (offset.x != 0.0f || offset.y != 0.0f)
    {
        // dragAxes applies to the panel's own axes, so the offset is turned into local space,
        // scaled and turned back to world space.
        offset = Vector3::Scale(ownTransform->InverseTransformDirection(offset), dragAxes);
        offset = ownTransform->TransformDirection(offset);
    }
    // Each step adds 0.67 of the scaled offset: with a momentumGain of 35, an offset of 1 adds
    // about 0.23.
    momentum = Vector3::Lerp(momentum, momentum + offset * (momentumGain * 0.01f), 0.67f);
    if (!resistOutOfBounds)
        ShiftContentWorld(offset);
    else
    {
        // Tested before the shift, so the step that first crosses the edge still moves in full.
        const Bounds b = get_Bounds();
        const Vector3 bmin = b.get_min(), bmax = b.get_max();
        const Vector3 c = panel->GetKeepInsideOffset(Vector2{bmin.x, bmin.y}, Vector2{bmax.x, bmax.y});
        bool full = c.get_magnitude() <= 0.001f;
        if (Paging())
        {
            const float cell = grid->get_StepX();
            const float cx = panel->GetClipRegion().x;
            // When paging, the clip centre decides instead: with 5 children and a step of 200,
            // drags move in full while it lies between 0 and 800.
            full = cx >= 0.0f && cx <= cell * float(ownTransform->get_childCount() - 1);
        }
        if (full)
            ShiftContentWorld(offset);
        else
        {
            // Outside the limits the content follows at half speed, and halving the momentum on
            // each such step keeps a fling from building up.
            ShiftContentWorld(offset * 0.5f);
            momentum = momentum * 0.5f;
        }
    }
    if (keepInsideClip && Clips() && reboundMode != ReboundMode::Spring)
        ConstrainToClip(true);
}

void DraggablePanelWidget::HandleScroll(float delta)
{
    if (!UsableNow() || wheelSpeed == 0.0f)
        return;
    StopSpring();
    // LateUpdate throws the push away when canMove is false, so the flag has to be current.
    canMove = CanMove();
    // Turning the wheel the other way drops the rest of the old push, so the list answers at once.
    if (Positive(wheelDelta) != Positive(delta))
        wheelDelta = 0.0f;
    wheelDelta += delta * wheelSpeed;
}

// Fades in at 6 per second and out at 3, so a full change takes about 0.17 or 0.33 seconds. The
// alpha is written only when it changes, which leaves a settled bar untouched.
void DraggablePanelWidget::FadeBar(const qv::Ref<ScrollBarWidget>& bar, bool show, float dt)
{
    const float alpha = bar->get_Alpha();
    const float next = show ? std::min(1.0f, alpha + dt * 6.0f) : std::max(0.0f, alpha - dt * 3.0f);
    if (next != alpha)
        bar->set_Alpha(next);
}

void DraggablePanelWidget::LateUpdate()
{
    if (!qv::IsLive(panel.get()))
        return;
    // The flag is cleared first, so one request gives one reset. Only the clip region and the bars
    // are set, since fromBars is true.
    if (resetPending)
    {
        resetPending = false;
        boundsValid = false;
        ScrollToFraction(resetPosition.x, resetPosition.y, true);
    }
    // Outside play mode the reset above still applies, but nothing coasts or fades.
    if (!TarvoEngine::Application::get_isPlaying())
        return;
    const float dt = UpdateRealTimeDelta();
    if (barVisibility != ScrollBarVisibility::AlwaysShown)
    {
        // WhenScrollable leaves the decision to the size test of each axis below; WhileMoving also
        // needs a drag in progress or noticeable momentum.
        const bool visible = barVisibility == ScrollBarVisibility::WhenScrollable || dragPointerId != kNoDragPointer ||
                             momentum.get_magnitude() > 0.01f;
        if (qv::IsLive(verticalBar.get()))
            FadeBar(verticalBar, visible && get_CanMoveVertically(), dt);
        if (qv::IsLive(horizontalBar.get()))
            FadeBar(horizontalBar, visible && get_CanMoveHorizontally(), dt);
    }
    // HandleDrag moves the content during a press, so the damped step is dropped here. The damping
    // lets the momentum die away while the pointer is held still, so a late release does not fling
    // the list.
    if (!canMove || isPressed)
    {
        wheelDelta = 0.0f;
        WidgetMath::DampVelocity(momentum, 9.0f, dt);
        return;
    }
    // The wheel acts through momentum and against its sign: a wheelDelta of 2 takes 0.1 off along
    // an axis of 1.
    momentum = momentum - dragAxes * (wheelDelta * 0.05f);
    if (momentum.get_magnitude() > 0.0001f)
    {
        wheelDelta = WidgetMath::SpringTowards(wheelDelta, 0.0f, 20.0f, dt);
        const Vector3 offset = WidgetMath::DampVelocity(momentum, 9.0f, dt);
        ShiftContentWorld(offset);
        // Has to follow the shift it corrects. When Clamp or ClampMomentum pulls free-scrolling
        // content back, the momentum becomes zero and the test below reports the end in the same
        // frame.
        if (keepInsideClip && Clips())
            ConstrainToClip(false);
        // Reports the frame in which the coasting ends; the next one takes the branch below unless
        // the wheel still pushes.
        if (momentum.get_magnitude() < 0.0001f)
            if (qv::Ref<DragFinished> callback = dragFinished; callback)
                callback->Invoke();
    }
    else
    {
        // Clears the remainders so that values too small to matter do not linger.
        wheelDelta = 0.0f;
        momentum = Vector3{0, 0, 0};
    }
}
} // namespace Game
