/*
 * Keeps one connection per screen and carries each from its window and view, through its OpenGL ES
 * buffers, to the presented frame. The manager observes screens connecting and disconnecting, and
 * the free functions at the end let the engine size, activate, rebuild and release displays
 * through it. A rebuild compares the request with the stored surface record, then remakes system,
 * target, depth and engine surfaces in that order, because each group uses the ones before it. The
 * selected API and main context are process-wide and copied into a surface record when it is made,
 * so both have to be set before the first rebuild.
 */
#include "Classes/Display/DisplayManager.h"

#include "Classes/Display/NativeDisplayList.h"
#include "Classes/Shell/LifecycleListeners.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Settings/PlayerSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
DisplayManager* g_DisplayManager = nullptr;
int g_SelectedApi = kShellApiNone;
EAGLContext* g_MainContext = nullptr;
// Both callbacks start out null, and the functions that use them test for that, so displays work
// before SetDisplayEngineQueries has run.
DisplayEngineQueries g_EngineQueries = {};
RenderPluginDelegate* g_RenderDelegate = nullptr;

void OnScreenConnected(UIScreen* screen)
{
    // The pointer is stored only after the manager's constructor returns and is cleared in
    // Destroy, so a notification outside that span is dropped. Screens already present are picked
    // up by the constructor's own loop.
    if (g_DisplayManager != nullptr)
        g_DisplayManager->ScreenDidConnect(screen);
}

void OnScreenDisconnected(UIScreen* screen)
{
    if (g_DisplayManager != nullptr)
        g_DisplayManager->ScreenDidDisconnect(screen);
}

// Pixel size of a view's layer: the rounded bounds times the scale.
void LayerPixelSize(const UIView& view, float scale, double& width, double& height)
{
    // Rounding comes before scaling, so the result is a whole number of points times the scale: a
    // width of 375.4 at scale 2 gives 375 * 2 = 750, not 750.8.
    width = static_cast<double>(scale * std::round(static_cast<float>(view.boundsWidth)));
    height = static_cast<double>(scale * std::round(static_cast<float>(view.boundsHeight)));
}

bool IsMainDisplay(const DisplayConnection* display)
{
    // Answers false for every display while the manager is still being constructed, since neither
    // the global pointer nor its main display is set yet.
    return g_DisplayManager != nullptr && g_DisplayManager->MainDisplay() == display;
}
} // namespace

int GetDisplayRenderingAPI()
{
    return g_SelectedApi;
}

void SetDisplayRenderingAPI(int api)
{
    g_SelectedApi = api;
}

EAGLContext* GetMainGLESContext()
{
    return g_MainContext;
}

void SetMainGLESContext(EAGLContext* context)
{
    g_MainContext = context;
}

// ---- DisplayConnection ----

DisplayConnection::DisplayConnection(UIScreen* screen) : m_Screen(screen)
{
    // Bounds are in points and the stored size is in pixels: 1024 x 768 at scale 2 becomes 2048 x
    // 1536. CreateWithWindow and RecreateSurface later replace these values with ones taken from
    // the view.
    const float scale = ScreenScaleOf(screen);
    m_ScreenWidth = static_cast<double>(static_cast<float>(screen->BoundsWidth()) * scale);
    m_ScreenHeight = static_cast<double>(static_cast<float>(screen->BoundsHeight()) * scale);
}

DisplayConnection::~DisplayConnection()
{
    // The GL objects go first, while the record still holds their names, and the view goes after
    // the surface because the record's layer points at it. The context in the record is not
    // deleted here; it belongs to whoever set the main context.
    if (m_Surface != nullptr)
    {
        ReleaseSystemBuffersGLES(*m_Surface);
        ReleaseTargetBuffersGLES(*m_Surface);
        ReleaseDepthBufferGLES(*m_Surface);
        ReleaseEngineSurfacesGLES(*m_Surface);
        m_Surface->layer = nullptr;
        TARVO_DELETE(m_Surface, kMemGfxDevice);
    }
    if (m_View != nullptr)
        TARVO_DELETE(m_View, kMemGfxDevice);
    if (m_Window != nullptr)
        TARVO_DELETE(m_Window, kMemGfxDevice);
    // The sink's memory goes with the connection.
    m_OwnSink.Reset();
}

