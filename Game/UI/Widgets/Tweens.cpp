/*
 * Moves one property of an object, such as alpha, colour, camera view, transform or volume,
 * between two values as time passes. A static Begin gets the tween component from WidgetTween,
 * records the start and end, and for a duration of 0 or less finishes on the spot; otherwise
 * OnUpdate receives the eased factor, blends and writes through the setter or the cached
 * component. Start and end must be stored before FinishAtOnce, which works from them. Targets are
 * cached in the component: alpha and colour look for theirs on wake, the others on first use.
 */
#include "Game/UI/Widgets/Tweens.h"

#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::TweenAlpha, "", "TweenAlpha")
{
    t.Method<&TweenAlpha::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&TweenAlpha::get_Alpha>("get_Alpha");
    t.Method<&TweenAlpha::set_Alpha>("set_Alpha");
}
QV_DEFINE_TYPE(Game::TweenColor, "", "TweenColor")
{
    t.Method<&TweenColor::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&TweenColor::get_Color>("get_Color");
    t.Method<&TweenColor::set_Color>("set_Color");
}
QV_DEFINE_TYPE(Game::TweenFieldOfView, "", "TweenFieldOfView")
{
    t.Method<&TweenFieldOfView::get_FieldOfView>("get_FieldOfView");
    t.Method<&TweenFieldOfView::set_FieldOfView>("set_FieldOfView");
}
QV_DEFINE_TYPE(Game::TweenOrthoSize, "", "TweenOrthoSize")
{
    t.Method<&TweenOrthoSize::get_OrthoSize>("get_OrthoSize");
    t.Method<&TweenOrthoSize::set_OrthoSize>("set_OrthoSize");
}
QV_DEFINE_TYPE(Game::TweenPosition, "", "TweenPosition")
{
    t.Method<&TweenPosition::get_Position>("get_Position");
    t.Method<&TweenPosition::set_Position>("set_Position");
}
QV_DEFINE_TYPE(Game::TweenRotation, "", "TweenRotation")
{
    t.Method<&TweenRotation::get_Rotation>("get_Rotation");
    t.Method<&TweenRotation::set_Rotation>("set_Rotation");
}
QV_DEFINE_TYPE(Game::TweenScale, "", "TweenScale")
{
    t.Method<&TweenScale::get_Scale>("get_Scale");
    t.Method<&TweenScale::set_Scale>("set_Scale");
}
QV_DEFINE_TYPE(Game::TweenTransform, "", "TweenTransform") {}
QV_DEFINE_TYPE(Game::TweenVolume, "", "TweenVolume")
{
    t.Method<&TweenVolume::get_Volume>("get_Volume");
    t.Method<&TweenVolume::set_Volume>("set_Volume");
}

