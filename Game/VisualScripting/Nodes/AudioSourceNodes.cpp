/*
 * Starts, tracks and stops sounds on engine audio sources for the graph's nodes. A node with a
 * Finished event keeps a list of sources: Play adds to it, Stop and UpdateVolume act on what it
 * holds, and Update polls it. The helpers in the unnamed namespace do the shared work, so the
 * nodes differ mainly in whether they borrow a target's source or add one of their own. Stop
 * leaves the list as it is; the next Update drops the stopped sources and raises Finished, so
 * Update must keep being called for the event to arrive and for added sources to be destroyed.
 */
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

// The empty body means these types carry no further metadata. The class lists come from the
// header, so a node is defined here by being listed there.
#define GAME_DEFINE_AUDIO_NODE_(Name)                                                                                  \
    QV_DEFINE_TYPE(Game::Name, "", #Name) {}
GAME_AUDIO_SOURCE_NODE_CLASSES(GAME_DEFINE_AUDIO_NODE_)
#undef GAME_DEFINE_AUDIO_NODE_
#define GAME_DEFINE_AUDIO_HANDLER_(Name) QV_DEFINE_NESTED_DELEGATE(Game::Name::Handler, "", "Handler", Game::Name)
GAME_AUDIO_SOURCE_NODE_HANDLERS(GAME_DEFINE_AUDIO_HANDLER_)
#undef GAME_DEFINE_AUDIO_HANDLER_

namespace Game
{
namespace
{
// The target's source; a warning naming the target when it has none.
qv::Ref<TarvoEngine::AudioSource> SourceOf(qv::Ref<TarvoEngine::GameObject> target, const char16_t* node)
{
    qv::Ref<TarvoEngine::AudioSource> source = target->GetComponent<TarvoEngine::AudioSource>();
    // A missing source is reported but not fatal: callers get null and go on with the next target.
    if (!source)
        GraphRuntime::Log(
            System::String::Concat(System::String::FromUtf16(node), target->get_name(), QV_STR(u" has no AudioSource")),
            1);
    return source;
}

// Calls `act` with the source of each live target that has one; the others are skipped (those
// without a source with a warning naming the node).
template <class Act> void ForEachTargetSource(qv::Ref<GameObjectArray> targets, const char16_t* node, Act act)
{
    const int32_t n = targets->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = targets->Data()[i];
        if (!entry)
            continue;
        if (qv::Ref<TarvoEngine::AudioSource> source = SourceOf(entry, node))
            act(source);
    }
}

// Drops the sources that stopped or whose objects are gone, destroying the stopped ones when the
// node owns them; true when this emptied the list.
bool DropStopped(qv::Ref<AudioSourceList> sources, bool destroy)
{
    // An empty list must answer false, otherwise Update would raise Finished on each call while
    // nothing plays. With two sources ending one after the other, the calls give false, then true
    // once, then false again.
    if (sources->get_Count() == 0)
        return false;
    for (int32_t i = 0; i < sources->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::AudioSource> source = sources->get_Item(i);
        if (source && source->get_isPlaying())
            continue;
        // Destroys the source component alone, not the object that carries it.
        if (destroy && source)
            TarvoEngine::Object::Destroy(source);
        // Removal shifts later entries down, so the index steps back to test the one that moved
        // in. With A playing and B and C stopped, B goes at index 1, then C is found at index 1
        // and goes too.
        sources->RemoveAt(i);
        --i;
    }
    return sources->get_Count() == 0;
}

// Entries stay listed after being stopped, which is what lets the next DropStopped see the list
// become empty and report it.
void StopAll(qv::Ref<AudioSourceList> sources)
{
    for (int32_t i = 0; i < sources->get_Count(); ++i)
        if (qv::Ref<TarvoEngine::AudioSource> source = sources->get_Item(i))
            source->Stop();
}

// Reaches only sources still listed; ones already dropped by an earlier Update are not touched.
void SetVolumeAll(qv::Ref<AudioSourceList> sources, float volume)
{
    for (int32_t i = 0; i < sources->get_Count(); ++i)
        if (qv::Ref<TarvoEngine::AudioSource> source = sources->get_Item(i))
            source->set_volume(volume);
}

// A fresh source on `target` playing the clip.
qv::Ref<TarvoEngine::AudioSource> AddPlayingSource(qv::Ref<TarvoEngine::GameObject> target,
                                                   qv::Ref<TarvoEngine::AudioClip> clip, float volume, bool loop)
{
    // Each call adds another component, so repeated plays on one object can overlap instead of
    // cutting each other off.
    qv::Ref<TarvoEngine::AudioSource> source = target->AddComponent<TarvoEngine::AudioSource>();
    source->set_clip(clip);
    source->set_volume(volume);
    source->set_loop(loop);
    // Playback starts last, so that clip, volume and loop are already in place when it begins.
    source->Play();
    return source;
}

// Draws entries until a live one comes up; null (and no draw) when none is live.
template <class T> qv::Ref<T> PickLive(qv::Ref<qv::Array<qv::Ref<T>>> entries)
{
    // This scan is what lets the draw loop end: without one live entry it would spin forever.
    const int32_t n = entries->Length();
    bool any = false;
    for (int32_t i = 0; i < n && !any; ++i)
        any = static_cast<bool>(entries->Data()[i]);
    if (!any)
        return nullptr;
    for (;;)
    {
        // The index is redrawn rather than moved to a neighbour, so live entries keep equal
        // chances. With null, A, null, B, draws of 0 or 2 are thrown away, and A and B remain
        // equally likely.
        qv::Ref<T> entry = entries->Data()[TarvoEngine::Random::Range(0, n)];
        if (entry)
            return entry;
    }
}
} // namespace

void PlayAudioSourceNode::Play(qv::Ref<GameObjectArray> target, qv::Ref<TarvoEngine::AudioClip> audioClip)
{
    ForEachTargetSource(target, u"Play AudioSource: ",
                        [&](qv::Ref<TarvoEngine::AudioSource> source)
                        {
                            // Without a clip input the source plays whatever clip it already has.
                            // A given clip replaces the source's own and stays there afterwards.
                            if (audioClip)
                                source->set_clip(audioClip);
                            source->Play();
                            // Playing the same source twice lists it twice; both entries drop in
                            // the same Update once it stops, so Finished still comes once.
                            playing->Add(source);
                        });
}

void PlayAudioSourceNode::Stop(qv::Ref<GameObjectArray> target, qv::Ref<TarvoEngine::AudioClip> audioClip)
{
    // Stops what this node started earlier, even if the target input has changed since; the
    // targets passed now are stopped as well.
    StopAll(playing);
    ForEachTargetSource(target, u"Play AudioSource: ",
                        [&](qv::Ref<TarvoEngine::AudioSource> source)
                        {
                            if (audioClip)
                                source->set_clip(audioClip);
                            source->Stop();
                        });
}

void PlayAudioSourceNode::Update()
{
    // The sources belong to the targets, so they are only forgotten here, not destroyed.
    if (DropStopped(playing, false))
        RaiseEvent(Finished, this);
}

void PlayAudioSourceOneShotNode::In(qv::Ref<GameObjectArray> target, qv::Ref<TarvoEngine::AudioClip> audioClip)
{
    // One-shots are not listed, so this node has no way to stop them or to tell when they end. The
    // source's clip is a fallback and is not replaced.
    ForEachTargetSource(target, u"Play AudioSource (One Shot): ",
                        [&](qv::Ref<TarvoEngine::AudioSource> source)
                        { source->PlayOneShot(audioClip ? audioClip : source->get_clip(), source->get_volume()); });
}

void PlaySoundNode::Play(qv::Ref<TarvoEngine::AudioClip> audioClip, qv::Ref<GameObjectArray> target, float volume,
                         bool loop)
{
    const int32_t n = target->Length();
    if (n == 0 || !audioClip)
        return;
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = target->Data()[i];
        // Unlike the nodes that skip missing targets, a null entry throws here. Sources added for
        // earlier entries are already playing and listed, so Update still cleans them up.
        if (entry.IsNull())
            qv::ThrowNullReference();
        created->Add(AddPlayingSource(entry, audioClip, volume, loop));
    }
}