GLESFrameSink& DisplayConnection::Sink()
{
    return IsMainDisplay(this) ? GetGLESFrameSink() : m_OwnSink;
}

void DisplayConnection::CreateWithWindow(UIWindow* window, UIView* view)
{
    // Expects a connection that has no window or view yet, as the pointers are simply overwritten.
    // Both objects must have been allocated under kMemGfxDevice, the label the destructor frees
    // them with.
    m_Window = window;
    m_View = view;
    LayerPixelSize(*view, view->contentScaleFactor, m_ScreenWidth, m_ScreenHeight);
}

bool DisplayConnection::CreateView(bool useForRendering, bool showRightAway)
{
    (void)useForRendering; // every view here can be rendered into
    if (m_Screen == UIScreen::MainScreen())
    {
        ErrorString("DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return false;
    }
    // A repeated call succeeds without touching the existing window, so showRightAway has no
    // effect then; ShouldShowWindow changes the visibility afterwards.
    if (m_View != nullptr)
        return true;
    UIWindow* window = TARVO_NEW(UIWindow, kMemGfxDevice)(m_Screen);
    UIView* view = TARVO_NEW(UIView, kMemGfxDevice)(m_Screen->BoundsWidth(), m_Screen->BoundsHeight());
    view->contentScaleFactor = ScreenScaleOf(m_Screen);
    CreateWithWindow(window, view);
    if (showRightAway)
    {
        window->rootView = view;
        window->hidden = false;
    }
    return true;
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (m_Window == nullptr)
        return;
    // Hiding also detaches the window from its screen, and showing attaches it again. A connection
    // without a window ignores the call.
    m_Window->hidden = !show;
    m_Window->screen = show ? m_Screen : nullptr;
}

void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr)
        return;
    // The record is zeroed because 0 stands for "no GL object" and null for "no engine surface"
    // throughout the surface code. The release functions can then run on a record that was never
    // built, and the zero sizes make the first RecreateSurface see a size change.
    m_Surface = TARVO_NEW(DisplaySurfaceGLES, kMemGfxDevice)();
    std::memset(static_cast<void*>(m_Surface), 0, sizeof(DisplaySurfaceGLES));
    m_Surface->layer = m_View;
    // One context for every display: framebuffers are not shared between contexts, and the device
    // renders into every display's buffers with its own.
    m_Surface->context = GetMainGLESContext();
    // The sink is chosen once and stored, so the manager must already know its main display when
    // this runs; otherwise the main display's frames would go to the connection's own sink.
    m_Surface->sink = &Sink();
    m_Surface->api = GetDisplayRenderingAPI();
}