namespace Game
{
using TarvoEngine::Color;
using TarvoEngine::Mathf;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

namespace TweenValues
{
// The overloads let the OnUpdate methods test start and end values the same way whatever their
// type; one bad component rejects the whole vector or colour.
bool Finite(float v)
{
    return std::isfinite(v);
}
bool Finite(const Vector3& v)
{
    return TarvoEngine::IsFinite(v);
}
bool Finite(Color c)
{
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
// The unclamped blend of the position, scale and camera tweens (an overshooting curve overshoots).
float Blend(float a, float b, float f)
{
    // Written as a weighted sum, so factor 0 gives exactly a and factor 1 exactly b. A factor of
    // 1.2 between 0 and 10 gives 12.
    return a * (1.0f - f) + b * f;
}
Vector3 Blend(const Vector3& a, const Vector3& b, float f)
{
    const float g = 1.0f - f;
    return Vector3{a.x * g + b.x * f, a.y * g + b.y * f, a.z * g + b.z * f};
}
// Returns a reference to the caller's own cache field, filled on first use and again once the
// cached transform is no longer live. The reference is good only as long as the component that
// owns the field.
const qv::Ref<TarvoEngine::Transform>& OwnTransform(qv::Ref<TarvoEngine::Transform>& cache,
                                                    const qv::Ref<TarvoEngine::Component>& self)
{
    if (!qv::IsLive(cache.get()))
        cache = self->get_transform();
    return cache;
}
} // namespace TweenValues

// ---- alpha ----

void TweenAlpha::Awake()
{
    cachedPanel = get_gameObject()->GetComponent<WidgetPanel>();
    // The widget is looked for only without a panel, so at most one of the two caches is filled.
    // That is why the getter and setter may test the widget first and still let a panel win.
    if (!qv::IsLive(cachedPanel.get()))
        cachedWidget = get_gameObject()->GetComponentInChildren<Widget>();
}

float TweenAlpha::get_Alpha()
{
    if (qv::IsLive(cachedWidget.get()))
        return cachedWidget->get_Alpha();
    if (qv::IsLive(cachedPanel.get()))
        return cachedPanel->get_Alpha();
    // Begin takes this as its start value when the object has neither a widget nor a panel.
    return 0.0f;
}

void TweenAlpha::set_Alpha(float value)
{
    if (qv::IsLive(cachedWidget.get()))
        cachedWidget->set_Alpha(value);
    else if (qv::IsLive(cachedPanel.get()))
        cachedPanel->SetAlpha(value);
}

void TweenAlpha::OnUpdate(float f, bool)
{
    // The bool parameter, whether this is the finishing update, is not needed here: the factor
    // alone decides the value.
    if (ValuesUsable(TweenValues::Finite(from) && TweenValues::Finite(to)))
        set_Alpha(Mathf::Lerp(from, to, f));
}

qv::Ref<TweenAlpha> TweenAlpha::Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration, float alpha)
{
    qv::Ref<TweenAlpha> tween = WidgetTween::Begin<TweenAlpha>(gameObject, duration);
    // Reads the caches that Awake fills, so Awake must have run by now; otherwise the fade would
    // start from 0.
    tween->from = tween->get_Alpha();
    tween->to = alpha;
    if (duration <= 0.0f)
        tween->FinishAtOnce();
    return tween;
}

// ---- colour ----

void TweenColor::Awake()
{
    cachedWidget = get_gameObject()->GetComponentInChildren<Widget>();
    // The renderer serves only to reach its material and is not kept.
    if (qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
        qv::IsLive(renderer.get()))
        cachedMaterial = renderer->get_material();
    cachedLight = get_gameObject()->GetComponent<TarvoEngine::Light>();
}

bool TweenColor::get_HasTarget()
{
    // False means that get_Color falls back to its default and set_Color writes nothing.
    return qv::IsLive(cachedWidget.get()) || qv::IsLive(cachedMaterial.get()) || qv::IsLive(cachedLight.get());
}

Color TweenColor::get_Color()
{
    // Just one target is read even when several exist. After Begin the others therefore start from
    // this target's colour and not from their own.
    if (qv::IsLive(cachedWidget.get()))
        return cachedWidget->get_Colour();
    if (qv::IsLive(cachedLight.get()))
        return cachedLight->get_color();
    if (qv::IsLive(cachedMaterial.get()))
        return cachedMaterial->get_color();
    return Color{0, 0, 0, 1};
}

void TweenColor::set_Color(Color value)
{
    // Separate tests rather than an else chain, so an object with both a widget and a light has
    // both coloured.
    if (qv::IsLive(cachedWidget.get()))
        cachedWidget->SetColor(value);
    if (qv::IsLive(cachedMaterial.get()))
        cachedMaterial->set_color(value);
    if (qv::IsLive(cachedLight.get()))
    {
        cachedLight->set_color(value);
        // Alpha does not count. A colour of 0.003 in all three channels sums to 0.009 and switches
        // the light off; 0.004 sums to 0.012 and leaves it on.
        cachedLight->set_enabled(value.r + value.g + value.b > 0.01f);
    }
}

void TweenColor::OnUpdate(float f, bool)
{
    // The check covers all four channels of both ends, so a bad alpha alone also stops the write.
    if (ValuesUsable(TweenValues::Finite(from) && TweenValues::Finite(to)))
        set_Color(Color::Lerp(from, to, f));
}

qv::Ref<TweenColor> TweenColor::Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration, Color color)
{
    qv::Ref<TweenColor> tween = WidgetTween::Begin<TweenColor>(gameObject, duration);
    tween->from = tween->get_Color();
    tween->to = color;
    if (duration <= 0.0f)
        tween->FinishAtOnce();
    return tween;
}

