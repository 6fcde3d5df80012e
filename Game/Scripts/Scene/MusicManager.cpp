/*
 * Plays mood loops and an intro followed by a theme through audio sources that Awake adds to the
 * manager's own object. Awake makes one mood source per entry of tracks, in the same order, so one
 * index serves tracks, sources and current. SwitchMood and PlayTheme mostly record what should be
 * heard in current and mode. Update then moves the volumes toward that choice frame by frame,
 * starts the selected mood, fades out what is no longer wanted and starts the theme once the intro
 * has ended.
 */
#include "Game/Scripts/Scene/MusicManager.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE_FULL(Game::MusicTrack, "", "Track", &Game::MusicManager::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::MusicManager, "", "MusicManager")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Audio/Music Manager");
    t.Method<&MusicManager::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&MusicManager::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&MusicManager::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&MusicManager::Create>("Create");
    t.Method<&MusicManager::SwitchMood>("SwitchMood");
    t.Method<&MusicManager::SwitchMoodStopOthers>("SwitchMoodStopOthers");
    t.Method<&MusicManager::PlayTheme>("PlayTheme");
    t.Method<&MusicManager::FadeOut>("FadeOut");
}

namespace Game
{
namespace
{
qv::Ref<TarvoEngine::AudioSource> AddMusicSource(qv::Ref<TarvoEngine::GameObject> host,
                                                 qv::Ref<TarvoEngine::AudioClip> clip, bool loop)
{
    qv::Ref<TarvoEngine::AudioSource> source = host->AddComponent<TarvoEngine::AudioSource>();
    source->set_clip(clip);
    source->set_loop(loop);
    // Starting is left to PlayTheme and Update, which set the volume before they call Play.
    source->set_playOnAwake(false);
    return source;
}

// A frame's share of a fade; a fade time that is not above 0 (0 or NaN from a prefab) fades at once
// instead of turning the volume into NaN.
float FadeStep(float fadeTime)
{
    return fadeTime > 0.0f ? TarvoEngine::Time::get_deltaTime() / fadeTime : 1.0f;
}

// A null source counts as silent, so callers can pass one without a check of their own.
bool IsMusicPlaying(const qv::Ref<TarvoEngine::AudioSource>& source)
{
    return source && source->get_isPlaying();
}
} // namespace

void MusicManager::Create(qv::Ref<MusicManager> prefab)
{
    // Awake of the new object records the instance; nothing is stored here.
    if (!S().s_Instance)
        TarvoEngine::Object::Instantiate(prefab);
}

void MusicManager::Awake()
{
    TarvoEngine::Object::DontDestroyOnLoad(get_gameObject());
    S().s_Instance = this;
    mode = kModeNone;
    qv::Ref<TarvoEngine::GameObject> host = get_gameObject();
    for (int32_t i = 0; i < tracks->get_Count(); ++i)
    {
        // A null track still gets a source, without a clip, because skipping it would shift the
        // later indices against tracks.
        qv::Ref<Track> track = tracks->get_Item(i);
        sources->Add(AddMusicSource(host, track ? track->clip : nullptr, true));
    }
    introSource = AddMusicSource(host, introClip, false);
    themeSource = AddMusicSource(host, themeClip, true);
}

void MusicManager::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void MusicManager::SwitchMood(qv::Ref<System::String> name)
{
    int32_t found = -1;
    // The first match wins when two tracks share a name, and null entries are passed over.
    for (int32_t i = 0; i < tracks->get_Count() && found < 0; ++i)
        if (qv::Ref<Track> track = tracks->get_Item(i); track && qv::StringEquals(track->name, name))
            found = i;
    GameDebug::Assert(found >= 0, System::String::Concat(GraphRuntimeLiterals::MusicUnknownMood(),
                                                         name ? name : System::String::Empty()));
    // The sources are counted too, because a track added after Awake has no source to switch to.
    if (found >= 0 && found != current && found < sources->get_Count())
    {
        // The first mood has no predecessor, so there is no position to carry over.
        if (current >= 0)
        {
            qv::Ref<TarvoEngine::AudioSource> from = sources->get_Item(current);
            qv::Ref<TarvoEngine::AudioSource> to = sources->get_Item(found);
            if (from && to)
            {
                // The moods loop: a position past the new clip's end is carried round it.
                float time = from->get_time();
                qv::Ref<TarvoEngine::AudioClip> clip = to->get_clip();
                const float length = clip ? clip->get_length() : 0.0f;
                // With a position of 130 s and a clip of 60 s the new mood starts at 10 s. A
                // missing clip has length 0 and skips this, as fmod by 0 gives NaN.
                if (length > 0.0f && time >= length)
                    time = std::fmod(time, length);
                to->set_time(time);
            }
        }
        current = found;
    }
    // This is set for an unknown name as well: the track selected earlier comes back after the
    // theme, and with none selected Update just fades everything out.
    mode = kModeMood;
}

void MusicManager::SwitchMoodStopOthers(qv::Ref<System::String> name)
{
    // The switch has to come first, because the loop spares whatever current holds afterwards.
    SwitchMood(name);
    for (int32_t i = 0; i < sources->get_Count(); ++i)
        if (i != current && IsMusicPlaying(sources->get_Item(i)))
            sources->get_Item(i)->Stop();
}

void MusicManager::PlayTheme()
{
    if (mode == kModeTheme)
        return;
    if (introSource)
    {
        // Mood music still sounds (and fades out) under an intro that fades in.
        introSource->set_volume(mode == kModeMood ? 0.0f : 1.0f);
        introSource->set_time(0.0f);
        introSource->Play();
    }
    // The mode changes last, because the intro's starting volume depends on the mode being left.
    mode = kModeTheme;
}

void MusicManager::FadeOut(qv::Ref<TarvoEngine::AudioSource> source, float fadeTime)
{
    if (!IsMusicPlaying(source))
        return;
    // The fall is linear and takes one call per frame: a 3 s fade at 0.02 s per frame lowers the
    // volume by about 0.0067, so full volume lasts about 150 frames.
    const float volume = source->get_volume() - FadeStep(fadeTime);
    if (volume <= 0.0f)
    {
        source->set_volume(0.0f);
        source->Stop();
        return;
    }
    source->set_volume(volume);
}

void MusicManager::Update()
{
    const float step = FadeStep(moodFadeTime);
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::AudioSource> source = sources->get_Item(i);
        if (!source)
            continue;
        if (i == current && mode == kModeMood)
        {
            // Only a stopped source restarts from 0. One still fading out from an earlier switch
            // climbs again from the volume it has.
            if (!source->get_isPlaying())
            {
                source->set_volume(0.0f);
                source->Play();
            }
            source->set_volume(std::min(source->get_volume() + step, 1.0f));
        }
        else
            FadeOut(source, moodFadeTime);
    }
    if (mode != kModeTheme)
    {
        // Leaving the theme fades both of its sources, as either the intro or the loop may be
        // sounding.
        FadeOut(themeSource, themeFadeTime);
        FadeOut(introSource, themeFadeTime);
        return;
    }
    if (!introSource)
        return;
    qv::Ref<TarvoEngine::AudioClip> intro = introSource->get_clip();
    const float introTime = introSource->get_time();
    // A finished intro may report its full length or a position reset to 0, so both count as the
    // end. One stopped midway does not, and a missing clip is judged by the 0 alone.
    const bool introEnded =
        !introSource->get_isPlaying() && ((intro && introTime >= intro->get_length()) || introTime == 0.0f);
    // The playing check keeps later frames from starting the theme again while the intro still
    // reads as ended.
    if (introEnded && themeSource && !themeSource->get_isPlaying())
    {
        themeSource->set_volume(1.0f);
        themeSource->Play();
        return;
    }
    // An intro begun over mood music rises at the mood fade rate, in step with the mood fading
    // out.
    if (introSource->get_volume() < 1.0f)
        introSource->set_volume(std::clamp(introSource->get_volume() + step, 0.0f, 1.0f));
}
} // namespace Game
