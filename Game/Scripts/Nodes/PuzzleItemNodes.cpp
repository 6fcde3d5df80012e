/*
 * Applies one puzzle or inventory operation to each object in a graph's target list. Four of the
 * nodes pass a small lambda to ForEachTargetWith, which finds the component and reports entries
 * that lack it. SetHintAvailableNode has its own loop because it accepts either of two component
 * types. The nodes keep no state between calls: everything is done before In returns, and get_Out
 * is then constant true.
 */
#include "Game/Scripts/Nodes/PuzzleItemNodes.h"

#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

// Writes the reflection entry of one node class. The class name doubles as the registered name
// through #Class, and Text serves as both description and tooltip. A class used here must have In
// and get_Out, because their addresses are taken.
#define GAME_PUZZLE_ITEM_NODE_TYPE(Class, Name, Text)                                                                  \
    QV_DEFINE_TYPE(Game::Class, "", #Class)                                                                            \
    {                                                                                                                  \
        t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");                                                              \
        t.Attr(&MetaFriendlyName::s_Type, Name);                                                                       \
        t.Attr(&MetaDescription::s_Type, Text);                                                                        \
        t.Attr(&MetaToolTip::s_Type, Text);                                                                            \
        t.Method<&Class::In>("In");                                                                                    \
        t.Method<&Class::get_Out>("get_Out");                                                                          \
    }
GAME_PUZZLE_ITEM_NODE_TYPE(SetPuzzleStateNode, "Set Puzzle State", "Set the state of the targeted puzzle")
GAME_PUZZLE_ITEM_NODE_TYPE(SetHintAvailableNode, "Set Hint Available",
                           "Set the hint to be available on the specified objects")
GAME_PUZZLE_ITEM_NODE_TYPE(SetHintSetNode, "Set Hint Set", "Set the hint set on the specified objects")
GAME_PUZZLE_ITEM_NODE_TYPE(SetItemUnsolvedNode, "Set Item Unsolved", "Set the target puzzle back to unsolved")
GAME_PUZZLE_ITEM_NODE_TYPE(SetInventoryItemStateNode, "Set Inventory Item State",
                           "Set the current state of the inventory item")
#undef GAME_PUZZLE_ITEM_NODE_TYPE

namespace Game
{
namespace
{
// The family's loop: each live entry whose component C is present (asserted) gets apply(component).
template <class C, class Apply>
void ForEachTargetWith(const qv::Ref<NodeTargets>& targets, const char16_t* before, const char16_t* after,
                       Apply&& apply)
{
    // Entries are handled in list order and duplicates are not filtered: an object listed twice
    // gets the operation twice.
    for (int32_t i = 0; i < targets->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = targets->Data()[i];
        // Must come before GetComponent, which is called on the entry itself.
        if (!qv::IsLive(entry.get()))
            continue;
        qv::Ref<C> component = entry->GetComponent<C>();
        // The check is made for every live entry, and its result decides whether apply runs, so
        // apply can use the component without testing it again.
        if (AssertEntryHas(qv::IsLive(component.get()), before, entry, after))
            apply(component);
    }
}
// Shared by SetPuzzleStateNode and SetItemUnsolvedNode, so a message with this prefix can come
// from either node.
constexpr const char16_t* kPuzzleItemBefore = u"Set puzzle state: ";
constexpr const char16_t* kNoItemAfter = u" has no PuzzleItem";
} // namespace

void SetPuzzleStateNode::In(qv::Ref<NodeTargets> Target, int32_t State)
{
    // The state number is handed on without a range check here; what counts as valid is up to
    // SetState.
    ForEachTargetWith<PuzzleItem>(Target, kPuzzleItemBefore, kNoItemAfter,
                                  [State](const qv::Ref<PuzzleItem>& item) { item->SetState(State); });
}

void SetItemUnsolvedNode::In(qv::Ref<NodeTargets> Target)
{
    ForEachTargetWith<PuzzleItem>(Target, kPuzzleItemBefore, kNoItemAfter,
                                  [](const qv::Ref<PuzzleItem>& item) { item->ClearSolved(); });
}

void SetHintSetNode::In(qv::Ref<NodeTargets> Target, int32_t Set)
{
    ForEachTargetWith<PuzzleItem>(Target, u"Set hint set: ", kNoItemAfter,
                                  [Set](const qv::Ref<PuzzleItem>& item) { item->SetHintSet(Set); });
}

void SetInventoryItemStateNode::In(qv::Ref<NodeTargets> Target, qv::Ref<System::String> NewState)
{
    // NewState can be captured by reference because the helper calls the lambda before it returns
    // and does not keep it. The text is assigned straight to the field, so every item in the list
    // gets the same string.
    ForEachTargetWith<InventoryItem>(Target, u"Set inventory item state: ", u" has no InventoryItem",
                                     [&NewState](const qv::Ref<InventoryItem>& item) { item->State = NewState; });
}

void SetHintAvailableNode::In(qv::Ref<NodeTargets> Target, bool Available)
{
    for (int32_t i = 0; i < Target->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = Target->Data()[i];
        if (!qv::IsLive(entry.get()))
            continue;
        qv::Ref<PuzzleItem> item = entry->GetComponent<PuzzleItem>();
        // The puzzle item is tried first and the continue ends the entry, so an object with both
        // components has only its puzzle item changed and its face is left as it was.
        if (qv::IsLive(item.get()))
        {
            item->SetHintAvailable(Available);
            continue;
        }
        qv::Ref<Face> face = entry->GetComponent<Face>();
        // Reached only without a live puzzle item, so a report from here means that both lookups
        // failed.
        if (AssertEntryHas(qv::IsLive(face.get()), u"Set hint available: ", entry, u" has neither PuzzleItem nor Face"))
            face->SetHintAvailable(Available);
    }
}
} // namespace Game
