#pragma once
// The cutscene timeline: tracks that hand one curve value a frame to a target (a message naming a
// method, or a member path written by reflection), track cameras switched on while their track is
// active, and cues (method calls with typed arguments) fired once per run. Runs on level time,
// forward or backwards, once, a number of times or without end.
#include "Game/Core/Cutscene/CutsceneValue.h"
#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/AnimationCurve.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Statics.h"

#include <limits>

namespace Game
{
class CutsceneAction;
class CutsceneTrack;
class CutsceneCue;

// A message-mode track whose member name is Names::kCutsceneNoMethod sends nothing (and is turned
// to property mode when the data is validated). The triggers' default cutscene name is
// Names::kCutsceneDefaultName.

#define GAME_CUTSCENE_TRACK_PARAMETER_FIELDS(F)                                                                        \
    F(public, qv::Ref<System::String>, name, )                                                                         \
    F(public, qv::Ref<TarvoEngine::Object>, objectValue, )                                                             \
    F(public, qv::Ref<CutsceneValue>, value, )
class CutsceneTrackParameter final : public System::Object
{
    QV_CLASS(CutsceneTrackParameter, System::Object)
    QV_FIELDS(CutsceneTrackParameter, GAME_CUTSCENE_TRACK_PARAMETER_FIELDS)
};
#undef GAME_CUTSCENE_TRACK_PARAMETER_FIELDS

using TarvoEngine::GameObjectArray;
using CutsceneTrackParameterArray = qv::Array<qv::Ref<CutsceneTrackParameter>>;
using CutsceneValueArray = qv::Array<qv::Ref<CutsceneValue>>;

// mode: 0 sends a message, 1 writes the member path; any other value leaves only the camera.
#define GAME_CUTSCENE_TRACK_FIELDS(F)                                                                                  \
    F(public, qv::Ref<System::String>, name, System::String::FromUtf8(Names::kCutsceneDefaultTrackName))               \
    F(public, qv::Ref<TarvoEngine::GameObject>, target, )                                                              \
    F(public, qv::Ref<GameObjectArray>, extraTargets, GameObjectArray::New(0))                                         \
    F(public, qv::Ref<TarvoEngine::Object>, memberOwner, )                                                             \
    F(public, qv::Ref<CutsceneAction>, action, )                                                                       \
    F(public, qv::Ref<TarvoEngine::Camera>, camera, )                                                                  \
    F(public, float, start, )                                                                                          \
    F(public, float, duration, 1.0f)                                                                                   \
    F(public, qv::Ref<System::String>, memberName, System::String::Empty())                                            \
    F(public_nonserialized, float, lastValue, -std::numeric_limits<float>::infinity())                                 \
    F(public, bool, onlyWhenActive, )                                                                                  \
    F(public, int32_t, mode, )                                                                                         \
    F(public, bool, silentWhenTargetMissing, )                                                                         \
    F(public, qv::Ref<CutsceneTrackParameterArray>, parameters, CutsceneTrackParameterArray::New(0))                   \
    F(public, qv::Ref<TarvoEngine::AnimationCurve>, curve, qv::New<TarvoEngine::AnimationCurve>())
class CutsceneTrack final : public System::Object
{
    QV_CLASS(CutsceneTrack, System::Object)
    QV_FIELDS(CutsceneTrack, GAME_CUTSCENE_TRACK_FIELDS)
  public:
    static constexpr int32_t kMessageMode = 0;
    static constexpr int32_t kPropertyMode = 1;
    // The curve at local time (seconds since the track's start); 0 without a curve.
    float EvaluateCurve(float localTime);
    bool HasParameter(qv::Ref<System::String> key);
    bool GetBoolParameter(qv::Ref<System::String> key);
    void SetBoolParameter(qv::Ref<System::String> key, bool value);
    qv::Ref<TarvoEngine::Object> GetObjectParameter(qv::Ref<System::String> key);
    // A value that is not an engine object is stored as null.
    void SetObjectParameter(qv::Ref<System::String> key, qv::Ref<System::Object> value);
    void ClearParameters();

