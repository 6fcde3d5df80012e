#pragma once
// The player's frame rendering: the render step opens the device frame, renders every display and
// finishes the frame's geometry; the present step ends the frame and presents it. The render
// manager's cameras join the display loop when they exist; until then a frame is the cleared back
// buffer with the overlay hooks drawn over it.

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
