#pragma once
// One-shot sounds for every script and node without a source of its own: the earliest idle pooled
// source takes the clip. The pool lives on one scene object (a scene load destroys it; the next
// request builds a new one). It holds at most 32 flat and 32 positioned sources: with all of them
// playing, the one started longest ago is taken over (warned once per pool).
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
using AudioSourceList = System::Collections::Generic::List<qv::Ref<TarvoEngine::AudioSource>>;
using StartList = System::Collections::Generic::List<int64_t>;
#define GAME_SOUND_POOL_STATICS(F)                                                                                     \
    F(private, qv::Ref<TarvoEngine::GameObject>, s_Root, )                                                             \
    F(private, qv::Ref<AudioSourceList>, s_Flat, )                                                                     \
    F(private, qv::Ref<AudioSourceList>, s_Positioned, )                                                               \
    F(private, qv::Ref<StartList>, s_FlatStarts, )                                                                     \
    F(private, qv::Ref<StartList>, s_PositionedStarts, )                                                               \
    F(private, int64_t, s_Plays, )                                                                                     \
    F(private, bool, s_Warned, )
class SoundPool final : public System::Object
{
    QV_CLASS(SoundPool, System::Object)
    QV_STATICS(SoundPool, GAME_SOUND_POOL_STATICS)
  public:
    static constexpr int32_t kMaxSources = 32;

    // On an idle flat source; answers the source (no caller needs it).
    static qv::Ref<TarvoEngine::AudioSource> PlayClip(qv::Ref<TarvoEngine::AudioClip> clip,
                                                      qv::Ref<TarvoEngine::Audio::AudioMixerGroup> group, float volume);
    // Moves an idle positioned source's object there; the sound is not panned (spatial blend 0).
    static void PlayClipAt(qv::Ref<TarvoEngine::AudioClip> clip, qv::Ref<TarvoEngine::Audio::AudioMixerGroup> group,
                           TarvoEngine::Vector3 position, float volume);
    // A looping source of the clip on an item's own object, not playing; null without a clip.
    static qv::Ref<TarvoEngine::AudioSource> AddLoopSource(qv::Ref<TarvoEngine::GameObject> on,
                                                           qv::Ref<TarvoEngine::AudioClip> clip, float volume = 1.0f);
    // The pool's object, or null before the first request (tests).
    static qv::Ref<TarvoEngine::GameObject> Root() { return S().s_Root; }

  private:
    static void EnsureRoot();
    static qv::Ref<TarvoEngine::AudioSource> MakeSource(bool positioned);
    static qv::Ref<TarvoEngine::AudioSource> Take(bool positioned);
    static void Play(qv::Ref<TarvoEngine::AudioSource> source, qv::Ref<TarvoEngine::AudioClip> clip,
                     qv::Ref<TarvoEngine::Audio::AudioMixerGroup> group, float volume);
};
#undef GAME_SOUND_POOL_STATICS
} // namespace Game
