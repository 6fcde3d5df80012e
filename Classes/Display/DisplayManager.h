#pragma once
// The displays of the shell: one connection per virtual screen (its window, view and rendering
// surface), the manager that follows screens connecting and disconnecting, tells the engine which
// displays exist and presents every display that has a surface; and the entry points the engine
// reaches displays through. OpenGL ES surfaces (the Metal one is DisplaySurfaceMetal.h). Main thread, or the
// thread that holds the device for the surface operations.
#include "Classes/Display/DisplaySurfaceGLES.h"
#include "Platform/OpenGLES/GLESFrameSink.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class EAGLContext;
class GfxDeviceClient;
class RenderPluginDelegate;
class UIScreen;
struct UIView;
struct UIWindow;

// Surface builds on the main thread: behind a device client the render thread holds the GL
// context, so the device is handed to this thread for the scope (nothing happens otherwise).
class ScopedDisplayDeviceBorrow
{
  public:
    ScopedDisplayDeviceBorrow();
    ~ScopedDisplayDeviceBorrow();
    ScopedDisplayDeviceBorrow(const ScopedDisplayDeviceBorrow&) = delete;
    ScopedDisplayDeviceBorrow& operator=(const ScopedDisplayDeviceBorrow&) = delete;
    bool Borrowed() const { return m_Client != nullptr; }

  private:
    GfxDeviceClient* m_Client;
};

class DisplayConnection
{
  public:
    // init: the screen's size in pixels (its bounds at its scale), no rebuild requested.
    explicit DisplayConnection(UIScreen* screen);
    // Releases the system, target and depth buffers and the engine surfaces.
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Binds a window and view made elsewhere (the main display's); the connection owns them.
    void CreateWithWindow(UIWindow* window, UIView* view);
    // A window and view on an external screen; false (reported) for the main screen.
    bool CreateView(bool useForRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    // The surface record for the selected API, once.
    void InitRendering();
    void RecreateSurface(const RenderingSurfaceParams& params);
    // Presents, then applies a rendering size asked for since the last present.
    void Present();
    void RequestRenderingResolution(double width, double height);

    UIScreen* Screen() const { return m_Screen; }
    UIWindow* Window() const { return m_Window; }
    UIView* View() const { return m_View; }
    double ScreenWidth() const { return m_ScreenWidth; }
    double ScreenHeight() const { return m_ScreenHeight; }
    double RequestedRenderingWidth() const { return m_RequestedWidth; }
    double RequestedRenderingHeight() const { return m_RequestedHeight; }
    DisplaySurfaceGLES* SurfaceGLES() const { return m_Surface; }
    // The frame sink its presents go to (the process-wide one for the main display).
    GLESFrameSink& Sink();

  private:
    bool m_NeedRecreateSurface = false;
    double m_RequestedWidth = -1.0;
    double m_RequestedHeight = -1.0;
    UIScreen* m_Screen;
    UIWindow* m_Window = nullptr;
    UIView* m_View = nullptr;
    double m_ScreenWidth = 0.0;
    double m_ScreenHeight = 0.0;
    DisplaySurfaceGLES* m_Surface = nullptr;
    GLESFrameSink m_OwnSink;
};

class DisplayManager
{
  public:
    // Makes the manager (every screen present now gets a connection); a second call is reported
    // and keeps the existing one.
    static void Initialize();
    static DisplayManager& Instance();
    // Null when there is none.
    static DisplayManager* InstancePtr();
    // Drops every connection and stops following screens.
    static void Destroy();

    DisplayConnection* Display(const UIScreen* screen) const;
    bool DisplayAvailable(const UIScreen* screen) const { return Display(screen) != nullptr; }
    DisplayConnection* MainDisplay() const { return m_MainDisplay; }
    size_t DisplayCount() const { return m_Connections.size(); }
    // Connections in the order their screens connected (the main screen's first).
    const dynamic_array<DisplayConnection*>& Connections() const { return m_Connections; }

    // The list [main screen, every other screen] to the engine (at most 8 are listed).
    void UpdateDisplayListInTarvo();
    void Present();

    void ScreenDidConnect(UIScreen* screen);
    void ScreenDidDisconnect(UIScreen* screen);

    DisplayManager();
    ~DisplayManager();
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

  private:
    void RegisterScreen(UIScreen* screen);
    dynamic_array<DisplayConnection*> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// The rendering API the displays are built for (ShellRenderingApi); 0 until a device starts.
int GetDisplayRenderingAPI();
void SetDisplayRenderingAPI(int api);
// The context every display surface is built and drawn with (made or adopted by the device's
// initialisation hook; see DisplayHooksGLES.h).
EAGLContext* GetMainGLESContext();
void SetMainGLESContext(EAGLContext* context);

// Entry points for the engine.
int TarvoGetDisplayCount();
void TarvoGetDisplaySystemSize(UIScreen* screen, int* width, int* height);
void TarvoGetDisplayRenderingSize(UIScreen* screen, int* width, int* height);
void TarvoActivateDisplay(DisplayConnection* display);
EAGLContext* TarvoGetMainDisplayContext();
void TarvoDestroyDisplaySurfaces();
// The back buffer of the device becomes the main display's engine surfaces (after a rebuild).
void TarvoRecreateMainSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Before a display's engine surfaces go with its screen: pending rendering finishes, then every
// camera that renders into one of them is pointed back at the back buffer.
void TarvoDestroyEngineSurfacesOnDisplayLoss(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The main display's sample count: the current quality level's anti-aliasing when quality settings
// exist, else 0; clamped to 0-4.
int TarvoGetSurfaceSampleCount();
// Pending rendering ends (before the interface turns).
void TarvoFinishRendering();
// Whether the main display's surface, as last built, differs from `params`: its render size, depth
// and stencil, sample count (where multisampling exists) or sRGB. False without a built surface.
bool TarvoMainSurfaceDiffers(const RenderingSurfaceParams& params);
bool TarvoGetDisableDepthAndStencil();

// What the displays ask of engine parts above them, installed by the shell's wiring (cameras and
// quality settings). `retargetCameras` points every camera whose target colour or
// depth surface is one of the two at the back buffer; `qualityAntiAliasing` answers the current
// quality level's anti-aliasing and false when there are no quality settings.
struct DisplayEngineQueries
{
    void (*retargetCameras)(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    bool (*qualityAntiAliasing)(int* samples);
};
void SetDisplayEngineQueries(const DisplayEngineQueries& queries);

// The application controller's render delegate (none by default); told after each frame of the
// main display's surface is resolved.
void SetShellRenderDelegate(RenderPluginDelegate* delegate);
RenderPluginDelegate* GetShellRenderDelegate();
