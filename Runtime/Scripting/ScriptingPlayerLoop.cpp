/*
 * Plugs the scripting layer into the player loop and the preload thread.
 * InstallScriptingPlayerLoopSteps puts four step functions in the loop's table and two thread
 * hooks in the preload manager; after that, control arrives only through those pointers. Three
 * steps forward to a behaviour manager, and the fourth calls a managed method directly.
 */
#include "Runtime/Scripting/ScriptingPlayerLoop.h"

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Settings/BuildSettings.h"

namespace
{
// Set only when the attach hook itself attached this thread, so the detach hook leaves alone an
// attachment made elsewhere.
thread_local ScriptingThreadPtr t_PreloadScriptingThread = nullptr;

void AttachPreloadThreadToScripting()
{
    // Without a running runtime (tests of the queue alone) the thread stays unattached.
    if (IsScriptingRuntimeInitialized() && !IsCurrentThreadAttachedToScripting())
        t_PreloadScriptingThread = ScriptingThreadAttach(GetScriptingRootDomain());
}

void DetachPreloadThreadFromScripting()
{
    if (t_PreloadScriptingThread != nullptr)
        ScriptingThreadDetach(t_PreloadScriptingThread);
    // Cleared so that a second detach on this thread does nothing and a later attach starts from
    // null.
    t_PreloadScriptingThread = nullptr;
}
} // namespace

void FixedUpdateScriptsStep()
{
    GetFixedBehaviourManager().Update();
}

void UpdateScriptsStep()
{
    GetBehaviourManager().Update();
}

void SendMouseEventsStep()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    // Only settings that are present and have the flag off skip the step; with no build settings
    // the events are still sent.
    if (build != nullptr && !build->usesOnMouseEvents)
        return;
    const ScriptingMethodPtr method = GetCoreScriptingClasses().doSendMouseEvents;
    if (method.IsNull() || !IsScriptingRuntimeInitialized())
        return;
    // Render-texture cameras are left out; an exception is logged by the invocation.
    ScriptingInvocation invocation(method);
    invocation.arguments.AddInt(1);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void LateUpdateScriptsStep()
{
    GetLateBehaviourManager().Update();
    // Runs after the late behaviours have updated, on the main thread, because finalizers free
    // engine records.
    RunPendingScriptingFinalizers();
}

void InstallScriptingPlayerLoopSteps()
{
    NoteSeamInstalled("InstallScriptingPlayerLoopSteps", true);
    PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    table.steps[kStepFixedUpdateScripts] = &FixedUpdateScriptsStep;
    table.steps[kStepSendMouseEvents] = &SendMouseEventsStep;
    table.steps[kStepUpdateScripts] = &UpdateScriptsStep;
    table.steps[kStepLateUpdateScripts] = &LateUpdateScriptsStep;

    // Copies the current hooks and changes two, so the others keep their values when the whole
    // struct is written back.
    PreloadManagerHooks hooks = GetPreloadManagerHooks();
    hooks.attachThread = &AttachPreloadThreadToScripting;
    hooks.detachThread = &DetachPreloadThreadFromScripting;
    SetPreloadManagerHooks(hooks);
}
