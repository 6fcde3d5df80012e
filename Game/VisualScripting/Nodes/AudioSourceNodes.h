/*
 * Declares nodes that fall into two groups. Those with a Finished event hold a source list that
 * outlives the call which filled it, and need Update called repeatedly to notice the end of
 * playback. The others act once per In call and keep no state of their own. The macro lists at the
 * end drive the type and delegate definitions, so they have to match the classes declared here.
 */
#pragma once
// Audio source nodes: play a target's own source and hear when all have stopped, fire one-shots,
// add sources that play a clip and are destroyed once finished, and switch the audio listener.
// A listed source whose object is gone counts as stopped.
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
using AudioSourceList = System::Collections::Generic::List<qv::Ref<TarvoEngine::AudioSource>>;
using TarvoEngine::AudioClipArray;
using TarvoEngine::GameObjectArray;

// "Play AudioSource".
#define GAME_PLAY_AUDIO_SOURCE_FIELDS(F)                                                                               \
    F(private, qv::Ref<AudioSourceList>, playing, qv::New<AudioSourceList>())                                          \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
// Borrows sources the targets already have. The list starts empty and holds what Play started
// until Update finds it stopped; the event fires when the last entry goes, not once per source.
class PlayAudioSourceNode final : public LogicNode
{
    QV_CLASS(PlayAudioSourceNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(PlayAudioSourceNode, GAME_PLAY_AUDIO_SOURCE_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    void Play(qv::Ref<GameObjectArray> target, qv::Ref<TarvoEngine::AudioClip> audioClip);
    // Also takes a clip, which is assigned to each target's source before that source is stopped.
    void Stop(qv::Ref<GameObjectArray> target, qv::Ref<TarvoEngine::AudioClip> audioClip);
    void Update();
    // Constantly true, so this output does not wait for the sound; Finished is the signal for
    // that.
    bool get_Out() const { return true; }
    // Counts list entries as of the last Update, so a source that has just stopped is still
    // included, and one played twice counts twice.
    int32_t PlayingCount() const { return playing->get_Count(); }
};
#undef GAME_PLAY_AUDIO_SOURCE_FIELDS

// "Play AudioSource (One Shot)".
class PlayAudioSourceOneShotNode final : public LogicNode
{
    QV_CLASS(PlayAudioSourceOneShotNode, LogicNode)
  public:
    PlayAudioSourceOneShotNode() = default;
    // Uses the clip if given, else the one on each target's source, at that source's volume.
    void In(qv::Ref<GameObjectArray> target, qv::Ref<TarvoEngine::AudioClip> audioClip);
    bool get_Out() const { return true; }
};

// "Play Sound".
#define GAME_PLAY_SOUND_FIELDS(F)                                                                                      \
    F(private, qv::Ref<AudioSourceList>, created, qv::New<AudioSourceList>())                                          \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
// Owns the sources it adds: each Play puts a new one on every target, and Update destroys it after
// it stops. A looping sound therefore stays until Stop is called.
class PlaySoundNode final : public LogicNode
{
    QV_CLASS(PlaySoundNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(PlaySoundNode, GAME_PLAY_SOUND_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    void Play(qv::Ref<TarvoEngine::AudioClip> audioClip, qv::Ref<GameObjectArray> target, float volume, bool loop);
    // Shares Play's parameter list, but only the volume is used; it applies to sources from all
    // earlier plays still listed.
    void UpdateVolume(qv::Ref<TarvoEngine::AudioClip> audioClip, qv::Ref<GameObjectArray> target, float volume,
                      bool loop);
    void Stop(qv::Ref<TarvoEngine::AudioClip> audioClip, qv::Ref<GameObjectArray> target, float volume, bool loop);
    void Update();
    bool get_Out() const { return true; }
    // Hands out the node's own list, not a copy, so adding or removing entries changes what Update
    // tracks and destroys.
    qv::Ref<AudioSourceList> get_Created() const { return created; }
};
#undef GAME_PLAY_SOUND_FIELDS

// "Play Sound (Random)".
#define GAME_PLAY_SOUND_RANDOM_FIELDS(F)                                                                               \
    F(private, qv::Ref<TarvoEngine::GameObject>, chosenTarget, )                                                       \
    F(private, qv::Ref<TarvoEngine::AudioClip>, chosenClip, )                                                          \
    F(private, qv::Ref<AudioSourceList>, created, qv::New<AudioSourceList>())                                          \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
// Starts at most one sound per Play, on one random target with one random clip. The last choices
// are kept in fields so that UpdateVolume and Stop can report them again without drawing anew.
class PlaySoundRandomNode final : public LogicNode
{
    QV_CLASS(PlaySoundRandomNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(PlaySoundRandomNode, GAME_PLAY_SOUND_RANDOM_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    // Null entries in either array are passed over, and if one array has no live entry a warning
    // is logged and nothing plays.
    void Play(qv::Ref<AudioClipArray> audioClips, qv::Ref<GameObjectArray> targets, float volume, bool loop,
              qv::Ref<TarvoEngine::GameObject>& chosenTargetOut, qv::Ref<TarvoEngine::AudioClip>& chosenClipOut);
    void UpdateVolume(qv::Ref<AudioClipArray> audioClips, qv::Ref<GameObjectArray> targets, float volume, bool loop,
                      qv::Ref<TarvoEngine::GameObject>& chosenTargetOut,
                      qv::Ref<TarvoEngine::AudioClip>& chosenClipOut);
    void Stop(qv::Ref<AudioClipArray> audioClips, qv::Ref<GameObjectArray> targets, float volume, bool loop,
              qv::Ref<TarvoEngine::GameObject>& chosenTargetOut, qv::Ref<TarvoEngine::AudioClip>& chosenClipOut);
    void Update();
    bool get_Out() const { return true; }
    qv::Ref<AudioSourceList> get_Created() const { return created; }
};
#undef GAME_PLAY_SOUND_RANDOM_FIELDS

// "Set Active Audio Listener".
class SetActiveAudioListenerNode final : public LogicNode
{
    QV_CLASS(SetActiveAudioListenerNode, LogicNode)
  public:
    SetActiveAudioListenerNode() = default;
    // Makes the target's listener the only enabled one among those found; a target without a
    // listener changes nothing.
    void In(qv::Ref<TarvoEngine::GameObject> target);
    bool get_Out() const { return true; }
};

// A new node class must be added here to get its type definition.
#define GAME_AUDIO_SOURCE_NODE_CLASSES(X)                                                                              \
    X(PlayAudioSourceNode)                                                                                             \
    X(PlayAudioSourceOneShotNode) X(PlaySoundNode) X(PlaySoundRandomNode) X(SetActiveAudioListenerNode)
// Only classes that declare a Handler belong here, since the expansion names the nested delegate
// type of each.
#define GAME_AUDIO_SOURCE_NODE_HANDLERS(X) X(PlayAudioSourceNode) X(PlaySoundNode) X(PlaySoundRandomNode)
} // namespace Game