void PlaySoundNode::UpdateVolume(qv::Ref<TarvoEngine::AudioClip>, qv::Ref<GameObjectArray>, float volume, bool)
{
    SetVolumeAll(created, volume);
}

void PlaySoundNode::Stop(qv::Ref<TarvoEngine::AudioClip>, qv::Ref<GameObjectArray>, float, bool)
{
    StopAll(created);
}

void PlaySoundNode::Update()
{
    // These sources were added by this node, so it also destroys them; otherwise each play would
    // leave a component behind on its target.
    if (DropStopped(created, true))
        RaiseEvent(Finished, this);
}

void PlaySoundRandomNode::Play(qv::Ref<AudioClipArray> audioClips, qv::Ref<GameObjectArray> targets, float volume,
                               bool loop, qv::Ref<TarvoEngine::GameObject>& chosenTargetOut,
                               qv::Ref<TarvoEngine::AudioClip>& chosenClipOut)
{
    const int32_t clipCount = audioClips->Length();
    const int32_t targetCount = targets->Length();
    if (clipCount > 0 && targetCount > 0)
    {
        // Target and clip are drawn independently, and the clip is drawn even when no target was
        // live. Each remembered choice is replaced only by a successful pick, so one may be
        // updated without a sound starting.
        qv::Ref<TarvoEngine::GameObject> pickedTarget = PickLive(targets);
        if (pickedTarget)
            chosenTarget = pickedTarget;
        qv::Ref<TarvoEngine::AudioClip> pickedClip = PickLive(audioClips);
        if (pickedClip)
            chosenClip = pickedClip;
        if (pickedTarget && pickedClip)
            created->Add(AddPlayingSource(pickedTarget, pickedClip, volume, loop));
        else
            GraphRuntime::Log(QV_STR(u"Play Sound (Random): no live target or clip to choose from"), 1);
    }
    // Outputs are written on every normal return, also for empty arrays, and then repeat the last
    // successful choices, or null if there were none.
    chosenTargetOut = chosenTarget;
    chosenClipOut = chosenClip;
}

