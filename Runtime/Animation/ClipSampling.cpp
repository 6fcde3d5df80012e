/*
 * Puts a clip's curve values onto a transform hierarchy at one time, and finds and fires the clip
 * events an Animator step passes over. SampleAnimation wraps the time once, then binds the usable
 * curves afresh through BindCurveKey, so no binding is kept between calls. For events,
 * CollectAnimatorClipEvents gathers indices first and FireAnimatorClipEvents dispatches them
 * afterwards, so no handler runs during the search.
 */
#include "Runtime/Animation/ClipSampling.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kSampleDegreesToRadians = 3.14159265358979323846f / 180.0f;

template <typename Record> bool IsUsableCurve(const Record& record)
{
    const std::pair<float, float> range = record.curve.GetTimeRange();
    return record.curve.GetKeyCount() > 0 && std::isfinite(range.first) && std::isfinite(range.second);
}

// The cast holds because BindCurveKey makes the transform itself the target for this type. The
// bound kind is dropped, so the caller must use the setter that matches the attribute.
template <typename Record> Transform* BindTransformCurve(Record& record, Transform& root, const char* attribute)
{
    CurveKey key;
    key.path = record.path.c_str();
    key.type = TypeOf<Transform>();
    key.attribute = attribute;
    CurveTarget target;
    if (!BindCurveKey(key, root, target))
        return nullptr;
    return static_cast<Transform*>(target.target);
}

// Brings an evaluated rotation to length one: (0, 0, 0, 2) becomes (0, 0, 0, 1). A near-zero
// length gives the identity, since dividing by it would yield huge or non-finite components.
Quaternionf UnitOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < 0.00001f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : q / length;
}

// The passes [first, last] of a loop whose shifted event times (time + sign * duration * pass) can
// fall in [low, high].
void PassWindow(float minTime, float maxTime, double low, double high, double duration, int64_t count, bool forward,
                int64_t& first, int64_t& last)
{
    // Both bounds come from solving the shift for the pass, with slack so that rounding loses
    // none. Events at 0.2 and 0.8 with duration 1, stepping forward from 5.5 to 6.3 in 7 passes,
    // give a = 4 and b = 7, clamped to passes 4 to 6.
    double a, b;
    if (forward)
        a = std::floor((low - maxTime) / duration), b = std::floor((high - minTime) / duration) + 1.0;
    else
        a = std::floor((minTime - high) / duration), b = std::floor((maxTime - low) / duration) + 1.0;
    // first may reach count and last may fall to -1, so a window that no pass touches gives an
    // empty range and the caller's loop does not run.
    first = a < 0.0 ? 0 : static_cast<int64_t>(std::min(a, double(count)));
    last = b > double(count - 1) ? count - 1 : static_cast<int64_t>(std::max(b, -1.0));
}
} // namespace

bool AnimatorOperations::SampleClip(Animator&, AnimationClip&, float)
{
    return false;
}

void SampleAnimation(AnimationClip& clip, GameObject& gameObject, float time)
{
    const float t = WrapAnimationTime(clip.GetRange(), clip.m_WrapMode, time);
    Transform* root = gameObject.QueryTransform();
    if (root == nullptr)
        return;
    for (QuaternionCurve& c : clip.m_RotationCurves)
        if (IsUsableCurve(c))
            if (Transform* bound = BindTransformCurve(c, *root, "m_LocalRotation"))
                bound->SetLocalRotation(UnitOrIdentity(c.curve.EvaluateClamped(t)));
    // Runs after the rotation curves, so an Euler curve on the same transform replaces their
    // result. Keys are in degrees: 90 becomes about 1.571 radians.
    for (Vector3Curve& c : clip.m_EulerCurves)
        if (IsUsableCurve(c))
            if (Transform* bound = BindTransformCurve(c, *root, "m_LocalRotation"))
                bound->SetLocalRotation(EulerToQuaternion(c.curve.EvaluateClamped(t) * kSampleDegreesToRadians,
                                                          static_cast<RotationOrder>(c.curve.GetRotationOrder())));
    for (Vector3Curve& c : clip.m_PositionCurves)
        if (IsUsableCurve(c))
            if (Transform* bound = BindTransformCurve(c, *root, "m_LocalPosition"))
                bound->SetLocalPosition(c.curve.EvaluateClamped(t));
    for (Vector3Curve& c : clip.m_ScaleCurves)
        if (IsUsableCurve(c))
            if (Transform* bound = BindTransformCurve(c, *root, "m_LocalScale"))
                bound->SetLocalScale(c.curve.EvaluateClamped(t));
    for (FloatCurve& c : clip.m_FloatCurves)
    {
        if (!IsUsableCurve(c))
            continue;
        CurveKey key;
        key.path = c.path.c_str();
        key.type = c.classID.type;
        key.attribute = c.attribute.c_str();
        key.script = c.script.GetInstanceID() != 0 ? ResolvePPtrForRead(c.script.GetInstanceID(), false) : nullptr;
        CurveTarget target;
        if (!BindCurveKey(key, *root, target) || target.BaseKind() < kBindFloat)
            continue;
        target.SetFloatValue(c.curve.Evaluate(t));
        // SetFloatValue stores these two kinds straight into the object's memory without a setter,
        // so the object is notified here.
        if (target.BaseKind() == kBindFloat || target.BaseKind() == kBindBool)
            target.target->OnAfterLoad(16);
    }
}

