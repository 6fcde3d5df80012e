/*
 * Moves a piece along a line under the finger, works out which marked point it rests on, and
 * switches indicator lights from that. The touch handlers set a velocity but never move the piece;
 * Update moves it, finds the current point, stops it at the ends and drives the sound. The ends
 * and the direction are fixed at the first enable in the parent's space, so they compare directly
 * with localPosition. SliderPointIndicator::Evaluate reads the point found by the last Update and
 * the light of its predecessor.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemPointSlider.h"

#include "Game/Camera/NotchedSlider.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemPointSliderState, "", "PuzzleItemPointSliderState") {}
QV_DEFINE_TYPE(Game::PuzzleItemPointSlider, "", "PuzzleItemPointSlider")
{
    t.Method<&PuzzleItemPointSlider::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPointSlider::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPointSlider::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPointSlider::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPointSlider::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPointSlider::get_CurrentPoint>("get_CurrentPoint");
    t.Method<&PuzzleItemPointSlider::get_IsTouched>("get_IsTouched");
    t.Method<&PuzzleItemPointSlider::get_SlideDistance>("get_SlideDistance");
}
QV_DEFINE_TYPE(Game::SliderPointIndicator, "", "SliderPointIndicator")
{
    t.Method<&SliderPointIndicator::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SliderPointIndicator::SetLit>("SetLit");
    t.Method<&SliderPointIndicator::Evaluate>("Evaluate");
    t.Method<&SliderPointIndicator::get_IsLit>("get_IsLit");
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
// Where the camera's ray through the pixel meets the plane; false on a miss or a point not finite.
bool PointSliderPlaneHit(const qv::Ref<TarvoEngine::Camera>& camera, const TarvoEngine::Plane& plane,
                         TarvoEngine::Vector2 pixel, Vector3& hit)
{
    TarvoEngine::Ray ray = ScreenPixelRay(camera, pixel);
    float enter = 0.0f;
    if (!plane.Raycast(ray, enter))
        return false;
    hit = ray.GetPoint(enter);
    return TarvoEngine::IsFinite(hit);
}
} // namespace

void PuzzleItemPointSlider::OnEnable()
{
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    if (m_Placed)
        return;
    m_Placed = true;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    axis = Vector3::Normalize(axis);
    // The axis is given in the piece's own space, the positions in the parent's. From local
    // position (1, 0, 0) with axis (0, 0, 1), no rotation and length 2, the end is (1, 0, 2).
    parentSpaceAxis = t->get_localRotation() * axis;
    homePosition = t->get_localPosition();
    startPosition = homePosition;
    endPosition = startPosition + parentSpaceAxis * length;
    if (!(length > 0.0f))
        GameDebug::AssertAndWarn(Names::kPointSliderNoLength, get_gameObject());
    audioSource = SoundPool::AddLoopSource(get_gameObject(), slideSound, 0.0f);
}

bool PuzzleItemPointSlider::get_IsTouched() const
{
    return qv::IsLive(touchReceiver.get()) && touchReceiver->get_TouchCount() > 0;
}

float PuzzleItemPointSlider::get_SlideDistance()
{
    return Vector3::Dot(get_transform()->get_localPosition() - homePosition, parentSpaceAxis);
}

// Without a live parent, parent space is world space and the axis is used as it is.
Vector3 PuzzleItemPointSlider::WorldDirection()
{
    qv::Ref<TarvoEngine::Transform> parent = get_transform()->get_parent();
    return qv::IsLive(parent.get()) ? parent->TransformDirection(parentSpaceAxis) : parentSpaceAxis;
}

void PuzzleItemPointSlider::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (!get_enabled())
    {
        touchReceiver->ReleaseTouch(touch);
        return;
    }
    velocity = Vector3::get_zero();
    if (qv::IsLive(audioSource.get()))
        audioSource->Play();
}

// Turns the finger's move between two frames into a velocity along the track. Each call overwrites
// the last, so with several fingers the latest call in a frame counts.
void PuzzleItemPointSlider::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()))
        return;
    const Vector3 d = WorldDirection();
    const Vector3 n = Vector3::Normalize(Vector3::Cross(camera->get_transform()->get_forward(), d));
    // The plane holds the track and otherwise faces the camera as squarely as it can: its normal
    // is the view direction with the part along d taken out. Both pixels are cast through the
    // current camera onto this one plane, so camera motion alone adds no velocity.
    TarvoEngine::Plane plane = TarvoEngine::Plane::Make(Vector3::Cross(d, n), get_transform()->get_position());
    Vector3 now, before;
    if (!PointSliderPlaneHit(camera, plane, touch->pixelPosition, now) ||
        !PointSliderPlaneHit(camera, plane, touch->previousPixelPosition, before))
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    // A frame of time 0 (the first frame, time scale 0) would give an infinite velocity.
    if (!(dt > 0.0f))
        return;
    // Finger motion across the track drops out in the dot product. A move of 0.01 along d in 0.02
    // s gives a speed of 0.5.
    const Vector3 v = parentSpaceAxis * (Vector3::Dot(d, now - before) / dt);
    if (TarvoEngine::IsFinite(v))
        velocity = v;
}

void PuzzleItemPointSlider::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    velocity = Vector3::get_zero();
}

void PuzzleItemPointSlider::Update()
{
    if (!(length > 0.0f))
        return;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    const float dt = TarvoEngine::Time::get_deltaTime();
    Vector3 position = t->get_localPosition() + velocity * dt;
    if (!TarvoEngine::IsFinite(position))
        position = t->get_localPosition();
    t->set_localPosition(position);
    const float u = Vector3::Dot(position - startPosition, parentSpaceAxis) / length;

    int32_t nearest = -1;
    float nearestDistance = 0.0f;
    const int32_t count = points.IsNull() ? 0 : points->Length();
    for (int32_t i = 0; i < count; ++i)
    {
        const float distance = std::fabs(u - points->Data()[i]);
        // The strict comparison lets the lower index win a tie.
        if (nearest < 0 || distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }
    // pointTolerance is a distance, not a fraction, hence the product with length: at length 2,
    // with u 0.52 and a point at 0.5, the distance is 0.04, within a tolerance of 0.05.
    currentPoint = nearest >= 0 && nearestDistance * length < pointTolerance ? nearest : -1;

    const float heading = Vector3::Dot(velocity, parentSpaceAxis);
    // The heading test leaves a piece past an end free to be dragged back; only outward motion is
    // cut off.
    if (u > 1.0f && heading > 0.0f)
    {
        t->set_localPosition(endPosition);
        velocity = Vector3::get_zero();
    }
    else if (u < 0.0f && heading < 0.0f)
    {
        t->set_localPosition(startPosition);
        velocity = Vector3::get_zero();
    }

    // Comes after the end stops, so a piece halted at an end passes on a velocity of zero.
    NotchedSlider::FollowSlideLoop(audioSource, velocity, get_IsTouched(), fullVolumeSpeed);
}

qv::Ref<SavedState> PuzzleItemPointSlider::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemPointSlider::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->localPosition = get_transform()->get_localPosition();
}

void PuzzleItemPointSlider::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    if (!TarvoEngine::IsFinite(s->localPosition))
    {
        TarvoEngine::Debug::LogError(
            System::String::FromUtf8(std::string(Names::kPointSliderBadRecord) + GetKey()->ToUtf8()), this);
        return;
    }
    get_transform()->set_localPosition(s->localPosition);
    // A velocity left from before the load would carry the piece away from the restored position
    // in the next Update.
    velocity = Vector3::get_zero();
}

void SliderPointIndicator::Start()
{
    visibilityController = get_gameObject()->GetComponent<VisibilityController>();
}

void SliderPointIndicator::SetLit(bool on)
{
    if (qv::IsLive(visibilityController.get()))
        visibilityController->SetVisible(on);
    // Set even without a live controller, so a chain still works through an indicator that shows
    // nothing.
    lit = on;
}

bool SliderPointIndicator::Evaluate()
{
    const bool wasLit = lit;
    // A missing predecessor or slider sets no condition: with neither, Evaluate lights the
    // indicator.
    const bool predecessorOff = qv::IsLive(previousIndicator.get()) && !previousIndicator->get_IsLit();
    const bool offPoint = qv::IsLive(slider.get()) && slider->get_CurrentPoint() != requiredPoint;
    if (predecessorOff || offPoint)
    {
        SetLit(false);
        return wasLit;
    }
    SetLit(true);
    return !wasLit;
}
} // namespace Game
