#pragma once
// A panel of push keys that latch down when pressed and pop up when pressed again. When as many
// keys are down as the solution has, the panel checks them: with the solution made available and
// exactly its keys down (any order) the panel is solved; otherwise every pressed key pops up with
// the wrong sound. Touches on the panel's own receiver are hit-tested against the keys' colliders
// in list order; a touch that meets none drives the camera. The keypad's Start leaves the base's
// start-up alone (no hint registration, the collider as the scene stored it).
// The check is written once for the family: a subclass says when an entry is complete, whether it
// is the solution, whether it may solve, and what a rejected entry does.
#include "Game/Camera/TouchInterface.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/Physics.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_KEYPAD_STATE_FIELDS(F) F(public, bool, solutionAvailable, )
// Written as "PuzzleItemKeypad.State".
class PuzzleItemKeypadState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemKeypadState, PuzzleItemState)
    QV_FIELDS(PuzzleItemKeypadState, GAME_PUZZLE_ITEM_KEYPAD_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_KEYPAD_STATE_FIELDS

using KeypadKeyList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Component>>;

#define GAME_PUZZLE_ITEM_KEYPAD_FIELDS(F)                                                                              \
    F(public, qv::Ref<KeypadKeyList>, keys, qv::New<KeypadKeyList>())                                                  \
    F(public, qv::Ref<KeypadKeyList>, solution, qv::New<KeypadKeyList>())                                              \
    F(public, TarvoEngine::Vector3, pressDirection, )                                                                  \
    F(public, float, pressDepth, )                                                                                     \
    F(public, bool, solutionAvailable, )                                                                               \
    F(public, qv::Ref<TarvoEngine::AudioClip>, pressSound, )                                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, releaseSound, )                                                         \
    F(public, qv::Ref<TarvoEngine::AudioClip>, correctSound, )                                                         \
    F(public, qv::Ref<TarvoEngine::AudioClip>, wrongSound, )                                                           \
    F(public_nonserialized, qv::Ref<KeypadKeyList>, pressedKeys, )                                                     \
    F(public_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )
class PuzzleItemKeypad : public PuzzleItem
{
    QV_CLASS(PuzzleItemKeypad, PuzzleItem)
    QV_FIELDS(PuzzleItemKeypad, GAME_PUZZLE_ITEM_KEYPAD_FIELDS)
  public:
    using State = PuzzleItemKeypadState;

    void SetSolutionAvailable() { solutionAvailable = true; }
    // The pressed list and the receiver; a key entry that is empty or has no collider is reported
    // once (naming its object) and is never hit.
    void Start();
    // The first key whose collider the touch's ray meets is pressed; none hit: OnKeysMissed.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // A down key pops up (no check); an up key goes down, the check runs, then the press sound.
    void PressKey(qv::Ref<TarvoEngine::Component> key);
    void CheckSolution();
    bool IsKeyDown(const qv::Ref<TarvoEngine::Component>& key) const;

    qv::Ref<SavedState> CreateState() override;
    // The base record, then solutionAvailable when the record is the keypad's own.
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  protected:
    virtual bool IsEntryComplete();
    // Every solution key is down.
    virtual bool IsSolutionEntered();
    virtual bool CanSolve() { return solutionAvailable; }
    // Every pressed key pops up, the list empties, the wrong sound plays.
    virtual void RejectEntry();
    // The touch goes on to the camera's receiver.
    virtual void OnKeysMissed(qv::Ref<TouchInfo> touch);
    void StartKeys();
    static void PlaySound(const qv::Ref<TarvoEngine::AudioClip>& clip);

  private:
    // Moved by direction x pressDepth, its first animation state played forwards or back from its end.
    void MoveKey(const qv::Ref<TarvoEngine::Component>& key, bool down);
    qv::Ref<TarvoEngine::Collider> KeyCollider(const qv::Ref<TarvoEngine::Component>& key) const;
};
#undef GAME_PUZZLE_ITEM_KEYPAD_FIELDS
} // namespace Game
