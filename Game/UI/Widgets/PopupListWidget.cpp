/*
 * Builds the list when the control is clicked and tears it down when it closes; popupObject being
 * live is what counts as open. Opening lays out labels downwards from the list's origin, sizes
 * background, highlight and colliders from the totals, then animates and, if needed, lifts the
 * whole list above the control. Hover, press and arrow keys meet in Highlight and SelectItem, and
 * a choice goes on to SetSelection, which stores and announces it. While the list is open the
 * object's ButtonKeys is disabled, so OnKey handles the keys instead.
 */
#include "Game/UI/Widgets/PopupListWidget.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/ButtonKeys.h"
#include "Game/UI/Widgets/Tweens.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetEventListener.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_DELEGATE(Game::PopupSelectionHandler, "", "PopupSelectionHandler")
QV_DEFINE_TYPE(Game::PopupListWidget, "", "PopupListWidget")
{
    t.Method<&PopupListWidget::IsOpen>("IsOpen");
    t.Method<&PopupListWidget::GetSelection>("GetSelection");
    t.Method<&PopupListWidget::SetSelection>("SetSelection");
    t.Method<&PopupListWidget::GetHandleEvents>("GetHandleEvents");
    t.Method<&PopupListWidget::SetHandleEvents>("SetHandleEvents");
    t.Method<&PopupListWidget::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::OnClick>("OnClick", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::OnKey>("OnKey", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::OnSelect>("OnSelect", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::OnLocalize>("OnLocalize", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::OnItemHover>("OnItemHover", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::OnItemPress>("OnItemPress", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::Highlight>("Highlight", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::SelectItem>("SelectItem", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::FadeIn>("FadeIn", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::SlideIn>("SlideIn", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::AnimateItem>("AnimateItem", qv::kMethodAttrPrivate);
    t.Method<&PopupListWidget::GrowIn>("GrowIn", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Color;
using TarvoEngine::GameObject;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

namespace
{
// Shared by the opening and closing tweens and by the delayed destroy in Close, which must not
// come before the fade has ended.
constexpr float kAnimationTime = 0.15f;
constexpr float kHighlightTime = 0.1f;

// Accepts a null tween, so callers can pass the result of Begin straight in.
template <class Tween> void EaseOut(const qv::Ref<Tween>& tween)
{
    if (tween)
        tween->method = TweenMethod::EaseOut;
}
} // namespace

// Runs at Start and again before each opening, since the fields are public and may change in
// between. Bad values are replaced, so the warning does not repeat unless a new bad value is set,
// and two bad values share one warning.
void PopupListWidget::ScrubSceneValues()
{
    bool fixedOne = false;
    if (!std::isfinite(itemPadding.x) || !std::isfinite(itemPadding.y))
    {
        itemPadding = Vector2{4.0f, 4.0f};
        fixedOne = true;
    }
    if (!std::isfinite(textScale))
    {
        textScale = 1.0f;
        fixedOne = true;
    }
    if (fixedOne)
        GameDebug::Warn(System::String::Concat(L::PopupValueNotFinite(), get_gameObject()->get_name()), this);
}

void PopupListWidget::SetSelection(qv::Ref<System::String> value)
{
    if (System::String::Equals(selection, value))
        return;
    selection = value;
    if (value.IsNull())
        return;
    if (qv::IsLive(textLabel.get()))
        textLabel->SetText(isLocalized ? TextManager::Localize(value) : value);
    // Set around both the handlers and the message, so a receiver serving several lists can read
    // which one is speaking; it is null again afterwards.
    S().current = this;
    // The local reference holds the handlers for the call, even if one of them replaces
    // onSelectionChange.
    if (qv::Ref<SelectionHandler> handlers = onSelectionChange; handlers)
        handlers->Invoke(value);
    if (qv::IsLive(eventReceiver.get()) && !System::String::IsNullOrEmpty(functionName) &&
        TarvoEngine::Application::get_isPlaying())
        eventReceiver->SendMessage(functionName, value, TarvoEngine::SendMessageOptions::DontRequireReceiver);
    S().current = nullptr;
}

bool PopupListWidget::GetHandleEvents()
{
    qv::Ref<ButtonKeys> keys = get_gameObject()->GetComponent<ButtonKeys>();
    return !qv::IsLive(keys.get()) || !keys->get_enabled();
}

// The list and ButtonKeys take turns: true disables ButtonKeys so that an arrow key does not also
// move the focus, false enables it again. Without the component this does nothing.
void PopupListWidget::SetHandleEvents(bool value)
{
    qv::Ref<ButtonKeys> keys = get_gameObject()->GetComponent<ButtonKeys>();
    if (qv::IsLive(keys.get()))
        keys->set_enabled(!value);
}

void PopupListWidget::Start()
{
    ScrubSceneValues();
    if (!System::String::IsNullOrEmpty(selection))
    {
        qv::Ref<System::String> kept = selection;
        // Cleared first, because SetSelection returns early on an equal value and the saved
        // selection would neither reach the label nor be announced.
        selection = nullptr;
        SetSelection(kept);
    }
    else if (items && items->get_Count() > 0)
        SetSelection(items->get_Item(0));
}

void PopupListWidget::OnDestroy()
{
    // The list hangs beside the control, not under it: it would outlive it. Deferred, since a
    // parent being destroyed may be taking it along already.
    if (qv::IsLive(popupObject.get()))
        TarvoEngine::Object::Destroy(popupObject);
    popupObject = nullptr;
}

// Position kAbove forces the list up, and any other value but 0 forces it down. With 0 the
// control's place on screen decides: viewport y runs from 0 at the bottom to 1 at the top, so a
// control at 0.3 opens upwards and one at 0.7 downwards. Without a live camera it opens downwards.
bool PopupListWidget::OpensAbove()
{
    if (position == kAbove)
        return true;
    if (position != 0)
        return false;
    qv::Ref<WidgetEventCamera> eventCamera = WidgetEventCamera::FindCameraForLayer(get_gameObject()->get_layer());
    if (!qv::IsLive(eventCamera.get()))
        return false;
    qv::Ref<TarvoEngine::Camera> camera = eventCamera->get_OwnCamera();
    return qv::IsLive(camera.get()) && camera->WorldToViewportPoint(get_transform()->get_position()).y < 0.5f;
}

void PopupListWidget::OnClick()
{
    if (IsOpen())
    {
        OnSelect(false);
        return;
    }
    if (!qv::IsLive(atlas.get()) || !qv::IsLive(font.get()) || !items || items->get_Count() == 0)
        return;
    ScrubSceneValues();
    itemLabels->Clear();
    // Comes before the list is built, so that OnKey may act as soon as there are labels.
    SetHandleEvents(true);
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    if (!qv::IsLive(panel.get()))
        panel = WidgetPanel::FindForTransform(own, true);

    // The list becomes a sibling of the control, so the bounds are taken in the parent's space and
    // their corners serve directly as local positions.
    qv::Ref<TarvoEngine::Transform> parent = own->get_parent();
    const TarvoEngine::Bounds bounds =
        parent ? WidgetMath::RelativeWidgetBounds(parent, own) : WidgetMath::RelativeWidgetBounds(own, own);
    const Vector3 bmin = bounds.get_min(), bmax = bounds.get_max();
    popupObject = GameObject::Create(L::PopupListObject());
    popupObject->set_layer(get_gameObject()->get_layer());
    qv::Ref<TarvoEngine::Transform> t = popupObject->get_transform();
    t->set_parent(parent);
    // The lower left corner of the control, right for a list that opens downwards. The upward case
    // is corrected at the end, once the height is known.
    t->set_localPosition(bmin);
    t->set_localRotation(TarvoEngine::Quaternion::get_identity());
    t->set_localScale(Vector3{1, 1, 1});

    background = SceneUtil::AddSprite(popupObject, atlas, backgroundSprite);
    background->set_Pivot(WidgetPivot::TopLeft);
    background->set_Depth(
        SceneUtil::NextWidgetDepth(qv::IsLive(panel.get()) ? panel->get_gameObject() : get_gameObject()));
    background->SetColor(backgroundColor);
    const TarvoEngine::Vector4 border = background->get_Border();
    const float bx = border.x, by = border.y;
    backgroundBorder = by;
    // Raised by the border, so the border strip overlaps the control's edge and the rows start
    // just below the list's origin.
    background->get_CachedTransform()->set_localPosition(Vector3{0, by, 0});

    highlight = SceneUtil::AddSprite(popupObject, atlas, highlightSprite);
    highlight->set_Pivot(WidgetPivot::TopLeft);
    highlight->SetColor(highlightColor);
    qv::Ref<AtlasSprite> mark = highlight->GetAtlasSprite();
    if (!mark)
        return;

    // Height of one text row in the list's units. Rows are h + itemPadding.y apart: with h 20,
    // padding 4 and three items, the labels sit at -4, -28 and -52, and y ends at -76.
    const float h = float(font->GetNominalSize()) * font->GetPixelScale() * textScale;
    const float inset = bx + itemPadding.x;
    float y = -itemPadding.y;
    float width = 0.0f;
    const int32_t n = items->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<System::String> item = items->get_Item(i);
        qv::Ref<LabelWidget> label = SceneUtil::AddWidget<LabelWidget>(popupObject);
        label->set_Pivot(WidgetPivot::TopLeft);
        label->SetFont(font);
        label->SetText(isLocalized ? TextManager::Localize(item) : item);
        label->SetColor(textColor);
        qv::Ref<TarvoEngine::Transform> lt = label->get_CachedTransform();
        lt->set_localPosition(Vector3{inset, y, -1.0f});
        label->MakePixelPerfect();
        // Has to follow MakePixelPerfect, as it multiplies the scale that call leaves.
        if (textScale != 1.0f)
            lt->set_localScale(lt->get_localScale() * textScale);
        itemLabels->Add(label);
        // RelativeSize is in units of the text height, so it is multiplied by h to compare with
        // the other widths.
        width = std::max(width, h * label->get_RelativeSize().x);
        qv::Ref<WidgetEventListener> listener = WidgetEventListener::ForObject(label->get_gameObject());
        listener->hoverCallback =
            qv::MakeDelegate<WidgetEventListener::FlagCallback, &PopupListWidget::OnItemHover>(this);
        listener->pressCallback =
            qv::MakeDelegate<WidgetEventListener::FlagCallback, &PopupListWidget::OnItemPress>(this);
        // The raw item, not the localized text on the label; SelectItem reads it back as the new
        // selection.
        listener->userValue = item;
        // Placed at once, before any tween exists: Highlight refuses a label that is still
        // sliding, and the opening animation below takes the bar's position as its target. Among
        // equal items the last one ends up highlighted.
        if (System::String::Equals(item, selection))
            Highlight(label, true);
        y -= h + itemPadding.y;
    }
    // The list is at least as wide as the control. With a control 200 wide and an inset of 10, a
    // longest text of 120 is widened to 180, and the background becomes 200 again.
    width = std::max(width, (bmax.x - bmin.x) - 2.0f * inset);
    // A second pass, because the common width is known only after every label has been measured.
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<LabelWidget> label = itemLabels->get_Item(i);
        qv::Ref<TarvoEngine::BoxCollider> box = SceneUtil::AddBoxColliderForWidgets(label->get_gameObject());
        // The collider lives in the label's scaled space, hence the divisions by h. With width
        // 180, h 20 and padding 4 the box is 9 by 1.2, centred at 4.5, -0.5; it reaches half the
        // padding beyond the text above and below, so neighbouring rows touch without a gap.
        box->set_center(Vector3{width / 2.0f / h, -0.5f, box->get_center().z});
        box->set_size(Vector3{width / h, (h + itemPadding.y) / h, 1.0f});
    }
    y -= by;
    const float w = width + 2.0f * inset;
    // From the border strip above the origin down to the lower border: with y at -76 and a border
    // of 6, y becomes -82 and the height 88.
    background->get_CachedTransform()->set_localScale(Vector3{w, by - y, 1.0f});
    const float p = atlas->get_PixelScale();
    const TarvoEngine::Rect inner = mark->innerRect, outer = mark->outerRect;
    // The sprite's inner part covers the row and its margins stick out around it, so twice the
    // margin is added. A margin of 5 at pixel scale 1 turns a row of 180 by 20 into 190 by 30;
    // Highlight shifts the bar by the same margin.
    highlight->get_CachedTransform()->set_localScale(
        Vector3{w - 2.0f * inset + 2.0f * p * (inner.get_xMin() - outer.get_xMin()),
                h + 2.0f * p * (inner.get_yMin() - outer.get_yMin()), 1.0f});

    const bool above = OpensAbove();
    if (isAnimated)
    {
        // Where the rows start their slide when the list opens upwards: near its lower end, next
        // to the control. With h 20 and y -82 that is -62.
        const float bottom = h + y;
        AnimateItem(highlight, above, bottom);
        for (int32_t i = 0; i < n; ++i)
            AnimateItem(itemLabels->get_Item(i), above, bottom);
        FadeIn(background);
        GrowIn(background, above);
    }
    if (above)
        t->set_localPosition(Vector3{bmin.x, bmax.y - y - by, bmin.z});
}

// Needs a live popupObject, which OnSelect checks. The references are dropped at once even while
// the old list still fades, so IsOpen is false and a click can already build a new list.
void PopupListWidget::Close()
{
    itemLabels->Clear();
    SetHandleEvents(false);
    if (isAnimated)
    {
        qv::Ref<qv::Array<qv::Ref<Widget>>> widgets = popupObject->GetComponentsInChildren<Widget>();
        for (int32_t i = 0; i < widgets->Length(); ++i)
        {
            qv::Ref<Widget> w = (*widgets)[i];
            Color faded = w->get_Colour();
            faded.a = 0.0f;
            EaseOut(TweenColor::Begin(w->get_gameObject(), kAnimationTime, faded));
        }
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Collider>>> colliders =
            popupObject->GetComponentsInChildren<TarvoEngine::Collider>();
        // A fading row must not take another hover or press.
        for (int32_t i = 0; i < colliders->Length(); ++i)
            (*colliders)[i]->set_enabled(false);
        TarvoEngine::Object::Destroy(popupObject, kAnimationTime);
    }
    else
        SceneUtil::DestroySafely(popupObject);
    popupObject = nullptr;
    background = nullptr;
    highlight = nullptr;
}

void PopupListWidget::OnSelect(bool selected)
{
    if (!selected && IsOpen())
        Close();
}

// With nothing highlighted the index is -1, so down takes the first item and up does nothing; the
// ends do not wrap. The arrows choose the item and announce it, not just highlight it. A closed
// list has no labels, so the arrows find nothing to select.
void PopupListWidget::OnKey(int32_t key)
{
    if (!get_enabled() || !SceneUtil::GetActive(get_gameObject()) || !GetHandleEvents())
        return;
    const int32_t count = itemLabels->get_Count();
    // highlightedLabel may still point to a fading label of the previous list; IndexOf then gives
    // -1 as it is not among the current ones.
    const int32_t i = qv::IsLive(highlightedLabel.get()) ? itemLabels->IndexOf(highlightedLabel) : -1;
    if (key == kKeyEscape)
        OnSelect(false);
    else if (key == kKeyDown && i + 1 < count)
        SelectItem(itemLabels->get_Item(i + 1), false);
    else if (key == kKeyUp && i > 0)
        SelectItem(itemLabels->get_Item(i - 1), false);
}

// Rewrites the control's label only: the selection is unchanged and not announced, and the rows of
// an open list keep their text until it is opened again.
void PopupListWidget::OnLocalize(qv::Ref<System::Object> manager)
{
    if (!isLocalized || !qv::IsLive(textLabel.get()))
        return;
    qv::Ref<TextManager> texts = qv::As<TextManager>(manager);
    textLabel->SetText(qv::IsLive(texts.get()) ? texts->GetText(selection) : TextManager::Localize(selection));
}

void PopupListWidget::OnItemHover(qv::Ref<GameObject> item, bool on)
{
    // The items' listeners outlive a destroyed control until its list goes.
    if (!qv::IsLive(this) || !on || !qv::IsLive(item.get()))
        return;
    Highlight(item->GetComponent<LabelWidget>(), false);
}

// Acts on the press, not the release, and does not itself close the list; that is left to
// OnSelect(false).
void PopupListWidget::OnItemPress(qv::Ref<GameObject> item, bool pressed)
{
    if (!qv::IsLive(this) || !pressed || !qv::IsLive(item.get()))
        return;
    SelectItem(item->GetComponent<LabelWidget>(), true);
}

void PopupListWidget::Highlight(qv::Ref<LabelWidget> label, bool instant)
{
    if (!qv::IsLive(highlight.get()) || !qv::IsLive(label.get()))
        return;
    qv::Ref<TweenPosition> slide = label->get_gameObject()->GetComponent<TweenPosition>();
    // A label still sliding in has no final position to put the bar on, so the request is dropped
    // and the previous highlight stays.
    if (qv::IsLive(slide.get()) && slide->get_enabled())
        return;
    highlightedLabel = label;
    qv::Ref<AtlasSprite> s = highlight->GetAtlasSprite();
    if (!s)
        return;
    const float p = atlas->get_PixelScale();
    // Moves up and left by the sprite's margins so that its inner part meets the label's top left
    // corner. Labels sit at z -1, so adding 1 puts the bar at z 0.
    const Vector3 target = label->get_CachedTransform()->get_localPosition() +
                           Vector3{-(s->innerRect.get_xMin() - s->outerRect.get_xMin()) * p,
                                   (s->innerRect.get_yMin() - s->outerRect.get_yMin()) * p, 1.0f};
    if (instant || !isAnimated)
        highlight->get_CachedTransform()->set_localPosition(target);
    else
        EaseOut(TweenPosition::Begin(highlight->get_gameObject(), kHighlightTime, target));
}

void PopupListWidget::SelectItem(qv::Ref<LabelWidget> label, bool instant)
{
    if (!qv::IsLive(label.get()))
        return;
    Highlight(label, instant);
    qv::Ref<WidgetEventListener> listener = label->get_gameObject()->GetComponent<WidgetEventListener>();
    // A label without a listener gives null, which clears the selection silently.
    SetSelection(qv::IsLive(listener.get()) ? qv::As<System::String>(listener->userValue) : nullptr);
    // The sounds are the control's own, and play even if the chosen item was already selected.
    qv::Ref<qv::Array<qv::Ref<ButtonSound>>> sounds = get_gameObject()->GetComponents<ButtonSound>();
    for (int32_t i = 0; i < sounds->Length(); ++i)
    {
        qv::Ref<ButtonSound> sound = (*sounds)[i];
        if (sound->trigger == ButtonTrigger::Click)
            SceneUtil::PlayUiSound(sound->clip, sound->volume, 1.0f);
    }
}

// Takes the current colour as the end of the fade, so the final colour must be set before the
// call: an alpha of 0.8 drops to 0 and returns to 0.8.
void PopupListWidget::FadeIn(qv::Ref<Widget> widget)
{
    const Color full = widget->get_Colour();
    Color clear = full;
    clear.a = 0.0f;
    widget->SetColor(clear);
    EaseOut(TweenColor::Begin(widget->get_gameObject(), kAnimationTime, full));
}

// Takes the current position as the target, so the layout must be finished first. Rows start at
// the end of the list nearest the control, and only y changes.
void PopupListWidget::SlideIn(qv::Ref<Widget> widget, bool above, float bottom)
{
    qv::Ref<TarvoEngine::Transform> t = widget->get_CachedTransform();
    const Vector3 target = t->get_localPosition();
    t->set_localPosition(Vector3{target.x, above ? bottom : 0.0f, target.z});
    EaseOut(TweenPosition::Begin(widget->get_gameObject(), kAnimationTime, target));
}

void PopupListWidget::AnimateItem(qv::Ref<Widget> widget, bool above, float bottom)
{
    FadeIn(widget);
    SlideIn(widget, above, bottom);
}

// Grows the background from about one row to the scale set by the layout, which must be in place
// already. The pivot is the top left corner, so a downward list needs only the scale tween.
void PopupListWidget::GrowIn(qv::Ref<Widget> widget, bool above)
{
    qv::Ref<TarvoEngine::Transform> t = widget->get_CachedTransform();
    const float m = float(font->GetNominalSize()) * textScale + 2.0f * backgroundBorder;
    const Vector3 scale = t->get_localScale();
    t->set_localScale(Vector3{scale.x, m, scale.z});
    EaseOut(TweenScale::Begin(widget->get_gameObject(), kAnimationTime, scale));
    if (above)
    {
        const Vector3 at = t->get_localPosition();
        // Keeps the lower edge still while the list grows upwards. From a start height of 32 to a
        // final 88 with the top at 6, it begins at -50, so the bottom is at -82 from first to
        // last; both tweens share time and easing to keep it there.
        t->set_localPosition(Vector3{at.x, at.y - scale.y + m, at.z});
        EaseOut(TweenPosition::Begin(widget->get_gameObject(), kAnimationTime, at));
    }
}
} // namespace Game
