/*
 * Tilts an object with the device's acceleration reading and solves it when its up axis points
 * close enough to world up. Updates are switched on only when tilting has been requested and the
 * item is in state 2, whichever comes last. While unsolved, each frame builds a target pose from
 * the start rotation and eases towards it. Once solved, the same Update rights the object and then
 * switches itself off.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemGyro.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemGyro, "", Game::Names::kPuzzleItemGyroClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Gyro");
    t.Method<&PuzzleItemGyro::Start>("Start");
    t.Method<&PuzzleItemGyro::Update>("Update");
    t.Method<&PuzzleItemGyro::SetTiltEnabled>("SetTiltEnabled");
    t.Method<&PuzzleItemGyro::OnMouseDown>("OnMouseDown", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Mathf;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

void PuzzleItemGyro::Start()
{
    PuzzleItem::Start();
    startRotation = get_transform()->get_rotation();
    if (qv::Ref<TarvoEngine::Gyroscope> gyro = TarvoEngine::Input::get_gyro(); !gyro.IsNull())
        gyro->set_enabled(true);
    // Starts idle; a tilt request made before Start is lost here and must be repeated.
    set_enabled(false);
    tiltEnabled = false;
}

void PuzzleItemGyro::OnStateChanged(int32_t newState)
{
    // Picks up a request that SetTiltEnabled stored while the item was in another state.
    if (newState == 2 && tiltEnabled)
        set_enabled(true);
}

void PuzzleItemGyro::SetTiltEnabled(bool enabled)
{
    tiltEnabled = enabled;
    set_enabled(enabled && !solved && state == 2);
}

void PuzzleItemGyro::OnMouseDown()
{
    if (TarvoEngine::Application::get_platform() != kPhonePlatform)
        Solve();
}

void PuzzleItemGyro::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    if (solved)
    {
        const Vector3 up = self->get_up();
        const float a = Vector3::Angle(Vector3::get_up(), up);
        // Each frame turns by a share of the remaining angle, 0.6 of 30 degrees at a dt of 0.02,
        // so exact upright is never quite reached; this threshold ends the approach.
        if (a <= kUprightDegrees)
        {
            set_enabled(false);
            return;
        }
        self->Rotate(Vector3::Normalize(Vector3::Cross(up, Vector3::get_up())), a * dt, TarvoEngine::Space::World);
        return;
    }
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    Vector3 forward{0, 0, 1};
    Vector3 right{1, 0, 0};
    if (qv::IsLive(camera.get()))
    {
        forward = camera->get_transform()->get_forward();
        right = camera->get_transform()->get_right();
    }
    forward.y = 0.0f;
    // A camera looking straight down or up has no horizontal direction left, and a zero vector
    // cannot serve as an axis.
    if (forward.x == 0.0f && forward.z == 0.0f)
        forward = Vector3{0, 0, 1};
    forward.Normalize();
    qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance;
    Vector3 t = qv::IsLive(touches.get()) ? touches->GetAcceleration() : Vector3{0, 0, 0};
    // No reading counts as no tilt: x and y become 0, so the target is the start rotation.
    if (t.x == 0.0f && t.y == 0.0f && t.z == 0.0f)
        t = Vector3{0, 0, -1};
    t.Normalize();
    if (qv::IsLive(touches.get()) && touches->get_DeviceOrientation() == 4)
    {
        t.x = -t.x;
        t.y = -t.y;
    }
    const Quaternion before = self->get_rotation();
    // Tilt is applied afresh from the start pose, so it cannot pile up from frame to frame; before
    // keeps the current pose for the easing.
    self->set_rotation(startRotation);
    self->Rotate(right * (Mathf::Asin(t.x) * tiltScale), TarvoEngine::Space::Self);
    self->Rotate(forward * (Mathf::Asin(t.y) * tiltScale), TarvoEngine::Space::Self);
    // A dt of 0.02 closes 4% of the gap; from 0.5 upwards it jumps all the way.
    self->set_rotation(Quaternion::Lerp(before, self->get_rotation(), Mathf::Clamp01(2.0f * dt)));
    // Tests the eased pose, not the target, so a quick jerk of the device has to be held until the
    // object follows.
    if (solveEnabled && Vector3::Dot(self->get_up(), Vector3::get_up()) > solveDot)
        Solve();
}
} // namespace Game