  private:
    qv::Ref<CutsceneTrackParameter> FindParameter(qv::Ref<System::String> key);
};
#undef GAME_CUTSCENE_TRACK_FIELDS

#define GAME_CUTSCENE_CUE_FIELDS(F)                                                                                    \
    F(public, qv::Ref<System::String>, name, System::String::FromUtf8(Names::kCutsceneDefaultCueName))                 \
    F(public, float, time, )                                                                                           \
    F(public, qv::Ref<TarvoEngine::GameObject>, owner, )                                                               \
    F(public, qv::Ref<TarvoEngine::Object>, receiver, )                                                                \
    F(public, qv::Ref<System::String>, methodName, System::String::Empty())                                            \
    F(public, int32_t, methodIndex, )                                                                                  \
    F(public, qv::Ref<CutsceneValueArray>, arguments, CutsceneValueArray::New(0))
class CutsceneCue final : public System::Object
{
    QV_CLASS(CutsceneCue, System::Object)
    QV_FIELDS(CutsceneCue, GAME_CUTSCENE_CUE_FIELDS)
};
#undef GAME_CUTSCENE_CUE_FIELDS

// The base of the track-driven actions: Setup runs every evaluation in which its track is active.
class CutsceneAction : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CutsceneAction, TarvoEngine::GameBehaviour)
  public:
    CutsceneAction() = default;
    virtual void Setup(qv::Ref<CutsceneTrack> track);
    // Hooks of the editing tools; the player never calls them.
    virtual void OnTrackSelected(qv::Ref<CutsceneTrack> track);
    virtual void OnTrackDeselected(qv::Ref<CutsceneTrack> track);
};

// The base of the cue receivers.
class CutsceneEvent : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CutsceneEvent, TarvoEngine::GameBehaviour)
  public:
    CutsceneEvent() = default;
};

// Marks read only by the editing tools.
#define GAME_CUTSCENE_TEXT_ATTRIBUTE_FIELDS(F) F(public, qv::Ref<System::String>, displayText, )
class CutsceneChannelAttribute final : public System::Attribute
{
    QV_CLASS(CutsceneChannelAttribute, System::Attribute)
    QV_FIELDS(CutsceneChannelAttribute, GAME_CUTSCENE_TEXT_ATTRIBUTE_FIELDS)
};
class CutsceneDisplayNameAttribute final : public System::Attribute
{
    QV_CLASS(CutsceneDisplayNameAttribute, System::Attribute)
    QV_FIELDS(CutsceneDisplayNameAttribute, GAME_CUTSCENE_TEXT_ATTRIBUTE_FIELDS)
};
#undef GAME_CUTSCENE_TEXT_ATTRIBUTE_FIELDS
#define GAME_CUTSCENE_FIELD_ATTRIBUTE_FIELDS(F) F(public, bool, visible, true)
class CutsceneFieldAttribute final : public System::Attribute
{
    QV_CLASS(CutsceneFieldAttribute, System::Attribute)
    QV_FIELDS(CutsceneFieldAttribute, GAME_CUTSCENE_FIELD_ATTRIBUTE_FIELDS)
};
#undef GAME_CUTSCENE_FIELD_ATTRIBUTE_FIELDS

using StringList = System::Collections::Generic::List<qv::Ref<System::String>>;
using CutsceneTrackList = System::Collections::Generic::List<qv::Ref<CutsceneTrack>>;
using FloatList = System::Collections::Generic::List<float>;
using BoolList = System::Collections::Generic::List<bool>;

// Shared by every cutscene. The active-call flag holds the sending track's active state during its
// messages; outside play mode message deliveries are queued in the four lists instead of sent.
#define GAME_CUTSCENE_CALL_QUEUE_STATICS(F)                                                                            \
    F(public, bool, s_IsActiveCall, )                                                                                  \
    F(public, qv::Ref<StringList>, s_MemberNames, )                                                                    \
    F(public, qv::Ref<CutsceneTrackList>, s_Tracks, )                                                                  \
    F(public, qv::Ref<FloatList>, s_Values, )                                                                          \
    F(public, qv::Ref<BoolList>, s_ActiveFlags, )
class CutsceneCallQueue final : public System::Object
{
    QV_CLASS(CutsceneCallQueue, System::Object)
    QV_STATICS(CutsceneCallQueue, GAME_CUTSCENE_CALL_QUEUE_STATICS)
  public:
    static bool IsActiveCall() { return S().s_IsActiveCall; }
    static void SetActiveCall(bool active) { S().s_IsActiveCall = active; }
    static void Reset();
    static void Append(qv::Ref<System::String> memberName, qv::Ref<CutsceneTrack> track, float value, bool active);
    static qv::Ref<StringList> MemberNames() { return S().s_MemberNames; }
    static qv::Ref<FloatList> Values() { return S().s_Values; }
};
#undef GAME_CUTSCENE_CALL_QUEUE_STATICS

using CutsceneTrackArray = qv::Array<qv::Ref<CutsceneTrack>>;
using CutsceneCueArray = qv::Array<qv::Ref<CutsceneCue>>;
using CutsceneCueList = System::Collections::Generic::List<qv::Ref<CutsceneCue>>;

