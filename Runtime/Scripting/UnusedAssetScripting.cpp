/*
 * Connects the unused-asset collector to managed code by filling a table of hooks. A begin hook
 * opens a liveness walk whose reports of engine wrappers go to the marker as instance IDs; the
 * statics and behaviour hooks then feed that walk with roots, and an end hook closes it. They
 * share one global handle, so managed marking has to happen between begin and end.
 */
#include "Runtime/Scripting/UnusedAssetScripting.h"

#include "Runtime/Assets/AssetReferenceStorage.h"
#include "Runtime/Assets/UnusedAssetCollector.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstdint>

namespace
{
// One collection at a time, on the main thread.
ScriptingLivenessState g_UnusedAssetLiveness = nullptr;

void MarkWrappedEngineObject(ScriptingObjectPtr wrapper, void* marker)
{
    // A wrapper whose native object is gone answers 0, which the collector ignores.
    static_cast<UnusedAssetMarker*>(marker)->MarkInstanceIDAsReferenced(GetInstanceIDFromScriptingObject(wrapper));
}

void BeginUnusedAssetLiveness(UnusedAssetMarker& marker)
{
    // No cap on the reports: a wrapper left out would let its asset be unloaded while in use.
    g_UnusedAssetLiveness = ScriptingLivenessCalculationBegin(GetCoreScriptingClasses().engineObject, UINT32_MAX,
                                                              &MarkWrappedEngineObject, &marker, nullptr, nullptr);
}

void MarkUnusedAssetStatics()
{
    if (g_UnusedAssetLiveness != nullptr)
        ScriptingLivenessCalculationFromStatics(g_UnusedAssetLiveness);
}

// Clearing the handle makes later hooks skip the walk, and a second call does nothing.
void EndUnusedAssetLiveness()
{
    if (g_UnusedAssetLiveness != nullptr)
        ScriptingLivenessCalculationEnd(g_UnusedAssetLiveness);
    g_UnusedAssetLiveness = nullptr;
}

void FollowScriptBehaviour(Object& object, UnusedAssetMarker& marker)
{
    // The cast is unchecked: only GameBehaviour objects may be passed.
    GameBehaviour& behaviour = static_cast<GameBehaviour&>(object);
    // The script's ID is marked before the handle test, so it is reported even when no walk is
    // open.
    marker.MarkInstanceIDAsReferenced(behaviour.GetScriptInstanceID());
    if (g_UnusedAssetLiveness == nullptr)
        return;
    if (ScriptingObjectPtr instance = behaviour.GetInstance())
        ScriptingLivenessCalculationFromRoot(instance, g_UnusedAssetLiveness);
    CoroutineListNode& list = behaviour.GetCoroutineList();
    // The list is a ring headed by the behaviour's own node: an empty one points back to its head
    // and is left at once. The null test covers a head that is linked to nothing.
    for (CoroutineListNode* node = list.next; node != nullptr && node != &list; node = node->next)
        if (ScriptingObjectPtr enumerator = static_cast<Coroutine*>(node)->GetEnumerator())
            ScriptingLivenessCalculationFromRoot(enumerator, g_UnusedAssetLiveness);
}

void DisableScriptBehaviourBeforeUnload(Object& object)
{
    static_cast<GameBehaviour&>(object).CallDisableBeforeUnload();
}
} // namespace

void InstallUnusedAssetScripting()
{
    UnusedAssetScriptingHooks hooks;
    hooks.beginLiveness = &BeginUnusedAssetLiveness;
    hooks.markFromStatics = &MarkUnusedAssetStatics;
    hooks.endLiveness = &EndUnusedAssetLiveness;
    hooks.followBehaviour = &FollowScriptBehaviour;
    hooks.disableBeforeUnload = &DisableScriptBehaviourBeforeUnload;
    SetUnusedAssetScriptingHooks(hooks);
    InstallUnusedAssetCollector();
}
