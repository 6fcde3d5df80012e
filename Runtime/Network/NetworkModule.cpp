/*
 * Installs two steps in the player loop's table at module start-up and takes them out at
 * shut-down, through callbacks that RegisterNetworkModule leaves with the module registry. The
 * manager's step does its work only on frames where the game plays and a manager exists. Class
 * registration is a separate entry point and does not touch the loop.
 */
#include "Runtime/Network/NetworkModule.h"

#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

namespace
{
void StartNetworkModule(ModuleRegistry&)
{
    GetPlayerLoopStepTable().steps[kStepNetworkUpdate] = &NetworkUpdateStep;
    GetPlayerLoopStepTable().steps[kStepMasterServerUpdate] = &MasterServerUpdateStep;
}

void StopNetworkModule(ModuleRegistry&)
{
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    // A slot is cleared only while it still holds this module's function, so a step put there
    // since by other code survives.
    if (steps[kStepNetworkUpdate] == &NetworkUpdateStep)
        steps[kStepNetworkUpdate] = nullptr;
    if (steps[kStepMasterServerUpdate] == &MasterServerUpdateStep)
        steps[kStepMasterServerUpdate] = nullptr;
}
} // namespace

void NetworkUpdateStep()
{
    if (!IsGamePlayingThisFrame())
        return;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkUpdate();
}

void RegisterNetworkModule()
{
    ModuleRegistry& registry = GetModuleRegistry();
    registry.moduleStartup.Register(&StartNetworkModule);
    registry.moduleShutdown.Register(&StopNetworkModule);
}

void RegisterNetworkClasses()
{
    RegisterNetworkManagerClass();
    RegisterMasterServerInterfaceClass();
    RegisterNetworkViewClass();
}
