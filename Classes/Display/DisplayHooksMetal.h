#pragma once
// The main display as the Metal device's shell: initialising rendering makes the Metal device, its
// command queue and the main display's surface at the screen's pixel size; each frame takes a
// drawable; presenting hands the drawable's pixels to the frame sink the OpenGL ES displays feed,
// so the player's frame outputs work on both back ends.

// Installs the hooks (SetMetalShellHooks).
void InstallDisplayShellHooksMetal();
// After the device is made: the main surface's engine surfaces become the device's back buffer.
// False without a Metal device or a surface.
bool ActivateMainDisplayMetal();
// Waits until the frames presented so far have reached the frame sink (presentation runs when
// the GPU completes a frame). Nothing without a Metal surface.
void WaitForPresentedFramesMetal();