// ---- field of view and orthographic size ----

qv::Ref<TarvoEngine::Camera> TweenFieldOfView::get_CachedCamera()
{
    // Testing for a live camera also replaces one that was destroyed after it was cached.
    if (!qv::IsLive(cachedCamera.get()))
        cachedCamera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    return cachedCamera;
}

float TweenFieldOfView::get_FieldOfView()
{
    qv::Ref<TarvoEngine::Camera> camera = get_CachedCamera();
    // With no camera the tween starts from 0, and the setter then skips its writes.
    return qv::IsLive(camera.get()) ? camera->get_fieldOfView() : 0.0f;
}

void TweenFieldOfView::set_FieldOfView(float value)
{
    if (qv::Ref<TarvoEngine::Camera> camera = get_CachedCamera(); qv::IsLive(camera.get()))
        camera->set_fieldOfView(value);
}

void TweenFieldOfView::OnUpdate(float f, bool)
{
    // Unclamped, so a curve that overshoots carries the angle past its end: from 60 to 40 a factor
    // of 1.1 gives 38.
    if (ValuesUsable(TweenValues::Finite(from) && TweenValues::Finite(to)))
        set_FieldOfView(TweenValues::Blend(from, to, f));
}

qv::Ref<TweenFieldOfView> TweenFieldOfView::Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                                  float fieldOfView)
{
    qv::Ref<TweenFieldOfView> tween = WidgetTween::Begin<TweenFieldOfView>(gameObject, duration);
    // The start is the camera's present angle, so a Begin during a running tween continues from
    // what is on screen.
    tween->from = tween->get_FieldOfView();
    tween->to = fieldOfView;
    if (duration <= 0.0f)
        tween->FinishAtOnce();
    return tween;
}

qv::Ref<TarvoEngine::Camera> TweenOrthoSize::get_CachedCamera()
{
    if (!qv::IsLive(cachedCamera.get()))
        cachedCamera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    return cachedCamera;
}

float TweenOrthoSize::get_OrthoSize()
{
    qv::Ref<TarvoEngine::Camera> camera = get_CachedCamera();
    // The 0 stands for "no camera" and is not a usable size; it matters only as a start value that
    // is not written anywhere.
    return qv::IsLive(camera.get()) ? camera->get_orthographicSize() : 0.0f;
}

void TweenOrthoSize::set_OrthoSize(float value)
{
    if (qv::Ref<TarvoEngine::Camera> camera = get_CachedCamera(); qv::IsLive(camera.get()))
        camera->set_orthographicSize(value);
}

void TweenOrthoSize::OnUpdate(float f, bool)
{
    // From 5 to 10 a factor of 0.5 gives 7.5; an overshooting factor of 1.2 gives 11.
    if (ValuesUsable(TweenValues::Finite(from) && TweenValues::Finite(to)))
        set_OrthoSize(TweenValues::Blend(from, to, f));
}

qv::Ref<TweenOrthoSize> TweenOrthoSize::Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration, float size)
{
    qv::Ref<TweenOrthoSize> tween = WidgetTween::Begin<TweenOrthoSize>(gameObject, duration);
    tween->from = tween->get_OrthoSize();
    tween->to = size;
    if (duration <= 0.0f)
        tween->FinishAtOnce();
    return tween;
}

// ---- position, rotation, scale ----

qv::Ref<TarvoEngine::Transform> TweenPosition::get_CachedTransform()
{
    // Goes through the shared helper, so a cached transform that is gone is fetched again before
    // it is used.
    return TweenValues::OwnTransform(cachedTransform, qv::Ref<TarvoEngine::Component>(this));
}

