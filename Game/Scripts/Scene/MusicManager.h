#pragma once
// The background music: named looping mood tracks of which at most one is heard, switched with a
// cross-fade that carries the playback position over (the moods stay in step), and the front end's
// theme, a one-shot intro followed by a looping theme. One manager lives for the whole run.
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_MUSIC_TRACK_FIELDS(F)                                                                                     \
    F(public, qv::Ref<System::String>, name, )                                                                         \
    F(public, qv::Ref<TarvoEngine::AudioClip>, clip, )
class MusicTrack final : public System::Object
{
    QV_CLASS(MusicTrack, System::Object)
    QV_FIELDS(MusicTrack, GAME_MUSIC_TRACK_FIELDS)
};
#undef GAME_MUSIC_TRACK_FIELDS

using MusicTrackList = System::Collections::Generic::List<qv::Ref<MusicTrack>>;
using AudioSourceList = System::Collections::Generic::List<qv::Ref<TarvoEngine::AudioSource>>;

#define GAME_MUSIC_MANAGER_FIELDS(F)                                                                                   \
    F(public, qv::Ref<MusicTrackList>, tracks, qv::New<MusicTrackList>())                                              \
    F(private_nonserialized, qv::Ref<AudioSourceList>, sources, qv::New<AudioSourceList>())                            \
    F(private_nonserialized, int32_t, current, -1)                                                                     \
    F(public, qv::Ref<TarvoEngine::AudioClip>, introClip, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, themeClip, )                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, introSource, )                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, themeSource, )                                         \
    F(public, float, moodFadeTime, 3.0f)                                                                               \
    F(public, float, themeFadeTime, 6.0f)                                                                              \
    F(private_nonserialized, int32_t, mode, )
#define GAME_MUSIC_MANAGER_STATICS(F) F(private, qv::Ref<MusicManager>, s_Instance, )
class MusicManager final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MusicManager, TarvoEngine::GameBehaviour)
    QV_FIELDS(MusicManager, GAME_MUSIC_MANAGER_FIELDS)
    QV_STATICS(MusicManager, GAME_MUSIC_MANAGER_STATICS)
  public:
    using Track = MusicTrack;
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModeMood = 1;
    static constexpr int32_t kModeTheme = 2;

    static qv::Ref<MusicManager> get_Instance() { return S().s_Instance; }
    // Instantiates the prefab when no manager exists.
    static void Create(qv::Ref<MusicManager> prefab);
    // Selects the mood of that name (ordinal comparison) and asks for mood music; an unknown name is
    // asserted and keeps the selected track. A new mood starts where the current one is.
    void SwitchMood(qv::Ref<System::String> name);
    // SwitchMood, then every other playing mood source stops at once.
    void SwitchMoodStopOthers(qv::Ref<System::String> name);
    // Starts the intro (at full volume from silence, else from 0 fading in); the theme loops after
    // it. Nothing changes while the theme is on.
    void PlayTheme();
    // While the source plays its volume falls by a frame's share of the duration (all of it for a
    // duration that is not above 0); at 0 it stops.
    static void FadeOut(qv::Ref<TarvoEngine::AudioSource> source, float fadeTime);

    void Awake();
    void Update();
    void OnDestroy();

    int32_t get_Current() const { return current; }
    int32_t get_Mode() const { return mode; }
    qv::Ref<AudioSourceList> get_Sources() const { return sources; }
    qv::Ref<TarvoEngine::AudioSource> get_IntroSource() const { return introSource; }
    qv::Ref<TarvoEngine::AudioSource> get_ThemeSource() const { return themeSource; }
};
#undef GAME_MUSIC_MANAGER_FIELDS
#undef GAME_MUSIC_MANAGER_STATICS
} // namespace Game
