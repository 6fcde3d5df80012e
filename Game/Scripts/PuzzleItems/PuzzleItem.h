#pragma once
// The base of every touchable puzzle mechanism: the solved flag and its events (raised once per
// transition), the interaction state (0 locked: collider off; 1 inactive: touches raise
// LockedTouch; 2 active: touches go to the item's TouchReceiver, hints offered), the hint data the
// hint manager asks for, the touch-acceptance test and the saved record. Subclasses react to the
// receiver's OnTouchAdded / OnTouchUpdate / OnTouchRemoved messages. Without a hint manager the
// hint operations do nothing; without the eyepiece controller the eyepiece counts as off.
#include "Game/Objects/HintManager.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemState.h"
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Ray.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_HINT_SET_FIELDS(F) F(public, qv::Ref<HintTextList>, hints, qv::New<HintTextList>())
// One alternative hint list.
class PuzzleItemHintSet final : public System::Object
{
    QV_CLASS(PuzzleItemHintSet, System::Object)
    QV_FIELDS(PuzzleItemHintSet, GAME_HINT_SET_FIELDS)
};
#undef GAME_HINT_SET_FIELDS

using PuzzleItemHintSetList = System::Collections::Generic::List<qv::Ref<PuzzleItemHintSet>>;
// The clips a puzzle item picks from (one at random, or one per event).
using AudioClipList = System::Collections::Generic::List<qv::Ref<TarvoEngine::AudioClip>>;

#define GAME_PUZZLE_ITEM_FIELDS(F)                                                                                     \
    F(protected, bool, solved, )                                                                                       \
    F(private_nonserialized, qv::Ref<Handler>, Solved, )                                                               \
    F(private_nonserialized, qv::Ref<Handler>, Unsolved, )                                                             \
    F(private_nonserialized, qv::Ref<Handler>, LockedTouch, )                                                          \
    F(protected, int32_t, state, )                                                                                     \
    F(public, bool, lockWhenSolved, )                                                                                  \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::AudioClip>>>, solveSounds, )                                      \
    F(public, bool, consumeTaps, )                                                                                     \
    F(public, int32_t, gogglesMode, )                                                                                  \
    F(public, qv::Ref<TarvoEngine::Transform>, facingReference, )                                                      \
    F(public, float, facingThreshold, )                                                                                \
    F(public, qv::Ref<HintTextList>, hints, qv::New<HintTextList>())                                                   \
    F(public, bool, hintAvailable, true)                                                                               \
    F(public, int32_t, hintLevel, 1)                                                                                   \
    F(public, int32_t, hintPriority, )                                                                                 \
    F(public, qv::Ref<PuzzleItemHintSetList>, hintSets, qv::New<PuzzleItemHintSetList>())                              \
    F(public, int32_t, hintSetIndex, -1)                                                                               \
    F(public, bool, multiTouch, )
class PuzzleItem : public SaveableBehaviour, public HintProvider
{
    QV_CLASS(PuzzleItem, SaveableBehaviour)
    GAME_NODE_HANDLER
    QV_FIELDS(PuzzleItem, GAME_PUZZLE_ITEM_FIELDS)
    GAME_NODE_EVENT(Solved)
    GAME_NODE_EVENT(Unsolved)
    GAME_NODE_EVENT(LockedTouch)
  public:
    using HintSet = PuzzleItemHintSet;

    bool get_IsSolved() const { return solved; }
    // Solved handlers still see the old state; then the lock (when asked) and the solve sounds.
    void Solve();
    void Unsolve();
    void MarkUnsolved() { Unsolve(); }
    // Without an event.
    void ClearSolved() { solved = false; }
    // A touch while inactive (the controller's call); a subclass may answer it too.
    virtual void RaiseLockedTouch();
    bool get_HasLockedTouchListeners() { return HasSubscribers(LockedTouch); }

    int32_t get_State() const { return state; }
    bool get_IsLocked() const { return state == 0; }
    bool get_IsActive() const { return state == 2; }
    // A change only: UpdateForState (old, true), then OnStateChanged.
    void SetState(int32_t newState);
    void UpdateForState(int32_t oldState, bool refreshHints);
    void Start();

    // Kept as it is while the item has no hints.
    void SetHintAvailable(bool available);
    // Past the end: asserted, and the last set (or the default list) is selected.
    void SetHintSet(int32_t index);
    int32_t get_HintSetIndex() const { return hintSetIndex; }
    bool get_HintAvailable() const { return hintAvailable; }
    void GetHintInfo(qv::Ref<HintInfo> info) override;

    virtual void OnStateChanged(int32_t newState);
    virtual void OnFaceFocusChanged(bool focused);
    // Facing test, then the eyepiece mode; queryKind is the caller's (0 tap, 1 two-finger hold,
    // 2 inventory drop, 4 new or moving touch).
    virtual bool CanTouch(TarvoEngine::Ray ray, int32_t queryKind);
    bool IsTouchSuppressed() const { return false; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A record with a state outside 0-2 or a hint-set index outside -1..sets-1 keeps the item as
    // it is and logs one error naming the save key.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    int32_t HintSetCount() const { return hintSets.IsNull() ? 0 : hintSets->get_Count(); }
    bool HasHints() const { return !hints.IsNull() && hints->get_Count() > 0; }
};
#undef GAME_PUZZLE_ITEM_FIELDS
// Items a compound watches or an item waits for.
using PuzzleItemList = System::Collections::Generic::List<qv::Ref<PuzzleItem>>;
} // namespace Game
