#include "Runtime/Scripting/ScriptingPlayerLoop.h"

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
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

void LateUpdateScriptsStep()
{
    GetLateBehaviourManager().Update();
    RunPendingScriptingFinalizers();
}

void InstallScriptingPlayerLoopSteps()
{
    NoteSeamInstalled("InstallScriptingPlayerLoopSteps", true);
    PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    table.steps[kStepFixedUpdateScripts] = &FixedUpdateScriptsStep;
    table.steps[kStepUpdateScripts] = &UpdateScriptsStep;
    table.steps[kStepLateUpdateScripts] = &LateUpdateScriptsStep;

    PreloadManagerHooks hooks = GetPreloadManagerHooks();
    hooks.attachThread = &AttachPreloadThreadToScripting;
    hooks.detachThread = &DetachPreloadThreadFromScripting;
    SetPreloadManagerHooks(hooks);
}