// Works by difference: the changes are worked out against the old record, the new values are
// stored, and then just the affected buffer groups are rebuilt. Needs a current GLES device, since
// the build functions use its GL table without testing for one. A display without a surface record
// gets one here.
void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& requested)
{
    // The render delegate hears of every rebuild of the main display's surface, first with the
    // request, which it may change.
    RenderingSurfaceParams params = requested;
    RenderPluginDelegate* delegate = IsMainDisplay(this) ? GetShellRenderDelegate() : nullptr;
    const uint32_t delegateMethods = delegate != nullptr ? delegate->ImplementedRenderPluginMethods() : 0;
    if ((delegateMethods & kBeforeMainDisplaySurfaceRecreate) != 0)
        delegate->OnBeforeMainDisplaySurfaceRecreate(&params);
    InitRendering();
    DisplaySurfaceGLES& s = *m_Surface;
    const float scale = ScreenScaleOf(m_Screen);
    // The view's current bounds win over the size stored earlier, so a resized or rotated view is
    // picked up at the next rebuild. The conversion to whole pixels below drops any fraction.
    const double systemWidth = m_View != nullptr ? static_cast<double>(m_View->boundsWidth * scale) : m_ScreenWidth;
    const double systemHeight = m_View != nullptr ? static_cast<double>(m_View->boundsHeight * scale) : m_ScreenHeight;
    m_ScreenWidth = systemWidth;
    m_ScreenHeight = systemHeight;
    const uint32_t newSystemW = static_cast<uint32_t>(systemWidth);
    const uint32_t newSystemH = static_cast<uint32_t>(systemHeight);
    // Zero or a negative size means the display's own size, decided for each axis. On a 2048 x
    // 1536 display a request of 1024 x 768 renders at that size, while -1 x -1 renders at 2048 x
    // 1536.
    const uint32_t newTargetW = params.renderW > 0 ? static_cast<uint32_t>(params.renderW) : newSystemW;
    const uint32_t newTargetH = params.renderH > 0 ? static_cast<uint32_t>(params.renderH) : newSystemH;
    // Capabilities are read by the first system build, which rebuilds every group anyway.
    const bool msaaSupported = GetDisplayCapabilitiesGLES().msaaSupported;

    // These comparisons have to be made before the record is overwritten below, or nothing would
    // ever look changed. On a fresh record the capabilities may still be unread and msaaChanged
    // false, but the system size differs from 0 and that alone triggers every group.
    const bool systemSizeChanged = newSystemW != s.systemW || newSystemH != s.systemH;
    const bool msaaChanged = msaaSupported && s.msaaSamples != params.msaaSampleCount;
    const bool targetSizeChanged = newTargetW != s.targetW || newTargetH != s.targetH;
    const bool cacheChanged = params.useCVTextureCache != s.useCVTextureCache;
    const bool depthChanged = params.disableDepthAndStencil != s.disableDepthAndStencil;

    s.systemW = newSystemW;
    s.systemH = newSystemH;
    s.targetW = newTargetW;
    s.targetH = newTargetH;
    s.srgb = params.srgb;
    s.disableDepthAndStencil = params.disableDepthAndStencil;
    s.useCVTextureCache = params.useCVTextureCache;

    // The system build goes first: it reads the capabilities that decide the sample count, and it
    // sets the colour format the multisample storage uses. The test for a zero framebuffer catches
    // a record whose sizes match but whose buffers don't exist.
    const bool buildSystem = systemSizeChanged || s.systemFB == 0;
    if (buildSystem)
        BuildSystemBuffersGLES(s); // reads the context's capabilities on first use
    // Known only now on a first build.
    s.msaaSamples = GetDisplayCapabilitiesGLES().msaaSupported ? params.msaaSampleCount : 0;
    // The sample count in the record must be final at this point, because the target build reads
    // it to decide whether to make a multisample framebuffer.
    const bool buildTarget = targetSizeChanged || systemSizeChanged || cacheChanged || msaaChanged;
    if (buildTarget)
        BuildTargetBuffersGLES(s);
    // Depth follows the target build because it is attached to whichever framebuffer the engine
    // draws into, and that choice depends on which framebuffers now exist. Its size and sample
    // count must match the colour buffer's too.
    if (depthChanged || msaaChanged || systemSizeChanged || targetSizeChanged)
        BuildDepthBufferGLES(s);
    // A new depth buffer needs new engine surfaces too, or the engine keeps one over a deleted
    // renderbuffer.
    if (buildSystem || buildTarget || depthChanged)
    {
        BuildEngineSurfacesGLES(s);
        if (IsMainDisplay(this))
            TarvoRecreateMainSurface(s.engineColorBuffer, s.engineDepthBuffer);
    }
    TarvoDisplaySurfaceRecreated(m_Screen);
    if (IsMainDisplay(this) && HasCommandLineArgument("verbose"))
        PrintToConsole("Main display surface: %ux%u, %d samples\n", s.targetW, s.targetH,
                       ReadSurfaceSampleCountGLES(s));
    if ((delegateMethods & kAfterMainDisplaySurfaceRecreate) != 0)
        delegate->OnAfterMainDisplaySurfaceRecreate();
}