void TweenPosition::OnUpdate(float f, bool)
{
    // Writes in the parent's space, matching get_Position, from which Begin takes the start.
    if (ValuesUsable(TweenValues::Finite(from) && TweenValues::Finite(to)))
        TweenValues::OwnTransform(cachedTransform, qv::Ref<TarvoEngine::Component>(this))
            ->set_localPosition(TweenValues::Blend(from, to, f));
}

qv::Ref<TweenPosition> TweenPosition::Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                            Vector3 position)
{
    qv::Ref<TweenPosition> tween = WidgetTween::Begin<TweenPosition>(gameObject, duration);
    tween->from = tween->get_Position();
    tween->to = position;
    if (duration <= 0.0f)
        tween->FinishAtOnce();
    return tween;
}

qv::Ref<TarvoEngine::Transform> TweenRotation::get_CachedTransform()
{
    return TweenValues::OwnTransform(cachedTransform, qv::Ref<TarvoEngine::Component>(this));
}

void TweenRotation::OnUpdate(float f, bool)
{
    // Both ends become orientations before the blend, so the path is not a blend of the three
    // angles. 0 and 360 degrees name the same orientation, so end values cannot ask for a full
    // turn.
    if (ValuesUsable(TweenValues::Finite(from) && TweenValues::Finite(to)))
        get_CachedTransform()->set_localRotation(Quaternion::Slerp(Quaternion::Euler(from), Quaternion::Euler(to), f));
}

qv::Ref<TweenRotation> TweenRotation::Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                            Quaternion rotation)
{
    qv::Ref<TweenRotation> tween = WidgetTween::Begin<TweenRotation>(gameObject, duration);
    // The fields hold angles, so the current rotation is converted here and back again in
    // OnUpdate. The angles may differ from those once set in a scene and still mean the same
    // orientation.
    tween->from = tween->get_Rotation().get_eulerAngles();
    tween->to = rotation.get_eulerAngles();
    if (duration <= 0.0f)
        tween->FinishAtOnce();
    return tween;
}

qv::Ref<TarvoEngine::Transform> TweenScale::get_CachedTransform()
{
    return TweenValues::OwnTransform(cachedTransform, qv::Ref<TarvoEngine::Component>(this));
}

void TweenScale::OnUpdate(float f, bool)
{
    if (!ValuesUsable(TweenValues::Finite(from) && TweenValues::Finite(to)))
        return;
    get_CachedTransform()->set_localScale(TweenValues::Blend(from, to, f));
    if (!updateTable)
        return;
    // Tests for null and not for a live table, so one that was found and later destroyed is not
    // searched for again but falls into the branch below.
    if (cachedTable.IsNull())
        cachedTable = SceneUtil::FindInParents<TableLayout>(get_gameObject());
    if (!qv::IsLive(cachedTable.get()))
    {
        // Searched once: a table added later is never found.
        updateTable = false;
        return;
    }
    // Set after the scale has been written, so that the layout works with the new size.
    cachedTable->repositionNow = true;
}

qv::Ref<TweenScale> TweenScale::Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration, Vector3 scale)
{
    qv::Ref<TweenScale> tween = WidgetTween::Begin<TweenScale>(gameObject, duration);
    tween->from = tween->get_Scale();
    tween->to = scale;
    if (duration <= 0.0f)
        tween->FinishAtOnce();
    return tween;
}

// ---- transform ----

void TweenTransform::OnUpdate(float f, bool isFinished)
{
    if (!qv::IsLive(to.get()))
        return;
    // Taken once and before the writes below. Reading the start afresh on later updates would
    // begin each blend from the already moved object.
    if (!qv::IsLive(cachedTransform.get()))
    {
        cachedTransform = get_transform();
        startPosition = cachedTransform->get_position();
        startRotation = cachedTransform->get_rotation();
        startScale = cachedTransform->get_localScale();
    }
    // Both ends are read again on every update, so a start or end transform that moves is followed
    // while the tween runs.
    const bool hasFrom = qv::IsLive(from.get());
    const Vector3 p0 = hasFrom ? from->get_position() : startPosition;
    const Quaternion r0 = hasFrom ? from->get_rotation() : startRotation;
    const Vector3 s0 = hasFrom ? from->get_localScale() : startScale;
    cachedTransform->set_position(TweenValues::Blend(p0, to->get_position(), f));
    cachedTransform->set_localScale(TweenValues::Blend(s0, to->get_localScale(), f));
    cachedTransform->set_rotation(Quaternion::Slerp(r0, to->get_rotation(), f));
    // Parenting comes after the writes, so the local scale above is still set under the old
    // parent.
    if (parentWhenFinished && isFinished)
        cachedTransform->set_parent(to);
}

