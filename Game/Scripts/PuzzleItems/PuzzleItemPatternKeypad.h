#pragma once
// A set of hinged keys and an enter button. A touch on a key toggles it up or down; a touch on the
// enter button compares the down keys with the available patterns in order. A match turns every key
// down for `resultTime`, then resets them and raises SolutionEntered with the pattern's index; a
// mismatch tips every key to the error pose for as long and resets them silently. While locked the
// enter button only raises PressedWhileLocked (-1); while a result shows, and on a miss, touches go
// on to the camera's receiver. The keypad never solves itself. Keys and the enter button without a
// collider are reported once at Start and never hit.
#include "Game/Camera/TouchInterface.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/Physics.h"

namespace Game
{
class TouchReceiver;

#define GAME_PATTERN_KEYPAD_KEY_FIELDS(F)                                                                              \
    F(public, qv::Ref<TarvoEngine::Transform>, transform, )                                                            \
    F(public, int32_t, state, )                                                                                        \
    F(public, bool, settled, )                                                                                         \
    F(public, TarvoEngine::Quaternion, restRotation, )
// The run-time record of one key: 0 up, 1 down, 2 the error pose.
class PuzzleItemPatternKeypadKey final : public System::Object
{
    QV_CLASS(PuzzleItemPatternKeypadKey, System::Object)
    QV_FIELDS(PuzzleItemPatternKeypadKey, GAME_PATTERN_KEYPAD_KEY_FIELDS)
};
#undef GAME_PATTERN_KEYPAD_KEY_FIELDS

using PatternKeyTransforms = qv::Array<qv::Ref<TarvoEngine::Transform>>;

#define GAME_PATTERN_KEYPAD_SOLUTION_FIELDS(F)                                                                         \
    F(public, qv::Ref<PatternKeyTransforms>, keys, )                                                                   \
    F(public, bool, available, true)
// One accepted pattern: exactly these keys down.
class PuzzleItemPatternKeypadSolution final : public System::Object
{
    QV_CLASS(PuzzleItemPatternKeypadSolution, System::Object)
    QV_FIELDS(PuzzleItemPatternKeypadSolution, GAME_PATTERN_KEYPAD_SOLUTION_FIELDS)
};
#undef GAME_PATTERN_KEYPAD_SOLUTION_FIELDS

#define GAME_PATTERN_KEYPAD_EVENT_ARGS_FIELDS(F) F(private_nonserialized, int32_t, solutionIndex, )
class PatternKeypadEventArgs final : public System::EventArgs
{
    QV_CLASS(PatternKeypadEventArgs, System::EventArgs)
    QV_FIELDS(PatternKeypadEventArgs, GAME_PATTERN_KEYPAD_EVENT_ARGS_FIELDS)
  public:
    static qv::Ref<PatternKeypadEventArgs> Make(int32_t index);
    int32_t get_SolutionIndex() const { return solutionIndex; }
};
#undef GAME_PATTERN_KEYPAD_EVENT_ARGS_FIELDS

struct PatternKeypadSolutionEnteredHandler final
    : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<PatternKeypadEventArgs>)>
{
    QV_DELEGATE(PatternKeypadSolutionEnteredHandler, void(qv::Ref<System::Object>, qv::Ref<PatternKeypadEventArgs>))
};
struct PatternKeypadPressedWhileLockedHandler final
    : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<PatternKeypadEventArgs>)>
{
    QV_DELEGATE(PatternKeypadPressedWhileLockedHandler, void(qv::Ref<System::Object>, qv::Ref<PatternKeypadEventArgs>))
};

using BoolFlagList = System::Collections::Generic::List<bool>;

#define GAME_PATTERN_KEYPAD_STATE_FIELDS(F)                                                                            \
    F(public, int32_t, mode, )                                                                                         \
    F(public, qv::Ref<BoolFlagList>, available, qv::New<BoolFlagList>())
// Written as "PuzzleItemPatternKeypad.State".
class PuzzleItemPatternKeypadState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemPatternKeypadState, PuzzleItemState)
    QV_FIELDS(PuzzleItemPatternKeypadState, GAME_PATTERN_KEYPAD_STATE_FIELDS)
};
#undef GAME_PATTERN_KEYPAD_STATE_FIELDS

