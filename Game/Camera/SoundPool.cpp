/*
 * Hands out audio sources from two lists, one flat and one positioned, each growing on demand up
 * to kMaxSources. A request goes through Take, which makes sure the pool exists, picks or makes a
 * source and stamps it with a start number, and then through Play, which sets the source up and
 * starts it. Each source list runs parallel to its start list, so an index must mean the same
 * source in both. AddLoopSource stands apart and leaves the pool's state alone.
 */
#include "Game/Camera/SoundPool.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::SoundPool, "", "SoundPool") {}

namespace Game
{
namespace
{
qv::Ref<System::String> RootName()
{
    return QV_STR(u"SoundPool");
}
qv::Ref<System::String> PositionedName()
{
    return QV_STR(u"SoundPool Positioned Source");
}
} // namespace

void SoundPool::EnsureRoot()
{
    Statics& s = S();
    if (s.s_Root)
        return;
    s.s_Root = TarvoEngine::GameObject::Create(RootName());
    s.s_Flat = qv::New<AudioSourceList>();
    s.s_Positioned = qv::New<AudioSourceList>();
    s.s_FlatStarts = qv::New<StartList>();
    s.s_PositionedStarts = qv::New<StartList>();
    // A new pool may warn again. s_Plays is not reset, which does no harm: start numbers are only
    // compared within one list, and these lists begin empty.
    s.s_Warned = false;
}

qv::Ref<TarvoEngine::AudioSource> SoundPool::MakeSource(bool positioned)
{
    qv::Ref<TarvoEngine::GameObject> root = S().s_Root;
    // Flat sources share the root object; a positioned one needs a child of its own, since
    // components on one object share its transform.
    if (!positioned)
        return root->AddComponent<TarvoEngine::AudioSource>();
    qv::Ref<TarvoEngine::GameObject> child = TarvoEngine::GameObject::Create(PositionedName());
    child->get_transform()->set_parent(root->get_transform());
    return child->AddComponent<TarvoEngine::AudioSource>();
}

qv::Ref<TarvoEngine::AudioSource> SoundPool::Take(bool positioned)
{
    EnsureRoot();
    Statics& s = S();
    qv::Ref<AudioSourceList> sources = positioned ? s.s_Positioned : s.s_Flat;
    qv::Ref<StartList> starts = positioned ? s.s_PositionedStarts : s.s_FlatStarts;
    const int32_t n = sources->get_Count();
    int32_t oldest = -1;
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::AudioSource> source = sources->get_Item(i);
        // Destroyed by some script: made again in its slot, so that no later request fails on it.
        if (!source)
        {
            source = MakeSource(positioned);
            sources->set_Item(i, source);
        }
        if (!source->get_isPlaying())
        {
            // The counter only rises, so a smaller start number means an earlier start.
            starts->set_Item(i, ++s.s_Plays);
            return source;
        }
        // With starts 7, 4, 9 and all three playing, oldest goes 0, 1, 1 and the second source is
        // chosen.
        if (oldest < 0 || starts->get_Item(i) < starts->get_Item(oldest))
            oldest = i;
    }
    if (n >= kMaxSources)
    {
        // A project choice: a bounded pool cuts the oldest sound short rather than grow forever.
        if (!s.s_Warned)
        {
            s.s_Warned = true;
            GameDebug::Warn(QV_STR(u"SoundPool: every source is playing; the oldest sound is cut short"), s.s_Root);
        }
        // The fresh stamp makes this source the newest, so the next request on a full pool cuts a
        // different one.
        starts->set_Item(oldest, ++s.s_Plays);
        return sources->get_Item(oldest);
    }
    qv::Ref<TarvoEngine::AudioSource> made = MakeSource(positioned);
    sources->Add(made);
    starts->Add(++s.s_Plays);
    return made;
}

void SoundPool::Play(qv::Ref<TarvoEngine::AudioSource> source, qv::Ref<TarvoEngine::AudioClip> clip,
                     qv::Ref<TarvoEngine::Audio::AudioMixerGroup> group, float volume)
{
    // A reused source still holds the settings of its last sound, so these are written on every
    // call.
    source->set_spatialBlend(0);
    source->set_outputAudioMixerGroup(group);
    source->set_clip(clip);
    source->set_volume(volume);
    source->Play();
}

qv::Ref<TarvoEngine::AudioSource> SoundPool::AddLoopSource(qv::Ref<TarvoEngine::GameObject> on,
                                                           qv::Ref<TarvoEngine::AudioClip> clip, float volume)
{
    if (clip.IsNull() || !qv::IsLive(on.get()))
        return nullptr;
    qv::Ref<TarvoEngine::AudioSource> source = on->AddComponent<TarvoEngine::AudioSource>();
    source->set_clip(clip);
    source->set_loop(true);
    source->set_playOnAwake(false);
    source->set_volume(volume);
    return source;
}

qv::Ref<TarvoEngine::AudioSource> SoundPool::PlayClip(qv::Ref<TarvoEngine::AudioClip> clip,
                                                      qv::Ref<TarvoEngine::Audio::AudioMixerGroup> group, float volume)
{
    qv::Ref<TarvoEngine::AudioSource> source = Take(false);
    Play(source, clip, group, volume);
    return source;
}

void SoundPool::PlayClipAt(qv::Ref<TarvoEngine::AudioClip> clip, qv::Ref<TarvoEngine::Audio::AudioMixerGroup> group,
                           TarvoEngine::Vector3 position, float volume)
{
    qv::Ref<TarvoEngine::AudioSource> source = Take(true);
    source->get_transform()->set_position(position);
    Play(source, clip, group, volume);
}
} // namespace Game
