#pragma once
// The displays as the OpenGL ES device's shell: the device's initialisation makes (or adopts) the
// main context and the main display's surface record, presenting presents every display with a
// surface, and the device's end releases the displays' buffers, the context and the screens.

// Installs the hooks (SetShellHooksGLES); the previous ones come back with null.
void InstallDisplayShellHooksGLES();
// After the device is made (the main view's first layout): builds the main display's surface at
// its screen size and makes it the device's back buffer. False without a device or a display.
bool ActivateMainDisplayGLES();