using PatternKeyList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Transform>>;
using PatternSolutionArray = qv::Array<qv::Ref<PuzzleItemPatternKeypadSolution>>;
using PatternKeyRecordList = System::Collections::Generic::List<qv::Ref<PuzzleItemPatternKeypadKey>>;

#define GAME_PUZZLE_ITEM_PATTERN_KEYPAD_FIELDS(F)                                                                      \
    F(public, qv::Ref<PatternKeyList>, keys, qv::New<PatternKeyList>())                                                \
    F(public, qv::Ref<TarvoEngine::Component>, enterButton, )                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, pressClip, )                                                            \
    F(public, qv::Ref<TarvoEngine::AudioClip>, successClip, )                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, failClip, )                                                             \
    F(public, qv::Ref<PatternSolutionArray>, solutions, )                                                              \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                                    \
    F(public, float, pressedAngle, 60.0f)                                                                              \
    F(public, float, errorAngle, 120.0f)                                                                               \
    F(public, float, resultTime, 2.0f)                                                                                 \
    F(private_nonserialized, qv::Ref<PatternKeypadSolutionEnteredHandler>, SolutionEntered, )                          \
    F(private_nonserialized, qv::Ref<PatternKeypadPressedWhileLockedHandler>, PressedWhileLocked, )                    \
    F(protected_nonserialized, int32_t, mode, )                                                                        \
    F(public, bool, startLocked, )                                                                                     \
    F(protected_nonserialized, float, resultTimer, )                                                                   \
    F(protected_nonserialized, qv::Ref<PatternKeyRecordList>, keyRecords, )                                            \
    F(protected_nonserialized, int32_t, pendingSolution, -1)                                                           \
    F(protected_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )
class PuzzleItemPatternKeypad : public PuzzleItem
{
    QV_CLASS(PuzzleItemPatternKeypad, PuzzleItem)
    QV_FIELDS(PuzzleItemPatternKeypad, GAME_PUZZLE_ITEM_PATTERN_KEYPAD_FIELDS)
  public:
    using Key = PuzzleItemPatternKeypadKey;
    using Solution = PuzzleItemPatternKeypadSolution;
    using State = PuzzleItemPatternKeypadState;
    using SolutionEnteredHandler = PatternKeypadSolutionEnteredHandler;
    using PressedWhileLockedHandler = PatternKeypadPressedWhileLockedHandler;
    QV_EVENT_ACCESSORS(SolutionEntered, SolutionEnteredHandler)
    QV_EVENT_ACCESSORS(PressedWhileLocked, PressedWhileLockedHandler)

    // The key records (up, settled, their rotation now as rest), the mode from startLocked; keys and
    // the enter button without a collider are reported once.
    void Start();
    void Update();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    // An index past the patterns is ignored.
    void SetSolutionAvailable(int32_t index, bool available);
    // Also while a result shows.
    void SetInputLocked(bool locked) { mode = locked ? 0 : 1; }
    // Locked: PressedWhileLocked (-1) only; else the first available matching pattern is shown as a
    // success, none as a failure.
    void Enter();
    int32_t get_Mode() const { return mode; }
    // The key's record state (0 up, 1 down, 2 error pose); -1 for a transform that is not a key.
    int32_t KeyState(const qv::Ref<TarvoEngine::Transform>& key) const;

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A mode outside 0-2 is clamped, a flag count other than the patterns' is reported; both name
    // the object, and the flags both lists have are restored.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    bool Matches(const qv::Ref<Solution>& pattern) const;
    void ShowResult(int32_t solution, int32_t keyState, const qv::Ref<TarvoEngine::AudioClip>& clip);
    void SetAllKeys(int32_t keyState);
    qv::Ref<Key> RecordOf(const qv::Ref<TarvoEngine::Transform>& key) const;
    static qv::Ref<TarvoEngine::Collider> ColliderOf(const qv::Ref<TarvoEngine::Component>& on);
    int32_t PatternCount() const { return solutions.IsNull() ? 0 : solutions->Length(); }
};
#undef GAME_PUZZLE_ITEM_PATTERN_KEYPAD_FIELDS
} // namespace Game
