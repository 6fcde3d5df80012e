/*
 * Evaluates a spline through child transforms and moves an object along it. RebuildPoints stores
 * the children with the first and last one doubled, and Interpolate and GetLength both count on
 * that padding. The setters of FollowCurve store a value and run UpdateTransform at once. Its
 * track overrides, taken in Setup, win over the serialized curve and look target while they are
 * live and until ClearOverrides.
 */
#include "Game/Core/Cutscene/Curve.h"

#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Platform/Qorvex/FloatToInt.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::Curve, "", "Curve")
{
    t.Method<&Curve::GetPosition>("GetPosition");
    t.Method<&Curve::Interpolate>("Interpolate");
    t.Method<&Curve::GetDirection>("GetDirection");
    t.Method<&Curve::GetLength>("GetLength");
    t.Method<&Curve::RebuildPoints>("RebuildPoints");
    t.Method<&Curve::InterpolatePoints>("InterpolatePoints");
}
QV_DEFINE_TYPE(Game::CurvePoint, "", "CurvePoint") {}
QV_DEFINE_TYPE(Game::Target, "", "Target") {}
QV_DEFINE_TYPE(Game::FollowCurve, "", "FollowCurve")
{
    t.Method<&FollowCurve::SetCurve>("SetCurve");
    t.Method<&FollowCurve::SetLookTarget>("SetLookTarget");
    t.Method<&FollowCurve::UpdateTransform>("UpdateTransform");
    t.Method<&FollowCurve::ClearOverrides>("ClearOverrides");
}

namespace Game
{
using namespace TarvoEngine;

namespace
{
// Runs from p1 at u = 0 to p2 at u = 1; p0 and p3 only bend the way between. For evenly spaced
// values 0, 1, 2, 3 and u = 0.5 it gives 1.5.
Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float u)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    return 0.5f * ((-1.0f * p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3 + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (-1.0f * p0 + p2) * u + 2.0f * p1);
}

// The segment and the place inside it of t over `count` points (at least 4).
int32_t Segment(float t, int32_t count, float* u)
{
    // Four points make one segment, so count points make count - 3. With 6 points, t = 0.5 gives x
    // = 1.5: segment 1, u = 0.5.
    const float x = t * float(count - 3);
    // Keeps t = 1 in the last segment: with 6 points x is 3, and i becomes 2 with u = 1, where 3
    // would read past the end. A negative t still gives a negative i, which the callers deal with.
    const int32_t i = std::min(qv::FloatToInt32(std::floor(x)), count - 4);
    *u = x - float(i);
    return i;
}
} // namespace

Vector3 Curve::Interpolate(bool clamp, float t)
{
    if (clamp)
        t = Mathf::Clamp(t, 0.0f, 1.0f);
    const int32_t n = points.IsNull() ? 0 : points->get_Length();
    Vector3 result = Vector3::get_zero();
    // A destroyed point, or a segment before the first for a negative unclamped t, gives zero.
    qv::Catch(
        [&]
        {
            // Too few entries for a segment. A curve with one child has three entries, all that
            // child, so its position is the answer for every t.
            if (n <= 3)
            {
                if (n > 0)
                    result = (*points)[0]->get_position();
                return;
            }
            float u;
            const int32_t i = Segment(t, n, &u);
            result = CatmullRom((*points)[i]->get_position(), (*points)[i + 1]->get_position(),
                                (*points)[i + 2]->get_position(), (*points)[i + 3]->get_position(), u);
        });
    return result;
}

Vector3 Curve::InterpolatePoints(qv::Ref<Vector3Array> list, float t)
{
    const int32_t n = list.IsNull() ? 0 : list->get_Length();
    if (n < 4)
        return Vector3::get_zero();
    float u;
    const int32_t i = Segment(t, n, &u);
    // A t below 0 ends here; a t above 1 runs on along the last segment, because Segment caps the
    // index.
    if (i < 0)
        return Vector3::get_zero();
    return CatmullRom((*list)[i], (*list)[i + 1], (*list)[i + 2], (*list)[i + 3], u);
}

