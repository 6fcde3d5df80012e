/*
 * Lends a camera to another transform for a shot and pushes a rigid body from held keys. The mount
 * finds its camera in Start; attaching and detaching share one saved local pose, so a detach
 * belongs between two attaches. The mover splits its work: Update turns the keys into a direction
 * each frame, and FixedUpdate uses the latest direction for the force at each physics step.
 */
#include "Game/Core/Cutscene/CutsceneSupport.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::CutsceneCameraMount, "", "CutsceneCameraMount")
{
    t.Method<&CutsceneCameraMount::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&CutsceneCameraMount::AttachCamera>("AttachCamera");
    t.Method<&CutsceneCameraMount::DetachCamera>("DetachCamera");
    t.Method<&CutsceneCameraMount::MoveToAnchor>("MoveToAnchor");
}
QV_DEFINE_TYPE(Game::RigidbodyKeyMover, "", "RigidbodyKeyMover")
{
    t.Method<&RigidbodyKeyMover::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&RigidbodyKeyMover::FixedUpdate>("FixedUpdate", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::CutsceneNote, "", "CutsceneNote") {}
QV_DEFINE_TYPE(Game::CutsceneComment, "", "CutsceneComment") {}

namespace Game
{
using TarvoEngine::Vector3;

void CutsceneCameraMount::Start()
{
    camera = get_gameObject()->GetComponentInChildren<TarvoEngine::Camera>();
    if (!qv::IsLive(camera.get()))
    {
        camera = nullptr;
        return;
    }
    qv::Ref<TarvoEngine::Transform> t = camera->get_transform();
    savedLocalPosition = t->get_localPosition();
    savedLocalEulerAngles = t->get_localEulerAngles();
}

void CutsceneCameraMount::AttachCamera(qv::Ref<TarvoEngine::Transform> parent)
{
    if (!qv::IsLive(camera.get()))
        return;
    qv::Ref<TarvoEngine::Transform> t = camera->get_transform();
    // Read before SetParent, which rewrites local values; DetachCamera needs the pose the camera
    // had under the mount.
    savedLocalPosition = t->get_localPosition();
    savedLocalEulerAngles = t->get_localEulerAngles();
    const bool alive = qv::IsLive(parent.get());
    t->SetParent(alive ? parent : nullptr, true);
    // Without a live parent the kept world pose stands; zeroing it would move the camera to the
    // scene origin.
    if (alive)
    {
        t->set_localPosition(Vector3::get_zero());
        t->set_localEulerAngles(Vector3::get_zero());
    }
}

void CutsceneCameraMount::DetachCamera()
{
    if (!qv::IsLive(camera.get()))
        return;
    qv::Ref<TarvoEngine::Transform> t = camera->get_transform();
    // Reparenting comes first because the saved values are relative to the mount.
    t->SetParent(get_transform(), true);
    t->set_localPosition(savedLocalPosition);
    t->set_localEulerAngles(savedLocalEulerAngles);
}

void CutsceneCameraMount::MoveToAnchor()
{
    if (qv::IsLive(anchor.get()))
        get_transform()->set_position(anchor->get_transform()->get_position());
}

void RigidbodyKeyMover::Update()
{
    using TarvoEngine::Input;
    auto held = [](const char* primary, const char* alternative) {
        return Input::GetKey(System::String::FromUtf8(primary)) || Input::GetKey(System::String::FromUtf8(alternative));
    };
    Vector3 d = Vector3::get_zero();
    if (held(Names::kCutsceneKeyForward, Names::kCutsceneKeyForwardAlt))
        d.z += 1.0f;
    if (held(Names::kCutsceneKeyBack, Names::kCutsceneKeyBackAlt))
        d.z -= 1.0f;
    if (held(Names::kCutsceneKeyLeft, Names::kCutsceneKeyLeftAlt))
        d.x -= 1.0f;
    if (held(Names::kCutsceneKeyRight, Names::kCutsceneKeyRightAlt))
        d.x += 1.0f;
    // Opposite keys cancel. Forward plus right gives (1, 0, 1), normalized to about (0.71, 0,
    // 0.71), so a diagonal pushes no harder.
    direction = Vector3::Normalize(d);
}

float RigidbodyKeyMover::ForceFactor(float speed) const
{
    // With force 20 and limit 10, a speed of 5 gives fraction 0.5 and factor 10. The fixed 1
    // avoids dividing by a zero limit.
    const float fraction = speedLimit > 0.0f ? speed / speedLimit : 1.0f;
    return TarvoEngine::Mathf::Lerp(force, 0.0f, fraction);
}

void RigidbodyKeyMover::FixedUpdate()
{
    qv::Ref<TarvoEngine::Rigidbody> body = get_gameObject()->GetComponent<TarvoEngine::Rigidbody>();
    if (!qv::IsLive(body.get()))
        return;
    if (!std::isfinite(force) || !std::isfinite(speedLimit))
    {
        if (!warnedNotFinite)
            GameDebug::AssertAndWarnNaming(this, Names::kCutsceneKeyMoverNotFinite);
        warnedNotFinite = true;
        return;
    }
    const float f = ForceFactor(Vector3::Magnitude(body->get_velocity()));
    // At rest with force 20, mass 2 and a step of 0.02, the scale is 20 * 100 * 2 * 0.02 = 80.
    const Vector3 push = direction * (f * 100.0f * body->get_mass() * TarvoEngine::Time::get_fixedDeltaTime());
    // Finite settings can still yield an overflowing or NaN product, for instance through the
    // velocity; that step adds no force.
    if (std::isfinite(push.x) && std::isfinite(push.y) && std::isfinite(push.z))
        body->AddForce(push);
}
} // namespace Game
