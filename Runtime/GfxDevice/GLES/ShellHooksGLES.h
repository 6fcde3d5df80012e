#pragma once
// What the OpenGL ES device asks of the platform shell: the main display surface and its context,
// taking and giving back the context on a thread, context loss and presenting. The shell installs
// its own hooks; without them a headless display (a context and a size) stands in, and presenting
// hands the device's back buffer to the frame sink.
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <cstdint>

struct ShellHooksGLES
{
    // Creates the main display's surface and makes its context current; false when it cannot.
    bool (*initMainDisplay)(int level);
    bool (*makeContextCurrent)();
    void (*clearCurrentContext)();
    // False when the shell cannot tell; `lost` true when the context was lost.
    bool (*checkContextLost)(bool* lost);
    // The device's back buffer: a framebuffer of the current context and its size.
    void (*presentFrame)(uint32_t framebuffer, int width, int height);
    void (*releaseShellObjects)();
    // The display's size (the device's back buffer is made at it).
    void (*mainDisplaySize)(int* width, int* height);
};

// Null restores the headless defaults. Answers the hooks in place before.
const ShellHooksGLES* SetShellHooksGLES(const ShellHooksGLES* hooks);
const ShellHooksGLES& GetHeadlessShellHooksGLES();
// Size of the headless display made by the next initMainDisplay (64x64 until set).
void SetHeadlessDisplaySizeGLES(int width, int height);

bool InitMainDisplayRenderingGLES(int level);
bool MakeGLESContextCurrent();
void ClearCurrentGLESContext();
bool CheckGLESContextLost(bool* lost);
// Hands the frame's statistics to the shell with the frame: they are kept as the last presented
// frame's (the counters are reset at the end of each player-loop frame, after the present).
void PresentGLESFrame(uint32_t framebuffer, int width, int height, const GfxDeviceStats& stats);
// The statistics handed over with the last presented frame; false when none was presented since
// the shell's objects were released. Any thread may ask.
bool GetPresentedFrameStatsGLES(GfxDeviceStats& out);
void ReleaseShellGLESObjects();
void GetMainDisplaySizeGLES(int* width, int* height);
