/*
 * Keeps the tokens on two rings from passing through one another and solves when two key tokens
 * stand on their target slots. Each reported move rebuilds a table of taken slots per ring, and
 * from these tables each live token gets stops that let it go at most one slot either way. The
 * rings share two slots, so a token there blocks both. The puzzle's state is passed down to the
 * tokens, which are locked once it is solved.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemShipChestRiddleSpinners.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemShipChestRiddleSpinners, "", Game::Names::kRiddleSpinnersClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Ship Chest Riddle Spinners");
    t.Method<&PuzzleItemShipChestRiddleSpinners::Start>("Start");
    t.Method<&PuzzleItemShipChestRiddleSpinners::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemShipChestRiddleSpinners::OnTokenMoved>("OnTokenMoved");
    t.Method<&PuzzleItemShipChestRiddleSpinners::RebuildSlots>("RebuildSlots");
    t.Method<&PuzzleItemShipChestRiddleSpinners::LockAllTokens>("LockAllTokens");
}

namespace Game
{
template <class F> void PuzzleItemShipChestRiddleSpinners::ForEachToken(F&& f)
{
    // Ring A comes first; a null ring and tokens that are not live are skipped.
    for (const qv::Ref<RiddleSpinnerArray>* ring : {&ringA, &ringB})
        if (!ring->IsNull())
            for (int32_t i = 0; i < (*ring)->get_Length(); ++i)
                if (const qv::Ref<RiddleSpinner>& token = (**ring)[i]; qv::IsLive(token.get()))
                    f(token);
}

void PuzzleItemShipChestRiddleSpinners::Start()
{
    PuzzleItem::Start();
    m_Warned = qv::New<RiddleSpinnerList>();
    // The divisor of the slot angle and the length of the tables.
    if (slotCount < 1)
    {
        GameDebug::AssertAndWarn(Names::kRiddleSpinnersBadSlotCount, get_gameObject());
        set_enabled(false);
        return;
    }
    ForEachToken(
        [this](const qv::Ref<RiddleSpinner>& token)
        {
            token->add_Moved(
                qv::MakeDelegate<RiddleSpinner::Callback, &PuzzleItemShipChestRiddleSpinners::OnTokenMoved>(this));
        });
    occupiedA = SlotTable::New(slotCount);
    occupiedB = SlotTable::New(slotCount);
    // With 12 slots this is 30 degrees.
    slotAngle = 360.0f / float(slotCount);
}

void PuzzleItemShipChestRiddleSpinners::Update()
{
    // OnTokenMoved rebuilds at once and leaves this flag alone, so a pending one still brings
    // another rebuild.
    if (!dirty)
        return;
    RebuildSlots();
    dirty = false;
}

void PuzzleItemShipChestRiddleSpinners::OnTokenMoved(qv::Ref<RiddleSpinner>)
{
    // Two tokens with one free slot between them both have a stop there. When one takes it, this
    // rebuild withdraws it from the other.
    RebuildSlots();
    if (qv::IsLive(keyTokenA.get()) && qv::IsLive(keyTokenB.get()) && keyTokenA->get_CurrentSlot() == keyTargetA &&
        keyTokenB->get_CurrentSlot() == keyTargetB)
    {
        Solve();
        LockAllTokens();
    }
}

void PuzzleItemShipChestRiddleSpinners::OnStateChanged(int32_t newState)
{
    PuzzleItem::OnStateChanged(newState);
    // State 2 is handed on as it is; any other state puts the tokens into state 0.
    if (newState == 2)
        ForEachToken([](const qv::Ref<RiddleSpinner>& token) { token->SetState(2); });
    else
        LockAllTokens();
}

void PuzzleItemShipChestRiddleSpinners::LockAllTokens()
{
    ForEachToken([](const qv::Ref<RiddleSpinner>& token) { token->SetState(0); });
}

void PuzzleItemShipChestRiddleSpinners::WarnOutside(const qv::Ref<RiddleSpinner>& token)
{
    // The tables are rebuilt at each move, so without this list the same token would be reported
    // again and again.
    if (m_Warned.IsNull() || m_Warned->Contains(token))
        return;
    m_Warned->Add(token);
    GameDebug::AssertAndWarn(Names::kRiddleSpinnersSlotOutside, token->get_gameObject());
}

void PuzzleItemShipChestRiddleSpinners::Mark(const qv::Ref<RiddleSpinnerArray>& ring, const qv::Ref<SlotTable>& table)
{
    if (ring.IsNull())
        return;
    for (int32_t i = 0; i < ring->get_Length(); ++i)
    {
        const qv::Ref<RiddleSpinner>& token = (*ring)[i];
        if (!qv::IsLive(token.get()))
            continue;
        // A token reporting slotCount has made a full turn and stands on slot 0 again.
        const int32_t s = token->get_CurrentSlot() == slotCount ? 0 : token->get_CurrentSlot();
        if (s >= 0 && s < table->get_Length())
            (*table)[s] = true;
        else
            WarnOutside(token);
    }
}

void PuzzleItemShipChestRiddleSpinners::Narrow(const qv::Ref<RiddleSpinnerArray>& ring, const qv::Ref<SlotTable>& table)
{
    if (ring.IsNull())
        return;
    const int32_t length = table->get_Length();
    for (int32_t i = 0; i < ring->get_Length(); ++i)
    {
        const qv::Ref<RiddleSpinner>& token = (*ring)[i];
        if (!qv::IsLive(token.get()))
            continue;
        const int32_t s = token->get_CurrentSlot() == slotCount ? 0 : token->get_CurrentSlot();
        const int32_t n = token->get_SlotCount();
        // Neighbours wrap by the token's own slot count, which may differ from the table's length;
        // that is why they are checked against the table below.
        const int32_t next = s + 1 > n - 1 ? 0 : s + 1;
        const int32_t previous = s - 1 < 0 ? n - 1 : s - 1;
        // Outside the table (the token's own slot or a neighbour) counts as taken.
        const bool inside = s >= 0 && s < length;
        // The range tests come first, so the table is not read outside its bounds. A token that is
        // itself outside finds both sides taken and is held at its slot.
        auto taken = [&](int32_t k) { return !inside || k < 0 || k >= length || (*table)[k]; };
        if (!inside || next >= length || previous < 0 || previous >= length)
            WarnOutside(token);
        // Uses s + 1 and not the wrapped neighbour, so the stops stay in order across the full
        // turn. With 12 slots of 30 degrees, slot 11 with slot 0 free gets 360, not 0, and slot 0
        // with slot 11 free gets a lower stop of -30. A taken neighbour puts the stop at the
        // token's own angle.
        token->upperStop = float(taken(next) ? s : s + 1) * slotAngle;
        token->lowerStop = float(taken(previous) ? s : s - 1) * slotAngle;
        token->ApplyStops();
    }
}

void PuzzleItemShipChestRiddleSpinners::RebuildSlots()
{
    // The tables are missing until Start has made them, and remain so when it rejects slotCount.
    if (occupiedA.IsNull() || occupiedB.IsNull())
        return;
    for (int32_t i = 0; i < slotCount; ++i)
    {
        (*occupiedA)[i] = false;
        (*occupiedB)[i] = false;
    }
    // Both rings are marked before the shared slots are copied, and narrowed only after that;
    // otherwise a stop could be worked out from a table that lacks the other ring's tokens.
    Mark(ringA, occupiedA);
    Mark(ringB, occupiedB);
    // Slots 4 and 5 are shared by both rings.
    if (occupiedA->get_Length() > 5)
    {
        // A token of ring A on slot 4 thus also stops a ring B token on slot 3 from moving up. The
        // second pass does the same the other way; marks that came from A are already set there.
        for (int32_t k : {4, 5})
            if ((*occupiedA)[k])
                (*occupiedB)[k] = true;
        for (int32_t k : {4, 5})
            if ((*occupiedB)[k])
                (*occupiedA)[k] = true;
    }
    Narrow(ringA, occupiedA);
    Narrow(ringB, occupiedB);
}
} // namespace Game
