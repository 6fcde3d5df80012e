#include "Runtime/Animation/StateMachineBehaviourMessenger.h"

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <algorithm>

namespace
{
// The script method slots of the seven messages, by bit.
int MessageSlot(int32_t bits)
{
    switch (bits)
    {
    case 1:
        return 22;
    case 2:
        return 23;
    case 4:
        return 24;
    case 8:
        return 25;
    case 16:
        return 26;
    case 32:
        return 27;
    case 64:
        return 28;
    default:
        return -1;
    }
}

// A method of the long or short form's parameter count must take exactly that form's types; one of
// fewer parameters is taken as it is (the call then passes the short form's arguments). One of more
// than the long form is refused: the call has no arguments for the rest.
bool CheckMessageForm(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context, bool stateMessage)
{
    const ScriptRuntimeManager& manager = GetScriptRuntimeManager();
    // The controller playable's managed class may not exist yet: then no method can take it.
    const ScriptingClassPtr animator = manager.GetScriptingClass("TarvoEngine.dll", "TarvoEngine", "Animator");
    const ScriptingClassPtr info = manager.GetScriptingClass("TarvoEngine.dll", "TarvoEngine", "AnimatorStateInfo");
    const ScriptingClassPtr playable =
        manager.GetScriptingClass("TarvoEngine.dll", "TarvoEngine.Experimental.Director", "AnimatorControllerPlayable");
    const ScriptingClassPtr int32 = manager.GetCommonClasses().int32;
    const ScriptingClassPtr state[4] = {animator, info, int32, playable};
    const ScriptingClassPtr machine[3] = {animator, int32, playable};
    const ScriptingClassPtr* longForm = stateMessage ? state : machine;
    const int longCount = stateMessage ? 4 : 3;
    const int count = ScriptingMethodGetParameterCount(method);
    if (count == longCount)
        return CheckScriptMethodSignature(method, klass, longForm, longCount, context);
    if (count == longCount - 1) // the short form: the long one without the playable
        return CheckScriptMethodSignature(method, klass, longForm, count, context);
    if (count > longCount) // logs that it must have the long form's count
        return CheckScriptMethodSignature(method, klass, longForm, longCount, context);
    return true;
}

bool CheckStateMessage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    return CheckMessageForm(method, klass, context, true);
}

bool CheckStateMachineMessage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    return CheckMessageForm(method, klass, context, false);
}

// The common send: the key's behaviours, in order, each told once; `args` holds the arguments
// after which the long form (`longForm` parameters) takes the playable's handle.
bool SendToBehaviours(StateMachineBehaviourMessenger& m, uint32_t id, int32_t layer, int32_t bits, void** args,
                      int shortForm)
{
    if (!m.IsValid())
        return false;
    const StateMachineBehaviourIndices range = m.sender->GetBehaviourIndices(id, layer);
    bool delivered = false;
    for (uint32_t i = 0; i < range.count; ++i)
    {
        if (!m.IsValid())
            break; // the controller was reset or replaced by a callback
        // Read again each time: a callback may have changed the list.
        const dynamic_array<int32_t>& behaviours = m.sender->GetBehaviours();
        if (range.indices[i] >= behaviours.size())
            continue;
        GameBehaviour* behaviour = dynamic_cast<GameBehaviour*>(InstanceIDToObjectNoLoad(behaviours[range.indices[i]]));
        if (behaviour == nullptr || behaviour->IsDestroying() || !behaviour->GetEnabled())
            continue;
        const ScriptingObjectPtr instance = behaviour->GetInstance();
        if (instance == nullptr)
            continue;
        const int slot = MessageSlot(bits);
        if (slot < 0)
        {
            LogMessageFormat("", 0, 512, m.animator != nullptr ? m.animator->GetInstanceID() : 0,
                             "Unknow Message ID: %x", unsigned(bits));
            continue;
        }
        const ScriptingMethodPtr method = behaviour->GetMethod(slot);
        if (method == nullptr)
            continue;
        const int32_t instanceID = behaviour->GetInstanceID();
        // The long form's last argument, the managed controller playable, stays null: that class
        // has no managed side yet.
        args[shortForm] = nullptr;
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingMethod(method, instance, args, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, instanceID, nullptr);
        else
            delivered = true;
    }
    return delivered;
}
} // namespace

void StateMachineBehaviourLookup::Sort()
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.id != b.id ? a.id < b.id : a.layer < b.layer; });
}

StateMachineBehaviourIndices StateMachineBehaviourLookup::Find(uint32_t id, int32_t layer) const
{
    const auto at = std::lower_bound(entries.begin(), entries.end(), std::pair<uint32_t, int32_t>(id, layer),
                                     [](const Entry& e, const std::pair<uint32_t, int32_t>& key)
                                     { return e.id != key.first ? e.id < key.first : e.layer < key.second; });
    if (at == entries.end() || at->id != id || at->layer != layer || at->first > indices.size() ||
        at->count > indices.size() - at->first)
        return {};
    return {indices.data() + at->first, at->count};
}

void RegisterStateMachineBehaviourMessages(bool registered)
{
    static const char* const kNames[] = {"OnStateEnter", "OnStateExit",         "OnStateUpdate",     "OnStateMove",
                                         "OnStateIK",    "OnStateMachineEnter", "OnStateMachineExit"};
    for (int i = 0; i < 7; ++i)
        RegisterScriptMessage(22 + i, i < 5 ? &CheckStateMessage : &CheckStateMachineMessage,
                              registered ? kNames[i] : nullptr);
}

bool StateMachineBehaviourMessenger::SendsStateMachineMessages() const
{
    return IsValid() && sender->HasBehaviours() && !sender->CanEvaluateOffMainThread();
}

bool StateMachineBehaviourMessenger::SendStateMachineMessage(uint32_t pathID, int32_t layer, int32_t bits)
{
    return ::SendStateMachineMessage(*this, pathID, layer, bits);
}

bool SendStateMessage(StateMachineBehaviourMessenger& messenger, const ClipStateInfo& info, int32_t layer, int32_t bits)
{
    // The managed AnimatorStateInfo's layout.
    struct
    {
        int32_t name, path, fullPath;
        float normalizedTime, length, speed, speedMultiplier;
        int32_t tag, loop;
    } managedInfo = {int32_t(info.m_NameID), int32_t(info.m_PathID), int32_t(info.m_FullPathID),
                     info.m_NormalizedTime,  info.m_Length,          info.m_Speed,
                     info.m_SpeedMultiplier, int32_t(info.m_TagID),  info.m_Loop ? 1 : 0};
    static_assert(sizeof(managedInfo) == 36);
    ScriptingObjectPtr animator = GetOrCreateScriptingWrapper(messenger.animator);
    int32_t layerIndex = layer;
    void* args[4] = {animator, &managedInfo, &layerIndex, nullptr};
    return SendToBehaviours(messenger, info.m_FullPathID, layer, bits, args, 3);
}

bool SendStateMachineMessage(StateMachineBehaviourMessenger& messenger, uint32_t pathID, int32_t layer, int32_t bits)
{
    ScriptingObjectPtr animator = GetOrCreateScriptingWrapper(messenger.animator);
    int32_t path = int32_t(pathID);
    void* args[3] = {animator, &path, nullptr};
    return SendToBehaviours(messenger, pathID, layer, bits, args, 2);
}