#define GAME_CUTSCENE_FIELDS(F)                                                                                        \
    F(public, qv::Ref<System::String>, cutsceneName, System::String::FromUtf8(Names::kCutsceneDefaultName))            \
    F(public, bool, playOnStart, )                                                                                     \
    F(public, bool, loop, )                                                                                            \
    F(public, int32_t, loopCount, )                                                                                    \
    F(public, bool, rewindOnStop, true)                                                                                \
    F(public, bool, resetPlayCountOnStop, true)                                                                        \
    F(public, qv::Ref<CutsceneTrackArray>, tracks, )                                                                   \
    F(public, qv::Ref<CutsceneCueArray>, cues, CutsceneCueArray::New(0))                                               \
    F(public_nonserialized, float, progress, )                                                                         \
    F(public_nonserialized, float, startTime, )                                                                        \
    F(public_nonserialized, bool, playing, )                                                                           \
    F(public_nonserialized, bool, reverse, )                                                                           \
    F(public_nonserialized, qv::Ref<CutsceneCueList>, firedCues, qv::New<CutsceneCueList>())                           \
    F(public_nonserialized, int32_t, playCount, )
#define GAME_CUTSCENE_METHODS(M) M(private, Awake) M(private, Start) M(private, OnValidate) M(private, Update)
class Cutscene final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Cutscene, TarvoEngine::GameBehaviour)
    QV_FIELDS(Cutscene, GAME_CUTSCENE_FIELDS)
    QV_METHODS(Cutscene, GAME_CUTSCENE_METHODS)
  public:
    static constexpr float kActiveCameraDepth = 10.0f;
    static constexpr float kInactiveCameraDepth = -10.0f;
    void Constructor();

    void Play();
    void Stop();
    void PlayReverse();
    bool IsPlaying() const { return playing; }
    bool IsReverse() const { return reverse; }
    float GetProgress() const { return progress; }
    int32_t GetPlayCount() const { return playCount; }
    float GetDuration();
    // Applies the timeline at `time` (clamped to 0..duration): pass 0 visits every track and
    // delivers changed values, pass 1 only the active tracks, always delivering.
    void Evaluate(bool fireCues, int32_t pass, float time);
    qv::Ref<CutsceneCueList> GetDueCues(float position);
    // Counts the cue as fired in this run (moved to the end of the fired list).
    void MarkFired(qv::Ref<CutsceneCue> cue);

    qv::Ref<CutsceneTrack> InsertNewTrack(int32_t index);
    qv::Ref<CutsceneTrack> InsertTrack(int32_t index, qv::Ref<CutsceneTrack> track);
    void RemoveTrack(qv::Ref<CutsceneTrack> track);
    void AddCue(qv::Ref<CutsceneCue> cue);
    void RemoveCue(qv::Ref<CutsceneCue> cue);
    void DisableTrackCameras();

    // The last loaded cutscene of that name, null for none.
    static qv::Ref<Cutscene> Find(qv::Ref<System::String> name);
    static void SetTrackCameraActive(qv::Ref<CutsceneTrack> track, bool active);
    // "MM:SS:HH" (minutes not limited to two digits).
    static qv::Ref<System::String> FormatTime(float seconds);
    template <class A, class E> static int32_t IndexOf(qv::Ref<A> array, qv::Ref<E> element)
    {
        if (array.IsNull())
            return -1;
        for (int32_t i = 0; i < array->get_Length(); ++i)
            if (array->Data()[i].get() == element.get())
                return i;
        return -1;
    }

    // Member access by reflection (public properties, then public fields). GetMemberValue answers
    // null for a null target or no such member; SetMemberValue does nothing then, and raises
    // ArgumentException for a value of the wrong type.
    static qv::Ref<System::Object> GetMemberValue(qv::Ref<System::Object> target, qv::Ref<System::String> name);
    static void SetMemberValue(qv::Ref<System::Object> target, qv::Ref<System::String> name,
                               qv::Ref<System::Object> value);
    // The public method of that name at `index` among its namesakes in the type's order; null
    // for an index out of range. The target must not be null.
    static const qv::MethodInfo* FindMethod(qv::Ref<System::Object> target, qv::Ref<System::String> name,
                                            int32_t index);
    // Writes `value` into the track's member path on `target`; false (nothing undone) on any
    // failure, never raising.
    bool SetMemberPath(qv::Ref<CutsceneTrack> track, qv::Ref<System::Object> target, float value);

  private:
    void Awake();
    void Start();
    void OnValidate();
    void Update();
    void FireCue(qv::Ref<CutsceneCue> cue);
    // The invoker's form of one argument for a parameter of `type`: a value's address inside its box
    // (of exactly that class), or the object. ArgumentException when it does not fit.
    static void* PrepareArgument(const qv::TypeInfo* type, qv::Ref<System::Object> value);
};
#undef GAME_CUTSCENE_FIELDS
#undef GAME_CUTSCENE_METHODS
} // namespace Game
