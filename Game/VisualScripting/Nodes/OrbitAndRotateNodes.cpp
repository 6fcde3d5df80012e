/*
 * Turns game objects a little on each Update, from data that the input methods stored earlier. The
 * orbit nodes add one angle step per frame to wherever their targets now stand, using a flag,
 * speed and target array kept in their shared base. RotateNode works the other way: In captures
 * the start rotations, and Update recomputes each rotation from them and the elapsed time, so
 * rounding errors don't build up from frame to frame.
 */
#include "Game/VisualScripting/Nodes/OrbitAndRotateNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/String.h"

#include <cmath>
#include <string_view>

QV_DEFINE_TYPE(Game::OrbitNode, "", "OrbitNode") {}
// One body registers both orbit nodes, so they offer the same inputs and links. #Name makes the
// registered name from the class name itself.
#define GAME_DEFINE_ORBIT_NODE_(Name, Friendly)                                                                        \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, "Actions/GameObjects/Movement");                                                     \
        t.Method<&Game::Name::StartOrbit>("StartOrbit").Attr(&MetaFriendlyName::s_Type, "Start Orbit");                \
        t.Method<&Game::Name::StopOrbit>("StopOrbit").Attr(&MetaFriendlyName::s_Type, "Stop Orbit");                   \
        t.Method<&Game::Name::UpdateOrbitData>("UpdateOrbitData")                                                      \
            .Attr(&MetaFriendlyName::s_Type, "Update Orbit Data");                                                     \
        t.Method<&Game::Name::get_Orbitting>("get_Orbitting").Attr(&MetaFriendlyName::s_Type, "Orbitting");            \
        t.Method<&Game::Name::get_NotOrbitting>("get_NotOrbitting").Attr(&MetaFriendlyName::s_Type, "Not Orbitting");  \
        t.Method<&Game::Name::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);                                       \
    }
