/*
 * Moves sliders along an axis and solves the box that carries them once all are solved. A slider's
 * touch handlers and Push only set velocity or flags; its Update applies the velocity, then
 * handles the return, obstacles and ends, and tests the markers last. A slider that becomes solved
 * invokes SolvedCallback, to which the box subscribed in Start, and the box then polls its
 * sliders. The slider's positions, slideAxis and velocity are in its parent's space, while rays
 * and drag distances are in world space, with WorldAxis linking the two.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemBoxSpinner.h"

#include "Game/Camera/NotchedSlider.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemBoxSpinnerSliderState, "", Game::Names::kPuzzleItemBoxSpinnerSliderStateRecord) {}
QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemBoxSpinnerSliderCallback, "", "Callback", Game::PuzzleItemBoxSpinnerSlider)
QV_DEFINE_TYPE(Game::PuzzleItemBoxSpinnerSlider, "", Game::Names::kPuzzleItemBoxSpinnerSliderClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Box Spinner Slider");
    t.Method<&PuzzleItemBoxSpinnerSlider::Start>("Start");
    t.Method<&PuzzleItemBoxSpinnerSlider::Update>("Update");
    // Registered by name with the private attribute, although the C++ methods are public.
    t.Method<&PuzzleItemBoxSpinnerSlider::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemBoxSpinnerSlider::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemBoxSpinnerSlider::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemBoxSpinnerSlider::ResetSlider>("ResetSlider");
    t.Method<&PuzzleItemBoxSpinnerSlider::Push>("Push");
    t.Method<&PuzzleItemBoxSpinnerSlider::GetPositionFraction>("GetPositionFraction");
}
QV_DEFINE_TYPE(Game::PuzzleItemBoxSpinner, "", "PuzzleItemBoxSpinner")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Box Spinner/Box Spinner");
    t.Method<&PuzzleItemBoxSpinner::Start>("Start");
    t.Method<&PuzzleItemBoxSpinner::OnSliderSolved>("OnSliderSolved");
    t.Method<&PuzzleItemBoxSpinner::AreAllSlidersSolved>("AreAllSlidersSolved");
    t.Method<&PuzzleItemBoxSpinner::add_BoxesSwapped>("add_BoxesSwapped");
    t.Method<&PuzzleItemBoxSpinner::remove_BoxesSwapped>("remove_BoxesSwapped");
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
// Scene or save data at fault: "<text><object name>" asserted with the object and warned about.
void ReportBoxData(const qv::Ref<TarvoEngine::Component>& on, const char* text)
{
    GameDebug::AssertAndWarnWithContext(
        System::String::Concat(System::String::FromUtf8(text), on->get_gameObject()->get_name()), on->get_gameObject());
}

float Clamp01(float v)
{
    return TarvoEngine::Mathf::Clamp01(v);
}
} // namespace

void PuzzleItemBoxSpinnerSlider::Start()
{
    PuzzleItem::Start();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    axis = Vector3::Normalize(axis);
    // Turns the axis from the slider's own space into its parent's, the space of localPosition. It
    // is taken once, so later rotation of the slider itself does not change the slide direction.
    slideAxis = t->get_localRotation() * axis;
    restPosition = t->get_localPosition();
    endPosition = restPosition + slideAxis * length;
    // restPosition is captured before this move, so it stays the zero point of all travel: a
    // startFraction of 0.5 places the slider halfway to endPosition.
    t->set_localPosition(restPosition + slideAxis * (startFraction * length));
    receiver = get_gameObject()->GetComponent<TouchReceiver>();
    if (!qv::IsLive(receiver.get()))
        ReportBoxData(this, Names::kBoxSliderNoReceiver);
    slideSource = SoundPool::AddLoopSource(get_gameObject(), slideSound, 0.0f);
    // World positions are copied now, and StopObstacles casts from these fixed points, not from
    // wherever the probes are later.
    if (!probes.IsNull() && probes->get_Length() > 0)
    {
        probePositions = BoxSliderPointArray::New(probes->get_Length());
        for (int32_t i = 0; i < probes->get_Length(); ++i)
            if (qv::IsLive((*probes)[i].get()))
                (*probePositions)[i] = (*probes)[i]->get_position();
    }
}

Vector3 PuzzleItemBoxSpinnerSlider::WorldAxis()
{
    // Read on each call because the parent may have turned since Start. The slider's own rotation
    // is already in slideAxis and must not be applied again.
    qv::Ref<TarvoEngine::Transform> parent = get_transform()->get_parent();
    return qv::IsLive(parent.get()) ? parent->get_rotation() * slideAxis : slideAxis;
}

void PuzzleItemBoxSpinnerSlider::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (!get_enabled() || pushed)
    {
        if (qv::IsLive(receiver.get()))
            receiver->ReleaseTouch(touch);
        return;
    }
    // Taking hold stops any motion left over from an earlier drag or from the return.
    velocity = Vector3::get_zero();
    if (qv::IsLive(slideSource.get()))
        slideSource->Play();
}

void PuzzleItemBoxSpinnerSlider::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    const float dt = TarvoEngine::Time::get_deltaTime();
    // A frame of time 0 would give an infinite velocity: the slider keeps its own.
    if (touch.IsNull() || !qv::IsLive(camera.get()) || !(dt > 0.0f))
        return;
    const Vector3 a = WorldAxis();
    // Builds a drag plane that contains the slide axis and faces the camera as far as that allows.
    // When the camera looks straight along the axis the cross product vanishes, no plane exists,
    // and the velocity is kept.
    const Vector3 side = Vector3::Normalize(Vector3::Cross(camera->get_transform()->get_forward(), a));
    const Vector3 normal = Vector3::Cross(a, side);
    if (normal.get_sqrMagnitude() < 1e-10f)
        return;
    const TarvoEngine::Plane plane = TarvoEngine::Plane::Make(normal, get_transform()->get_position());
    const TarvoEngine::Ray now = ScreenPixelRay(camera, touch->pixelPosition);
    const TarvoEngine::Ray before = ScreenPixelRay(camera, touch->previousPixelPosition);
    float e1 = 0.0f, e2 = 0.0f;
    if (!plane.Raycast(now, e1) || !plane.Raycast(before, e2))
        return;
    // Both pixels are projected onto the same plane, and only the travel along the axis counts:
    // 0.05 units in 0.02 seconds is a speed of 2.5. The speed is measured in world space but
    // applied to slideAxis, because Update moves the local position.
    const Vector3 v = slideAxis * (Vector3::Dot(now.GetPoint(e1) - before.GetPoint(e2), a) / dt);
    if (TarvoEngine::IsFinite(v))
        velocity = v;
}

// The velocity is left alone, so a released slider carries on at the finger's last speed until
// Update turns it round.
void PuzzleItemBoxSpinnerSlider::OnTouchRemoved(qv::Ref<TouchInfo>) {}

void PuzzleItemBoxSpinnerSlider::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    t->set_localPosition(t->get_localPosition() + velocity * dt);
    // Signed travel from rest, measured after the move: 0 at restPosition and length at
    // endPosition.
    const float d = Vector3::Dot(t->get_localPosition() - restPosition, slideAxis);
    const bool held = IsTouchHeld();

    // The comparisons are exact on purpose: a slider standing precisely at either end is not
    // accelerated, while one anywhere between is driven on.
    if (!held && d != 0.0f && d != length)
    {
        float s = Vector3::Dot(velocity, slideAxis);
        // A zero acceleration time reaches the top speed at once.
        const float gain = accelerationTime > 0.0f ? dt * maxSpeed / accelerationTime : maxSpeed;
        // The limit is tested before the gain is added, so the speed can pass maxSpeed by up to
        // one gain. With the defaults and a frame of 0.02 seconds the gain is 0.04. Speeds beyond
        // the limit from a fast drag are not cut here.
        if (pushDirection > 0.0f && s < maxSpeed)
            s += gain;
        else if (pushDirection == 0.0f && s > -maxSpeed)
            s -= gain;
        velocity = slideAxis * s;
    }

    // Obstacles come before the end stops and the sound, which therefore see the velocity already
    // zeroed by a hit.
    StopObstacles(d);

    NotchedSlider::StopAtEnds(t, slideAxis, d, length, restPosition, endPosition, velocity);

    NotchedSlider::FollowSlideLoop(slideSource, velocity, held, slideSoundSpeed);

    TestSolved();
}

void PuzzleItemBoxSpinnerSlider::StopObstacles(float d)
{
    if (probePositions.IsNull() || obstacles.IsNull() || obstacles->get_Length() == 0)
        return;
    const Vector3 direction = WorldAxis();
    bool found = false;
    float nearest = 0.0f;
    // Finds the shortest distance from any probe point to any obstacle, at most 5 units along the
    // slide. Each ray is tested against one listed collider, so nothing else in the scene can
    // block the slider.
    for (int32_t o = 0; o < obstacles->get_Length(); ++o)
    {
        const qv::Ref<TarvoEngine::Collider>& collider = (*obstacles)[o];
        if (!qv::IsLive(collider.get()))
            continue;
        for (int32_t p = 0; p < probePositions->get_Length(); ++p)
        {
            const Vector3 from = (*probePositions)[p];
            TarvoEngine::RaycastHit hit{};
            if (!collider->Raycast(TarvoEngine::Ray::Make(from, direction), hit, 5.0f))
                continue;
            const float h = (hit.m_Point - from).get_magnitude();
            if (!found || h < nearest)
            {
                found = true;
                nearest = h;
            }
        }
    }
    // The hit distance is compared directly with the travel from rest: a hit at 0.3 with d at 0.35
    // puts the slider back to 0.3. Motion towards rest is let through, otherwise a blocked slider
    // could not return.
    if (found && d > nearest && Vector3::Dot(velocity, slideAxis) > 0.0f)
    {
        get_transform()->set_localPosition(restPosition + slideAxis * nearest);
        velocity = Vector3::get_zero();
    }
}

void PuzzleItemBoxSpinnerSlider::TestSolved()
{
    if (!qv::IsLive(markerA.get()) || !qv::IsLive(markerB.get()))
    {
        // Once: the test repeats every frame.
        if (!m_MarkersReported)
        {
            m_MarkersReported = true;
            GameDebug::Warn(System::String::Concat(System::String::FromUtf8(Names::kBoxSliderNoMarkers),
                                                   get_gameObject()->get_name()),
                            get_gameObject());
        }
        return;
    }
    if ((markerA->get_position() - markerB->get_position()).get_magnitude() > solveDistance)
    {
        Unsolve();
        return;
    }
    // The sequence runs on the way in only: a slider left enabled would repeat it every frame.
    if (solved)
        return;
    // The markers need only be within solveDistance, so the slider is snapped to its exact end.
    // Clearing pushed lets touches in again if the slider stays enabled.
    get_transform()->set_localPosition(endPosition);
    velocity = Vector3::get_zero();
    pushed = false;
    if (qv::IsLive(slideSource.get()))
        slideSource->Stop();
    if (!solveSound.IsNull())
        SoundPool::PlayClip(solveSound, nullptr, 1.0f);
    Solve();
    // Invoked after Solve because the box responds by testing all its sliders, including this one.
    qv::InvokeIfAny(SolvedCallback);
    if (lockWhenDone)
    {
        SetState(1);
        set_enabled(false);
    }
}

void PuzzleItemBoxSpinnerSlider::ResetSlider(float fraction)
{
    // A value that is not finite keeps the stored fraction, and 1.4 is stored as 1. The slider's
    // position is not changed here.
    if (std::isfinite(fraction))
        storedFraction = Clamp01(fraction);
    Unsolve();
    set_enabled(true);
}

void PuzzleItemBoxSpinnerSlider::Push(float direction)
{
    // While this is set OnTouchAdded hands touches back; reaching the solved position clears it.
    pushed = true;
    // Update tells only 0 from above 0: 0 drives towards rest, anything larger towards the end.
    // Clamping makes -1 count as 0.
    if (std::isfinite(direction))
        pushDirection = Clamp01(direction);
    if (qv::IsLive(receiver.get()))
        receiver->ReleaseAllTouches();
}

float PuzzleItemBoxSpinnerSlider::GetPositionFraction()
{
    if (length == 0.0f)
        return 0.0f;
    // Projects the travel onto the axis: 0.1 along a length of 0.4 gives 0.25.
    return Vector3::Dot(get_transform()->get_localPosition() - restPosition, slideAxis) / length;
}

qv::Ref<SavedState> PuzzleItemBoxSpinnerSlider::CreateState()
{
    // SaveState and LoadState cast to this type; with any other record they handle the base part
    // only.
    return qv::New<State>();
}

void PuzzleItemBoxSpinnerSlider::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    s->storedFraction = storedFraction;
    s->pushDirection = pushDirection;
    s->pushed = pushed;
    s->localPosition = t->get_localPosition();
    // The rotation is saved as well because the box turns its solved sliders.
    s->localRotation = t->get_localRotation();
}

void PuzzleItemBoxSpinnerSlider::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    // Cleared before the record is checked, so motion from before the load does not carry on, even
    // with a record of another type.
    velocity = Vector3::get_zero();
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    const qv::Ref<TarvoEngine::Transform> t = get_transform();
    const TarvoEngine::Quaternion q = s->localRotation;
    // A quaternion of almost zero length describes no rotation and is refused like one with a
    // component that is not finite.
    const bool rotationFinite = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
                                (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) > 1e-6f;
    // NaN fails these comparisons, so it is reported too. The report stops nothing: each value
    // below is judged separately, so a fraction of 1.5 becomes 1 while a position that is not
    // finite leaves the current one.
    const bool inRange = s->storedFraction >= 0.0f && s->storedFraction <= 1.0f && s->pushDirection >= 0.0f &&
                         s->pushDirection <= 1.0f && TarvoEngine::IsFinite(s->localPosition) && rotationFinite;
    if (!inRange)
        ReportBoxData(this, Names::kBoxSliderBadRecord);
    if (std::isfinite(s->storedFraction))
        storedFraction = Clamp01(s->storedFraction);
    if (std::isfinite(s->pushDirection))
        pushDirection = Clamp01(s->pushDirection);
    pushed = s->pushed;
    if (TarvoEngine::IsFinite(s->localPosition))
        t->set_localPosition(s->localPosition);
    if (rotationFinite)
        t->set_localRotation(q);
}

void PuzzleItemBoxSpinner::Start()
{
    PuzzleItemRotateSegments::Start();
    const int32_t count = sliders.IsNull() ? 0 : sliders->get_Length();
    const int32_t targets = sliderTargets.IsNull() ? 0 : sliderTargets->get_Length();
    if (count == 0)
        ReportBoxData(this, Names::kBoxSpinnerNoSliders);
    // Returning here leaves the callbacks unset, so no slider reports to this box. Two missing
    // arrays both count as 0 and pass.
    if (targets != count)
    {
        ReportBoxData(this, Names::kBoxSpinnerTargetCount);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const qv::Ref<PuzzleItemBoxSpinnerSlider>& slider = (*sliders)[i];
        if (!qv::IsLive(slider.get()))
            continue;
        slider->SetState(2);
        // Combine keeps callbacks that were already attached to the slider.
        slider->SolvedCallback = qv::Combine<PuzzleItemBoxSpinnerSlider::Callback>(
            slider->SolvedCallback,
            qv::MakeDelegate<PuzzleItemBoxSpinnerSlider::Callback, &PuzzleItemBoxSpinner::OnSliderSolved>(this));
    }
}

void PuzzleItemBoxSpinner::FixedUpdate()
{
    if (solved)
        return;
    // The base step turns the dial, so the angles are read on both sides of it. A wrap about a
    // single axis does no harm: from 359 to 1 degree the change is -358, the same rotation as +2.
    const Vector3 before = OwnTransform()->get_eulerAngles();
    PuzzleItemRotateSegments::FixedUpdate();
    const Vector3 change = OwnTransform()->get_eulerAngles() - before;
    if (sliders.IsNull() || change.get_sqrMagnitude() == 0.0f)
        return;
    for (int32_t i = 0; i < sliders->get_Length(); ++i)
    {
        const qv::Ref<PuzzleItemBoxSpinnerSlider>& slider = (*sliders)[i];
        if (qv::IsLive(slider.get()) && slider->get_IsSolved())
            slider->get_transform()->Rotate(change, TarvoEngine::Space::World);
    }
}

void PuzzleItemBoxSpinner::OnSliderSolved()
{
    // With three sliders the first two reports end here and the third solves the box. The solved
    // test keeps later reports from raising BoxesSwapped again while the box stays solved.
    if (solved || !AreAllSlidersSolved())
        return;
    Solve();
    RaiseEvent(BoxesSwapped, this);
}

bool PuzzleItemBoxSpinner::AreAllSlidersSolved()
{
    if (sliders.IsNull())
        return true;
    bool all = true;
    // The loop does not stop at the first unsolved slider, so each missing entry is reported. A
    // missing entry does not hold the box back, and an empty list counts as solved.
    for (int32_t i = 0; i < sliders->get_Length(); ++i)
    {
        const qv::Ref<PuzzleItemBoxSpinnerSlider>& slider = (*sliders)[i];
        if (!qv::IsLive(slider.get()))
        {
            ReportBoxData(this, Names::kBoxSpinnerMissingSlider);
            continue;
        }
        if (!slider->get_IsSolved())
            all = false;
    }
    return all;
}
} // namespace Game
