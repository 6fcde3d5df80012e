#pragma once
// Switches a list of particle systems on or off and keeps the choice in the saved level state: a
// load plays or stops them again.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/ParticleSystem.h"

namespace Game
{
#define GAME_PARTICLE_PLAYER_STATE_FIELDS(F) F(public, bool, Playing, )
class ParticlePlayerState final : public SavedState
{
    QV_CLASS(ParticlePlayerState, SavedState)
    QV_FIELDS(ParticlePlayerState, GAME_PARTICLE_PLAYER_STATE_FIELDS)
};
#undef GAME_PARTICLE_PLAYER_STATE_FIELDS

using ParticleSystemList = System::Collections::Generic::List<qv::Ref<TarvoEngine::ParticleSystem>>;

#define GAME_PARTICLE_PLAYER_FIELDS(F)                                                                                 \
    F(public, bool, PlayOnStart, )                                                                                     \
    F(public, qv::Ref<ParticleSystemList>, Systems, qv::New<ParticleSystemList>())                                     \
    F(public, bool, Playing, )
class ParticlePlayer final : public SaveableBehaviour
{
    QV_CLASS(ParticlePlayer, SaveableBehaviour)
    QV_FIELDS(ParticlePlayer, GAME_PARTICLE_PLAYER_FIELDS)
  public:
    using State = ParticlePlayerState;

    void Start() { SetPlaying(PlayOnStart); }
    // Plays or stops every listed system (a missing one is skipped), then records the choice.
    void SetPlaying(bool on);
    bool get_Playing() const { return Playing; }

    qv::Ref<SavedState> CreateState() override { return qv::New<State>(); }
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_PARTICLE_PLAYER_FIELDS
} // namespace Game
