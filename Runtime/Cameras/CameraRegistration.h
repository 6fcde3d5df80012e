#pragma once
// The camera library's class list and what it installs for the layers below it.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Camera (class 20), GraphicsSettings (class 30) and QualitySettings (class 47). The graphics settings' class start-up
// makes the render manager, installs the camera hooks of render textures and grab passes, and fills the render
// manager's player-loop step; its clean-up undoes them.
void RegisterCameraClasses();

// Every camera whose target colour or depth surface is one of the two renders to the back buffer
// again (a display's surfaces are going away).
void RetargetCamerasToBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth);