float Curve::GetLength()
{
    const int32_t n = points.IsNull() ? 0 : points->get_Length();
    if (n < 3)
        return 0.0f;
    float length = 0.0f;
    // Covers the children only and skips the doubled entry at each end. Children at x = 0, 3 and 7
    // give 3 + 4 = 7.
    for (int32_t i = 1; i < n - 1; ++i)
    {
        if (!qv::IsLive(points->Data()[i].get()))
            return 0.0f;
        if (i > 1)
            length += Vector3::Distance(points->Data()[i - 1]->get_position(), points->Data()[i]->get_position());
    }
    return length;
}

Vector3 Curve::GetDirection(float t, float step)
{
    const float length = GetLength();
    // A path without length has no direction (the caller keeps its orientation).
    if (!(length > 0.0f))
        return Vector3::get_zero();
    // Turns the distance into a change of t: 0.01 on a path of length 2 is 0.005. This is
    // approximate, as t is shared evenly among the segments whatever their lengths.
    const float d = step / length;
    const Vector3 p = GetPosition(t);
    // One sample ahead and one behind; halfway between the forward direction and the reversed
    // backward one lies the tangent. At either end of the path GetPosition clamps, so one sample
    // falls on p itself.
    const Vector3 a = Vector3::Normalize(GetPosition(t + d) - p);
    const Vector3 b = Vector3::Normalize(GetPosition(t - d) - p);
    return Vector3::Normalize(Vector3::Slerp(a, -1.0f * b, 0.5f));
}

void Curve::RebuildPoints()
{
    qv::Ref<Transform> self = get_transform();
    // Makes sure there is at least one child, which the padding below copies.
    if (self->get_childCount() == 0)
    {
        qv::Ref<GameObject> first = GameObject::Create(System::String::FromUtf8(CurveNames::kFirstPointName));
        first->AddComponent<CurvePoint>();
        first->get_transform()->set_parent(self);
        first->get_transform()->set_localPosition(Vector3::get_zero());
    }
    const int32_t children = self->get_childCount();
    qv::Ref<TransformArray> list = TransformArray::New(children + 2);
    for (int32_t i = 0; i < children; ++i)
        list->Data()[i + 1] = self->GetChild(i);
    // Doubles the end children so that the spline reaches them: A, B, C is stored as A, A, B, C,
    // C, which gives the segments A to B and B to C.
    list->Data()[0] = list->Data()[1];
    list->Data()[children + 1] = list->Data()[children];
    for (int32_t i = 1; i <= children; ++i)
    {
        qv::Ref<System::String> wanted =
            System::String::FromUtf8(std::string(CurveNames::kPointPrefix) + std::to_string(i));
        // Update runs this each frame, so a name is written only when it differs.
        if (!System::String::Equals(list->Data()[i]->get_name(), wanted))
            list->Data()[i]->set_name(wanted);
    }
    points = list;
}

void Curve::OnDrawGizmos()
{
    const int32_t n = points.IsNull() ? 0 : points->get_Length();
    if (n <= 2)
        return;
    Gizmos::set_color(Color{0.0f, 0.25f, 0.4f, 0.75f});
    const int32_t steps = 8 * n;
    Vector3 last = GetPosition(0.0f);
    for (int32_t k = 1; k < steps; ++k)
    {
        const Vector3 next = GetPosition(float(k) / float(steps));
        Gizmos::DrawLine(last, next);
        last = next;
    }
}

void CurvePoint::OnDrawGizmos()
{
    Gizmos::DrawIcon(get_transform()->get_position(), System::String::FromUtf8(CurveNames::kPointIcon));
}

void Target::OnDrawGizmos()
{
    Gizmos::DrawIcon(get_transform()->get_position(), System::String::FromUtf8(CurveNames::kTargetIcon));
}

// ---- following ------------------------------------------------------------------------------------

void FollowCurve::SetPositionOnCurve(float value)
{
    position = value;
    UpdateTransform();
}

void FollowCurve::SetRoll(float value)
{
    roll = value;
    UpdateTransform();
}

