/*
 * Drives a rotation or a position from a distance, and saves and restores a local pose. Both
 * driven parts record their own rest pose and the driver's position in Start, then work out each
 * frame's pose from those records instead of adding to the last frame, so rounding errors do not
 * build up. CheckDriven decides once whether Update may act at all. TransformSaver shares no state
 * with them.
 */
#include "Game/Scripts/Scene/DrivenTransforms.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::TranslationDrivenRotation, "", Game::Names::kTranslationDrivenRotationClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Misc/Translation Driven Rotation");
    t.Method<&TranslationDrivenRotation::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TranslationDrivenRotation::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::TranslationDrivenTranslation, "", Game::Names::kTranslationDrivenTranslationClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Misc/Translation Driven Translation");
    t.Method<&TranslationDrivenTranslation::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TranslationDrivenTranslation::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::TransformSavedState, "", Game::Names::kTransformSavedStateRecord) {}
QV_DEFINE_TYPE(Game::TransformSaver, "", Game::Names::kTransformSaverClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Savers/Transform Saver");
}

namespace Game
{
namespace
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(Quaternion q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The driver, factor and axis checked once at start: false (after one warning) when the part
// cannot be driven.
bool CheckDriven(const qv::Ref<TarvoEngine::Component>& self, bool hasDriver, float factor, Vector3 axis)
{
    // The first fault found is the one named, so a part with several faults still gives one
    // warning.
    const char* fault = !hasDriver               ? Names::kDrivenTransformNoDriver
                        : !std::isfinite(factor) ? Names::kDrivenTransformBadFactor
                        : !Finite(axis)          ? Names::kDrivenTransformBadAxis
                                                 : nullptr;
    if (fault != nullptr)
        GameDebug::AssertAndWarnNaming(self, fault);
    return fault == nullptr;
}
} // namespace

void TranslationDrivenRotation::Start()
{
    m_Usable = CheckDriven(this, qv::IsLive(driver.get()), factor, axis);
    initialRotation = get_transform()->get_localRotation();
    // CheckDriven has confirmed a live driver when m_Usable is true; otherwise the reference may
    // be null.
    if (m_Usable)
        driverStart = driver->get_position();
}

void TranslationDrivenRotation::Update()
{
    // The driver can be destroyed after Start, so it is tested each frame; the part then stays in
    // its last pose.
    if (!m_Usable || !qv::IsLive(driver.get()))
        return;
    // Only the length counts: a driver 3 along x and 4 along z from its start is 5 away, and a
    // factor of 10 turns the part 50 degrees.
    const float distance = (driver->get_position() - driverStart).get_magnitude();
    const float angle = distance * factor;
    // A zero axis has no direction: the start rotation stays (AngleAxis would give NaN).
    if (!std::isfinite(angle) || axis.get_sqrMagnitude() == 0.0f)
    {
        get_transform()->set_localRotation(initialRotation);
        return;
    }
    // With the start rotation on the left, the turn happens about the axis as the object's own
    // start orientation holds it.
    get_transform()->set_localRotation(initialRotation * Quaternion::AngleAxis(angle, axis));
}

void TranslationDrivenTranslation::Start()
{
    m_Usable = CheckDriven(this, qv::IsLive(driver.get()), factor, axis);
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    startPosition = self->get_localPosition();
    // Turns the axis into the parent's space once, so later rotations of the object do not bend
    // its path. The length of the axis is kept and scales the motion: axis (0, 2, 0), factor 1 and
    // a driver distance of 3 move the part 6 units.
    direction = self->get_localRotation() * axis;
    // Local position, unlike the rotation part: a driver merely carried along by its parent counts
    // as not moving.
    if (m_Usable)
        driverStart = driver->get_transform()->get_localPosition();
}

void TranslationDrivenTranslation::Update()
{
    if (!m_Usable || !qv::IsLive(driver.get()))
        return;
    const float distance = (driver->get_transform()->get_localPosition() - driverStart).get_magnitude();
    const Vector3 to = startPosition + direction * (distance * factor);
    // An overflowing product leaves the part at its last good position.
    if (Finite(to))
        get_transform()->set_localPosition(to);
}

qv::Ref<SavedState> TransformSaver::CreateState()
{
    return qv::New<TransformSavedState>();
}

void TransformSaver::SaveState(qv::Ref<SavedState> state)
{
    qv::Ref<TransformSavedState> saved = qv::As<TransformSavedState>(state);
    if (saved.IsNull())
        return;
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    saved->localPosition = self->get_localPosition();
    saved->localRotation = self->get_localRotation();
}

void TransformSaver::LoadState(qv::Ref<SavedState> state, int32_t)
{
    qv::Ref<TransformSavedState> saved = qv::As<TransformSavedState>(state);
    if (saved.IsNull())
        return;
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    // The dot product with itself is the squared length. An all-zero quaternion is finite but
    // describes no rotation, so it has to be refused separately.
    const bool rotation =
        Finite(saved->localRotation) && Quaternion::Dot(saved->localRotation, saved->localRotation) > 0;
    const bool position = Finite(saved->localPosition);
    // One warning covers either fault, and the half that is usable is still applied below.
    if (!rotation || !position)
        GameDebug::AssertAndWarnNaming(this, Names::kTransformSaverBadRecord);
    if (rotation)
        self->set_localRotation(saved->localRotation);
    if (position)
        self->set_localPosition(saved->localPosition);
}
} // namespace Game
