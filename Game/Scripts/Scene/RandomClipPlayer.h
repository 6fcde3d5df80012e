#pragma once
// Occasional one-shot sounds on its object: after a random pause a random clip of the selected
// group (one of GroupCount) plays; once it has finished a new pause is drawn, and so on while the
// component is enabled. Graphs switch the group (the clip playing finishes first); the group is
// part of the saved level state. An empty group plays nothing and draws a new pause.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/Scripts/Scene/RandomClipPlayer.api.h"
#include "Managed/TarvoEngine/Audio.h"

namespace Game
{
#define GAME_RANDOM_CLIP_PLAYER_STATE_FIELDS(F) F(public, int32_t, clipGroup, )
// Written as "RandomClipPlayer.State".
class RandomClipPlayerState final : public SavedState
{
    QV_CLASS(RandomClipPlayerState, SavedState)
    QV_FIELDS(RandomClipPlayerState, GAME_RANDOM_CLIP_PLAYER_STATE_FIELDS)
};
#undef GAME_RANDOM_CLIP_PLAYER_STATE_FIELDS

using TarvoEngine::AudioClipArray;

#define GAME_RANDOM_CLIP_PLAYER_FIELDS(F)                                                                              \
    F(public, qv::Ref<AudioClipArray>, clips0, )                                                                       \
    F(public, qv::Ref<AudioClipArray>, clips1, )                                                                       \
    F(public, qv::Ref<AudioClipArray>, clips2, )                                                                       \
    F(public, float, minDelay, 5.0f)                                                                                   \
    F(public, float, maxDelay, 10.0f)                                                                                  \
    F(public, float, volume, 1.0f)                                                                                     \
    F(public, int32_t, clipGroup, )                                                                                    \
    F(private_nonserialized, float, countdown, )                                                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, source, )
class RandomClipPlayer final : public SaveableBehaviour
{
    QV_CLASS(RandomClipPlayer, SaveableBehaviour)
    QV_FIELDS(RandomClipPlayer, GAME_RANDOM_CLIP_PLAYER_FIELDS)
    QV_API_Game_RandomClipPlayer public : using State = RandomClipPlayerState;

    void Start();
    void Update();
    // Asserted into 0..GroupCount-1, then clamped there.
    void SetClipGroup(int32_t index);
    int32_t get_ClipGroup() const { return clipGroup; }
    // A new pause, drawn from [minDelay, maxDelay].
    void Restart();
    float get_Countdown() const { return countdown; }
    qv::Ref<TarvoEngine::AudioSource> get_Source() const { return source; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A group outside 0..GroupCount-1 is asserted, warned about (naming the object) and clamped.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    void PlayRandomClip();
};
#undef GAME_RANDOM_CLIP_PLAYER_FIELDS
} // namespace Game
