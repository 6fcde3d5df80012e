#pragma once
// The per-object record of played clips, in least form so far: the entries and Record / Find
// (saving and restoring them wait for the saver's own record). RecordPlay is the play nodes' entry:
// it records on the target's saver and answers whether the target has one.
#include "Game/Scripts/Saving/SaveableBehaviour.h"

namespace Game
{
#define GAME_SAVED_ANIMATION_ENTRY_FIELDS(F)                                                                           \
    F(public, qv::Ref<System::String>, ClipName, )                                                                     \
    F(public, bool, Forward, )                                                                                         \
    F(public, bool, Loops, )                                                                                           \
    F(public, float, EndTime, )
class SavedAnimationEntry final : public System::Object
{
    QV_CLASS(SavedAnimationEntry, System::Object)
    QV_FIELDS(SavedAnimationEntry, GAME_SAVED_ANIMATION_ENTRY_FIELDS)
};
#undef GAME_SAVED_ANIMATION_ENTRY_FIELDS

using SavedAnimationEntryList = System::Collections::Generic::List<qv::Ref<SavedAnimationEntry>>;

#define GAME_ANIMATION_SAVER_FIELDS(F)                                                                                 \
    F(public, qv::Ref<SavedAnimationEntryList>, entries, qv::New<SavedAnimationEntryList>())
class AnimationSaver final : public SaveableBehaviour
{
    QV_CLASS(AnimationSaver, SaveableBehaviour)
    QV_FIELDS(AnimationSaver, GAME_ANIMATION_SAVER_FIELDS)
  public:
    // The entry of the clip (appended when new): direction, looping (wrap mode 2) and end time.
    void Record(qv::Ref<System::String> clipName, bool forward, int32_t wrapMode);
    qv::Ref<SavedAnimationEntry> Find(qv::Ref<System::String> clipName);
    // Records on the target's saver; false when the target has none.
    static bool RecordPlay(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> clipName, bool forward,
                           int32_t wrapMode);
    // Least form until its owner completes it.
    // Drops the clip's entry; without one, a warning names the clip and the object.
    void Forget(qv::Ref<System::String> clipName);
};
#undef GAME_ANIMATION_SAVER_FIELDS
} // namespace Game