void FollowCurve::SetCurve(qv::Ref<Curve> value)
{
    curve = value;
    UpdateTransform();
}

void FollowCurve::SetLookTarget(qv::Ref<Transform> value)
{
    lookTarget = value;
    UpdateTransform();
}

void FollowCurve::UpdateTransform()
{
    // Position goes first, because the direction to a look target is measured from the object's
    // new place.
    ApplyPosition();
    ApplyOrientation();
}

void FollowCurve::Setup(qv::Ref<CutsceneTrack> track)
{
    // Cutscene::Evaluate calls this before it sends the channel's value, so SetPositionOnCurve
    // already works on the track's path. Nothing moves here.
    curveOverride = qv::As<Curve>(track->GetObjectParameter(System::String::FromUtf8(CurveNames::kCurveParameter)));
    lookTargetOverride =
        qv::As<Transform>(track->GetObjectParameter(System::String::FromUtf8(CurveNames::kLookTargetParameter)));
}

void FollowCurve::ClearOverrides()
{
    curveOverride = nullptr;
    lookTargetOverride = nullptr;
}

qv::Ref<Curve> FollowCurve::Path()
{
    if (qv::IsLive(curveOverride.get()))
        return curveOverride;
    return qv::IsLive(curve.get()) ? curve : nullptr;
}

float FollowCurve::PathFraction(qv::Ref<Curve> path)
{
    if (!useDistance)
        return position;
    // A path without length is all at its start.
    const float length = path->GetLength();
    // With useDistance, position 5 on a path of length 20 gives 0.25.
    return length > 0.0f ? position / length : 0.0f;
}

void FollowCurve::ApplyPosition()
{
    qv::Ref<Curve> path = Path();
    if (path.IsNull())
        return;
    // The stored field itself is clamped, so GetPosition reports the limited value. The upper end
    // is the path's length with useDistance and 1 without.
    position = std::max(position, 0.0f);
    position = std::min(position, useDistance ? path->GetLength() : 1.0f);
    const Vector3 p = path->GetPosition(PathFraction(path));
    qv::Ref<Transform> self = get_transform();
    if (self->get_position() != p)
        self->set_position(p);
}

void FollowCurve::ApplyOrientation()
{
    qv::Ref<Transform> look = qv::IsLive(lookTargetOverride.get()) ? lookTargetOverride
                              : qv::IsLive(lookTarget.get())       ? lookTarget
                                                                   : nullptr;
    qv::Ref<Curve> path = Path();
    qv::Ref<Transform> self = get_transform();
    Vector3 direction;
    if (!look.IsNull())
        direction = Vector3::Normalize(look->get_position() - self->get_position());
    else
    {
        // Leaving here skips the roll as well, so roll needs a look target or a path to orient
        // along.
        if (!orientAlongCurve || path.IsNull())
            return;
        direction = path->GetDirection(PathFraction(path), 0.01f);
    }
    // A zero direction, as from a path without length, keeps the present facing.
    if (self->get_forward() != direction && direction != Vector3::get_zero())
    {
        // Covers a share of the turn each frame: turnRate 2 and a frame of 0.02 s give 0.04.
        // Outside play mode the facing is set at once.
        if (smoothTurning && Application::get_isPlaying())
            self->set_forward(Vector3::Slerp(self->get_forward(), direction, turnRate * Time::get_deltaTime()));
        else
            self->set_forward(direction);
    }
    // Read after the facing is set, since turning the object changes its angles; only z is then
    // replaced by the roll.
    const Vector3 euler = self->get_localEulerAngles();
    if (euler.z != roll)
        self->set_localEulerAngles(Vector3{euler.x, euler.y, roll});
    // Kept for OnDrawGizmos, which draws its line to this point.
    if (!look.IsNull())
        lastLookPoint = look->get_position();
}

void FollowCurve::OnDrawGizmos()
{
    if (!qv::IsLive(lookTarget.get()))
        return;
    Gizmos::set_color(Color{0.5f, 0.4f, 0.25f, 0.5f});
    Gizmos::DrawLine(get_transform()->get_position(), lastLookPoint);
}
} // namespace Game
