/*
 * Turns pointer, thumb and arrow-key input into a fraction from 0 to 1 and shows it through a
 * foreground and an optional thumb. Presses, drags and keys end in Set, which clamps the input,
 * compares the snapped value before and after, redraws and then notifies. Size and center describe
 * the track in the slider's local space and must be known before the first redraw, so Set runs
 * Init itself when it is called before Start. The two small components below use a slider on their
 * own object: one polls its value for a colour, the other exchanges it with the sound volume.
 */
#include "Game/UI/Widgets/SliderWidget.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetEventListener.h"
#include "Managed/TarvoEngine/Application.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_DELEGATE(Game::SliderValueChanged, "", "SliderValueChanged")
QV_DEFINE_TYPE(Game::SliderWidget, "", "SliderWidget")
{
    t.Method<&SliderWidget::get_Value>("get_Value");
    t.Method<&SliderWidget::set_Value>("set_Value");
    t.Method<&SliderWidget::get_FullSize>("get_FullSize");
    t.Method<&SliderWidget::set_FullSize>("set_FullSize");
    t.Method<&SliderWidget::ForceUpdate>("ForceUpdate");
    t.Method<&SliderWidget::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&SliderWidget::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SliderWidget::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&SliderWidget::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
    t.Method<&SliderWidget::OnPressThumb>("OnPressThumb", qv::kMethodAttrPrivate);
    t.Method<&SliderWidget::OnDragThumb>("OnDragThumb", qv::kMethodAttrPrivate);
    t.Method<&SliderWidget::OnKey>("OnKey", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::SliderColorRamp, "", "SliderColorRamp")
{
    t.Method<&SliderColorRamp::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SliderColorRamp::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::SoundVolumeSlider, "", "SoundVolumeSlider")
{
    t.Method<&SoundVolumeSlider::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&SoundVolumeSlider::OnSliderChange>("OnSliderChange");
}

namespace Game
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
namespace L = GraphRuntimeLiterals;

float SliderWidget::get_Value() const
{
    // With five steps, a rawValue of 0.7 gives 0.7 x 4 = 2.8, rounds to 3 and returns 0.75. With 0
    // or 1 steps there is no interval to divide by, so the raw value is returned.
    if (numberOfSteps > 1)
    {
        const float last = float(numberOfSteps - 1);
        // The default rounding mode takes halves to the even neighbour.
        return std::nearbyint(rawValue * last) / last;
    }
    return rawValue;
}

void SliderWidget::set_FullSize(Vector2 value)
{
    // ForceUpdate notifies listeners even when the value stays the same, so an equal size must not
    // reach it.
    if (value != size)
    {
        size = value;
        ForceUpdate();
    }
}

void SliderWidget::Awake()
{
    cachedTransform = get_transform();
    boxCollider = nullptr;
    qv::Ref<TarvoEngine::Collider> collider = get_gameObject()->GetComponent<TarvoEngine::Collider>();
    // The class must be exactly BoxCollider. Another kind of collider leaves boxCollider null, and
    // UpdateDrag then ignores the pointer.
    if (qv::IsLive(collider.get()) && collider->GetClass() == qv::TypeOf<TarvoEngine::BoxCollider>())
        boxCollider = qv::As<TarvoEngine::BoxCollider>(collider);
}

void SliderWidget::Init()
{
    // Set tests this flag to initialize on demand. Start calls Init regardless, and a size or
    // center already filled in is kept by the zero tests below.
    initDone = true;
    // Start hands rawValue to Set, which drops input that is not finite, so without this repair
    // the first forced redraw would be skipped.
    if (!std::isfinite(rawValue))
    {
        GameDebug::Warn(System::String::Concat(L::SliderValueNotFinite(), get_gameObject()->get_name()), this);
        rawValue = 1.0f;
    }
    if (qv::IsLive(foreground.get()))
    {
        foregroundWidget = foreground->get_gameObject()->GetComponent<Widget>();
        foregroundSprite = qv::As<SpriteWidget>(foregroundWidget);
        foregroundTransform = foreground;
        // The scale stands for the full track only until Set shrinks it to the current value, so
        // it has to be read here, before any redraw.
        const Vector3 scale = foreground->get_localScale();
        if (size == Vector2{0, 0})
            size = Vector2{scale.x, scale.y};
        if (center == Vector2{0, 0})
        {
            // The foreground's position is taken as the track's low corner. Position x 10 and
            // scale x 200 give center x 110, from which UpdateDrag gets back 110 - 100 = 10 as its
            // origin.
            const Vector3 c = foreground->get_localPosition() + scale * 0.5f;
            center = Vector2{c.x, c.y};
        }
        return;
    }
    if (!qv::IsLive(boxCollider.get()))
    {
        GameDebug::Warn(System::String::Concat(L::SliderNoForegroundOrCollider(), get_gameObject()->get_name()), this);
        return;
    }
    const Vector3 colliderSize = boxCollider->get_size();
    const Vector3 colliderCentre = boxCollider->get_center();
    // The collider supplies only what the scene left at zero; a size or center set by hand wins.
    if (size == Vector2{0, 0})
        size = Vector2{colliderSize.x, colliderSize.y};
    if (center == Vector2{0, 0})
        center = Vector2{colliderCentre.x, colliderCentre.y};
}

void SliderWidget::Start()
{
    Init();
    // The thumb gets its own handlers only if it has a collider of its own, and only while
    // playing.
    if (TarvoEngine::Application::get_isPlaying() && qv::IsLive(thumb.get()) &&
        qv::IsLive(thumb->get_gameObject()->GetComponent<TarvoEngine::Collider>().get()))
    {
        qv::Ref<WidgetEventListener> listener = WidgetEventListener::ForObject(thumb->get_gameObject());
        // Combining keeps the handlers that are already on the listener; a plain assignment would
        // drop them.
        listener->pressCallback = qv::Combine<WidgetEventListener::FlagCallback>(
            listener->pressCallback,
            qv::MakeDelegate<WidgetEventListener::FlagCallback, &SliderWidget::OnPressThumb>(this));
        listener->dragCallback = qv::Combine<WidgetEventListener::DeltaCallback>(
            listener->dragCallback,
            qv::MakeDelegate<WidgetEventListener::DeltaCallback, &SliderWidget::OnDragThumb>(this));
    }
    // Forced because the value equals the stored one, and an unforced call would neither draw nor
    // report it.
    Set(rawValue, true);
}

void SliderWidget::Set(float input, bool force)
{
    if (!initDone)
        Init();
    // This comes before the clamp, which would let NaN through and turn an infinity into 0 or 1.
    if (!std::isfinite(input))
        return;
    const float v = std::clamp(input, 0.0f, 1.0f);
    // The comparison uses snapped values. With five steps, going from 0.5 to 0.55 stores the new
    // rawValue, but both snap to 0.5, so nothing is redrawn or reported.
    const float before = get_Value();
    rawValue = v < 0.001f ? 0.0f : v;
    const float after = get_Value();
    if (before == after && !force)
        return;

    // Only the slider's own axis shrinks: size (200, 20) at value 0.25 becomes (50, 20) when
    // horizontal and (200, 5) when vertical.
    const Vector2 scaled = direction == kVertical ? Vector2{size.x, after * size.y} : Vector2{after * size.x, size.y};
    // A filled sprite shows the value by its fill amount and keeps its scale; any other foreground
    // is scaled.
    const bool filled = qv::IsLive(foregroundSprite.get()) && foregroundSprite->get_Type() == SpriteType::Filled;
    if (filled)
        foregroundSprite->set_FillAmount(after);
    else if (qv::IsLive(foregroundTransform.get()))
    {
        foregroundTransform->set_localScale(Vector3{scaled.x, scaled.y, 0.0f});
        if (qv::IsLive(foregroundWidget.get()))
        {
            // At 0.001 or below the widget is switched off instead of being drawn with next to no
            // length.
            if (after > 0.001f)
            {
                foregroundWidget->set_enabled(true);
                foregroundWidget->MarkAsChanged();
            }
            else
                foregroundWidget->set_enabled(false);
        }
    }

    if (qv::IsLive(thumb.get()))
    {
        Vector3 p = thumb->get_localPosition();
        // With a filled sprite the thumb follows the sprite's fill direction. On a horizontal
        // slider 200 wide at 0.25, a horizontal fill puts it at x 50, or at 200 - 50 = 150 when
        // inverted. Other fill directions give no straight path, so the thumb stays put and a
        // warning is logged.
        if (filled)
        {
            const FillDirection fill = foregroundSprite->get_FillDirection();
            const bool inverted = foregroundSprite->get_Invert();
            if (fill == FillDirection::Horizontal)
                p.x = inverted ? size.x - scaled.x : scaled.x;
            else if (fill == FillDirection::Vertical)
                p.y = inverted ? size.y - scaled.y : scaled.y;
            else
                GameDebug::Warn(System::String::Concat(L::SliderRadialThumb(), get_gameObject()->get_name()), this);
        }
        else if (direction == kVertical)
            p.y = scaled.y;
        else
            p.x = scaled.x;
        thumb->set_localPosition(p);
    }

    // Set before both notifications so that a handler shared by several sliders can tell which one
    // is reporting.
    S().current = this;
    if (qv::IsLive(eventReceiver.get()) && !System::String::IsNullOrEmpty(functionName) &&
        TarvoEngine::Application::get_isPlaying())
        eventReceiver->SendMessage(functionName, qv::BoxOf(after),
                                   TarvoEngine::SendMessageOptions::DontRequireReceiver);
    // The local reference keeps this call on the same delegate even if a handler replaces
    // onValueChange.
    if (qv::Ref<OnValueChange> callback = onValueChange; callback)
        callback->Invoke(after);
    S().current = nullptr;
}

void SliderWidget::OnPress(bool pressed)
{
    // A press from the controller pointer does not move the value to a pointer position; OnKey
    // covers stepping.
    if (pressed && WidgetEventCamera::S().activePointerId != WidgetEventCamera::kControllerPointerId)
        UpdateDrag();
}

void SliderWidget::OnDrag(Vector2)
{
    // The delta is not needed: the value is worked out afresh from the pointer's absolute
    // position, so no error builds up over a long drag.
    UpdateDrag();
}

void SliderWidget::OnPressThumb(qv::Ref<TarvoEngine::GameObject>, bool pressed)
{
    if (pressed)
        UpdateDrag();
}

void SliderWidget::OnDragThumb(qv::Ref<TarvoEngine::GameObject>, Vector2)
{
    UpdateDrag();
}

// Casts the pointer's screen position onto the slider's plane, converts the hit to local space and
// passes Set its fraction of the track.
void SliderWidget::UpdateDrag()
{
    qv::Ref<TarvoEngine::Camera> camera = WidgetEventCamera::S().activeCamera;
    qv::Ref<Pointer> pointer = WidgetEventCamera::S().activePointer;
    if (!qv::IsLive(boxCollider.get()) || !qv::IsLive(camera.get()) || !pointer)
        return;
    pointer->clickMode = ClickMode::Off;
    const TarvoEngine::Ray ray = camera->ScreenPointToRay(Vector3{pointer->position.x, pointer->position.y, 0.0f});
    // The plane passes through the slider's position and turns with it, so a tilted slider is
    // still hit where it appears.
    const TarvoEngine::Plane plane =
        TarvoEngine::Plane::Make(cachedTransform->get_rotation() * Vector3{0, 0, -1}, cachedTransform->get_position());
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return;
    // The low corner of the track. With center x 100 and size x 200 the origin is 0, and a hit at
    // local x 50 gives 50 / 200 = 0.25.
    const Vector3 origin{center.x - size.x * 0.5f, center.y - size.y * 0.5f, 0.0f};
    const Vector3 p = cachedTransform->InverseTransformPoint(ray.GetPoint(distance)) - origin;
    // An axis of size 0 has no position along it.
    const float extent = direction == kVertical ? size.y : size.x;
    if (extent == 0.0f)
        return;
    // A pointer beyond either end gives a fraction outside 0 to 1, which Set clamps.
    Set((direction == kVertical ? p.y : p.x) / extent, false);
}

void SliderWidget::OnKey(int32_t key)
{
    // Five steps give 1 / 4 = 0.25 a key press, the distance between neighbouring steps; an
    // unstepped slider moves by an eighth.
    const float step = numberOfSteps > 1 ? 1.0f / float(numberOfSteps - 1) : 0.125f;
    // Keys across the slider's axis are ignored.
    if (direction == kVertical)
    {
        if (key == kKeyUp)
            Set(rawValue + step, false);
        else if (key == kKeyDown)
            Set(rawValue - step, false);
    }
    else if (key == kKeyRight)
        Set(rawValue + step, false);
    else if (key == kKeyLeft)
        Set(rawValue - step, false);
}

void SliderColorRamp::Start()
{
    slider = get_gameObject()->GetComponent<SliderWidget>();
    // Tints at once, so the sprite does not wait for the next update to match the slider.
    Update();
}

void SliderColorRamp::Update()
{
    if (!qv::IsLive(sprite.get()) || !colors || colors->Length() == 0 || !qv::IsLive(slider.get()))
        return;
    qv::Ref<ColorArray> ramp = colors;
    const int32_t count = int32_t(ramp->Length());
    // Spreads the value over the gaps between colours. With three colours, 0.75 gives 1.5, halfway
    // between entries 1 and 2; a value of 1 gives 2, which has no next entry and takes the last
    // colour.
    const float v = slider->get_Value() * float(count - 1);
    const int32_t i = int32_t(std::floor(v));
    TarvoEngine::Color colour;
    // rawValue is a public field, so the value may lie outside 0 to 1 until Set has clamped it;
    // this branch and the min below keep the index within the array.
    if (i < 0)
        colour = ramp->Data()[0];
    else if (i + 1 < count)
        colour = TarvoEngine::Color::Lerp(ramp->Data()[i], ramp->Data()[i + 1], std::clamp(v - float(i), 0.0f, 1.0f));
    else
        colour = ramp->Data()[std::min(i, count - 1)];
    colour.a = sprite->get_Colour().a;
    sprite->SetColor(colour);
}

void SoundVolumeSlider::Awake()
{
    slider = get_gameObject()->GetComponent<SliderWidget>();
    if (!qv::IsLive(slider.get()))
        return;
    // The stored volume is loaded before this object becomes the receiver. Set initializes the
    // slider if its Start has not run yet.
    slider->set_Value(SceneUtil::get_SoundVolume());
    slider->eventReceiver = get_gameObject();
}

// Reached by the slider's message, so the slider's functionName has to name this method.
void SoundVolumeSlider::OnSliderChange(float value)
{
    SceneUtil::set_SoundVolume(value);
}
} // namespace Game
