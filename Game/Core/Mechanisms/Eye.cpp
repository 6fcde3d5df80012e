/*
 * Turns an object towards a world-space target a little each frame until it faces it. The Look
 * methods only set the target and clear `arrived`; Update does the turning and calls Arrive, which
 * ends the work until the next request. A notification asked for through LookUpAndNotify is
 * delivered once, on arrival. Saving keeps the rotation, the target and `arrived`, but not a
 * pending notification.
 */
#include "Game/Core/Mechanisms/Eye.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::EyeState, "", Game::Names::kEyeStateRecord) {}
QV_DEFINE_NESTED_DELEGATE(Game::Eye::ArrivedCallback, "", "ArrivedCallback", Game::Eye)
QV_DEFINE_TYPE(Game::Eye, "", Game::Names::kEyeClass)
{
    t.Method<&Eye::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Eye::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&Eye::LookAt>("LookAt");
    t.Method<&Eye::LookUp>("LookUp");
    t.Method<&Eye::LookUpAndNotify>("LookUpAndNotify");
}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// A pending notification is left in place, so it is delivered when this new target is reached.
void Eye::LookAt(Vector3 point)
{
    target = point + lookOffset;
    arrived = false;
}

void Eye::LookUp()
{
    // World up, one unit above where the object is now; the point stays put if the object moves
    // later.
    target = get_transform()->get_position() + Vector3::get_up();
    arrived = false;
}

void Eye::LookUpAndNotify()
{
    LookUp();
    notify = true;
}

void Eye::Start()
{
    target = get_transform()->get_position() + Vector3::get_up();
}

void Eye::Update()
{
    if (arrived)
        return;
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    // Worked out anew each frame, so the turn stays right while the object itself moves.
    const Vector3 direction = Vector3::Normalize(target - self->get_position());
    // A target at the object's own position gives no direction to turn to, so it counts as
    // reached.
    if (direction == Vector3::get_zero())
    {
        Arrive();
        return;
    }
    // The step is a share of the angle still left, so the turn slows as it closes in: a speed of 5
    // at 0.02 s covers a tenth of the rest.
    self->set_rotation(Quaternion::Slerp(self->get_rotation(), Quaternion::LookRotation(direction),
                                         turnSpeed * TarvoEngine::Time::get_deltaTime()));
    if (Vector3::Dot(self->get_forward(), direction) >= 1.0f - TarvoEngine::Mathf::S().Epsilon)
        Arrive();
}

void Eye::Arrive()
{
    // Set before the callback runs, so a callback that calls LookAt can clear it again and start a
    // new turn.
    arrived = true;
    if (!notify)
        return;
    // Cleared first: a callback that asks for the next arrival keeps its request.
    notify = false;
    if (!arrivalCallback.IsNull())
        arrivalCallback->Invoke();
}

void Eye::SaveState(qv::Ref<SavedState> state)
{
    qv::Ref<EyeState> record = qv::As<EyeState>(state);
    if (record.IsNull())
        return;
    // The rotation is saved in local space, while the target is a world point.
    const Quaternion r = get_transform()->get_localRotation();
    record->x = r.x;
    record->y = r.y;
    record->z = r.z;
    record->w = r.w;
    record->targetX = target.x;
    record->targetY = target.y;
    record->targetZ = target.z;
    record->arrived = arrived;
}

void Eye::LoadState(qv::Ref<SavedState> state, int32_t)
{
    qv::Ref<EyeState> record = qv::As<EyeState>(state);
    if (record.IsNull())
        return;
    qv::Ref<TarvoEngine::GameObject> own = get_gameObject();
    const Quaternion r{record->x, record->y, record->z, record->w};
    // Rotation and target are checked separately, so one bad value does not discard the other.
    if (std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w))
        get_transform()->set_localRotation(r);
    else
        GameDebug::Warn(System::String::Concat(QV_STR(u"Eye: a saved rotation that is not finite, kept as it is, on "),
                                               own->get_name()),
                        own);
    const Vector3 t{record->targetX, record->targetY, record->targetZ};
    if (TarvoEngine::IsFinite(t))
        target = t;
    else
        GameDebug::Warn(System::String::Concat(QV_STR(u"Eye: a saved target that is not finite, kept as it is, on "),
                                               own->get_name()),
                        own);
    arrived = record->arrived;
}
} // namespace Game
