#pragma once
// The scene manager's notifications to scripts and the shut-down of the operation handles (the natives of Resources,
// AsyncOperation and SceneManager come from their member lists).

// Points the scene manager's script hooks at SceneManager.Internal_SceneLoaded, _SceneUnloaded and
// _ActiveSceneChanged (the other hooks keep their values). An exception a handler raises is logged.
void InstallSceneScriptingHooks();

// Shut-down, once no script runs: every operation a live AsyncOperation handle still holds is given
// back (the handles read as made with `new` after it).
void ReleaseOperationsHeldByScripts();
