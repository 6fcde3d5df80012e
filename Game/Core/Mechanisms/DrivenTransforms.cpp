/*
 * Poses objects in LateUpdate from a driver's current state. The followers with an axis index
 * store their starting local pose and check the index in Start, so Start has to run before
 * LateUpdate can pose them. Each frame they build the pose from that stored value plus the
 * driver's angle or offset, never from the previous frame's result. The relative follower stores
 * nothing and works from three live transforms.
 */
#include "Game/Core/Mechanisms/DrivenTransforms.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::DrivenRelativeTransform, "", Game::Names::kDrivenRelativeTransformClass)
{
    t.Method<&DrivenRelativeTransform::LateUpdate>("LateUpdate");
}
QV_DEFINE_TYPE(Game::DrivenRotation, "", Game::Names::kDrivenRotationClass)
{
    t.Method<&DrivenRotation::Start>("Start");
    t.Method<&DrivenRotation::LateUpdate>("LateUpdate");
}
QV_DEFINE_TYPE(Game::DrivenRotationScaled, "", Game::Names::kDrivenRotationScaledClass) {}
QV_DEFINE_TYPE(Game::DrivenRotationClamped, "", Game::Names::kDrivenRotationClampedClass) {}
QV_DEFINE_TYPE(Game::DrivenRotationDeflect, "", Game::Names::kDrivenRotationDeflectClass)
{
    t.Method<&DrivenRotationDeflect::Start>("Start");
    t.Method<&DrivenRotationDeflect::LateUpdate>("LateUpdate");
}
QV_DEFINE_TYPE(Game::DrivenPosition, "", Game::Names::kDrivenPositionClass)
{
    t.Method<&DrivenPosition::Start>("Start");
    t.Method<&DrivenPosition::LateUpdate>("LateUpdate");
}

namespace Game
{
namespace
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// "<class>: <text> on <object>".
qv::Ref<System::String> FollowerText(const qv::Ref<TarvoEngine::Component>& follower, const std::string& text)
{
    return System::String::Concat(System::String::FromUtf8(ClassNameOf(follower)->ToUtf8() + ": " + text + " on "),
                                  follower->get_gameObject()->get_name());
}

// The assertion every time it is asked, the warning only the first time.
void ReportMissingDriver(const qv::Ref<TarvoEngine::Component>& follower, bool& warned)
{
    // The flag belongs to the follower, so each object with a missing driver gets its own warning.
    qv::Ref<System::String> text = FollowerText(follower, "no driver; the pose is left alone");
    GameDebug::AssertWithContext(false, text, follower->get_gameObject());
    if (!warned)
        GameDebug::Warn(text, follower->get_gameObject());
    warned = true;
}

// Any index other than 0 or 1 selects z, so callers must have passed CheckAxisIndex first.
Vector3 UnitAxis(int32_t index)
{
    Vector3 v{0.0f, 0.0f, 0.0f};
    (index == 0 ? v.x : index == 1 ? v.y : v.z) = 1.0f;
    return v;
}
} // namespace

bool CheckAxisIndex(const qv::Ref<TarvoEngine::Component>& follower, int32_t index, const char* field)
{
    if (index >= 0 && index <= 2)
        return true;
    qv::Ref<System::String> text = FollowerText(follower, std::string("an ") + field + " of " + std::to_string(index) +
                                                              " (0..2); the pose is left alone");
    GameDebug::AssertWithContext(false, text, follower->get_gameObject());
    GameDebug::Warn(text, follower->get_gameObject());
    return false;
}

void DrivenRelativeTransform::LateUpdate()
{
    if (!qv::IsLive(source.get()) || !qv::IsLive(reference.get()) || !qv::IsLive(targetFrame.get()))
        return;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The source's place relative to the reference is reproduced relative to the target frame.
    // With unrotated, unscaled frames at x = 1 and x = 10, a source at x = 3 puts this object at x
    // = 12.
    t->set_position(targetFrame->TransformPoint(reference->InverseTransformPoint(source->get_position())));
    t->set_rotation(source->get_rotation() * Quaternion::Inverse(reference->get_rotation()) *
                    targetFrame->get_rotation());
}

// The scaled and clamped variants share this and LateUpdate, and override only AngleFor.
void DrivenRotation::Start()
{
    initialLocalRotation = get_transform()->get_localRotation();
    m_AxisValid = CheckAxisIndex(this, axisIndex, "axisIndex");
}

void DrivenRotation::LateUpdate()
{
    // Tested before the axis, so a missing driver is reported even when the index is bad too.
    if (!qv::IsLive(driver.get()))
    {
        ReportMissingDriver(this, m_DriverWarned);
        return;
    }
    if (!m_AxisValid)
        return;
    // The turn is multiplied on the right, so it goes about the object's own axis in its starting
    // pose, not the parent's.
    get_transform()->set_localRotation(initialLocalRotation *
                                       Quaternion::AngleAxis(AngleFor(driver->GetTotalAngle()), UnitAxis(axisIndex)));
}

// The limits apply after scaling, to the follower's angle: with a scale of 2 and the default
// limits, 80 gives 160 and 120 stops at 180.
float DrivenRotationClamped::AngleFor(float totalAngle)
{
    return TarvoEngine::Mathf::Clamp(totalAngle * scale, minimum, maximum);
}

void DrivenRotationDeflect::Start()
{
    initialLocalRotation = get_transform()->get_localRotation();
    // Both are reported.
    const bool driverAxis = CheckAxisIndex(this, driverAxisIndex, "driverAxisIndex");
    // The call stands left of the &&, so a bad driver axis cannot skip this check.
    m_AxesValid = CheckAxisIndex(this, axisIndex, "axisIndex") && driverAxis;
}

void DrivenRotationDeflect::LateUpdate()
{
    if (!qv::IsLive(driver.get()) || !m_AxesValid)
        return;
    const float a = driver->get_localRotation().get_eulerAngles().get_Item(driverAxisIndex);
    // The sign is dropped, so the tilt is the same on either side of the target angle.
    const float d = std::fabs(TarvoEngine::Mathf::DeltaAngle(a, targetAngle));
    Quaternion pose = initialLocalRotation;
    // The tilt fades linearly with distance: with the defaults, 0 degrees away gives 45, 15 away
    // gives 11.25, and 20 or more gives the starting pose. As d is never negative, a range of 0
    // fails the test and never reaches the division.
    if (range > d)
        pose = initialLocalRotation * Quaternion::AngleAxis((1.0f - d / range) * deflection, UnitAxis(axisIndex));
    get_transform()->set_localRotation(pose);
}

void DrivenPosition::Start()
{
    initialLocalPosition = get_transform()->get_localPosition();
    m_AxisValid = CheckAxisIndex(this, axisIndex, "axisIndex");
}

// A missing driver is passed over silently here, unlike in DrivenRotation.
void DrivenPosition::LateUpdate()
{
    if (!qv::IsLive(driver.get()) || !m_AxisValid)
        return;
    // The offset is added to a local position, so it runs along the parent's axes. With axis 1 and
    // invert set, a slider offset of 0.3 moves the object by -0.3 in y.
    Vector3 offset = UnitAxis(axisIndex) * driver->GetOffsetAlongAxis();
    if (invert)
        offset = offset * -1.0f;
    get_transform()->set_localPosition(initialLocalPosition + offset);
}
} // namespace Game
