/*
 * Start collects the sub-items through Watch, which subscribes to each one and lists it. From then
 * on control runs both ways: a sub-item's Solved or Unsolved event may change the combo's own
 * state, and OnStateChanged hands the combo's state down the same list. With nothing listed no
 * event arrives, so these handlers never solve an empty combo.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemCombo.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemCombo, "", "PuzzleItemCombo")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Combo");
    t.Method<&PuzzleItemCombo::Start>("Start");
    t.Method<&PuzzleItemCombo::OnSubItemSolved>("OnSubItemSolved");
    t.Method<&PuzzleItemCombo::OnSubItemUnsolved>("OnSubItemUnsolved");
}

namespace Game
{
void PuzzleItemCombo::Start()
{
    PuzzleItem::Start();
    if (includeChildren)
    {
        qv::Ref<qv::Array<qv::Ref<PuzzleItem>>> found = get_gameObject()->GetComponentsInChildren<PuzzleItem>(false);
        // The search covers the combo's own object, so it finds the combo too. Watching itself
        // would feed its own events back to its handlers and its own state changes back into
        // SetState.
        for (int32_t i = 0; !found.IsNull() && i < found->Length(); ++i)
            if (found->Data()[i].get() != this)
                Watch(found->Data()[i]);
    }
    for (int32_t i = 0; !items.IsNull() && i < items->get_Count(); ++i)
    {
        qv::Ref<PuzzleItem> item = items->get_Item(i);
        if (qv::IsLive(item.get()))
        {
            Watch(item);
            continue;
        }
        // A bad entry doesn't end the loop: the entries after it are still watched.
        qv::Ref<System::String> message =
            System::String::Concat(QV_STR(u"PuzzleItemCombo: an empty item entry on "), get_gameObject()->get_name());
        GameDebug::Assert(false, message);
        GameDebug::Warn(message, get_gameObject());
    }
}

void PuzzleItemCombo::Watch(const qv::Ref<PuzzleItem>& item)
{
    item->add_Solved(qv::MakeDelegate<Handler, &PuzzleItemCombo::OnSubItemSolved>(this));
    item->add_Unsolved(qv::MakeDelegate<Handler, &PuzzleItemCombo::OnSubItemUnsolved>(this));
    subItems->Add(item);
}

void PuzzleItemCombo::OnStateChanged(int32_t newState)
{
    PuzzleItem::OnStateChanged(newState);
    if (!propagateState)
        return;
    // Sub-items may have been destroyed since Start, hence the liveness test.
    for (int32_t i = 0; i < subItems->get_Count(); ++i)
        if (qv::IsLive(subItems->get_Item(i).get()))
            subItems->get_Item(i)->SetState(newState);
}

void PuzzleItemCombo::OnSubItemSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // With three sub-items and two solved, the third ends the scan and the combo stays as it was.
    for (int32_t i = 0; i < subItems->get_Count(); ++i)
        if (!subItems->get_Item(i)->get_IsSolved())
            return;
    Solve();
}

void PuzzleItemCombo::OnSubItemUnsolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // No scan is needed: one unsolved sub-item already breaks the condition.
    Unsolve();
}
} // namespace Game
