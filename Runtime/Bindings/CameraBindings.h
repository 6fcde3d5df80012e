#pragma once
// The cameras' script callbacks: every camera's culling and rendering call Camera.FireOnPreCull and
// Camera.FireOnPreRender (found by name) with the camera, through the engine-wide camera callbacks.
// Once per process; later calls do nothing.
void InstallCameraScriptingHooks();
