/*
 * Checks the cards lying in a card area against a list of riddles, one riddle at a time and in
 * order. riddleIndex is the whole progress: it names the riddle being asked, equals the number
 * already answered, and is what the saved record keeps. CheckRiddle reads the slots only when
 * called, reports success by its return value and an event, and does not call Solve itself.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemChalkboard.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

// Scene data: the board's riddles.
QV_DEFINE_TYPE_FULL(Game::ChalkboardRiddle, "", "ChalkboardRiddle", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::PuzzleItemChalkboardState, "", Game::Names::kPuzzleItemChalkboardStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemChalkboard, "", "PuzzleItemChalkboard")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Chalkboard");
    t.FieldAttr("Riddle1Solved", &TarvoEngine::TooltipAttribute::s_Type, "Riddle 1 solved");
    t.FieldAttr("Riddle2Solved", &TarvoEngine::TooltipAttribute::s_Type, "Riddle 2 solved");
    t.FieldAttr("Riddle3Solved", &TarvoEngine::TooltipAttribute::s_Type, "Riddle 3 solved");
    t.FieldAttr("Riddle4Solved", &TarvoEngine::TooltipAttribute::s_Type, "Riddle 4 solved");
    t.Method<&PuzzleItemChalkboard::CheckRiddle>("CheckRiddle");
    t.Method<&PuzzleItemChalkboard::add_Riddle1Solved>("add_Riddle1Solved");
    t.Method<&PuzzleItemChalkboard::remove_Riddle1Solved>("remove_Riddle1Solved");
    t.Method<&PuzzleItemChalkboard::add_Riddle2Solved>("add_Riddle2Solved");
    t.Method<&PuzzleItemChalkboard::remove_Riddle2Solved>("remove_Riddle2Solved");
    t.Method<&PuzzleItemChalkboard::add_Riddle3Solved>("add_Riddle3Solved");
    t.Method<&PuzzleItemChalkboard::remove_Riddle3Solved>("remove_Riddle3Solved");
    t.Method<&PuzzleItemChalkboard::add_Riddle4Solved>("add_Riddle4Solved");
    t.Method<&PuzzleItemChalkboard::remove_Riddle4Solved>("remove_Riddle4Solved");
}

namespace Game
{
// One flag covers all messages, so after the first report a different problem on the same board
// stays silent too. This keeps repeated checks from flooding the log.
void PuzzleItemChalkboard::ReportOnce(const char* text)
{
    if (reported)
        return;
    reported = true;
    GameDebug::AssertAndWarn(text, get_gameObject());
}

bool PuzzleItemChalkboard::CheckRiddle()
{
    // An index equal to the count means all riddles are answered, and every further check gives
    // false.
    if (riddles.IsNull() || riddleIndex >= riddles->get_Count())
        return false;
    if (!qv::IsLive(slots.get()))
    {
        ReportOnce("PuzzleItemChalkboard: no card area to read (every riddle unanswered) on ");
        return false;
    }
    qv::Ref<ChalkboardRiddle> riddle = riddles->get_Item(riddleIndex);
    if (riddle.IsNull())
    {
        ReportOnce("PuzzleItemChalkboard: an empty riddle entry (never answered) on ");
        return false;
    }
    // Order matters: slot 0 must hold the first card, slot 1 the second and slot 2 the third.
    // kSlotCount must not exceed the three entries listed here.
    const qv::Ref<PuzzleItemTarotCard> expected[] = {riddle->first, riddle->second, riddle->third};
    for (int32_t i = 0; i < PuzzleItemTarotCardArea::kSlotCount; ++i)
    {
        qv::Ref<PuzzleItemTarotCardArea::Slot> slot = slots->GetSlot(i);
        PuzzleItemTarotCard* occupant = slot.IsNull() ? nullptr : slot->occupant.get();
        // Compares identity, so a different card object does not count even if it looks the same.
        // An unset card in the riddle matches an empty slot.
        if (occupant != expected[i].get())
            return false;
    }
    qv::Ref<Handler>* events[] = {&Riddle1Solved, &Riddle2Solved, &Riddle3Solved, &Riddle4Solved};
    // Only the first four riddles have an event; later ones still advance and return true. At
    // index 1 Riddle2Solved is raised, and the index becomes 2 after its handlers have run.
    if (riddleIndex < 4)
        RaiseEvent(*events[riddleIndex], this);
    ++riddleIndex;
    return true;
}

qv::Ref<SavedState> PuzzleItemChalkboard::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemChalkboard::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->riddleIndex = riddleIndex;
}

void PuzzleItemChalkboard::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // One past the last riddle is a board whose riddles are all answered.
    const int32_t count = riddles.IsNull() ? 0 : riddles->get_Count();
    // With four riddles, 0 to 4 are accepted, while -1 or 5 is reported and starts the board over
    // at the first riddle. Loading raises no riddle events for the progress it restores.
    if (s->riddleIndex < 0 || s->riddleIndex > count)
    {
        GameDebug::AssertAndWarn(Names::kChalkboardBadRecord, get_gameObject());
        riddleIndex = 0;
        return;
    }
    riddleIndex = s->riddleIndex;
}
} // namespace Game
