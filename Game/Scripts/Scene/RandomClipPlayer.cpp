/*
 * Runs pauses and playback from one float: a countdown above zero is a pause running down, and -1
 * marks that a clip was asked for. Update moves between the two phases, and PlayRandomClip draws
 * from the array that clipGroup selects. Start has to run first, since it creates the audio source
 * and draws the first pause. SetClipGroup and LoadState change only the index, so neither cuts off
 * a sound nor alters a pause.
 */
#include "Game/Scripts/Scene/RandomClipPlayer.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <string>

QV_DEFINE_NESTED_TYPE(Game::RandomClipPlayerState, Game::RandomClipPlayer, "State") {}
QV_DEFINE_TYPE(Game::RandomClipPlayer, "", "RandomClipPlayer")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Audio/RandomClipPlayer");
    t.Method<&RandomClipPlayer::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&RandomClipPlayer::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&RandomClipPlayer::SetClipGroup>("SetClipGroup");
    t.Method<&RandomClipPlayer::Restart>("Restart");
}

namespace Game
{
void RandomClipPlayer::Start()
{
    countdown = TarvoEngine::Random::Range(minDelay, maxDelay);
    clipGroup = 0;
    source = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
    source->set_loop(false);
    source->set_playOnAwake(false);
    source->set_volume(volume);
}

// With a countdown of 0.01 and a frame of 0.02 the difference is -0.01, so the marker is set and a
// clip plays. Later frames return early while it sounds. The first frame after it ends draws, say,
// 7 and takes its own 0.02 off at once, leaving 6.98.
void RandomClipPlayer::Update()
{
    float x = countdown;
    if (x < 0.0f)
    {
        if (qv::IsLive(source.get()) && source->get_isPlaying())
            return;
        x = TarvoEngine::Random::Range(minDelay, maxDelay);
        countdown = x;
    }
    // A pause that ran out exactly (or one of 0) plays too: a countdown left at 0 would never play
    // again.
    countdown = x - TarvoEngine::Time::get_deltaTime();
    if (countdown > 0.0f)
        return;
    // Negative while the clip plays.
    countdown = -1.0f;
    // Has to follow the marker: for an empty group PlayRandomClip calls Restart, and writing -1
    // afterwards would wipe out the new pause.
    PlayRandomClip();
}

void RandomClipPlayer::PlayRandomClip()
{
    if (!qv::IsLive(source.get()))
        return;
    qv::Ref<AudioClipArray> group = clipGroup == 0   ? clips0
                                    : clipGroup == 1 ? clips1
                                    : clipGroup == 2 ? clips2
                                                     : nullptr;
    if (clipGroup >= 0 && clipGroup < S().GroupCount)
    {
        if (group.IsNull() || group->Length() == 0)
        {
            // Nothing to play: the next pause starts now.
            Restart();
            return;
        }
        // The index relies on the integer Range leaving out its upper bound, as Length itself is
        // one past the last clip.
        source->set_clip(group->Data()[TarvoEngine::Random::Range(0, group->Length())]);
    }
    source->Play();
}

void RandomClipPlayer::SetClipGroup(int32_t index)
{
    const int32_t count = S().GroupCount;
    if (index < 0 || index >= count)
    {
        // The assertion is silent on the player's platform; the warning shows the clamp there.
        qv::Ref<System::String> message =
            System::String::FromUtf8("RandomClipPlayer: clip group " + std::to_string(index) + " of " +
                                     std::to_string(count) + " on " + get_gameObject()->get_name()->ToUtf8());
        GameDebug::Assert(false, message);
        GameDebug::Warn(message, get_gameObject());
    }
    // With three groups, -1 becomes 0 and 5 becomes 2.
    clipGroup = std::clamp(index, 0, count - 1);
}

// Called during a clip, this replaces the -1 marker, so Update counts the new pause down without
// waiting for the clip to end.
void RandomClipPlayer::Restart()
{
    countdown = TarvoEngine::Random::Range(minDelay, maxDelay);
}

qv::Ref<SavedState> RandomClipPlayer::CreateState()
{
    return qv::New<State>();
}

void RandomClipPlayer::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record))
        s->clipGroup = clipGroup;
}

// A record that is null or of another type leaves the current group alone.
void RandomClipPlayer::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    const int32_t count = S().GroupCount;
    if (s->clipGroup < 0 || s->clipGroup >= count)
    {
        qv::Ref<System::String> message =
            System::String::FromUtf8("RandomClipPlayer: a saved clip group " + std::to_string(s->clipGroup) + " of " +
                                     std::to_string(count) + " on " + get_gameObject()->get_name()->ToUtf8());
        GameDebug::Assert(false, message);
        GameDebug::Warn(message, get_gameObject());
    }
    clipGroup = std::clamp(s->clipGroup, 0, count - 1);
}
} // namespace Game

#include "Game/Scripts/Scene/RandomClipPlayer.api.inc"
