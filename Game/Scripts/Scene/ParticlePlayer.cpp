/*
 * Start, outside callers and LoadState all go through SetPlaying, so the particle systems and the
 * Playing flag change together, and SaveState need only copy the flag.
 */
#include "Game/Scripts/Scene/ParticlePlayer.h"

#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ParticlePlayerState, "", "ParticlePlayerState") {}
QV_DEFINE_TYPE(Game::ParticlePlayer, "", "ParticlePlayer")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Savers/Particle Player");
    t.Method<&ParticlePlayer::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ParticlePlayer::SetPlaying>("SetPlaying");
}

namespace Game
{
void ParticlePlayer::SetPlaying(bool on)
{
    if (!Systems.IsNull())
        for (int32_t i = 0; i < Systems->get_Count(); ++i)
        {
            qv::Ref<TarvoEngine::ParticleSystem> system = Systems->get_Item(i);
            if (!qv::IsLive(system.get()))
                continue;
            if (on)
                system->Play();
            else
                system->Stop();
        }
    // The choice is recorded even when the list is null or empty.
    Playing = on;
}

void ParticlePlayer::SaveState(qv::Ref<SavedState> record)
{
    // A record of another type casts to null and is left untouched.
    if (qv::Ref<State> s = qv::As<State>(record))
        s->Playing = Playing;
}

void ParticlePlayer::LoadState(qv::Ref<SavedState> record, int32_t)
{
    // Loading applies the choice to the systems instead of only setting the flag; the version is
    // not used.
    if (qv::Ref<State> s = qv::As<State>(record))
        SetPlaying(s->Playing);
}
} // namespace Game
