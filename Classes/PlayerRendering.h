#pragma once
// The player's frame rendering: the render step opens the device frame, renders every display and
// finishes the frame's geometry; the present step ends the frame and presents it. The off-screen
// cameras render first, then per display the on-screen cameras and the overlay hooks over them.

// Player-loop position kStepRenderFrame: when not in batch mode, RenderFrame without presenting.
void RenderFrameStep();
// Position kStepPresentFrame: ends an open device frame, then presents.
void PresentFrameStep();
// Position kStepQualitySettingsToDevice: one pass of the streamed texture uploads, with the default
// quality level's time slice and staging buffer (no quality settings are stored yet).
void AsyncTextureUploadStep();
// Position kStepGraphicsDeviceUpdateEnd: resets the device's frame statistics.
void GraphicsDeviceUpdateEndStep();
// Renders one frame; presents it too when presentAfter is set.
void RenderFrame(bool presentAfter);

// The screenshot hooks the player supplies (the displays install them with their own readback):
// the screen's size from the screen manager, and the super-sampling trio. Begin remembers the
// device's sRGB writes, every camera's matrices, the anisotropic range and every texture's mip
// bias, and sharpens the textures for n x n tiles; each tile offsets every camera's projection as
// begin found it (a script's explicit one included) by its sub-pixel step and renders the frame;
// end puts all of it back.
bool GetScreenCaptureScreenSize(int& width, int& height);
void BeginScreenCaptureSuperSampling(int superSize);
void RenderScreenCaptureTile(int column, int row, int superSize);
void EndScreenCaptureSuperSampling(int superSize);
