#pragma once
// The per-object record of played legacy clips, saved and restored with a room's progress: the
// play nodes and the animation-event triggers tell it what they played (clip, direction, looping);
// a load puts every recorded clip back at the end it was heading for, or resumes it when it loops.
// The list is made in Awake, before the save system's first load of the object. Saved entries are
// outside data: an entry without a clip name is skipped (one warning a load), a null list loads as
// empty. RecordPlay is the play nodes' entry: it records on the target's saver and answers whether
// the target has one.
#include "Game/Scripts/Saving/SaveableBehaviour.h"

namespace Game
{
#define GAME_SAVED_ANIMATION_ENTRY_FIELDS(F)                                                                           \
    F(public, qv::Ref<System::String>, ClipName, )                                                                     \
    F(public, bool, Forward, )                                                                                         \
    F(public, bool, Loops, )                                                                                           \
    F(public, float, EndTime, )
// Written as "AnimationSaver.SavedAnimationEntry".
class SavedAnimationEntry final : public System::Object
{
    QV_CLASS(SavedAnimationEntry, System::Object)
    QV_FIELDS(SavedAnimationEntry, GAME_SAVED_ANIMATION_ENTRY_FIELDS)
};
#undef GAME_SAVED_ANIMATION_ENTRY_FIELDS

using SavedAnimationEntryList = System::Collections::Generic::List<qv::Ref<SavedAnimationEntry>>;

#define GAME_SAVED_ANIMATIONS_FIELDS(F) F(public, qv::Ref<SavedAnimationEntryList>, entries, )
// Written as "AnimationSaver.SavedAnimations": the saver's own list, not a copy.
class SavedAnimations final : public SavedState
{
    QV_CLASS(SavedAnimations, SavedState)
    QV_FIELDS(SavedAnimations, GAME_SAVED_ANIMATIONS_FIELDS)
};
#undef GAME_SAVED_ANIMATIONS_FIELDS

#define GAME_ANIMATION_SAVER_FIELDS(F) F(public, qv::Ref<SavedAnimationEntryList>, entries, )
class AnimationSaver final : public SaveableBehaviour
{
    QV_CLASS(AnimationSaver, SaveableBehaviour)
    QV_FIELDS(AnimationSaver, GAME_ANIMATION_SAVER_FIELDS)
  public:
    using SavedAnimations = Game::SavedAnimations;
    using SavedAnimationEntry = Game::SavedAnimationEntry;

    void Awake();
    // The entry of the clip (appended when new): direction, looping (wrap mode 2) and end time.
    void Record(qv::Ref<System::String> clipName, bool forward, int32_t wrapMode);
    // Removes the clip's entry; without one, a warning naming the clip and the object.
    void Forget(qv::Ref<System::String> clipName);
    qv::Ref<SavedAnimationEntry> Find(qv::Ref<System::String> clipName);
    // Records on the target's saver; false when the target has none.
    static bool RecordPlay(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> clipName, bool forward,
                           int32_t wrapMode);

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Adopts the saved list and restores each entry on the object's Animation: a looping clip
    // plays on at speed +1 or -1, any other stands stopped at its end time. An entry whose clip
    // the object lacks is skipped and kept.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    qv::Ref<SavedAnimationEntryList> List();
};
#undef GAME_ANIMATION_SAVER_FIELDS
} // namespace Game