void CollectAnimatorClipEvents(const AnimationClip& clip, float duration, bool looping,
                               const AnimatorClipEventInfo& info, dynamic_array<int32_t>& out)
{
    const double current = info.currentTime;
    const double previous = info.previousTime;
    const auto& events = clip.m_Events;
    if (current == previous || events.empty())
        return;
    const bool forward = current > previous;
    if (forward && info.speed < 0.0f)
        return;
    const double L = duration;
    int64_t n = 1;
    if (current >= L && looping && L != 0.0)
    {
        // A current time of 2.5 over a duration of 1 gives 3 passes, numbered 0 to 2.
        const double passes = std::floor(current / L) + 1.0;
        if (!(passes >= 1.0))
            return;
        n = passes > 9.0e18 ? INT64_MAX : static_cast<int64_t>(passes);
    }
    const int count = static_cast<int>(events.size());
    float minTime = events[0].time, maxTime = events[0].time;
    for (const AnimationEvent& e : events)
        minTime = std::min(minTime, e.time), maxTime = std::max(maxTime, e.time);
    // Passes outside the window fire nothing; n itself stays for the last-pass rule.
    int64_t first = 0, last = n - 1;
    if (n > 1 && L > 0.0 && std::isfinite(L))
        PassWindow(minTime, maxTime, forward ? previous : current, forward ? current : previous, L, n, forward, first,
                   last);
    for (int64_t i = first; i <= last; ++i)
    {
        const double shift = L * double(i);
        if (forward)
        {
            // Takes previous < t <= current, so consecutive forward steps do not fire an event on
            // their shared time twice. The early exit needs m_Events in ascending time order.
            for (int k = 0; k < count; ++k)
            {
                const double t = events[k].time + shift;
                if (i == n - 1 && n >= 2 && !info.fireEventsAtZeroOnLastPass && events[k].time == 0.0f)
                    continue;
                if (t > current)
                    break;
                if (previous < t)
                    out.push_back(k);
            }
        }
        else
        {
            // Takes current <= t < previous from the latest event down. The exit test follows the
            // push so that an event exactly at current still fires.
            for (int k = count - 1; k >= 0; --k)
            {
                const double t = events[k].time - shift;
                if (current <= t && t < previous)
                    out.push_back(k);
                if (t <= current)
                    break;
            }
        }
    }
}

void FireAnimatorClipEvents(AnimationClip& clip, const AnimatorClipEventInfo& info, Component& animator)
{
    dynamic_array<int32_t> fired(kMemTempAlloc);
    CollectAnimatorClipEvents(clip, clip.GetAverageDuration(), clip.IsLooping(), info, fired);
    for (int32_t index : fired)
    {
        // Handlers run between iterations and could shorten the event list, so the index is tested
        // again and the event is copied before dispatch.
        if (static_cast<size_t>(index) >= clip.m_Events.size())
            break;
        AnimationEvent event = clip.m_Events[index];
        DispatchAnimationEvent(animator.GetGameObjectPtr(), event, nullptr);
    }
}