void DisplayConnection::Present()
{
    if (m_Surface == nullptr)
        return;
    // Preparing must come before presenting: it puts the finished frame into the system
    // framebuffer, which is what PresentGLES hands to the sink.
    PreparePresentGLES(*m_Surface);
    PresentGLES(*m_Surface);
    // A requested size is applied only after the frame drawn at the old size has been presented,
    // so buffers are not replaced under a frame in progress. The other settings are carried over
    // from the current surface. Afterwards the request holds the size actually built, so asking
    // for -1 x -1 on a 2048 x 1536 display leaves 2048 x 1536 here.
    if (m_NeedRecreateSurface)
    {
        const RenderingSurfaceParams params = {
            m_Surface->msaaSamples, static_cast<int32_t>(m_RequestedWidth), static_cast<int32_t>(m_RequestedHeight),
            m_Surface->srgb,        m_Surface->disableDepthAndStencil,      m_Surface->useCVTextureCache};
        RecreateSurface(params);
        m_NeedRecreateSurface = false;
        m_RequestedWidth = m_Surface->targetW;
        m_RequestedHeight = m_Surface->targetH;
    }
}

void DisplayConnection::RequestRenderingResolution(double width, double height)
{
    // Just records the wish; the next Present acts on it. If several requests arrive before that,
    // the last one wins.
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

// ---- DisplayManager ----

void DisplayManager::Initialize()
{
    if (g_DisplayManager != nullptr)
    {
        ErrorString("[DisplayManager Initialize] called after creating handler");
        return;
    }
    g_DisplayManager = TARVO_NEW(DisplayManager, kMemGfxDevice)();
}

DisplayManager& DisplayManager::Instance()
{
    // Creates the manager on demand, whereas InstancePtr can return null. Code that must not bring
    // a manager into being, such as the surface release functions below, uses InstancePtr.
    if (g_DisplayManager == nullptr)
        Initialize();
    return *g_DisplayManager;
}

DisplayManager* DisplayManager::InstancePtr()
{
    return g_DisplayManager;
}

void DisplayManager::Destroy()
{
    if (g_DisplayManager == nullptr)
        return;
    // The global is cleared only after the delete, so InstancePtr and IsMainDisplay still work
    // while the connections are being torn down.
    TARVO_DELETE(g_DisplayManager, kMemGfxDevice);
    g_DisplayManager = nullptr;
}

DisplayManager::DisplayManager() : m_Connections(kMemGfxDevice)
{
    UIScreen::SetObserver({&OnScreenConnected, &OnScreenDisconnected});
    for (UIScreen* screen : UIScreen::Screens())
        RegisterScreen(screen);
    // Every screen has to be registered before this lookup, which searches the connections and
    // returns null when the main screen has none.
    m_MainDisplay = Display(UIScreen::MainScreen());
}

DisplayManager::~DisplayManager()
{
    // The observer is removed before the connections are deleted, so no screen notification can
    // reach a half-destroyed manager.
    UIScreen::SetObserver({nullptr, nullptr});
    // The main display's sink is the process-wide one: it is reset while the main display is
    // still known as such.
    for (size_t i = m_Connections.size(); i-- > 0;)
        TARVO_DELETE(m_Connections[i], kMemGfxDevice);
    m_Connections.clear_dealloc();
    m_MainDisplay = nullptr;
}

void DisplayManager::RegisterScreen(UIScreen* screen)
{
    m_Connections.push_back(TARVO_NEW(DisplayConnection, kMemGfxDevice)(screen));
}

DisplayConnection* DisplayManager::Display(const UIScreen* screen) const
{
    for (DisplayConnection* connection : m_Connections)
        if (connection->Screen() == screen)
            return connection;
    return nullptr;
}

void DisplayManager::UpdateDisplayListInTarvo()
{
    void* list[kMaxNativeDisplays];
    int count = 0;
    // The main screen takes the first slot whatever its place in the connection list, and is
    // skipped in the loop so it isn't listed twice. Screens beyond the limit are left out: with a
    // limit of 8 and ten screens, the list holds the main one and seven others.
    if (m_MainDisplay != nullptr)
        list[count++] = m_MainDisplay->Screen();
    for (DisplayConnection* connection : m_Connections)
        if (connection != m_MainDisplay && count < kMaxNativeDisplays)
            list[count++] = connection->Screen();
    TarvoUpdateDisplays(list, count);
}

void DisplayManager::Present()
{
    for (DisplayConnection* connection : m_Connections)
        if (connection->SurfaceGLES() != nullptr)
            connection->Present();
}

void DisplayManager::ScreenDidConnect(UIScreen* screen)
{
    RegisterScreen(screen);
    UpdateDisplayListInTarvo();
}

void DisplayManager::ScreenDidDisconnect(UIScreen* screen)
{
    DisplayConnection* connection = Display(screen);
    if (connection != nullptr)
    {
        // The engine must stop using the two surfaces before the connection's destructor releases
        // them, so pending rendering and camera targets are dealt with first.
        if (connection->SurfaceGLES() != nullptr)
            TarvoDestroyEngineSurfacesOnDisplayLoss(connection->SurfaceGLES()->engineColorBuffer,
                                                    connection->SurfaceGLES()->engineDepthBuffer);
        // Erased before it is deleted, so the list never holds a dangling pointer. The engine gets
        // its new display list last, when the screen is already gone from it.
        m_Connections.erase(std::find(m_Connections.begin(), m_Connections.end(), connection));
        TARVO_DELETE(connection, kMemGfxDevice);
    }
    UpdateDisplayListInTarvo();
}

// ---- Entry points ----

int TarvoGetDisplayCount()
{
    return static_cast<int>(DisplayManager::Instance().DisplayCount());
}

void TarvoGetDisplaySystemSize(UIScreen* screen, int* width, int* height)
{
    DisplayConnection* display = DisplayManager::Instance().Display(screen);
    *width = *height = 0;
    if (display == nullptr)
        return;
    // Asking for the size has a side effect: it may create the display's window and build its
    // surface. Both outputs stay 0 for an unknown screen, and also when no device exists and the
    // display has no surface yet.
    TarvoActivateDisplay(display);
    if (DisplaySurfaceGLES* s = display->SurfaceGLES())
    {
        *width = static_cast<int>(s->systemW);
        *height = static_cast<int>(s->systemH);
    }
}

void TarvoGetDisplayRenderingSize(UIScreen* screen, int* width, int* height)
{
    DisplayConnection* display = DisplayManager::Instance().Display(screen);
    *width = *height = 0;
    if (display == nullptr)
        return;
    TarvoActivateDisplay(display);
    if (DisplaySurfaceGLES* s = display->SurfaceGLES())
    {
        *width = static_cast<int>(s->targetW);
        *height = static_cast<int>(s->targetH);
    }
}

ScopedDisplayDeviceBorrow::ScopedDisplayDeviceBorrow()
    : m_Client(IsGfxDeviceCreated() ? AsGfxDeviceClient(GetGfxDevice()) : nullptr)
{
    if (m_Client != nullptr)
        m_Client->AcquireDeviceOnThisThread();
}

ScopedDisplayDeviceBorrow::~ScopedDisplayDeviceBorrow()
{
    if (m_Client != nullptr)
        m_Client->ReleaseDeviceFromThisThread();
}

void TarvoActivateDisplay(DisplayConnection* display)
{
    if (display == nullptr)
        return;
    // The main screen must already have its view from CreateWithWindow, because CreateView refuses
    // it with an error.
    if (display->View() == nullptr)
        display->CreateView(true);
    // Without a device there is nothing to build the buffers with.
    if (GfxDeviceGLES::GetCurrent() == nullptr)
        return;
    // A record without a system framebuffer counts as unbuilt, so a surface that has only been
    // through InitRendering is still completed. One that is already built is left alone, which
    // makes repeated activation cheap.
    if (display->SurfaceGLES() == nullptr || display->SurfaceGLES()->systemFB == 0)
    {
        ScopedDisplayDeviceBorrow borrow;
        // No multisampling, the display's own size on both axes, no sRGB, depth and stencil as the
        // player settings say, and no texture cache.
        const RenderingSurfaceParams params = {0, -1, -1, 0, TarvoGetDisableDepthAndStencil() ? 1 : 0, 0};
        display->RecreateSurface(params);
        // The build functions restore whatever context was current before them. When no device was
        // borrowed, this thread is left with the main context current instead.
        if (!borrow.Borrowed())
            EAGLContext::SetCurrentContext(GetMainGLESContext());
    }
}

EAGLContext* TarvoGetMainDisplayContext()
{
    DisplayManager* manager = DisplayManager::InstancePtr();
    DisplayConnection* main = manager != nullptr ? manager->MainDisplay() : nullptr;
    // This is the context stored in the main surface, so it is null until that surface has a
    // record, even if a main context has already been set.
    return main != nullptr && main->SurfaceGLES() != nullptr ? main->SurfaceGLES()->context : nullptr;
}

void TarvoDestroyDisplaySurfaces()
{
    DisplayManager* manager = DisplayManager::InstancePtr();
    if (manager == nullptr)
        return;
    // Just the engine's surface objects go; the GL buffers, the record and the connection itself
    // stay.
    for (DisplayConnection* connection : manager->Connections())
        if (connection->SurfaceGLES() != nullptr)
            ReleaseEngineSurfacesGLES(*connection->SurfaceGLES());
}

void TarvoRecreateMainSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent();
    DisplayManager* manager = DisplayManager::InstancePtr();
    DisplayConnection* main = manager != nullptr ? manager->MainDisplay() : nullptr;
    if (device == nullptr || main == nullptr || main->SurfaceGLES() == nullptr)
        return;
    // The framebuffer passed along must be the one the two surfaces were registered with, so it
    // comes from the same function BuildEngineSurfacesGLES uses. The screen size then follows the
    // colour surface, which is made at the render size rather than the display's pixel size.
    device->SetShellBackBufferGLES(color, depth, GetEngineFramebufferGLES(*main->SurfaceGLES()));
    GetShellScreen().SetScreenSizeFromSurface(color->width, color->height);
}

