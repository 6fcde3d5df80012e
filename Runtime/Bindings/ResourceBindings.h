#pragma once
// Internal-call tables of Resources, AsyncOperation and SceneManager (named by the registration
// unit), and the scene manager's notifications to scripts.
#include "Platform/Qorvex/InternalCalls.h"

const qv::InternalCallEntry* ResourcesInternalCalls(size_t* count);
const qv::InternalCallEntry* AsyncOperationInternalCalls(size_t* count);
const qv::InternalCallEntry* SceneManagerInternalCalls(size_t* count);

// Points the scene manager's script hooks at SceneManager.Internal_SceneLoaded, _SceneUnloaded and
// _ActiveSceneChanged (the other hooks keep their values). An exception a handler raises is logged.
void InstallSceneScriptingHooks();
