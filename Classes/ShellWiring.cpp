#include "Classes/ShellWiring.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/PlatformScreenManager.h"
#include "Classes/Shell/Sensors.h"
#include "Classes/Shell/ShellHostCommands.h"
#include "Classes/Shell/TouchInput.h"
#include "Classes/ShellServices.h"
#include "Runtime/Rendering/Camera/CameraRegistration.h"

void InstallLinuxShellServices()
{
    ShellServiceHooks hooks{};
    hooks.queuePauseMessage = &QueueApplicationPauseMessage;
    hooks.isPauseMessagePending = &IsApplicationPauseMessagePending;
    hooks.screenEventsStep = &RunShellScreenEventsStep;
    hooks.createScreenManager = &CreatePlatformScreenManager;
    hooks.destroyScreenManager = &DestroyPlatformScreenManager;
    hooks.setAutorotationMask = &SetShellAutorotationMask;
    hooks.requestOrientation = &RequestShellOrientation;
    hooks.runQueuedKeyboardUpdate = &RunShellQueuedKeyboardUpdate;
    hooks.syncPreferences = &SyncShellPreferences;
    hooks.resetInputState = &ResetInputState;
    hooks.shutdownInputState = &ShutdownInputState;
    hooks.processTouchFrame = &ProcessShellTouchFrame;
    hooks.sampleGyroscope = &SampleGyroscope;
    hooks.startMotionUpdates = &StartMotionUpdates;
    hooks.handleControlCommand = &HandleShellControlCommand;
    SetShellServiceHooks(hooks);
    SetDisplayEngineQueries({&RetargetCamerasToBackBuffer, nullptr});
}
