#pragma once
// The canvas module's call into scripts: "SendWillRenderCanvases" of the managed Canvas, run by
// the canvas preparation hook before the batch jobs start.
void InstallUIScriptingHooks();