void TarvoDestroyEngineSurfacesOnDisplayLoss(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Work queued for the display's buffers ends first.
    if (GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent())
        device->FinishRendering();
    if (g_EngineQueries.retargetCameras != nullptr)
        g_EngineQueries.retargetCameras(color, depth);
}

void TarvoFinishRendering()
{
    if (GfxDeviceGLES* device = GfxDeviceGLES::GetCurrent())
        device->FinishRendering();
}

bool TarvoMainSurfaceDiffers(const RenderingSurfaceParams& params)
{
    DisplayManager* manager = DisplayManager::InstancePtr();
    DisplayConnection* main = manager != nullptr ? manager->MainDisplay() : nullptr;
    const DisplaySurfaceGLES* s = main != nullptr ? main->SurfaceGLES() : nullptr;
    // Without a built surface there is nothing to compare, so the answer is false and not
    // "differs".
    if (s == nullptr || s->systemFB == 0)
        return false;
    // Sizes are resolved by the same rule as in RecreateSurface, so -1 is compared as the
    // display's size. With a 2048-wide display rendering at 1024, a request of -1 differs and a
    // request of 1024 doesn't.
    const uint32_t width = params.renderW > 0 ? static_cast<uint32_t>(params.renderW) : s->systemW;
    const uint32_t height = params.renderH > 0 ? static_cast<uint32_t>(params.renderH) : s->systemH;
    return width != s->targetW || height != s->targetH || params.disableDepthAndStencil != s->disableDepthAndStencil ||
           (GetDisplayCapabilitiesGLES().msaaSupported && params.msaaSampleCount != s->msaaSamples) ||
           params.srgb != s->srgb;
}

int TarvoGetSurfaceSampleCount()
{
    int samples = 0;
    if (g_EngineQueries.qualityAntiAliasing == nullptr || !g_EngineQueries.qualityAntiAliasing(&samples))
        return 0;
    // A quality level asking for 8 samples gives 4, and a negative value gives 0.
    return std::clamp(samples, 0, 4);
}

void SetDisplayEngineQueries(const DisplayEngineQueries& queries)
{
    g_EngineQueries = queries;
    // The seam is noted as installed only when both callbacks are present; a partly filled set is
    // still stored and used.
    NoteSeamInstalled("SetDisplayEngineQueries",
                      queries.retargetCameras != nullptr && queries.qualityAntiAliasing != nullptr);
}

void SetShellRenderDelegate(RenderPluginDelegate* delegate)
{
    g_RenderDelegate = delegate;
}

RenderPluginDelegate* GetShellRenderDelegate()
{
    return g_RenderDelegate;
}

bool TarvoGetDisableDepthAndStencil()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->disableDepthAndStencilBuffers;
}
