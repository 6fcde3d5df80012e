/*
 * Connects the OpenGL ES device to the displays through a table of callbacks. Initialisation sets
 * up the screens, the main context, and the main display's window and view, in that order, and
 * counts the device as a user. ActivateMainDisplayGLES later builds the surface, once a device
 * exists. Presenting goes through the display manager, and the release by the last user takes
 * everything down so that a new initialisation can start afresh.
 */
#include "Classes/Display/DisplayHooksGLES.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/NativeDisplayList.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/ShellHooksGLES.h"
#include "Runtime/Graphics/ScreenCapture.h"

namespace
{
// True only when the main context was created here. An adopted context belongs to whoever made it
// current, so the release must not destroy it.
bool g_OwnsMainContext = false;
// Devices using the displays: the last one to go releases them.
int g_Users = 0;

bool DisplaysInitMainDisplay(int level)
{
    SetDisplayRenderingAPI(level == kGLContextLevelES2 ? kShellApiOpenGLES2 : kShellApiOpenGLES3);
    if (UIScreen::MainScreen() == nullptr)
        UIScreen::InitializeScreens(GetPlatformSettings());
    // A main context left by an earlier device is reused, so the ownership flag is decided only
    // when there is none.
    if (GetMainGLESContext() == nullptr)
    {
        EAGLContext* context = EAGLContext::CurrentContext();
        g_OwnsMainContext = context == nullptr;
        if (context == nullptr)
            context = EAGLContext::Create(level == kGLContextLevelES2 ? kEAGLRenderingAPIOpenGLES2
                                                                      : kEAGLRenderingAPIOpenGLES3);
        if (context == nullptr)
            return false;
        SetMainGLESContext(context);
    }
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main == nullptr)
        return false;
    // The window and view are made once; a later device finds the existing view and keeps it.
    if (main->View() == nullptr)
    {
        UIScreen* screen = main->Screen();
        UIWindow* window = TARVO_NEW(UIWindow, kMemGfxDevice)(screen);
        UIView* view = TARVO_NEW(UIView, kMemGfxDevice)(screen->BoundsWidth(), screen->BoundsHeight());
        view->contentScaleFactor = ScreenScaleOf(screen);
        window->rootView = view;
        window->hidden = false;
        main->CreateWithWindow(window, view);
    }
    main->InitRendering();
    if (!EAGLContext::SetCurrentContext(GetMainGLESContext()))
        return false;
    // Counted only after every step has succeeded, so a failed initialisation adds no user.
    ++g_Users;
    return true;
}

bool DisplaysMakeContextCurrent()
{
    return GetMainGLESContext() != nullptr && EAGLContext::SetCurrentContext(GetMainGLESContext());
}

void DisplaysClearCurrentContext()
{
    EAGLContext::SetCurrentContext(nullptr);
}

bool DisplaysCheckContextLost(bool* lost)
{
    *lost = false;
    return true;
}

void DisplaysPresentFrame(uint32_t, int, int)
{
    // Uses the pointer form because the manager may already be destroyed; presenting then does
    // nothing.
    if (DisplayManager* manager = DisplayManager::InstancePtr())
        manager->Present();
}

void DisplaysReleaseShellObjects()
{
    // With two users the first call goes from 2 to 1 and returns, and the second reaches 0 and
    // releases. A count already at 0 also goes on to the release, which clears what a failed
    // initialisation left behind.
    if (g_Users > 0 && --g_Users > 0)
        return;
    // Buffers go while the context is current; nothing of the displays outlives the device.
    DisplayManager::Destroy();
    SetScreenCaptureHooks({});
    ResetNativeDisplayList();
    ResetRenderingGLES();
    if (g_OwnsMainContext)
        EAGLContext::Destroy(GetMainGLESContext());
    g_OwnsMainContext = false;
    // Forgetting the context, adopted or not, makes the next initialisation choose one again.
    SetMainGLESContext(nullptr);
    SetDisplayRenderingAPI(kShellApiNone);
    GetGLESFrameSink().Reset();
    UIScreen::DestroyScreens();
}

void DisplaysMainDisplaySize(int* width, int* height)
{
    *width = *height = 0;
    DisplayManager* manager = DisplayManager::InstancePtr();
    DisplayConnection* main = manager != nullptr ? manager->MainDisplay() : nullptr;
    if (main == nullptr)
        return;
    // Once a framebuffer exists its target size counts, as it can differ from the screen's. Before
    // that the screen size is the answer, and without a display both values stay 0.
    if (const DisplaySurfaceGLES* s = main->SurfaceGLES(); s != nullptr && s->systemFB != 0)
    {
        *width = static_cast<int>(s->targetW);
        *height = static_cast<int>(s->targetH);
        return;
    }
    *width = static_cast<int>(main->ScreenWidth());
    *height = static_cast<int>(main->ScreenHeight());
}

// The entries are positional, so their order must follow the fields of ShellHooksGLES.
const ShellHooksGLES kDisplayHooks = {
    &DisplaysInitMainDisplay, &DisplaysMakeContextCurrent,  &DisplaysClearCurrentContext, &DisplaysCheckContextLost,
    &DisplaysPresentFrame,    &DisplaysReleaseShellObjects, &DisplaysMainDisplaySize};
} // namespace

void InstallDisplayShellHooksGLES()
{
    SetShellHooksGLES(&kDisplayHooks);
}

bool ActivateMainDisplayGLES()
{
    DisplayManager* manager = DisplayManager::InstancePtr();
    DisplayConnection* main = manager != nullptr ? manager->MainDisplay() : nullptr;
    if (main == nullptr || GfxDeviceGLES::GetCurrent() == nullptr)
        return false;
    main->SurfaceGLES()->allowScreenshot = 1;
    InstallScreenCaptureHooksGLES();
    const RenderingSurfaceParams params = {TarvoGetSurfaceSampleCount(),
                                           -1,
                                           -1,
                                           GetActiveColorSpace() == 1 ? 1 : 0,
                                           TarvoGetDisableDepthAndStencil() ? 1 : 0,
                                           0};
    {
        // The borrow covers only the rebuild and ends with this block, before the display list is
        // updated.
        ScopedDisplayDeviceBorrow borrow;
        main->RecreateSurface(params);
    }
    manager->UpdateDisplayListInTarvo();
    // The rebuild's own outcome is not returned, so the framebuffer's presence decides success.
    return main->SurfaceGLES()->systemFB != 0;
}
