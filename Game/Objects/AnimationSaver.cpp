#include "Game/Objects/AnimationSaver.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_TYPE(Game::SavedAnimationEntry, Game::AnimationSaver, "SavedAnimationEntry") {}
QV_DEFINE_NESTED_TYPE(Game::SavedAnimations, Game::AnimationSaver, "SavedAnimations") {}
QV_DEFINE_TYPE(Game::AnimationSaver, "", "AnimationSaver")
{
    t.Method<&AnimationSaver::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&AnimationSaver::Record>("Record");
    t.Method<&AnimationSaver::Forget>("Forget");
    t.Method<&AnimationSaver::Find>("Find");
}

namespace Game
{
void AnimationSaver::Awake()
{
    entries = qv::New<SavedAnimationEntryList>();
}

qv::Ref<SavedAnimationEntryList> AnimationSaver::List()
{
    // A saver recorded on before its Awake (made inactive) still keeps what it hears.
    if (entries.IsNull())
        entries = qv::New<SavedAnimationEntryList>();
    return entries;
}

void AnimationSaver::Record(qv::Ref<System::String> clipName, bool forward, int32_t wrapMode)
{
    qv::Ref<SavedAnimationEntry> entry = Find(clipName);
    if (entry.IsNull())
    {
        entry = qv::New<SavedAnimationEntry>();
        List()->Add(entry);
    }
    entry->ClipName = clipName;
    entry->Forward = forward;
    entry->Loops = wrapMode == 2;
    entry->EndTime = forward ? 1.0f : 0.0f;
}

void AnimationSaver::Forget(qv::Ref<System::String> clipName)
{
    qv::Ref<SavedAnimationEntry> entry = Find(clipName);
    if (entry.IsNull())
    {
        TarvoEngine::Debug::LogWarning(System::String::Concat(QV_STR(u"AnimationSaver: no saved clip "), clipName,
                                                              QV_STR(u" to forget on "), get_gameObject()->get_name()));
        return;
    }
    entries->Remove(entry);
}

qv::Ref<SavedAnimationEntry> AnimationSaver::Find(qv::Ref<System::String> clipName)
{
    if (entries.IsNull())
        return nullptr;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        qv::Ref<SavedAnimationEntry> entry = entries->get_Item(i);
        if (!entry.IsNull() && System::String::Equals(entry->ClipName, clipName))
            return entry;
    }
    return nullptr;
}

bool AnimationSaver::RecordPlay(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> clipName, bool forward,
                                int32_t wrapMode)
{
    qv::Ref<AnimationSaver> saver = target->GetComponent<AnimationSaver>();
    if (!qv::IsLive(saver.get()))
        return false;
    saver->Record(clipName, forward, wrapMode);
    return true;
}

qv::Ref<SavedState> AnimationSaver::CreateState()
{
    return qv::New<SavedAnimations>();
}

void AnimationSaver::SaveState(qv::Ref<SavedState> state)
{
    if (qv::Ref<SavedAnimations> saved = qv::As<SavedAnimations>(state); !saved.IsNull())
        saved->entries = List();
}

void AnimationSaver::LoadState(qv::Ref<SavedState> state, int32_t)
{
    qv::Ref<SavedAnimations> saved = qv::As<SavedAnimations>(state);
    if (saved.IsNull())
        return;
    // A record read back without its list holds no clips.
    entries = saved->entries.IsNull() ? qv::New<SavedAnimationEntryList>() : saved->entries;
    qv::Ref<TarvoEngine::Animation> anim = get_gameObject()->GetComponent<TarvoEngine::Animation>();
    bool warned = false;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        qv::Ref<SavedAnimationEntry> entry = entries->get_Item(i);
        if (entry.IsNull() || System::String::IsNullOrEmpty(entry->ClipName))
        {
            if (!warned)
                GameDebug::Warn(System::String::Concat(QV_STR(u"AnimationSaver: a saved entry without a clip name on "),
                                                       get_gameObject()->get_name()),
                                get_gameObject());
            warned = true;
            continue;
        }
        if (!qv::IsLive(anim.get()) || !qv::IsLive(anim->GetClip(entry->ClipName).get()))
            continue;
        qv::Ref<TarvoEngine::AnimationState> clipState = anim->get_Item(entry->ClipName);
        if (!qv::IsLive(clipState.get()))
            continue;
        if (entry->Loops)
        {
            clipState->set_speed(entry->Forward ? 1.0f : -1.0f);
            clipState->set_wrapMode(TarvoEngine::WrapMode::Loop);
            anim->Play(entry->ClipName);
            continue;
        }
        anim->Play(entry->ClipName);
        clipState->set_time(clipState->get_length() * entry->EndTime);
        anim->Sample();
        anim->Stop();
    }
}
} // namespace Game
