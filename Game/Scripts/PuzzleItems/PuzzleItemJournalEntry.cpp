/*
 * Opens a journal page through the inventory manager and reports when the player leaves it. A
 * touch subscribes to the manager, selects the item and solves; the manager's exit event is later
 * filtered by object and passed on as MessageDismissed. Manager and delegate are kept as a pair so
 * the subscription can be undone.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemJournalEntry.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemJournalEntry, "", "PuzzleItemJournalEntry")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Journal Entry");
    t.FieldAttr("MessageDismissed", &MetaFriendlyName::s_Type, "On Message Dimissed");
    t.Method<&PuzzleItemJournalEntry::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemJournalEntry::OnMessageDismissed>("OnMessageDismissed");
    t.Method<&PuzzleItemJournalEntry::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemJournalEntry::OnExitExamined>("OnExitExamined", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemJournalEntry::add_MessageDismissed>("add_MessageDismissed");
    t.Method<&PuzzleItemJournalEntry::remove_MessageDismissed>("remove_MessageDismissed");
}

namespace Game
{
void PuzzleItemJournalEntry::OnTouchAdded(qv::Ref<TouchInfo>)
{
    qv::Ref<InventoryManager> manager = InventoryManager::get_Instance();
    if (qv::IsLive(manager.get()))
    {
        // True on the first touch and when the manager instance has changed, so repeated touches
        // add no second subscription and one exit raises one event.
        if (manager.get() != m_Manager.get())
        {
            OnDestroy();
            m_Manager = manager;
            m_Exit = qv::MakeDelegate<InventoryManager::ExamineHandler, &PuzzleItemJournalEntry::OnExitExamined>(this);
            manager->add_ExitExamined(m_Exit);
        }
        manager->SelectItem(get_gameObject()->GetComponent<InventoryItem>());
    }
    // Reached without a manager too, so the page can still be solved.
    Solve();
}

void PuzzleItemJournalEntry::OnExitExamined(qv::Ref<System::Object>, qv::Ref<InventoryEventArgs> args)
{
    if (!args.IsNull() && args->Item.get() == get_gameObject().get())
        OnMessageDismissed();
}

void PuzzleItemJournalEntry::OnMessageDismissed()
{
    RaiseEvent(MessageDismissed, this);
}

// Also the detach step of OnTouchAdded. Clearing both fields makes a second call do nothing and
// lets a later touch subscribe afresh.
void PuzzleItemJournalEntry::OnDestroy()
{
    if (qv::IsLive(m_Manager.get()) && !m_Exit.IsNull())
        m_Manager->remove_ExitExamined(m_Exit);
    m_Manager = nullptr;
    m_Exit = nullptr;
}
} // namespace Game
