/*
 * Decides whether an inventory item put on something is the right one and in the right state, for
 * two graph nodes that share the same object and state tests. CompareInventoryItemNode acts on the
 * answer: it raises one of three events, and on success first applies the removal, the reveal and
 * the sound. InventoryItemCheckNode raises no event; it leaves the answer in two fields, which
 * hold until its next In. Both test identity by instance ID and let an empty required state accept
 * any state.
 */
#include "Game/Scripts/Nodes/CompareInventoryItemNode.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::CompareInventoryItemNode::Handler, "", "Handler", Game::CompareInventoryItemNode)
QV_DEFINE_TYPE(Game::CompareInventoryItemNode, "", "CompareInventoryItemNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Place Inventory Item If Correct");
    t.Attr(&MetaDescription::s_Type, "Check if the inventory item is correct and place");
    // Each event's friendly name differs from its code name: IncorrectObject, for example, is
    // NotMatched in the code below.
    t.FieldAttr("Matched", &MetaFriendlyName::s_Type, "Correct");
    t.FieldAttr("WrongState", &MetaFriendlyName::s_Type, "IncorrectState");
    t.FieldAttr("NotMatched", &MetaFriendlyName::s_Type, "IncorrectObject");
    t.Method<&CompareInventoryItemNode::In>("In");
    t.Method<&CompareInventoryItemNode::get_Out>("get_Out");
    t.Method<&CompareInventoryItemNode::add_Matched>("add_Matched");
    t.Method<&CompareInventoryItemNode::remove_Matched>("remove_Matched");
    t.Method<&CompareInventoryItemNode::add_WrongState>("add_WrongState");
    t.Method<&CompareInventoryItemNode::remove_WrongState>("remove_WrongState");
    t.Method<&CompareInventoryItemNode::add_NotMatched>("add_NotMatched");
    t.Method<&CompareInventoryItemNode::remove_NotMatched>("remove_NotMatched");
}
QV_DEFINE_TYPE(Game::InventoryItemCheckNode, "", "InventoryItemCheckNode")
{
    t.Method<&InventoryItemCheckNode::In>("In");
    t.Method<&InventoryItemCheckNode::get_Matched>("get_Matched");
    t.Method<&InventoryItemCheckNode::get_WrongState>("get_WrongState");
    t.Method<&InventoryItemCheckNode::get_NotMatched>("get_NotMatched");
}

namespace Game
{
namespace
{
// A missing socket object is bad graph data: asserted and warned about (there is no object to name).
void AssertInventoryNodeObject(const qv::Ref<TarvoEngine::GameObject>& go, qv::Ref<System::String> socket)
{
    const bool present = go != nullptr;
    qv::Ref<System::String> text = System::String::Concat(QV_STR(u"Place Inventory Item If Correct: no "), socket);
    GameDebug::Assert(present, text);
    if (!present)
        GameDebug::Warn(text, nullptr);
}

// Two nulls count as the same and one null never matches, so GetInstanceID is reached only with
// both references set.
bool SameEngineObject(const qv::Ref<TarvoEngine::GameObject>& a, const qv::Ref<TarvoEngine::GameObject>& b)
{
    const bool aNull = a == nullptr;
    const bool bNull = b == nullptr;
    if (aNull || bNull)
        return aNull && bNull;
    return a->GetInstanceID() == b->GetInstanceID();
}
} // namespace

// A required "Open" accepts only the state "Open", not "open" or null; a null or empty requirement
// accepts them all.
bool InventoryStateMatches(const qv::Ref<System::String>& required, const qv::Ref<System::String>& state)
{
    return System::String::IsNullOrEmpty(required) || System::String::Equals(required, state);
}

// Tests run from object to item to state, and nothing is changed until all have passed, so a
// refused item stays in the inventory. At most one event is raised per call; two missing objects,
// or an object without a live InventoryItem, end the call with none.
void CompareInventoryItemNode::In(qv::Ref<TarvoEngine::GameObject> Object,
                                  qv::Ref<TarvoEngine::GameObject> CorrectObject, bool RemoveFromInventory,
                                  qv::Ref<TarvoEngine::GameObject> ObjectToMakeVisible,
                                  qv::Ref<System::String> CorrectState)
{
    AssertInventoryNodeObject(Object, QV_STR(u"Object"));
    AssertInventoryNodeObject(CorrectObject, QV_STR(u"CorrectObject"));
    if (!SameEngineObject(Object, CorrectObject))
    {
        // Also reached when just one of the two objects is missing, after its warning.
        RaiseEvent(NotMatched, this);
        return;
    }
    // Both missing: the same "nothing", with no item to test.
    if (Object == nullptr)
        return;
    qv::Ref<InventoryItem> item = Object->GetComponent<InventoryItem>();
    if (!qv::IsLive(item.get()))
    {
        qv::Ref<System::String> text = System::String::Concat(QV_STR(u"Place Inventory Item If Correct: "),
                                                              Object->get_name(), QV_STR(u" has no InventoryItem"));
        GameDebug::Assert(false, text);
        GameDebug::Warn(text, Object);
        return;
    }
    if (!InventoryStateMatches(CorrectState, item->State))
    {
        RaiseEvent(WrongState, this);
        return;
    }
    if (RemoveFromInventory)
        InventoryManager::RemoveItem(item);
    // The object to reveal is optional. One without a live VisibilityController only causes a
    // warning, and Matched is still raised.
    if (ObjectToMakeVisible != nullptr)
    {
        qv::Ref<VisibilityController> controller = ObjectToMakeVisible->GetComponent<VisibilityController>();
        if (qv::IsLive(controller.get()))
            controller->SetVisible(true);
        else
            GameDebug::Warn(
                System::String::Concat(QV_STR(u"Place Inventory Item If Correct: no VisibilityController on "),
                                       ObjectToMakeVisible->get_name()),
                ObjectToMakeVisible);
    }
    if (qv::IsLive(item->UseSound.get()))
        SoundPool::PlayClip(item->UseSound, nullptr, 1.0f);
    // Raised last, so handlers run after the removal, the reveal and the sound request.
    RaiseEvent(Matched, this);
}

void InventoryItemCheckNode::In(qv::Ref<TarvoEngine::GameObject> Dropped, qv::Ref<TarvoEngine::GameObject> Expected,
                                qv::Ref<System::String> RequiredState)
{
    qv::Ref<InventoryItem> item = Dropped != nullptr ? Dropped->GetComponent<InventoryItem>() : nullptr;
    if (!qv::IsLive(item.get()))
    {
        // Both answers are cleared so that none survives from an earlier call. A missing Dropped
        // ends here too, so two nulls are no match, unlike in SameEngineObject.
        sameObject = false;
        stateMatches = false;
        return;
    }
    sameObject = SameEngineObject(Dropped, Expected);
    // Tested even when the object is wrong, so the fields can say false and true: wrong object,
    // acceptable state. The sound needs both to be true.
    stateMatches = InventoryStateMatches(RequiredState, item->State);
    if (sameObject && stateMatches && qv::IsLive(item->UseSound.get()))
        SoundPool::PlayClip(item->UseSound, nullptr, 1.0f);
}
} // namespace Game
