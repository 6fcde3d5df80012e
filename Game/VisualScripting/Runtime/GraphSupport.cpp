/*
 * Carries out the small steps graphs repeat for nodes and scene references: setting a parent,
 * binding by name, keeping a shadow in step and warning about absent objects. Both reports test
 * and set a flag owned by the caller, so one flag lets a single warning through until the caller
 * clears it.
 */
#include "Game/VisualScripting/Runtime/GraphSupport.h"

namespace Game
{
void SetParentOf(LogicNode* node, const qv::Ref<TarvoEngine::GameObject>& parent)
{
    if (node == nullptr)
        qv::ThrowNullReference();
    node->SetParent(parent);
}

void ReportUnfoundName(qv::Ref<System::String> (*name)(), bool& warned, const qv::Ref<TarvoEngine::GameObject>& owner,
                       const char* graph, const char* role)
{
    if (warned)
        return;
    warned = true;
    // Graph G, name Door and role target give: G finds no object named Door (target).
    GameDebug::AssertAndWarnWithContext(
        System::String::Concat(
            System::String::Concat(System::String::FromUtf8(graph), QV_STR(u" finds no object named "), name()),
            QV_STR(u" ("), System::String::FromUtf8(role), QV_STR(u")")),
        owner);
}

void ReportSkippedObject(bool& warned, const qv::Ref<TarvoEngine::GameObject>& owner, const char* graph,
                         const char* reference)
{
    if (warned)
        return;
    warned = true;
    GameDebug::AssertAndWarnWithContext(System::String::Concat(System::String::FromUtf8(graph), QV_STR(u": "),
                                                               System::String::FromUtf8(reference),
                                                               QV_STR(u" is missing: its step is skipped")),
                                        owner);
}

void BindByName(qv::Ref<TarvoEngine::GameObject>& reference, bool registered, qv::Ref<System::String> (*name)(),
                bool& warned, const qv::Ref<TarvoEngine::GameObject>& owner, const char* graph, const char* role)
{
    if (reference != nullptr && registered)
        return;
    // Before registration even a live reference is looked up again and replaced, with null if
    // nothing is found. Afterwards a null one is searched for on each call, though the warning is
    // not repeated.
    reference = TarvoEngine::GameObject::Find(name());
    if (reference == nullptr)
        ReportUnfoundName(name, warned, owner, graph, role);
}

void FollowShadow(qv::Ref<TarvoEngine::GameObject>& shadow, const qv::Ref<TarvoEngine::GameObject>& reference,
                  bool registered)
{
    if (reference == shadow && registered)
        return;
    shadow = reference;
}
} // namespace Game
