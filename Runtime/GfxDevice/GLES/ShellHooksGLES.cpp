/*
 * Routes the device's display, context and present calls through one table of shell hooks, which
 * is the headless table unless a shell installs its own. The headless hooks share one display
 * between devices by counting users: each successful initialisation must be matched by one
 * release, and the last release destroys the display. Presenting first stores a copy of the
 * frame's statistics under a mutex, then calls the hook, so other threads can read them until the
 * shell objects are released.
 */
#include "Runtime/GfxDevice/GLES/ShellHooksGLES.h"

#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Platform/OpenGLES/HeadlessDisplayGLES.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

namespace
{
// Null until the first successful initialisation and again after the last release.
HeadlessDisplayGLES* g_HeadlessDisplay = nullptr;
// Devices using the display: each initialisation takes it, each release gives it back; the last
// release destroys it (a second device must not take the first one's context away).
int g_HeadlessDisplayUsers = 0;
// Read when a display is created; changing them does not resize a live one.
int g_HeadlessWidth = 64;
int g_HeadlessHeight = 64;

// Written on the thread that presents (the render thread of a threaded device), read by the host.
Mutex g_PresentedStatsMutex;
GfxDeviceStats g_PresentedStats;
bool g_HasPresentedStats = false;

// The first caller creates the display at the requested level. Later callers share it, whatever
// level they ask for, and only make its context current. A failure on either path leaves the user
// count unchanged, so it must not be paired with a release.
bool HeadlessInitMainDisplay(int level)
{
    if (g_HeadlessDisplay == nullptr)
        g_HeadlessDisplay = HeadlessDisplayGLES::Create(level == kGLContextLevelES2 ? kEAGLRenderingAPIOpenGLES2
                                                                                    : kEAGLRenderingAPIOpenGLES3,
                                                        g_HeadlessWidth, g_HeadlessHeight);
    else if (!g_HeadlessDisplay->MakeCurrent())
        return false;
    if (g_HeadlessDisplay == nullptr)
        return false;
    ++g_HeadlessDisplayUsers;
    return true;
}

bool HeadlessMakeContextCurrent()
{
    return g_HeadlessDisplay != nullptr && g_HeadlessDisplay->MakeCurrent();
}

void HeadlessClearCurrentContext()
{
    EAGLContext::SetCurrentContext(nullptr);
}

// A headless context is always reported as known and not lost.
bool HeadlessCheckContextLost(bool* lost)
{
    *lost = false;
    return true;
}

void HeadlessPresentFrame(uint32_t framebuffer, int width, int height)
{
    GetGLESFrameSink().CaptureFramebuffer(framebuffer, width, height);
}

void HeadlessReleaseShellObjects()
{
    // With two users the first release brings the count to 1 and returns; the second brings it to
    // 0 and tears the display down. A release with no users also goes on to the teardown.
    if (g_HeadlessDisplayUsers > 0 && --g_HeadlessDisplayUsers > 0)
        return;
    HeadlessDisplayGLES::Destroy(g_HeadlessDisplay);
    g_HeadlessDisplay = nullptr;
    // The sink's memory must not outlive the engine's memory manager, which shuts down after the device.
    GetGLESFrameSink().Reset();
}

// A live display answers with its own size, so a size set after its creation shows only once a new
// one is made.
void HeadlessMainDisplaySize(int* width, int* height)
{
    *width = g_HeadlessDisplay != nullptr ? g_HeadlessDisplay->Width() : g_HeadlessWidth;
    *height = g_HeadlessDisplay != nullptr ? g_HeadlessDisplay->Height() : g_HeadlessHeight;
}

const ShellHooksGLES kHeadlessHooks = {
    &HeadlessInitMainDisplay, &HeadlessMakeContextCurrent,  &HeadlessClearCurrentContext, &HeadlessCheckContextLost,
    &HeadlessPresentFrame,    &HeadlessReleaseShellObjects, &HeadlessMainDisplaySize};
// Never null: it starts at the headless table, and the setter swaps null for that table, so the
// forwarding functions call through it unchecked.
const ShellHooksGLES* g_ShellHooksGLES = &kHeadlessHooks;
} // namespace

// Takes effect from the next call. Swapping between initialisation and release would send the
// release to a different shell than the one that set up the display.
const ShellHooksGLES* SetShellHooksGLES(const ShellHooksGLES* hooks)
{
    const ShellHooksGLES* previous = g_ShellHooksGLES;
    g_ShellHooksGLES = hooks != nullptr ? hooks : &kHeadlessHooks;
    return previous;
}

const ShellHooksGLES& GetHeadlessShellHooksGLES()
{
    return kHeadlessHooks;
}

void SetHeadlessDisplaySizeGLES(int width, int height)
{
    g_HeadlessWidth = width;
    g_HeadlessHeight = height;
}

bool InitMainDisplayRenderingGLES(int level)
{
    return g_ShellHooksGLES->initMainDisplay(level);
}

bool MakeGLESContextCurrent()
{
    return g_ShellHooksGLES->makeContextCurrent();
}

void ClearCurrentGLESContext()
{
    g_ShellHooksGLES->clearCurrentContext();
}

bool CheckGLESContextLost(bool* lost)
{
    return g_ShellHooksGLES->checkContextLost(lost);
}

void PresentGLESFrame(uint32_t framebuffer, int width, int height, const GfxDeviceStats& stats)
{
    {
        // The lock covers only the copy and ends before the hook runs, so a slow present does not
        // block a thread asking for statistics.
        Mutex::AutoLock lock(g_PresentedStatsMutex);
        CopyRenderThreadStats(g_PresentedStats, stats);
        CopyMainThreadStats(g_PresentedStats, stats);
        g_HasPresentedStats = true;
    }
    g_ShellHooksGLES->presentFrame(framebuffer, width, height);
}

bool GetPresentedFrameStatsGLES(GfxDeviceStats& out)
{
    Mutex::AutoLock lock(g_PresentedStatsMutex);
    // On false, out is left as it was.
    if (!g_HasPresentedStats)
        return false;
    CopyRenderThreadStats(out, g_PresentedStats);
    CopyMainThreadStats(out, g_PresentedStats);
    return true;
}

void ReleaseShellGLESObjects()
{
    g_ShellHooksGLES->releaseShellObjects();
    Mutex::AutoLock lock(g_PresentedStatsMutex);
    // Only the flag is cleared; the old numbers stay but can't be read until the next present sets
    // it again.
    g_HasPresentedStats = false;
}

void GetMainDisplaySizeGLES(int* width, int* height)
{
    g_ShellHooksGLES->mainDisplaySize(width, height);
}
