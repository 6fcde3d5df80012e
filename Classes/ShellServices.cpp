/*
 * Holds the installed hook set and the route a pause message takes to every object. A queued
 * message goes to the installed hook or, without one, into a single slot here that the deferred
 * step empties and sends. Queueing, the pending test and the step each choose between hook and
 * slot on their own, so their three hooks belong together.
 */
#include "Classes/ShellServices.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"

namespace
{
ShellServiceHooks g_ShellHooks{};
// The pause message queued while no screen manager is installed: -1 none, else the paused flag.
int g_PendingPauseMessage = -1;
} // namespace

const ShellServiceHooks& GetShellServiceHooks()
{
    return g_ShellHooks;
}

void SetShellServiceHooks(const ShellServiceHooks& hooks)
{
    NoteSeamInstalled("SetShellServiceHooks", hooks.queuePauseMessage != nullptr);
    g_ShellHooks = hooks;
}

void SendApplicationPauseMessage(bool paused)
{
    MessageData data = MessageData::FromBool(paused);
    SendMessageToEveryone(kOnApplicationPause, data);
}

bool IsShellPauseMessagePending(bool paused)
{
    if (g_ShellHooks.isPauseMessagePending != nullptr)
        return g_ShellHooks.isPauseMessagePending(paused);
    return g_PendingPauseMessage == (paused ? 1 : 0);
}

void QueueShellPauseMessage(bool paused)
{
    // The slot keeps only the latest flag: a pause followed by a resume before the step leaves 0,
    // and just the resume is sent.
    if (g_ShellHooks.queuePauseMessage != nullptr)
        g_ShellHooks.queuePauseMessage(paused);
    else
        g_PendingPauseMessage = paused ? 1 : 0;
}

void DeferredPlatformEventsStep()
{
    if (g_ShellHooks.screenEventsStep != nullptr)
    {
        g_ShellHooks.screenEventsStep();
        return;
    }
    if (g_PendingPauseMessage < 0)
        return;
    const bool paused = g_PendingPauseMessage == 1;
    // Cleared before the send, so a message that a handler queues during the send survives for the
    // next step.
    g_PendingPauseMessage = -1;
    SendApplicationPauseMessage(paused);
}
