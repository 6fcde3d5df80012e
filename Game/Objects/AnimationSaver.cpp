/*
 * Remembers the latest play of each clip on an object, one entry per clip name. Record and Forget
 * both locate their entry through Find, a linear search by name, and RecordPlay lets a caller
 * record on another object without knowing whether it has a saver.
 */
#include "Game/Objects/AnimationSaver.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_TYPE(Game::SavedAnimationEntry, Game::AnimationSaver, "SavedAnimationEntry") {}
QV_DEFINE_TYPE(Game::AnimationSaver, "", "AnimationSaver")
{
    t.Method<&AnimationSaver::Record>("Record");
    t.Method<&AnimationSaver::Find>("Find");
    t.Method<&AnimationSaver::Forget>("Forget");
}

namespace Game
{
void AnimationSaver::Record(qv::Ref<System::String> clipName, bool forward, int32_t wrapMode)
{
    qv::Ref<SavedAnimationEntry> entry = Find(clipName);
    // A clip played again overwrites its entry in place; adding without this search would leave an
    // older entry that Find returns first.
    if (entry.IsNull())
    {
        entry = qv::New<SavedAnimationEntry>();
        entries->Add(entry);
    }
    entry->ClipName = clipName;
    entry->Forward = forward;
    entry->Loops = wrapMode == 2;
    // The end is stored as 1 or 0, not as the clip's length: a forward play ends at 1, a backward
    // one at 0, whether or not it loops.
    entry->EndTime = forward ? 1.0f : 0.0f;
}

qv::Ref<SavedAnimationEntry> AnimationSaver::Find(qv::Ref<System::String> clipName)
{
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

void AnimationSaver::Forget(qv::Ref<System::String> clipName)
{
    qv::Ref<SavedAnimationEntry> entry = Find(clipName);
    if (entry.IsNull())
    {
        // The placeholder keeps the warning readable when the name is null. The list is left
        // unchanged.
        TarvoEngine::Debug::LogWarning(System::String::Concat(QV_STR(u"AnimationSaver: no saved play of "),
                                                              clipName.IsNull() ? QV_STR(u"(none)") : clipName,
                                                              QV_STR(u" on "), get_gameObject()->get_name()));
        return;
    }
    entries->Remove(entry);
}
} // namespace Game
