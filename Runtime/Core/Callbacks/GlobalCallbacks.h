#pragma once
// The engine-wide callback arrays in one record. The positions are fixed: other parts of the
// engine refer to them by number, so never insert or reorder members (unused positions stay).
#include "Runtime/Core/Callbacks/CallbackArray.h"

#include <cstdint>

class Camera;

struct GlobalCallbacks
{
    typedef CallbackArray<> Simple;
    typedef CallbackArray<int> SceneCallback;
    typedef CallbackArray<int, void*, int> SceneLoadedCallback;
    typedef CallbackArray<int32_t, uint64_t, uint64_t> SessionStateChangedCallbacks;

    Simple sceneLoadCompleted;                            // 0
    Simple registrationsOnly1;                            // 1
    SceneCallback sceneUnloading;                         // 2 (scene handle)
    Simple objectsUnloaded;                               // 3
    Simple loadingThreadIteration;                        // 4 (background loading thread)
    SceneLoadedCallback sceneLoaded;                      // 5 (scene handle, loaded objects, load mode)
    SceneLoadedCallback sceneLoadedProcessed;             // 6
    CallbackArray<void*> collectExtraLiveObjects;         // 7 (marking state)
    CallbackArray<void*> scriptClassMethodsResolved;      // 8
    Simple afterSceneLoadCleanup;                         // 9
    Simple unused10;                                      // 10
    Simple initializedEngineNoGraphics;                   // 11
    Simple graphicsDeviceSetUp;                           // 12
    Simple initializedEngineGraphics;                     // 13
    Simple playerInitEngineGraphicsFinished;              // 14
    Simple graphicsSettingsChanged;                       // 15
    Simple shutdownBegins;                                // 16
    Simple shutdownObjectsDestroyed;                      // 17
    Simple registrationsOnly18;                           // 18
    Simple unused19;                                      // 19
    Simple unused20;                                      // 20
    Simple managedCodeLoaded;                             // 21
    Simple registrationsOnly22;                           // 22
    Simple registrationsOnly23;                           // 23
    Simple audioConfigurationChanged;                     // 24
    SessionStateChangedCallbacks analyticsSessionChanged; // 25 (state, session id, elapsed ms)
    CallbackArray<bool> applicationPause;                 // 26 (true when the application paused the player)
    Simple unused27;                                      // 27
    Simple lowMemory;                                     // 28
    Simple playerQuit;                                    // 29
    Simple unused30;                                      // 30
    Simple registrationsOnly31;                           // 31
    Simple unused32;                                      // 32
    Simple registrationsOnly33;                           // 33
    Simple endOfFrame34;                                  // 34
    Simple firstSceneAboutToLoad;                         // 35
    CallbackArray<Camera*> cameraPreRender;               // 36
    CallbackArray<Camera*> cameraPreCull;                 // 37
    CallbackArray<Camera*> cameraRenderSetup;             // 38
    CallbackArray<void*> rendererTypePrepare[10];         // 39-48 (renderer types 0-9)
    CallbackArray<const char*, const char*, int, bool>
        logMessage;                             // 49 (message, stack trace, log type, on main thread)
    CallbackArray<int, int> activeSceneChanged; // 50 (new scene, old scene)
    CallbackArray<int, int> sceneManagerEvent;  // 51
    CallbackArray<void*> cullingExtension;      // 52
    Simple lightsChanged;                       // 53
    Simple pluginsNotifiedDuringUnloading;      // 54
};

enum
{
    kGlobalCallbackArrayCount = 55
};

GlobalCallbacks& GetGlobalCallbacks();