void PlaySoundRandomNode::UpdateVolume(qv::Ref<AudioClipArray>, qv::Ref<GameObjectArray>, float volume, bool,
                                       qv::Ref<TarvoEngine::GameObject>& chosenTargetOut,
                                       qv::Ref<TarvoEngine::AudioClip>& chosenClipOut)
{
    SetVolumeAll(created, volume);
    chosenTargetOut = chosenTarget;
    chosenClipOut = chosenClip;
}

void PlaySoundRandomNode::Stop(qv::Ref<AudioClipArray>, qv::Ref<GameObjectArray>, float, bool,
                               qv::Ref<TarvoEngine::GameObject>& chosenTargetOut,
                               qv::Ref<TarvoEngine::AudioClip>& chosenClipOut)
{
    StopAll(created);
    chosenTargetOut = chosenTarget;
    chosenClipOut = chosenClip;
}

void PlaySoundRandomNode::Update()
{
    if (DropStopped(created, true))
        RaiseEvent(Finished, this);
}

void SetActiveAudioListenerNode::In(qv::Ref<TarvoEngine::GameObject> target)
{
    qv::Ref<TarvoEngine::AudioListener> listener = target->GetComponent<TarvoEngine::AudioListener>();
    // Leaving before the loop keeps the current listeners enabled when the target has none to take
    // over.
    if (!listener)
        return;
    qv::Ref<System::Exception> failure = qv::Catch(
        [&]
        {
            qv::Ref<qv::Array<qv::Ref<TarvoEngine::AudioListener>>> all =
                TarvoEngine::Object::FindObjectsOfType<TarvoEngine::AudioListener>();
            const int32_t n = all->Length();
            // All are disabled first and the chosen one enabled last, because it can be among
            // those found and would otherwise be switched off again.
            for (int32_t i = 0; i < n; ++i)
                all->Data()[i]->set_enabled(false);
            listener->set_enabled(true);
        });
    // An exception from the switch ends here as a log entry and does not reach the caller.
    if (!failure.IsNull())
        GraphRuntime::Log(failure->get_Message(), 2);
}
} // namespace Game
