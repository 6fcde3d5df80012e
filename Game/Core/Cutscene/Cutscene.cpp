/*
 * Runs a timeline of tracks and cues. Update turns the elapsed time into a position and calls
 * Evaluate for pass 0 and then pass 1. Pass 0 visits running and idle tracks alike and sends
 * values that changed; pass 1 visits only the tracks running at that position and sends
 * regardless, so on a shared target a running track has the last word over an idle one. Evaluate
 * then fires the due cues, and firedCues holds each to one firing per run. In play mode messages
 * go straight to the targets; otherwise they are recorded in CutsceneCallQueue.
 */
#include "Game/Core/Cutscene/Cutscene.h"

#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/FloatToInt.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

QV_DEFINE_TYPE_FULL(Game::CutsceneTrackParameter, "", "CutsceneTrackParameter", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE_FULL(Game::CutsceneTrack, "", "CutsceneTrack", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
    t.Method<&CutsceneTrack::EvaluateCurve>("EvaluateCurve");
    t.Method<&CutsceneTrack::HasParameter>("HasParameter");
    t.Method<&CutsceneTrack::GetBoolParameter>("GetBoolParameter");
    t.Method<&CutsceneTrack::SetBoolParameter>("SetBoolParameter");
    t.Method<&CutsceneTrack::GetObjectParameter>("GetObjectParameter");
    t.Method<&CutsceneTrack::SetObjectParameter>("SetObjectParameter");
    t.Method<&CutsceneTrack::ClearParameters>("ClearParameters");
}
QV_DEFINE_TYPE_FULL(Game::CutsceneCue, "", "CutsceneCue", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::CutsceneAction, "", "CutsceneAction")
{
    t.Method<&CutsceneAction::Setup>("Setup", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&CutsceneAction::OnTrackSelected>("OnTrackSelected", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&CutsceneAction::OnTrackDeselected>("OnTrackDeselected", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
}
QV_DEFINE_TYPE(Game::CutsceneEvent, "", "CutsceneEvent") {}
QV_DEFINE_TYPE(Game::CutsceneChannelAttribute, "", "CutsceneChannelAttribute") {}
QV_DEFINE_TYPE(Game::CutsceneDisplayNameAttribute, "", "CutsceneDisplayNameAttribute") {}
QV_DEFINE_TYPE(Game::CutsceneFieldAttribute, "", "CutsceneFieldAttribute") {}
QV_DEFINE_TYPE(Game::CutsceneCallQueue, "", "CutsceneCallQueue") {}
QV_DEFINE_TYPE(Game::Cutscene, "", "Cutscene")
{
    t.Method<&Cutscene::Play>("Play");
    t.Method<&Cutscene::Stop>("Stop");
    t.Method<&Cutscene::PlayReverse>("PlayReverse");
    t.Method<&Cutscene::IsPlaying>("IsPlaying");
    t.Method<&Cutscene::GetDuration>("GetDuration");
    t.Method<&Cutscene::Evaluate>("Evaluate");
    t.Method<&Cutscene::Find>("Find");
    t.Method<&Cutscene::FormatTime>("FormatTime");
}

namespace Game
{
namespace
{
using TarvoEngine::Debug;
using TarvoEngine::Time;

qv::Ref<System::String> Utf8(const char* s)
{
    return System::String::FromUtf8(s);
}

void LogAbout(const char* prefix, qv::Ref<System::String> name, const char* suffix)
{
    Debug::Log(System::String::Concat(Utf8(prefix), name, Utf8(suffix)));
}

constexpr char kMissingSuffix[] = "' is missing its target";

// Whether a member name is the no-method marker; compared in place, since the timeline asks once a
// track a frame and a managed copy of the marker would be an allocation each time.
bool IsNoMethod(const qv::Ref<System::String>& name)
{
    if (name.IsNull())
        return false;
    const std::u16string_view text = name->View();
    const std::string_view marker = Names::kCutsceneNoMethod;
    // The marker must stay ASCII, because each of its bytes is compared with one UTF-16 unit.
    return std::equal(text.begin(), text.end(), marker.begin(), marker.end(),
                      [](char16_t a, char b) { return a == char16_t(static_cast<unsigned char>(b)); });
}
} // namespace

// ---- track ---------------------------------------------------------------------------------------

float CutsceneTrack::EvaluateCurve(float localTime)
{
    return curve.IsNull() ? 0.0f : curve->Evaluate(localTime);
}

// The first entry with the key wins. It is the stored entry itself, not a copy, so the setters
// change it in place.
qv::Ref<CutsceneTrackParameter> CutsceneTrack::FindParameter(qv::Ref<System::String> key)
{
    if (parameters.IsNull())
        return nullptr;
    for (int32_t i = 0; i < parameters->get_Length(); ++i)
    {
        qv::Ref<CutsceneTrackParameter> p = parameters->Data()[i];
        if (!p.IsNull() && System::String::CompareOrdinal(p->name, key) == 0)
            return p;
    }
    return nullptr;
}

bool CutsceneTrack::HasParameter(qv::Ref<System::String> key)
{
    return !FindParameter(key).IsNull();
}

bool CutsceneTrack::GetBoolParameter(qv::Ref<System::String> key)
{
    qv::Ref<CutsceneTrackParameter> p = FindParameter(key);
    // A missing key and an entry that holds only an object both read as false; HasParameter tells
    // a missing key apart.
    return !p.IsNull() && !p->value.IsNull() && p->value->boolValue;
}

namespace
{
// The array has a fixed length, so a copy one longer takes its place. A null list counts as empty.
void AppendParameter(qv::Ref<CutsceneTrackParameterArray>& list, qv::Ref<CutsceneTrackParameter> p)
{
    int32_t n = list.IsNull() ? 0 : list->get_Length();
    qv::Ref<CutsceneTrackParameterArray> grown = CutsceneTrackParameterArray::New(n + 1);
    for (int32_t i = 0; i < n; ++i)
        grown->Data()[i] = list->Data()[i];
    grown->Data()[n] = p;
    list = grown;
}
} // namespace

void CutsceneTrack::SetBoolParameter(qv::Ref<System::String> key, bool value)
{
    qv::Ref<System::Object> boxed = qv::BoxOf(value);
    qv::Ref<System::Type> type = qv::GetTypeObject(qv::TypeOf<bool>());
    qv::Ref<CutsceneTrackParameter> p = FindParameter(key);
    if (!p.IsNull())
    {
        // An entry first made by SetObjectParameter was given no value holder.
        if (p->value.IsNull())
            p->value = qv::New<CutsceneValue>();
        p->value->SetValue(boxed, type);
        return;
    }
    p = qv::New<CutsceneTrackParameter>();
    p->name = key;
    p->value = qv::New<CutsceneValue>();
    p->value->SetValue(boxed, type);
    AppendParameter(parameters, p);
}

qv::Ref<TarvoEngine::Object> CutsceneTrack::GetObjectParameter(qv::Ref<System::String> key)
{
    qv::Ref<CutsceneTrackParameter> p = FindParameter(key);
    return p.IsNull() ? nullptr : p->objectValue;
}

void CutsceneTrack::SetObjectParameter(qv::Ref<System::String> key, qv::Ref<System::Object> value)
{
    qv::Ref<TarvoEngine::Object> object = qv::As<TarvoEngine::Object>(value);
    qv::Ref<CutsceneTrackParameter> p = FindParameter(key);
    if (!p.IsNull())
    {
        p->objectValue = object;
        return;
    }
    p = qv::New<CutsceneTrackParameter>();
    p->name = key;
    p->objectValue = object;
    AppendParameter(parameters, p);
}

void CutsceneTrack::ClearParameters()
{
    parameters = CutsceneTrackParameterArray::New(0);
}

// ---- actions and the call queue -------------------------------------------------------------------

void CutsceneAction::Setup(qv::Ref<CutsceneTrack>) {}
void CutsceneAction::OnTrackSelected(qv::Ref<CutsceneTrack>) {}
void CutsceneAction::OnTrackDeselected(qv::Ref<CutsceneTrack>) {}

void CutsceneCallQueue::Reset()
{
    Statics& s = S();
    // The four lists are parallel: one index across them describes one call. They are replaced
    // together and must grow together.
    s.s_MemberNames = qv::New<StringList>();
    s.s_Tracks = qv::New<CutsceneTrackList>();
    s.s_Values = qv::New<FloatList>();
    s.s_ActiveFlags = qv::New<BoolList>();
}

void CutsceneCallQueue::Append(qv::Ref<System::String> memberName, qv::Ref<CutsceneTrack> track, float value,
                               bool active)
{
    Statics& s = S();
    // Append can come before any Reset. Testing one list is enough, as Reset creates all four.
    if (s.s_MemberNames.IsNull())
        Reset();
    s.s_MemberNames->Add(memberName);
    s.s_Tracks->Add(track);
    s.s_Values->Add(value);
    s.s_ActiveFlags->Add(active);
}

// ---- cutscene --------------------------------------------------------------------------------------

void Cutscene::Constructor()
{
    tracks = CutsceneTrackArray::New(1);
    tracks->Data()[0] = qv::New<CutsceneTrack>();
}

void Cutscene::Play()
{
    // A second Play during a run is ignored and does not restart the clock.
    if (playing)
        return;
    startTime = Time::get_timeSinceLevelLoad();
    playing = true;
    reverse = false;
    firedCues = qv::New<CutsceneCueList>();
    // Counts each started run, loops and reversed ones included; Update compares it with
    // loopCount.
    ++playCount;
}

void Cutscene::Stop()
{
    playing = false;
    reverse = false;
    firedCues = qv::New<CutsceneCueList>();
    if (resetPlayCountOnStop)
        playCount = 0;
    if (rewindOnStop)
    {
        // Puts the tracks back to their state at time 0. Cues are off, so one placed at 0 does not
        // fire on a rewind.
        Evaluate(false, 0, 0.0f);
        Evaluate(false, 1, 0.0f);
        startTime = Time::get_timeSinceLevelLoad();
    }
}

void Cutscene::PlayReverse()
{
    const float now = Time::get_timeSinceLevelLoad();
    const float duration = GetDuration();
    // The position reached so far, held between 0 and the duration. It is taken before Stop and
    // Play, which can both overwrite startTime.
    const float p = std::max(0.0f, std::min(now - startTime, duration));
    Stop();
    Play();
    // Moves the start back so that Update's reversed position begins at p. With duration 10 and p
    // = 4, startTime becomes now - 6 and the position is 10 - 6 = 4.
    startTime -= duration - p;
    // Set last, because both Stop and Play clear it.
    reverse = true;
    // Running backwards, GetDueCues takes every cue at or after the position. Those beyond p were
    // never passed on the way back, so they are marked as fired up front.
    if (!cues.IsNull())
        for (int32_t i = 0; i < cues->get_Length(); ++i)
        {
            qv::Ref<CutsceneCue> cue = cues->Data()[i];
            if (!cue.IsNull() && cue->time > p)
                MarkFired(cue);
        }
    // True when p is 0: there is nothing to play back, so the run ends at once. Cues at time 0
    // still fire.
    if (now - startTime >= duration)
    {
        Evaluate(true, 0, 0.0f);
        Evaluate(true, 1, 0.0f);
        Stop();
    }
}

float Cutscene::GetDuration()
{
    float duration = 0.0f;
    if (tracks.IsNull())
        return duration;
    for (int32_t i = 0; i < tracks->get_Length(); ++i)
    {
        qv::Ref<CutsceneTrack> track = tracks->Data()[i];
        // The latest track end counts: a track from 0 to 4 and one starting at 3 with length 4
        // give 7. Cues do not extend it, and without tracks it is 0.
        if (!track.IsNull())
            duration = std::max(duration, track->start + track->duration);
    }
    return duration;
}

void Cutscene::SetTrackCameraActive(qv::Ref<CutsceneTrack> track, bool active)
{
    if (track.IsNull() || !qv::IsLive(track->camera.get()))
        return;
    track->camera->set_enabled(active);
    track->camera->set_depth(active ? kActiveCameraDepth : kInactiveCameraDepth);
}

void Cutscene::DisableTrackCameras()
{
    if (tracks.IsNull())
        return;
    for (int32_t i = 0; i < tracks->get_Length(); ++i)
        SetTrackCameraActive(tracks->Data()[i], false);
}

void Cutscene::Evaluate(bool fireCues, int32_t pass, float time)
{
    // Drops what the previous pass queued, so outside play mode the queue has to be read after
    // each Evaluate call, not after both.
    CutsceneCallQueue::Reset();
    const float duration = GetDuration();
    // Callers may pass a time beyond either end; a late frame lands exactly on the duration.
    const float t = std::min(duration, std::max(0.0f, time));
    const bool isPlaying = TarvoEngine::Application::get_isPlaying();
    if (!tracks.IsNull())
        for (int32_t i = 0; i < tracks->get_Length(); ++i)
        {
            qv::Ref<CutsceneTrack> track = tracks->Data()[i];
            if (track.IsNull())
                continue;
            bool active;
            if (t < track->start)
            {
                if (pass == 1)
                    continue;
                active = false;
            }
            else
            {
                // The start belongs to the span and the end does not: with start 2 and duration 3
                // the track runs for 2 <= t < 5. Pass 0 goes on with idle tracks so that their
                // cameras are switched off and their end values are sent.
                active = t < track->start + track->duration;
                if (pass == 1 && !active)
                    continue;
            }
            if (qv::IsLive(track->camera.get()))
                SetTrackCameraActive(track, active);
            // A track in any other mode drives nothing but its camera.
            if (track->mode != CutsceneTrack::kMessageMode && track->mode != CutsceneTrack::kPropertyMode)
                continue;
            // Idle tracks are evaluated outside their span: at t = 1 with start 2 the curve is
            // asked for -1.
            const float value = track->EvaluateCurve(t - track->start);
            if (!qv::IsLive(track->target.get()))
            {
                if (!track->silentWhenTargetMissing && isPlaying)
                    LogAbout("Cutscene track '", track->name, kMissingSuffix);
                continue;
            }
            // Leaves lastValue alone, so it keeps the value from when the track last ran.
            if (!active && track->onlyWhenActive)
                continue;
            // Pass 0 has already updated lastValue, so pass 1 must not depend on a change. A
            // receiver on a running track can therefore get the same value twice in one frame.
            const bool deliver = pass == 1 || value != track->lastValue;
            qv::Ref<GameObjectArray> extras = track->extraTargets;
            const int32_t extraCount = extras.IsNull() ? 0 : extras->get_Length();
            if (track->mode == CutsceneTrack::kPropertyMode)
            {
                if (deliver)
                {
                    // Only a failure on the main owner is logged; the result for the extra targets
                    // is dropped.
                    if (!SetMemberPath(track, track->memberOwner, value))
                        LogAbout("Cutscene track '", track->name, "' could not set its member");
                    for (int32_t k = 0; k < extraCount; ++k)
                        if (qv::IsLive(extras->Data()[k].get()))
                            SetMemberPath(track, extras->Data()[k], value);
                }
                track->lastValue = value;
                continue;
            }
            if (IsNoMethod(track->memberName))
                continue;
            // Comes before the message so that the action has its track parameters when the value
            // arrives. It runs even when the value is unchanged, and outside play mode too.
            if (active && qv::IsLive(track->action.get()))
                track->action->Setup(track);
            if (isPlaying)
            {
                // Carries the track's state just for the length of the sends and is put back to
                // false afterwards.
                CutsceneCallQueue::SetActiveCall(active);
                if (deliver)
                {
                    qv::Ref<System::Object> boxed = qv::BoxOf(value);
                    constexpr auto kOptional = TarvoEngine::SendMessageOptions::DontRequireReceiver;
                    track->target->SendMessage(track->memberName, boxed, kOptional);
                    for (int32_t k = 0; k < extraCount; ++k)
                        if (qv::IsLive(extras->Data()[k].get()))
                            extras->Data()[k]->SendMessage(track->memberName, boxed, kOptional);
                }
                CutsceneCallQueue::SetActiveCall(false);
            }
            else if (deliver)
                CutsceneCallQueue::Append(track->memberName, track, value, active);
            track->lastValue = value;
        }
    if (!fireCues || cues.IsNull() || cues->get_Length() == 0)
        return;
    // Update asks for cues in both passes. Those fired in pass 0 are marked by the time pass 1
    // looks, which means that they run before the sends of pass 1. The due cues are a separate
    // list, so a cue that adds or removes cues does not disturb this loop.
    qv::Ref<CutsceneCueList> due = GetDueCues(t);
    for (int32_t i = 0; i < due->get_Count(); ++i)
    {
        qv::Ref<CutsceneCue> cue = due->get_Item(i);
        FireCue(cue);
        // Marked whatever FireCue did, so a cue without a target is logged once a run and not
        // every frame.
        MarkFired(cue);
    }
}

void Cutscene::FireCue(qv::Ref<CutsceneCue> cue)
{
    if (!qv::IsLive(cue->owner.get()))
    {
        LogAbout("Cutscene cue '", cue->name, kMissingSuffix);
        return;
    }
    if (cue->receiver.IsNull())
    {
        LogAbout("Cutscene cue '", cue->name, "' has no receiver");
        return;
    }
    const qv::MethodInfo* method = FindMethod(cue->receiver, cue->methodName, cue->methodIndex);
    if (method == nullptr)
    {
        LogAbout("Cutscene cue '", cue->name, "' names no method of its receiver");
        return;
    }
    // The null test above lets through a reference to a destroyed object; this one stops it before
    // the call.
    if (!qv::IsLive(cue->receiver.get()))
    {
        LogAbout("Cutscene cue '", cue->name, "' has no receiver");
        return;
    }
    // A cue that raises is logged and counts as fired: the later cues still fire, and it is not
    // tried again every frame.
    qv::Ref<System::Exception> raised = qv::Catch(
        [&]
        {
            const int32_t given = cue->arguments.IsNull() ? 0 : cue->arguments->get_Length();
            // The loop below indexes the method's parameters by argument number, so the counts
            // must agree first.
            if (uint32_t(given) != method->paramCount)
                qv::ThrowArgument("the cue's arguments do not match the method's parameters");
            // Holds references to the argument objects while args carries only raw pointers during
            // the call.
            qv::Ref<qv::Array<qv::Ref<System::Object>>> values = qv::Array<qv::Ref<System::Object>>::New(given);
            void* args[16] = {};
            // args has 16 slots, so this has to come before the loop that fills them.
            if (given > 16)
                qv::ThrowArgument("too many cue arguments");
            for (int32_t k = 0; k < given; ++k)
            {
                qv::Ref<CutsceneValue> v = cue->arguments->Data()[k];
                values->Data()[k] = v.IsNull() ? nullptr : v->GetValue();
                args[k] = PrepareArgument(method->params[k], values->Data()[k]);
            }
            method->invoker(method, method->IsInstance() ? cue->receiver.get() : nullptr, args);
        });
    if (!raised.IsNull())
        LogAbout("Cutscene cue '", cue->name, (std::string("' raised ") + qv::FullNameOf(raised->GetClass())).c_str());
}

void Cutscene::MarkFired(qv::Ref<CutsceneCue> cue)
{
    if (firedCues.IsNull())
        firedCues = qv::New<CutsceneCueList>();
    // Removing first keeps a single entry for each cue.
    firedCues->Remove(cue);
    firedCues->Add(cue);
}

qv::Ref<CutsceneCueList> Cutscene::GetDueCues(float position)
{
    qv::Ref<CutsceneCueList> due = qv::New<CutsceneCueList>();
    if (cues.IsNull())
        return due;
    for (int32_t i = 0; i < cues->get_Length(); ++i)
    {
        qv::Ref<CutsceneCue> cue = cues->Data()[i];
        if (cue.IsNull() || (!firedCues.IsNull() && firedCues->Contains(cue)))
            continue;
        // Compares with the position reached, not with the last frame's span, so a long frame
        // misses nothing: going from 1.0 to 1.5, a cue at 1.2 is due. Cues already fired were left
        // out above.
        if (reverse ? cue->time >= position : cue->time <= position)
            due->Add(cue);
    }
    return due;
}

void Cutscene::Update()
{
    if (!playing)
        return;
    const float duration = GetDuration();
    const float now = Time::get_timeSinceLevelLoad();
    if (now <= startTime + duration)
    {
        // With duration 10 and 4 seconds gone, the position is 4 forwards and 6 in reverse.
        const float position = reverse ? duration - (now - startTime) : now - startTime;
        Evaluate(true, 0, position);
        Evaluate(true, 1, position);
    }
    else if (reverse)
    {
        // The frame that ends a run falls past its end, so the tracks are set at exactly 0 and the
        // cues still left fire before the stop.
        Evaluate(true, 0, 0.0f);
        Evaluate(true, 1, 0.0f);
        Stop();
    }
    else
    {
        // Evaluate cuts this time down to the duration, which gives the tracks their end state.
        Evaluate(true, 0, now - startTime);
        Evaluate(true, 1, now - startTime);
        // Play does nothing while this is set. Clearing it directly, without Stop, keeps playCount
        // for the loop test and avoids the rewind between loops.
        playing = false;
        // The first Play makes playCount 1, so with loopCount 3 the run restarts at counts 1 and 2
        // and stops at 3. A loopCount of 0 or less repeats without end.
        if (loop && (loopCount <= 0 || playCount < loopCount))
        {
            Play();
            // Pushes the start on by a frame, so that the next Update begins the new run near
            // position 0 and not one frame in. A slightly negative position is clamped by
            // Evaluate.
            startTime += Time::get_deltaTime();
        }
        else
            Stop();
    }
    // A cutscene without length has run all of it.
    progress =
        duration > 0.0f ? TarvoEngine::Mathf::Clamp01((Time::get_timeSinceLevelLoad() - startTime) / duration) : 1.0f;
}

void Cutscene::Awake()
{
    // Gives the targets their values for time 0 before the cutscene is started, without firing
    // cues.
    Evaluate(false, 0, 0.0f);
    Evaluate(false, 1, 0.0f);
}

void Cutscene::Start()
{
    // Awake's evaluation switches on the camera of a track that starts at 0. All are turned off
    // here, and Update brings them back once the cutscene runs.
    DisableTrackCameras();
    if (playOnStart)
        Play();
}

void Cutscene::OnValidate()
{
    if (tracks.IsNull())
        return;
    for (int32_t i = 0; i < tracks->get_Length(); ++i)
    {
        qv::Ref<CutsceneTrack> track = tracks->Data()[i];
        // In message mode Evaluate passes over a track with this marker, so it is turned into a
        // property track.
        if (!track.IsNull() && IsNoMethod(track->memberName))
            track->mode = CutsceneTrack::kPropertyMode;
    }
}

namespace
{
qv::Ref<CutsceneTrackArray> TracksWith(qv::Ref<CutsceneTrackArray> old, int32_t index, qv::Ref<CutsceneTrack> track)
{
    const int32_t n = old.IsNull() ? 0 : old->get_Length();
    // An index out of range is pulled in: a negative one inserts at the front, and one past the
    // end appends.
    index = std::clamp(index, 0, n);
    qv::Ref<CutsceneTrackArray> grown = CutsceneTrackArray::New(n + 1);
    // k moves only when an old track is copied, so it falls one behind i after the insertion.
    // Index 1 in A, B gives A, new, B.
    for (int32_t i = 0, k = 0; i <= n; ++i)
        grown->Data()[i] = i == index ? track : old->Data()[k++];
    return grown;
}
} // namespace

qv::Ref<CutsceneTrack> Cutscene::InsertNewTrack(int32_t index)
{
    return InsertTrack(index, qv::New<CutsceneTrack>());
}

qv::Ref<CutsceneTrack> Cutscene::InsertTrack(int32_t index, qv::Ref<CutsceneTrack> track)
{
    tracks = TracksWith(tracks, index, track);
    return track;
}

void Cutscene::RemoveTrack(qv::Ref<CutsceneTrack> track)
{
    const int32_t n = tracks.IsNull() ? 0 : tracks->get_Length();
    // Counts first, because the new array needs its final length. Each slot that holds this same
    // object goes, and a null argument clears out the empty slots.
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i)
        kept += tracks->Data()[i].get() != track.get();
    qv::Ref<CutsceneTrackArray> left = CutsceneTrackArray::New(kept);
    for (int32_t i = 0, k = 0; i < n; ++i)
        if (tracks->Data()[i].get() != track.get())
            left->Data()[k++] = tracks->Data()[i];
    tracks = left;
}

void Cutscene::AddCue(qv::Ref<CutsceneCue> cue)
{
    const int32_t n = cues.IsNull() ? 0 : cues->get_Length();
    qv::Ref<CutsceneCueArray> grown = CutsceneCueArray::New(n + 1);
    for (int32_t i = 0; i < n; ++i)
        grown->Data()[i] = cues->Data()[i];
    grown->Data()[n] = cue;
    cues = grown;
}

void Cutscene::RemoveCue(qv::Ref<CutsceneCue> cue)
{
    const int32_t at = IndexOf(cues, cue);
    if (at < 0)
        return;
    const int32_t n = cues->get_Length();
    // Takes out one entry only, unlike RemoveTrack, so a cue added twice stays once.
    qv::Ref<CutsceneCueArray> left = CutsceneCueArray::New(n - 1);
    for (int32_t i = 0, k = 0; i < n; ++i)
        if (i != at)
            left->Data()[k++] = cues->Data()[i];
    cues = left;
}

qv::Ref<Cutscene> Cutscene::Find(qv::Ref<System::String> name)
{
    qv::Ref<qv::Array<qv::Ref<Cutscene>>> all = TarvoEngine::Object::FindObjectsOfType<Cutscene>();
    qv::Ref<Cutscene> found;
    // There is no early exit, so among cutscenes of the same name the last one listed wins. Each
    // call searches all objects of the type.
    for (int32_t i = 0; !all.IsNull() && i < all->get_Length(); ++i)
        if (!all->Data()[i].IsNull() && System::String::CompareOrdinal(all->Data()[i]->cutsceneName, name) == 0)
            found = all->Data()[i];
    return found;
}

qv::Ref<System::String> Cutscene::FormatTime(float seconds)
{
    auto two = [](int32_t v)
    {
        std::string s = std::to_string(v);
        return v <= 9 ? "0" + s : s;
    };
    // Minutes do not wrap, while seconds and hundredths do: 83.5 gives 01, 23 and 50, and 6000
    // seconds give 100 minutes.
    const int32_t minutes = qv::FloatToInt32(std::floor(seconds / 60.0f));
    const int32_t secs = qv::FloatToInt32(TarvoEngine::Mathf::Repeat(seconds, 60.0f));
    const int32_t hundredths = qv::FloatToInt32(TarvoEngine::Mathf::Repeat(seconds * 100.0f, 100.0f));
    const std::string sep = Names::kCutsceneTimeSeparator;
    return Utf8((two(minutes) + sep + two(secs) + sep + two(hundredths)).c_str());
}
} // namespace Game
