#pragma once
// Saveable and puzzle-item test classes: marked fields of every value kind, a class with none, a
// base and derived pair for the field walk, and a puzzle item that notes its state changes (with
// what the test's observer reports at that moment) and saves one more field.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/Saving/PlainSaveable.h"
#include "Game/Scripts/TouchReceiver.h"

#include <functional>
#include <string>
#include <vector>

namespace GameTest
{
// What the test classes note, in order.
std::vector<std::string>& SaveCalls();
// Called by ProbeItem::OnStateChanged; its text is noted after the new state.
std::function<std::string()>& StateObserver();

#define GAME_TEST_SAVE_PROBE_FIELDS(F)                                                                                 \
    F(public, int32_t, count, )                                                                                        \
    F(private, qv::Ref<System::String>, label, )                                                                       \
    F(public, qv::Ref<TarvoEngine::GameObject>, target, )                                                              \
    F(public, qv::Ref<Game::TouchReceiver>, receiver, )                                                                \
    F(public, TarvoEngine::Vector3, offset, )                                                                          \
    F(public, int32_t, unmarked, )
class SaveProbe final : public Game::SaveableBehaviour
{
    QV_CLASS(SaveProbe, Game::SaveableBehaviour)
    QV_FIELDS(SaveProbe, GAME_TEST_SAVE_PROBE_FIELDS)
  public:
    qv::Ref<System::String> get_label() const { return label; }
    void set_label(qv::Ref<System::String> v) { label = v; }
    void LoadState(qv::Ref<Game::SavedState> state, int32_t version) override;
};
#undef GAME_TEST_SAVE_PROBE_FIELDS

class PlainSaveable final : public Game::SaveableBehaviour
{
    QV_CLASS(PlainSaveable, Game::SaveableBehaviour)
  public:
    PlainSaveable() = default;
};

#define GAME_TEST_SAVE_BASE_FIELDS(F)                                                                                  \
    F(private, int32_t, hidden, )                                                                                      \
    F(protected, int32_t, shared, )                                                                                    \
    F(public, int32_t, plain, )
class SaveProbeBase : public Game::SaveableBehaviour
{
    QV_CLASS(SaveProbeBase, Game::SaveableBehaviour)
    QV_FIELDS(SaveProbeBase, GAME_TEST_SAVE_BASE_FIELDS)
};
#undef GAME_TEST_SAVE_BASE_FIELDS

#define GAME_TEST_SAVE_DERIVED_FIELDS(F) F(private, int32_t, own, )
class SaveProbeDerived final : public SaveProbeBase
{
    QV_CLASS(SaveProbeDerived, SaveProbeBase)
    QV_FIELDS(SaveProbeDerived, GAME_TEST_SAVE_DERIVED_FIELDS)
};
#undef GAME_TEST_SAVE_DERIVED_FIELDS

#define GAME_TEST_PROBE_ITEM_STATE_FIELDS(F) F(public, int32_t, Turns, )
class ProbeItemState final : public Game::PuzzleItemState
{
    QV_CLASS(ProbeItemState, Game::PuzzleItemState)
    QV_FIELDS(ProbeItemState, GAME_TEST_PROBE_ITEM_STATE_FIELDS)
};
#undef GAME_TEST_PROBE_ITEM_STATE_FIELDS

#define GAME_TEST_PROBE_ITEM_FIELDS(F) F(public, int32_t, turns, )
class ProbeItem final : public Game::PuzzleItem
{
    QV_CLASS(ProbeItem, Game::PuzzleItem)
    QV_FIELDS(ProbeItem, GAME_TEST_PROBE_ITEM_FIELDS)
  public:
    void OnStateChanged(int32_t newState) override;
    // Noted as "focus on" / "focus off".
    void OnFaceFocusChanged(bool focused) override { SaveCalls().push_back(focused ? "focus on" : "focus off"); }
    qv::Ref<Game::SavedState> CreateState() override { return qv::New<ProbeItemState>(); }
    void SaveState(qv::Ref<Game::SavedState> state) override;
    // Inspector values: the authored state and the hint sets.
    void Author(int32_t startState) { state = startState; }
};
#undef GAME_TEST_PROBE_ITEM_FIELDS
#define GAME_TEST_FLOAT_RECORD_FIELDS(F)                                                                               \
    F(public, float, negativeZero, )                                                                                   \
    F(public, float, smallest, )                                                                                       \
    F(public, float, largest, )                                                                                        \
    F(public, double, precise, )                                                                                       \
    F(public, qv::Ref<System::String>, text, )
// A record of a third class for the save-file round trip: floats that only an exact text keeps.
class FloatRecord final : public Game::SavedState
{
    QV_CLASS(FloatRecord, Game::SavedState)
    QV_FIELDS(FloatRecord, GAME_TEST_FLOAT_RECORD_FIELDS)
};
#undef GAME_TEST_FLOAT_RECORD_FIELDS

#define GAME_TEST_FLOAT_SAVEABLE_FIELDS(F) F(public, qv::Ref<FloatRecord>, values, )
// Saves `values` as its record and notes each load in SaveCalls; a loaded text "raise" raises.
class FloatSaveable final : public Game::SaveableBehaviour
{
    QV_CLASS(FloatSaveable, Game::SaveableBehaviour)
    QV_FIELDS(FloatSaveable, GAME_TEST_FLOAT_SAVEABLE_FIELDS)
  public:
    qv::Ref<Game::SavedState> CreateState() override { return qv::New<FloatRecord>(); }
    void SaveState(qv::Ref<Game::SavedState> state) override;
    void LoadState(qv::Ref<Game::SavedState> state, int32_t version) override;
};
#undef GAME_TEST_FLOAT_SAVEABLE_FIELDS
#define GAME_TEST_ODD_SAVEABLE_FIELDS(F) F(public, qv::Ref<System::Object>, odd, )
// One marked field of any class: a value the file format does not declare makes its save fail.
class OddSaveable final : public Game::SaveableBehaviour
{
    QV_CLASS(OddSaveable, Game::SaveableBehaviour)
    QV_FIELDS(OddSaveable, GAME_TEST_ODD_SAVEABLE_FIELDS)
};
#undef GAME_TEST_ODD_SAVEABLE_FIELDS
#define GAME_TEST_MARKED_PLAIN_SAVEABLE_FIELDS(F)                                                                      \
    F(public, int32_t, steps, )                                                                                        \
    F(public, qv::Ref<System::String>, note, )                                                                         \
    F(public, int32_t, unmarkedSteps, )
// The game's plain saveable with two marked fields and one left out.
class MarkedPlainSaveable final : public Game::PlainSaveable
{
    QV_CLASS(MarkedPlainSaveable, Game::PlainSaveable)
    QV_FIELDS(MarkedPlainSaveable, GAME_TEST_MARKED_PLAIN_SAVEABLE_FIELDS)
};
#undef GAME_TEST_MARKED_PLAIN_SAVEABLE_FIELDS
} // namespace GameTest
