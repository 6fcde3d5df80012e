#pragma once
// Life-cycle listeners and render-plugin delegates: native code beside the engine hears about the
// application's life (launch, activation, background, termination) and the view controller's
// events through an in-process notification centre keyed by name; render plug-ins also hear about
// the main display surface. A listener answers which of its methods it implements (the platform
// asks whether an object responds to each). Also the crash-report context the engine fills. Main
// thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

// Notification names the shell posts (the host posts the application ones from its life-cycle
// events; the view ones are part of the listener contract).
extern const char* const kDidFinishLaunchingNotification;
extern const char* const kDidBecomeActiveNotification;
extern const char* const kWillResignActiveNotification;
extern const char* const kDidEnterBackgroundNotification;
extern const char* const kWillEnterForegroundNotification;
extern const char* const kWillTerminateNotification;
extern const char* const kViewWillLayoutSubviews;
extern const char* const kViewDidLayoutSubviews;
extern const char* const kViewWillDisappear;
extern const char* const kViewDidDisappear;
extern const char* const kViewWillAppear;
extern const char* const kViewDidAppear;
extern const char* const kInterfaceWillChangeOrientation;
extern const char* const kInterfaceDidChangeOrientation;

struct ShellNotification
{
    const char* name;
    void* object; // the sender (the root view controller for the orientation notifications)
};

// An in-process notification centre: observers by name, called in the order they were added, on
// the posting thread.
class NotificationCenter
{
  public:
    typedef void (*Callback)(void* observer, const ShellNotification& notification);

    NotificationCenter();
    void AddObserver(void* observer, const char* name, Callback callback);
    // Removes the observer from the name, or from every name when `name` is null.
    void RemoveObserver(void* observer, const char* name = nullptr);
    void Post(const char* name, void* object = nullptr);
    size_t GetObserverCount() const { return m_Entries.size(); }

  private:
    struct Entry
    {
        void* observer;
        core::string name;
        Callback callback;
    };
    dynamic_array<Entry> m_Entries;
};

NotificationCenter& GetDefaultNotificationCenter();

// Life-cycle methods by bit: a listener says which it implements.
enum LifeCycleMethod : uint32_t
{
    kDidFinishLaunching = 1u << 0,
    kDidBecomeActive = 1u << 1,
    kWillResignActive = 1u << 2,
    kDidEnterBackground = 1u << 3,
    kWillEnterForeground = 1u << 4,
    kWillTerminate = 1u << 5,
};

class LifeCycleListener
{
  public:
    virtual ~LifeCycleListener() = default;
    virtual uint32_t ImplementedLifeCycleMethods() const = 0;
    virtual void DidFinishLaunching(const ShellNotification&) {}
    virtual void DidBecomeActive(const ShellNotification&) {}
    virtual void WillResignActive(const ShellNotification&) {}
    virtual void DidEnterBackground(const ShellNotification&) {}
    virtual void WillEnterForeground(const ShellNotification&) {}
    virtual void WillTerminate(const ShellNotification&) {}
};

enum ViewControllerMethod : uint32_t
{
    kViewWillLayoutSubviewsMethod = 1u << 0,
    kViewDidLayoutSubviewsMethod = 1u << 1,
    kViewWillDisappearMethod = 1u << 2,
    kViewDidDisappearMethod = 1u << 3,
    kViewWillAppearMethod = 1u << 4,
    kViewDidAppearMethod = 1u << 5,
    kInterfaceWillChangeOrientationMethod = 1u << 6,
    kInterfaceDidChangeOrientationMethod = 1u << 7,
};

class ViewControllerListener
{
  public:
    virtual ~ViewControllerListener() = default;
    virtual uint32_t ImplementedViewControllerMethods() const = 0;
    // The method's bit and the notification.
    virtual void OnViewControllerEvent(ViewControllerMethod, const ShellNotification&) {}
};

// Subscribes the listener to each notification whose method it implements.
void AddLifeCycleListener(LifeCycleListener* listener, NotificationCenter& center = GetDefaultNotificationCenter());
void RemoveLifeCycleListener(LifeCycleListener* listener, NotificationCenter& center = GetDefaultNotificationCenter());
void AddViewControllerListener(ViewControllerListener* listener,
                               NotificationCenter& center = GetDefaultNotificationCenter());
void RemoveViewControllerListener(ViewControllerListener* listener,
                                  NotificationCenter& center = GetDefaultNotificationCenter());

struct DisplaySurface;
struct RenderingSurfaceParams;

enum RenderPluginMethod : uint32_t
{
    kBeforeMainDisplaySurfaceRecreate = 1u << 0,
    kAfterMainDisplaySurfaceRecreate = 1u << 1,
    kFrameResolved = 1u << 2,
};

// A rendering plug-in: told when the main display exists (it then subscribes itself as a life-cycle
// listener), around surface rebuilds and after each resolved frame.
class RenderPluginDelegate : public LifeCycleListener
{
  public:
    uint32_t ImplementedLifeCycleMethods() const override { return 0; }
    virtual uint32_t ImplementedRenderPluginMethods() const { return 0; }
    // Stores the surface, then subscribes to the life-cycle notifications it implements.
    virtual void MainDisplayInited(DisplaySurface* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}
    DisplaySurface* GetMainDisplaySurface() const { return m_MainDisplaySurface; }
    // Where MainDisplayInited subscribes (the default centre unless set).
    NotificationCenter* notificationCenter = nullptr;

  protected:
    DisplaySurface* m_MainDisplaySurface = nullptr;
};

// Forwards to an array of delegates, in order, each only for the methods it implements.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
  public:
    uint32_t ImplementedLifeCycleMethods() const override
    {
        return kDidBecomeActive | kWillResignActive | kDidEnterBackground | kWillEnterForeground | kWillTerminate;
    }
    uint32_t ImplementedRenderPluginMethods() const override
    {
        return kBeforeMainDisplaySurfaceRecreate | kAfterMainDisplaySurfaceRecreate | kFrameResolved;
    }
    void MainDisplayInited(DisplaySurface* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const ShellNotification& n) override;
    void WillResignActive(const ShellNotification& n) override;
    void DidEnterBackground(const ShellNotification& n) override;
    void WillEnterForeground(const ShellNotification& n) override;
    void WillTerminate(const ShellNotification& n) override;

    dynamic_array<RenderPluginDelegate*> delegateArray;
};

// The crash-report context: whether an unhandled managed exception was reported, its texts, and the
// identifying texts kept for a crash report.
struct CrashReportContext
{
    bool unhandledExceptionReported = false;
    core::string exceptionTypeName;
    core::string exceptionMessage;
    core::string exceptionStackTrace;
    core::string engineText;
    core::string deviceIdentifier;
};
CrashReportContext& GetCrashReportContext();
// The native side of the managed unhandled-exception handler (UTF-8 texts).
void StoreUnhandledExceptionInfo(const char* typeName, const char* message, const char* stackTrace);