GAME_DEFINE_ORBIT_NODE_(OrbitAroundGameObjectNode, "Orbit Around GameObject")
GAME_DEFINE_ORBIT_NODE_(OrbitAroundLocationNode, "Orbit Around Location")
#undef GAME_DEFINE_ORBIT_NODE_
QV_DEFINE_TYPE(Game::RotateNode, "", "RotateNode")
{
    DescribeNode(t, "Rotate", "Actions/GameObjects/Movement");
    t.Method<&Game::RotateNode::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Refuses only NaN and the infinities; zero and negative speeds pass. The inputs call this before
// storing anything, so a refusal leaves the earlier data in place.
bool OrbitNode::Accept(float speed, const char* warning)
{
    if (std::isfinite(speed))
        return true;
    GraphRuntime::Log(System::String::FromUtf8(warning), 1);
    return false;
}

// A null entry is skipped, but a null array throws here, since the inputs store the array without
// testing it.
template <class Centre> void OrbitNode::Turn(Vector3 axis, Centre centreOf)
{
    // Scaled by the frame time, so the speed is per second at any frame rate: a speed of 90 in a
    // 0.02 second frame turns by 1.8.
    const float angle = orbitSpeed * TarvoEngine::Time::get_deltaTime();
    if (targets.IsNull())
        qv::ThrowNullReference();
    const int32_t n = targets->Length();
    for (int32_t i = 0; i < n; ++i)
        if (qv::Ref<TarvoEngine::GameObject> go = targets->Data()[i])
            go->get_transform()->RotateAround(centreOf(), axis, angle);
}

// The three orbit inputs of one node over its centre field and the centre socket.
#define GAME_DEFINE_ORBIT_INPUTS_(Name, CentreType, centreField, Warning)                                              \
    void Name::StartOrbit(qv::Ref<OrbitTargets> target, CentreType centreValue, Vector3 axisValue,                     \
                          float orbitSpeedValue, bool& orbitState)                                                     \
    {                                                                                                                  \
        if (!orbiting && Accept(orbitSpeedValue, Warning))                                                             \
        {                                                                                                              \
            targets = target;                                                                                          \
            centreField = centreValue;                                                                                 \
            axis = axisValue;                                                                                          \
            orbitSpeed = orbitSpeedValue;                                                                              \
            orbiting = true;                                                                                           \
        }                                                                                                              \
        orbitState = orbiting;                                                                                         \
    }                                                                                                                  \
    void Name::StopOrbit(qv::Ref<OrbitTargets>, CentreType, Vector3, float, bool& orbitState)                          \
    {                                                                                                                  \
        orbiting = false;                                                                                              \
        orbitState = false;                                                                                            \
    }                                                                                                                  \
    void Name::UpdateOrbitData(qv::Ref<OrbitTargets> target, CentreType centreValue, Vector3 axisValue,                \
                               float orbitSpeedValue, bool& orbitState)                                                \
    {                                                                                                                  \
        if (Accept(orbitSpeedValue, Warning))                                                                          \
        {                                                                                                              \
            targets = target;                                                                                          \
            centreField = centreValue;                                                                                 \
            axis = axisValue;                                                                                          \
            orbitSpeed = orbitSpeedValue;                                                                              \
        }                                                                                                              \
        orbitState = orbiting;                                                                                         \
    }
// StartOrbit takes data only while stopped: a start at speed 50 during an orbit at 20 keeps 20 and
// reports true. UpdateOrbitData replaces the data in either state but never starts an orbit.
// StopOrbit clears only the flag. The target array is held by reference, so later changes to its
// entries reach the next Update.
GAME_DEFINE_ORBIT_INPUTS_(OrbitAroundGameObjectNode, qv::Ref<TarvoEngine::GameObject>, orbiter,
                          kOrbitAroundGameObjectNotFinite)
GAME_DEFINE_ORBIT_INPUTS_(OrbitAroundLocationNode, Vector3, location, kOrbitAroundLocationNotFinite)
#undef GAME_DEFINE_ORBIT_INPUTS_

void OrbitAroundGameObjectNode::Update()
{
    // Tested first, so a stopped orbit or a zero speed neither warns about a missing orbiter nor
    // throws on a null target array. Zero speed leaves the orbit on.
    if (!orbiting || orbitSpeed == 0.0f)
        return;
    if (!orbiter)
    {
        // The orbit stays on, so this repeats on each Update that finds no orbiter.
        GraphRuntime::Log(System::String::FromUtf8(kOrbitNoOrbiter), 2);
        return;
    }
    // Read for each target: an orbiter among the targets moves the centre for the ones after it.
    Turn(axis, [this] { return orbiter->get_transform()->get_position(); });
}

void OrbitAroundLocationNode::Update()
{
    if (!orbiting || orbitSpeed == 0.0f)
        return;
    Turn(axis, [this] { return location; });
}

// The whole text is compared: "X" matches, while "XY" or "X" with a space after it falls through
// to Z.
Vector3 RotateNode::AxisOf(const qv::Ref<System::String>& text)
{
    if (text.IsNull())
        return Vector3::get_forward();
    const std::u16string_view v = text->View();
    if (v == kRotateAxisX || v == kRotateAxisXLower)
        return Vector3::get_right();
    if (v == kRotateAxisY || v == kRotateAxisYLower)
        return Vector3::get_up();
    return Vector3::get_forward();
}

// Gathers everything into locals and assigns the fields only at the end, so a null entry that
// throws midway leaves a rotation already under way as it was.
void RotateNode::In(qv::Ref<OrbitTargets> target, float degreesValue, qv::Ref<System::String> axisText,
                    float secondsValue, bool loopValue)
{
    if (target.IsNull())
        qv::ThrowNullReference();
    if (!std::isfinite(degreesValue) || !std::isfinite(secondsValue))
    {
        GraphRuntime::Log(System::String::FromUtf8(kRotateNotFinite), 1);
        // A refusal also ends a rotation in progress: Update returns early and the targets stay at
        // the angle they had reached.
        done = true;
        return;
    }
    const int32_t n = target->Length();
    // The three arrays run in parallel: index i is one object, its start rotation and its
    // transform. Copying the targets keeps later changes to the caller's array from breaking that
    // match.
    qv::Ref<OrbitTargets> kept = OrbitTargets::New(n);
    qv::Ref<qv::Array<Quaternion>> rotations = qv::Array<Quaternion>::New(n);
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Transform>>> keptTransforms =
        qv::Array<qv::Ref<TarvoEngine::Transform>>::New(n);
    Vector3 chosen = AxisOf(axisText);
    if (degreesValue < 0.0f)
    {
        // A turn by -90 about Y equals a turn by 90 about the reversed Y, so the sign moves into
        // the axis and the stored angle isn't negative.
        chosen = chosen * -1.0f;
        degreesValue = -degreesValue;
    }
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = target->Data()[i];
        if (!go)
            qv::ThrowNullReference();
        kept->Data()[i] = go;
        keptTransforms->Data()[i] = go->get_transform();
        rotations->Data()[i] = keptTransforms->Data()[i]->get_rotation();
    }
    targets = kept;
    startRotations = rotations;
    transforms = keptTransforms;
    axis = chosen;
    degrees = degreesValue;
    seconds = secondsValue;
    loop = loopValue;
    elapsed = 0.0f;
    done = false;
}

// Applies the rotation for the time reached so far and only then adds the frame's time, so with
// positive seconds the first Update after In sets the start rotation itself.
void RotateNode::Update()
{
    if (targets.IsNull() || done)
        return;
    // Settled before the angle is computed. With seconds 2 and elapsed 2.1, a loop goes on from
    // 0.1 and keeps the excess, while a single run is cut back to 2 to land on the full angle.
    // Setting done still lets this last frame finish.
    if (seconds < elapsed)
    {
        if (loop)
            elapsed -= seconds;
        else
        {
            elapsed = seconds;
            done = true;
        }
    }
    // Zero seconds can't be divided by and means the full angle at once. Otherwise 90 degrees over
    // 2 seconds gives, at elapsed 0.5, a fraction of 0.25 and a turn of 22.5 degrees.
    const float fraction = seconds == 0.0f ? 1.0f : elapsed / seconds;
    const Quaternion turn = Quaternion::AngleAxis(fraction * degrees, axis);
    const int32_t n = targets->Length();
    // Restored fields come without the kept transforms: found again, one by one.
    if (transforms.IsNull() || transforms->Length() != n)
        transforms = qv::Array<qv::Ref<TarvoEngine::Transform>>::New(n);
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = targets->Data()[i];
        if (!go)
            qv::ThrowNullReference();
        qv::Ref<TarvoEngine::Transform>& transform = transforms->Data()[i];
        if (!transform)
            transform = go->get_transform();
        // The turn stands on the right, so it's about the object's own axis as it was at the
        // start; the other order would turn about an outer axis.
        transform->set_rotation(startRotations->Data()[i] * turn);
    }
    elapsed += TarvoEngine::Time::get_deltaTime();
}
} // namespace Game
