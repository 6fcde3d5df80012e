/*
 * Compares the released dials with `combination` on each Update and, on a match, swaps in the
 * other list and pulses Solve and Unsolve. Start must gather the dials first, since both the
 * length check and the matching count against that list. The `switched` flag records which way
 * round the two lists stand, so saving it is enough for LoadState to restore the order from the
 * scene's starting lists.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemAlternatingCombo.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemAlternatingComboState, Game::PuzzleItemAlternatingCombo, "State") {}
QV_DEFINE_TYPE(Game::PuzzleItemAlternatingCombo, "", Game::Names::kPuzzleItemAlternatingComboClass)
{
    t.Method<&PuzzleItemAlternatingCombo::Start>("Start");
    t.Method<&PuzzleItemAlternatingCombo::Update>("Update");
    t.Method<&PuzzleItemAlternatingCombo::Switch>("Switch");
    t.Method<&PuzzleItemAlternatingCombo::RaiseSwitched>("RaiseSwitched");
}

namespace Game
{
void PuzzleItemAlternatingCombo::Start()
{
    PuzzleItemCombo::Start();
    dials = qv::New<RotateSegmentsList>();
    qv::Ref<qv::Array<qv::Ref<PuzzleItemRotateSegments>>> found =
        get_gameObject()->GetComponentsInChildren<PuzzleItemRotateSegments>(false);
    for (int32_t i = 0; !found.IsNull() && i < found->Length(); ++i)
        dials->Add(found->Data()[i]);
    // Items that are not dials are skipped, so combination positions count dials, not items. A
    // dial found both here and in the hierarchy takes two positions.
    for (int32_t i = 0; !items.IsNull() && i < items->get_Count(); ++i)
        if (qv::Ref<PuzzleItemRotateSegments> dial = qv::As<PuzzleItemRotateSegments>(items->get_Item(i));
            qv::IsLive(dial.get()))
            dials->Add(dial);
    if (!CombinationCovers(combination) || !CombinationCovers(otherCombination))
        GameDebug::AssertAndWarn(Names::kAlternatingComboShortCombination, get_gameObject());
}

bool PuzzleItemAlternatingCombo::CombinationCovers(const qv::Ref<DialCombination>& list) const
{
    return !list.IsNull() && list->get_Count() >= dials->get_Count();
}

bool PuzzleItemAlternatingCombo::MatchesCombination()
{
    if (!CombinationCovers(combination))
        return false;
    for (int32_t i = 0; i < dials->get_Count(); ++i)
    {
        const qv::Ref<PuzzleItemRotateSegments>& dial = dials->get_Item(i);
        // A held dial fails the match, so turning past the right segment does not count until it
        // is let go.
        if (!qv::IsLive(dial.get()) || dial->IsHeld() || dial->GetSegment() != combination->get_Item(i))
            return false;
    }
    return true;
}

void PuzzleItemAlternatingCombo::CheckSwitch()
{
    if (!MatchesCombination())
        return;
    // Swapped first, so Solved handlers already see the new side, and the same dial positions stop
    // matching if the lists differ there. Unsolve then clears the flag, without which the next
    // Solve would return early.
    Switch();
    Solve();
    Unsolve();
}

void PuzzleItemAlternatingCombo::Switch()
{
    std::swap(combination, otherCombination);
    switched = !switched;
}

void PuzzleItemAlternatingCombo::RaiseSwitched()
{
    RaiseEvent(Switched, this);
}

qv::Ref<SavedState> PuzzleItemAlternatingCombo::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemAlternatingCombo::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->switched = switched;
}

void PuzzleItemAlternatingCombo::LoadState(qv::Ref<SavedState> record, int32_t)
{
    // Comparing first matters because Switch toggles: a saved true on an unswitched item swaps
    // once, and loading it again does nothing.
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull() && s->switched != switched)
        Switch();
}
} // namespace Game
