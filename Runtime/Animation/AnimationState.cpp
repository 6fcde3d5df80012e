/*
 * Plays one clip for a legacy Animation component: it advances and wraps time, fires the clip's
 * events and fades the weight. UpdateAnimation moves the time, hands the span it covered to
 * FireEvents, stores the new wrapped time and ends with the fade, which may stop the state. An
 * event handler may call the setters in the middle of this; the event-search mode and the wrapped
 * time are how FireEvents and UpdateAnimation notice. The states of one clip form a linked list
 * whose ends are stored with the clip, and clip changes reach them through it.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cmath>
#include <limits>

namespace
{
// Laid over the storage the clip returns from GetStateList, so the two must agree in layout. Both
// pointers are null for an empty list.
struct ClipStateList
{
    AnimationState* first;
    AnimationState* last;
};

int SpeedSign(float speed)
{
    return speed > 0.0f ? 1 : (speed < 0.0f ? -1 : 0);
}

// Loop and ping-pong need a positive, finite length; anything else rests on the start.
bool HasUsableLength(float start, float end)
{
    const float length = end - start;
    return std::isfinite(length) && length > 0.0f;
}

double CurrentGlobalTime()
{
    // Without a time manager the clock reads 0.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}
} // namespace

float WrapAnimationTime(std::pair<float, float> range, int wrapMode, float time)
{
    const float start = range.first;
    const float end = range.second;
    // A time inside the range is returned as it is in every mode. The end itself is outside, so it
    // is left to the mode.
    if (time >= start && time < end)
        return time;
    const float length = end - start;
    switch (wrapMode)
    {
    case kWrapOnce:
    case kWrapClampForever:
        return time >= end ? end : start;
    case kWrapLoop:
        if (!HasUsableLength(start, end))
            return start;
        // For the range 1 to 3, time 6.5 is 5.5 past the start, less two whole lengths, which
        // gives 2.5. Rounding down rather than towards zero makes times before the start work too:
        // 0.5 also gives 2.5.
        return start + (time - start) - length * std::floor((time - start) / length);
    case kWrapPingPong:
    {
        if (!HasUsableLength(start, end))
            return start;
        const float t = time - start;
        // A triangle wave of period twice the length: for the range 0 to 2, time 2.5 gives 1.5 on
        // the way back, and time 5 gives 1 on the way forward again.
        return start + (length - std::fabs(t - 2.0f * length * std::floor(t / (2.0f * length)) - length));
    }
    default:
        // kWrapDefault ends here too, so its time may run past either end of the clip.
        return time;
    }
}

void NotifyClipStates(AnimationClip* clip, void* stateList)
{
    ClipStateList* list = static_cast<ClipStateList*>(stateList);
    for (AnimationState* s = list->first; s != nullptr;)
    {
        // Read before the call, because a state told that its clip is gone clears its own links.
        AnimationState* next = s->m_ClipNext;
        s->OnClipChanged(clip != nullptr);
        s = next;
    }
}

AnimationState::~AnimationState()
{
    // The managed object can outlive this one, so its native pointer is cleared before the handle
    // is released.
    if (m_ManagedWrapper.HasTarget())
    {
        if (ScriptingObjectPtr managed = ScriptingGCHandleRecordTarget(m_ManagedWrapper))
            SetCachedNativePointer(managed, nullptr);
        ScriptingGCHandleRelease(m_ManagedWrapper);
    }
    // A state left in the list would be a dangling pointer for the clip's next notification.
    UnlinkFromClip();
    ReleaseCurves();
}

void AnimationState::LinkToClip(AnimationClip* clip)
{
    UnlinkFromClip();
    m_Clip = clip;
    if (clip == nullptr)
        return;
    // New states join at the tail, so the clip notifies them in the order they were linked.
    ClipStateList* list = static_cast<ClipStateList*>(clip->GetStateList());
    m_ClipPrev = list->last;
    m_ClipNext = nullptr;
    if (list->last != nullptr)
        list->last->m_ClipNext = this;
    else
        list->first = this;
    list->last = this;
}

void AnimationState::UnlinkFromClip()
{
    if (m_Clip == nullptr)
        return;
    ClipStateList* list = static_cast<ClipStateList*>(m_Clip->GetStateList());
    // The ends of the list move only if they point at this state. That makes a second call
    // harmless: m_Clip is still set, but both links are null and neither end matches.
    if (m_ClipPrev != nullptr)
        m_ClipPrev->m_ClipNext = m_ClipNext;
    else if (list->first == this)
        list->first = m_ClipNext;
    if (m_ClipNext != nullptr)
        m_ClipNext->m_ClipPrev = m_ClipPrev;
    else if (list->last == this)
        list->last = m_ClipPrev;
    m_ClipPrev = m_ClipNext = nullptr;
}

void AnimationState::Init(const core::string& name, AnimationClip* clip, int wrapMode, bool isClone, double globalTime)
{
    LinkToClip(clip);
    SetFlag(kIsClone, isClone);
    if (clip != nullptr)
    {
        // The range has to be known before SetWrapMode below, which derives the wrapped time and
        // the stop time from it.
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStart = range.first;
        m_ClipEnd = range.second;
        SetFlag(kHasEvents, !clip->m_Events.empty());
    }
    m_Name = name;
    m_BlendMode = 0;
    m_Weight = 0.0f;
    m_WrappedTime = 0.0f;
    m_Time = 0.0;
    m_FadeLength = 0.0f;
    m_EventIndex = -1;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = m_AppliedSpeed = 1.0f;
    // Clears the playback flags alone; the clone, event and curve-ownership flags survive.
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded | kQueued | kAutoFadeOutStarted | kMarkedForDeletion);
    SetEventSearch(kEventSearchAgain);
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    // Time 0 need not lie inside the clip: with a range of 0.5 to 2 and kWrapOnce the state rests
    // at 0.5.
    m_WrappedTime = WrapAnimationTime({m_ClipStart, m_ClipEnd}, m_WrapMode, 0.0f);
    m_DirtyMask = kDirtyBindings | kDirtySortOrder;
}

// The stop time is the edge the speed runs towards, so it depends on wrap mode and speed sign, and
// both setters call this. Modes that do not end by themselves get an infinity.
void AnimationState::RecomputeStopTime()
{
    if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce)
        m_StopTime = m_Speed < 0.0f ? m_ClipStart : m_ClipEnd;
    else
        m_StopTime = m_Speed < 0.0f ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapAnimationTime({m_ClipStart, m_ClipEnd}, mode, static_cast<float>(m_Time));
    RecomputeStopTime();
}

void AnimationState::SetTime(double t)
{
    m_Time = t;
    m_WrappedTime = WrapAnimationTime({m_ClipStart, m_ClipEnd}, m_WrapMode, static_cast<float>(t));
    // Drops the event index, which belonged to the old time. Inside an event handler this is also
    // the sign by which FireEvents sees the interference.
    SetEventSearch(kEventSearchAgain);
}

void AnimationState::SetNormalizedTime(float n)
{
    // Normalised time is a fraction of the clip's end, not of its length: for a clip from 1 to 4,
    // 0.5 means time 2.
    SetTime(static_cast<double>(m_ClipEnd) * n);
}

float AnimationState::GetNormalizedTime() const
{
    // A clip ending at 0 has no normalised time.
    if (m_ClipEnd == 0.0f || !std::isfinite(m_ClipEnd))
        return 0.0f;
    return static_cast<float>(m_Time / m_ClipEnd);
}

int AnimationState::PingPongCycle(double time) const
{
    // Numbers the passes: for the range 0 to 2, time 3 is in pass 1, time 5 in pass 2 and time
    // -0.5 in pass -1. Odd passes run mirrored. The length is a divisor, so callers check it
    // first.
    const double length = double(m_ClipEnd) - m_ClipStart;
    return static_cast<int>(std::floor((time - m_ClipStart) / length));
}

// A change of sign makes the event search start over, while going from 1 to 2 keeps the index.
void AnimationState::SetSpeed(float speed)
{
    // A paused state rests on an event that has already fired; the index steps off it in the new
    // direction, so that it does not fire twice.
    if (GetEventSearch() == kEventPaused && speed != 0.0f)
    {
        bool forward = speed > 0.0f;
        // In an odd ping-pong pass a positive speed moves backwards through the clip.
        if (m_WrapMode == kWrapPingPong && HasUsableLength(m_ClipStart, m_ClipEnd) && (PingPongCycle(m_Time) & 1) != 0)
            forward = !forward;
        SetEventSearch(kEventIndexValid);
        m_EventIndex += forward ? 1 : -1;
    }
    else if (SpeedSign(speed) != SpeedSign(m_Speed))
        SetEventSearch(kEventSearchAgain);
    m_Speed = m_AppliedSpeed = speed;
    RecomputeStopTime();
}

void AnimationState::SetEnabled(bool on)
{
    // Restarting the clock on the change from off to on keeps the disabled time out of the next
    // step. Enabling a running state must not do this, or it would lose time.
    if (on && !IsEnabled())
        m_LastGlobalTime = CurrentGlobalTime();
    SetFlag(kEnabled, on);
}

void AnimationState::Stop()
{
    // Tested before kEnabled is cleared: only a queued state that was running is marked.
    if (IsEnabled() && HasFlag(kQueued))
        m_Flags |= kMarkedForDeletion;
    m_Flags &= ~kEnabled;
    m_Time = 0.0;
    m_WrappedTime = WrapAnimationTime({m_ClipStart, m_ClipEnd}, m_WrapMode, 0.0f);
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded);
    SetEventSearch(kEventSearchAgain);
}

void AnimationState::SetupFade(float target, float length, bool stopWhenFaded)
{
    // Weight per second: from 0.2 to 1 in 0.4 seconds is a speed of 2. Lengths up to 0.001 get a
    // huge speed instead of a division by almost nothing.
    const float speed =
        static_cast<double>(length) > 0.001 ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // A faster fade already heading for the same target is kept, so asking again with a longer
    // length does not slow it down.
    const bool keepRunning =
        HasFlag(kFading) && std::fabs(m_FadeTarget - target) < 0.0001f && std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keepRunning)
        m_FadeSpeed = speed;
    // With the weight already at the target the speed would be 0 and the fade would never end; a
    // large one carries it past the target on the next step.
    if (std::fabs(m_FadeSpeed) <= 0.0001f)
        m_FadeSpeed = 100000.0f;
    m_FadeTarget = target;
    m_Flags |= kFading;
    m_Flags &= ~kAutoFadeOutStarted;
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

// Returns true when the end of the fade has stopped the state.
bool AnimationState::UpdateFadeWeight(bool snap, float dt)
{
    m_Weight += m_FadeSpeed * dt;
    // The target has to be passed, not just met, unless snap is set; the sign of the speed tells
    // which side counts as past.
    const bool reached =
        snap || (m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) || (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget);
    if (!reached)
        return false;
    m_Weight = m_FadeTarget;
    m_Flags &= ~(kFading | kAutoFadeOutStarted);
    if (!HasFlag(kStopWhenFaded))
        return false;
    // Saved first, because Stop puts the wrapped time back to the beginning.
    m_StopWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::UpdateFading(float elapsed)
{
    if (!HasFlag(kAutoFadeOutStarted) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // How far the time has entered the closing stretch. With stop time 2, fade length 0.5 and
        // time 1.6 it is 0.1; running backwards, the stretch lies just after the clip's start.
        const double into = m_Speed >= 0.0f ? m_Time - (double(m_StopTime) - m_FadeLength)
                                            : (double(m_StopTime) + m_FadeLength) - m_Time;
        if (into > 0.0)
        {
            SetupFade(0.0f, m_FadeLength, true);
            // Set after SetupFade, which clears it. Without it the next update would begin another
            // fade-out.
            m_Flags |= kAutoFadeOutStarted;
            // A fade length of 0 snaps to the target, so the state stops as soon as it has passed
            // its stop time.
            if (UpdateFadeWeight(m_FadeLength == 0.0f, static_cast<float>(into)))
                return true;
            return HasFlag(kFading) && UpdateFadeWeight(false, elapsed);
        }
    }
    if (HasFlag(kFading))
        return UpdateFadeWeight(false, elapsed);
    return false;
}

// Fires the events from the current index up to and including target. True lets the caller go on
// to its next stretch; false means a handler interfered and the step's remaining events are
// dropped. timeBase is the unwrapped time that belongs to clip time cycleBase.
bool AnimationState::FireEvents(bool forward, float target, float cycleBase, double timeBase, bool reverse,
                                Animation& animation)
{
    if (m_Clip == nullptr)
        return true;
    const int count = static_cast<int>(m_Clip->m_Events.size());
    if (GetEventSearch() == kEventSearchAgain)
    {
        // Finds the first event at or after the wrapped time, or the last at or before it when
        // going backwards. This relies on the events being sorted by time.
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (m_Clip->m_Events[i].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (m_Clip->m_Events[i].time <= m_WrappedTime)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            SetEventSearch(kEventIndexValid);
        }
        else
            SetEventSearch(kEventNoneAhead);
    }
    // Nothing ahead (or resting on an event): an old index is stale and must not fire.
    if (m_EventIndex < 0 || GetEventSearch() != kEventIndexValid)
        return true;

    const float rememberedSpeed = m_AppliedSpeed;
    const float rememberedWrapped = m_WrappedTime;
    // Clip and size are read again on each pass, since a handler may shorten the list or make the
    // state lose its clip.
    while (m_EventIndex < static_cast<int>(m_Clip != nullptr ? m_Clip->m_Events.size() : 0))
    {
        // A copy: the handler may change the clip's event list.
        AnimationEvent event = m_Clip->m_Events[m_EventIndex];
        // An event beyond the target keeps its index and waits for a later update.
        if (forward ? event.time > target : event.time < target)
            return true;
        animation.FireAnimationEvent(event, this);
        // The mode was kEventIndexValid before the call, so the handler must have set the time,
        // turned the speed or stopped the state.
        if (GetEventSearch() == kEventSearchAgain)
        {
            if (SpeedSign(m_AppliedSpeed) == SpeedSign(rememberedSpeed) || m_WrappedTime != rememberedWrapped)
                return false;
            // The handler turned the speed's sign and left the time: rest on the event.
            const double offset = double(event.time) - cycleBase;
            // Turns clip time back into unwrapped time: with timeBase 4 and cycleBase 0, an event
            // at 1.5 gives 5.5, or 2.5 in reverse.
            m_Time = timeBase + (reverse ? -offset : offset);
            m_WrappedTime = event.time;
            // At speed 0 the index stays on the fired event until SetSpeed moves it on.
            if (m_AppliedSpeed == 0.0f)
                SetEventSearch(kEventPaused);
            else
            {
                // Steps to the neighbour on the side playback now heads for: after event 2 going
                // forward, event 1 is next.
                m_EventIndex -= forward ? 1 : -1;
                SetEventSearch(kEventIndexValid);
            }
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
        // An index of -1 means nothing is left in this direction; later calls return early until a
        // search or a new pass sets it again.
        if (m_EventIndex < 0)
            return true;
    }
    return true;
}

bool AnimationState::UpdateAnimation(double globalTime, Animation& animation)
{
    const float elapsed = static_cast<float>(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float step = elapsed * m_AppliedSpeed;
    // A zero step moves no time and fires no events, but the fade below still runs.
    if (step != 0.0f)
    {
        m_Time += step;
        const float start = m_ClipStart;
        const float end = m_ClipEnd;
        const float length = end - start;
        const bool usable = HasUsableLength(start, end);
        const float before = m_WrappedTime;
        float wrapped = before + step;
        const bool events = HasFlag(kHasEvents) && m_Clip != nullptr;
        const bool d = m_AppliedSpeed >= 0.0f;
        switch (m_WrapMode)
        {
        case kWrapDefault:
            if (events)
                FireEvents(d, wrapped, start, start, false, animation);
            break;
        case kWrapOnce:
        case kWrapClampForever:
        {
            const float t = static_cast<float>(m_Time);
            wrapped = t < start ? start : (t > end ? end : t);
            // The target is the unclamped time, so an event at the very end still fires.
            if (events)
                FireEvents(d, t, start, start, false, animation);
            break;
        }
        case kWrapLoop:
        {
            const float candidate = wrapped;
            if (candidate >= end || candidate < start)
            {
                // Computed from the double m_Time, not from the float sum, so rounding does not
                // pile up over many passes.
                wrapped = usable ? static_cast<float>(start + (m_Time - start) -
                                                      double(length) * std::floor((m_Time - start) / double(length)))
                                 : start;
                const int count = events ? static_cast<int>(m_Clip->m_Events.size()) : 0;
                if (events && candidate >= end)
                {
                    // First the rest of the old pass. For the range 0 to 2 and a step from 1.8 to
                    // 2.3, wrapped is 0.3 and the base 2.3 - 0.3 - 2 = 0, the time at which that
                    // pass began.
                    if (FireEvents(d, end, start, m_Time - (wrapped - start) - length, false, animation))
                    {
                        // The index is set directly, because m_WrappedTime still holds the old
                        // pass's time and a search would begin from there.
                        m_EventIndex = 0;
                        SetEventSearch(kEventIndexValid);
                        // A zero-length clip has no second pass: its events fire once per step.
                        if (usable)
                            FireEvents(d, wrapped, start, m_Time - (wrapped - start), false, animation);
                    }
                }
                else if (events)
                {
                    if (FireEvents(d, start, start, m_Time + (end - wrapped), false, animation))
                    {
                        // Going backwards, the new pass starts at the last event. An empty list
                        // gives -1, which FireEvents answers at once.
                        m_EventIndex = count - 1;
                        SetEventSearch(kEventIndexValid);
                        if (usable)
                            FireEvents(d, wrapped, start, m_Time + (end - wrapped) - length, false, animation);
                    }
                }
            }
            else if (events)
                FireEvents(d, candidate, start, m_Time - (candidate - start), false, animation);
            break;
        }
        case kWrapPingPong:
        {
            wrapped = WrapAnimationTime({start, end}, kWrapPingPong, static_cast<float>(m_Time));
            if (!events)
                break;
            if (!usable)
            {
                FireEvents(d, wrapped, start, m_Time - (wrapped - start), false, animation);
                break;
            }
            // The time before this step; comparing its pass with the new one shows whether the
            // step went through a turning point.
            const double previous = m_Time - step;
            const int oldCycle = PingPongCycle(previous);
            const int newCycle = PingPongCycle(m_Time);
            const bool speedUp = m_AppliedSpeed >= 0.0f;
            // Clip time rises in an even pass at positive speed, or in an odd pass at negative
            // speed.
            const bool forwardNow = ((newCycle & 1) == 0) == speedUp;
            const double sign = speedUp ? -1.0 : 1.0;
            const int count = static_cast<int>(m_Clip->m_Events.size());
            if (oldCycle == newCycle)
                FireEvents(forwardNow, wrapped, start, m_Time - (wrapped - start), false, animation);
            else if (!forwardNow)
            {
                // The time at which playback turned at the clip's end: for the range 0 to 2 and a
                // step from 1.8 to 2.3, wrapped is 1.7 and the base 2.3 - 0.3 = 2.
                const double base = m_Time + sign * (end - wrapped);
                if (FireEvents(true, end, end, base, !speedUp, animation))
                {
                    // An event exactly at the end has just fired on the way in, so the way back
                    // starts one earlier: with three events and the last at the end, at index 1.
                    m_EventIndex = count - 1 - (count > 0 && m_Clip->m_Events[count - 1].time == end ? 1 : 0);
                    SetEventSearch(kEventIndexValid);
                    FireEvents(false, wrapped, start, base, speedUp, animation);
                }
            }
            else
            {
                const double base = m_Time + sign * (wrapped - start);
                if (FireEvents(false, start, start, base, speedUp, animation))
                {
                    // The same at the start: an event lying on it has fired already and is
                    // skipped.
                    m_EventIndex = count > 0 && m_Clip->m_Events[0].time == start ? 1 : 0;
                    SetEventSearch(kEventIndexValid);
                    FireEvents(true, wrapped, end, base, !speedUp, animation);
                }
            }
            break;
        }
        default:
            ErrorString("Unknown wrapMode");
            break;
        }
        // If a handler moved the wrapped time, its value stands.
        if (m_WrappedTime == before)
            m_WrappedTime = wrapped;
    }
    // The fade runs on elapsed time, not scaled by the speed.
    return UpdateFading(elapsed);
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    const int32_t id = transform.GetInstanceID();
    // The list is kept in ascending order of instance ID, without duplicates; adding a transform
    // again leaves its entry as it is.
    MixingTransform* it = m_MixingTransforms.begin();
    while (it != m_MixingTransforms.end() && it->instanceID < id)
        ++it;
    if (it == m_MixingTransforms.end() || it->instanceID != id)
        m_MixingTransforms.insert(it, MixingTransform{id, recursive});
    m_DirtyMask |= kDirtyBindings;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    const int32_t id = transform.GetInstanceID();
    bool found = false;
    for (size_t i = 0; i < m_MixingTransforms.size(); ++i)
        if (m_MixingTransforms[i].instanceID == id)
        {
            m_MixingTransforms.erase(m_MixingTransforms.begin() + i);
            found = true;
            break;
        }
    if (!found)
        ErrorFormat("RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. You can only "
                    "remove transforms that have been added through AddMixingTransform",
                    transform.GetName());
    m_DirtyMask |= kDirtyBindings;
}

bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    // An empty list means no restriction: every transform is mixed.
    if (m_MixingTransforms.empty())
        return true;
    for (const MixingTransform& entry : m_MixingTransforms)
    {
        if (entry.recursive)
        {
            // Entries hold IDs, not pointers, so one whose transform no longer exists is passed
            // over.
            Object* o = InstanceIDToObjectNoLoad(entry.instanceID);
            if (o == nullptr || !o->IsDerivedFrom<Transform>())
                continue;
            const Transform* root = static_cast<Transform*>(o);
            if (&transform == root || transform.IsChildOf(root))
                return true;
        }
        else if (entry.instanceID == transform.GetInstanceID())
            return true;
    }
    return false;
}

void AnimationState::OnClipChanged(bool clipStillExists)
{
    if (clipStillExists && m_Clip != nullptr)
    {
        // The range and the event flag are copies of clip data, so they are taken again after a
        // change.
        const std::pair<float, float> range = m_Clip->GetRange();
        m_ClipStart = range.first;
        m_ClipEnd = range.second;
        SetFlag(kHasEvents, !m_Clip->m_Events.empty());
    }
    else
    {
        // The clip empties its list itself after this walk.
        m_ClipPrev = m_ClipNext = nullptr;
        m_Clip = nullptr;
        m_Flags &= ~kHasEvents;
    }
    m_DirtyMask |= kDirtyBindings;
}

// Takes ownership: the array must come from the kMemAnimation label, under which ReleaseCurves
// frees it, and must not be the owned one already held, which is freed first.
void AnimationState::SetOwnedCurves(const void** curves)
{
    ReleaseCurves();
    m_Curves = curves;
    m_Flags |= kOwnsCurves;
}

void AnimationState::ReleaseCurves()
{
    // Curves that are not owned are just forgotten, never freed.
    if (m_Curves != nullptr && HasFlag(kOwnsCurves))
        TARVO_FREE(kMemAnimation, m_Curves);
    m_Curves = nullptr;
    m_Flags &= ~kOwnsCurves;
}
