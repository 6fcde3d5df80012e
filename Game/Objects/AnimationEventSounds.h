#pragma once
// Sounds started by animation events, and a saved audio fade. AnimEventPlayClip and
// AnimEventPlayMultiClips play a clip only when the object's own animation runs the way the event
// asks (a lid closed by its opening clip played backwards stays silent); RandomEventSound plays one
// clip of a list. All go through the sound pool at volume 1 without a mixer group.
// AudioSourceFader fades one of its object's audio sources over a time and saves the fade with the
// room's progress; a saved record is outside data: non-finite values take their defaults, volumes
// are clamped to [0, 1] and the remaining time to >= 0, with one warning per bad record.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
// The direction filter of the animation-event components: whether the object's own Animation lets
// a play-forward (or, `backward`, a play-backward) event through. Enabled states only: a negative
// speed blocks forward, a positive one backward; speed 0, disabled states and no Animation block
// nothing.
bool AnimationDirectionAllows(qv::Ref<TarvoEngine::GameObject> gameObject, bool backward);

#define GAME_ANIM_EVENT_PLAY_CLIP_FIELDS(F) F(public, qv::Ref<TarvoEngine::AudioClip>, Clip, )
class AnimEventPlayClip final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(AnimEventPlayClip, TarvoEngine::GameBehaviour)
    QV_FIELDS(AnimEventPlayClip, GAME_ANIM_EVENT_PLAY_CLIP_FIELDS)
  public:
    void PlayForward() { Play(false); }
    void PlayBackward() { Play(true); }

  private:
    void Play(bool backward);
};
#undef GAME_ANIM_EVENT_PLAY_CLIP_FIELDS

using TarvoEngine::AudioClipArray;
using AudioClipList = System::Collections::Generic::List<qv::Ref<TarvoEngine::AudioClip>>;

#define GAME_ANIM_EVENT_PLAY_MULTI_CLIPS_FIELDS(F) F(public, qv::Ref<AudioClipArray>, Clips, )
class AnimEventPlayMultiClips final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(AnimEventPlayMultiClips, TarvoEngine::GameBehaviour)
    QV_FIELDS(AnimEventPlayMultiClips, GAME_ANIM_EVENT_PLAY_MULTI_CLIPS_FIELDS)
  public:
    // An index outside Clips is asserted (naming the object) and plays nothing.
    void PlayForward(int32_t index) { Play(index, false); }
    void PlayBackward(int32_t index) { Play(index, true); }

  private:
    void Play(int32_t index, bool backward);
};
#undef GAME_ANIM_EVENT_PLAY_MULTI_CLIPS_FIELDS

#define GAME_RANDOM_EVENT_SOUND_FIELDS(F) F(public, qv::Ref<AudioClipList>, Clips, )
class RandomEventSound final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RandomEventSound, TarvoEngine::GameBehaviour)
    QV_FIELDS(RandomEventSound, GAME_RANDOM_EVENT_SOUND_FIELDS)
  public:
    void PlayRandom();
};
#undef GAME_RANDOM_EVENT_SOUND_FIELDS

#define GAME_SAVED_FADE_FIELDS(F)                                                                                      \
    F(public, float, TargetVolume, )                                                                                   \
    F(public, float, Volume, 1.0f)                                                                                     \
    F(public, float, RemainingTime, )                                                                                  \
    F(public, bool, Playing, )                                                                                         \
    F(public, bool, Enabled, )
class AudioSourceFaderSavedFade final : public SavedState
{
    QV_CLASS(AudioSourceFaderSavedFade, SavedState)
    QV_FIELDS(AudioSourceFaderSavedFade, GAME_SAVED_FADE_FIELDS)
};
#undef GAME_SAVED_FADE_FIELDS

#define GAME_AUDIO_SOURCE_FADER_FIELDS(F)                                                                              \
    F(public, qv::Ref<TarvoEngine::AudioClip>, Clip, )                                                                 \
    F(public, float, targetVolume, )                                                                                   \
    F(public, float, remainingTime, )
class AudioSourceFader final : public SaveableBehaviour
{
    QV_CLASS(AudioSourceFader, SaveableBehaviour)
    QV_FIELDS(AudioSourceFader, GAME_AUDIO_SOURCE_FADER_FIELDS)
  public:
    using SavedFade = AudioSourceFaderSavedFade;
    // With Clip: the first source playing it, else null. Without: the only source (zero or
    // several are asserted, naming the count and the object, and answer null).
    qv::Ref<TarvoEngine::AudioSource> FindSource();
    void Awake();
    // A value that is not a number is asserted and the call ignored.
    void FadeTo(float volume, float seconds);
    // Linear in time; with no time left (also in a frame of dt 0) it lands and disables itself.
    void Update();
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_AUDIO_SOURCE_FADER_FIELDS
} // namespace Game
