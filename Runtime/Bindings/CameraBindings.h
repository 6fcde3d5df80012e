#pragma once
// The cameras' script callbacks: every camera's culling and rendering call Camera.FireOnPreCull and
// Camera.FireOnPreRender (their generated callers, Camera.raisers.h) with the camera, through the
// engine-wide camera callbacks.
// Once per process; later calls do nothing.
void InstallCameraScriptingHooks();