qv::Ref<TweenTransform> TweenTransform::Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                              qv::Ref<TarvoEngine::Transform> to)
{
    // A null start makes OnUpdate use the object's own values, as they are on its first update.
    return Begin(gameObject, duration, nullptr, to);
}

qv::Ref<TweenTransform> TweenTransform::Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                              qv::Ref<TarvoEngine::Transform> from, qv::Ref<TarvoEngine::Transform> to)
{
    qv::Ref<TweenTransform> tween = WidgetTween::Begin<TweenTransform>(gameObject, duration);
    // No value is read here, unlike in the other Begin methods; only the two transforms are kept
    // and OnUpdate samples them.
    tween->from = from;
    tween->to = to;
    if (duration <= 0.0f)
        tween->FinishAtOnce();
    return tween;
}

// ---- volume ----

qv::Ref<TarvoEngine::AudioSource> TweenVolume::get_Source()
{
    if (qv::IsLive(cachedSource.get()))
        return cachedSource;
    cachedSource = get_gameObject()->GetComponent<TarvoEngine::AudioSource>();
    if (!qv::IsLive(cachedSource.get()))
        cachedSource = get_gameObject()->GetComponentInChildren<TarvoEngine::AudioSource>();
    if (qv::IsLive(cachedSource.get()))
        return cachedSource;
    // Drops a reference that is not live, so callers can rely on a plain null test.
    cachedSource = nullptr;
    // The flag limits the error to one per component, while the disabling below happens on each
    // failed lookup, even after the tween was enabled again.
    if (!reportedNoSource)
    {
        reportedNoSource = true;
        TarvoEngine::Debug::LogError(GraphRuntimeLiterals::TweenVolumeNoSource(), qv::Ref<TarvoEngine::Object>(this));
    }
    set_enabled(false);
    return nullptr;
}

float TweenVolume::get_Volume()
{
    qv::Ref<TarvoEngine::AudioSource> source = get_Source();
    // The 0 also comes back when there is no source, so Begin tests the source itself before it
    // trusts this value.
    return source.IsNull() ? 0.0f : source->get_volume();
}

void TweenVolume::set_Volume(float value)
{
    if (qv::Ref<TarvoEngine::AudioSource> source = get_Source(); !source.IsNull())
    {
        source->set_volume(value);
        // Decided by the volume the source reports after the write, not by the value passed in. At
        // 0.005 the source is switched off, at 0.02 it is on again.
        source->set_enabled(source->get_volume() > 0.01f);
    }
}

void TweenVolume::OnUpdate(float f, bool)
{
    // The blend is not clamped here, so an overshooting curve can pass a volume above 1 or below 0
    // to the source.
    if (ValuesUsable(TweenValues::Finite(from) && TweenValues::Finite(to)))
        set_Volume(TweenValues::Blend(from, to, f));
}

qv::Ref<TweenVolume> TweenVolume::Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration, float volume)
{
    qv::Ref<TweenVolume> tween = WidgetTween::Begin<TweenVolume>(gameObject, duration);
    // Leaves before the start and end are set. Callers must test the result for null, and the
    // tween component stays on the object, disabled by get_Source.
    if (tween->get_Source().IsNull())
        return nullptr;
    tween->from = tween->get_Volume();
    tween->to = volume;
    if (duration <= 0.0f)
        tween->FinishAtOnce();
    return tween;
}
} // namespace Game
