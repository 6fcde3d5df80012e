#include "Classes/Shell/LifecycleListeners.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
struct RecordingListener : LifeCycleListener
{
    uint32_t methods = 0;
    std::string log;
    uint32_t ImplementedLifeCycleMethods() const override { return methods; }
    void DidFinishLaunching(const ShellNotification&) override { log += "launch "; }
    void DidBecomeActive(const ShellNotification&) override { log += "active "; }
    void WillResignActive(const ShellNotification&) override { log += "resign "; }
    void DidEnterBackground(const ShellNotification&) override { log += "background "; }
    void WillEnterForeground(const ShellNotification&) override { log += "foreground "; }
    void WillTerminate(const ShellNotification&) override { log += "terminate "; }
};

void PostAllLifeCycle(NotificationCenter& c)
{
    for (const char* name :
         {kDidFinishLaunchingNotification, kDidBecomeActiveNotification, kWillResignActiveNotification,
          kDidEnterBackgroundNotification, kWillEnterForegroundNotification, kWillTerminateNotification})
        c.Post(name);
}

TEST(LifeCycleListeners, OnlyImplementedMethodsAreSubscribed)
{
    NotificationCenter center;
    RecordingListener listener;
    listener.methods = kDidBecomeActive | kWillTerminate;
    AddLifeCycleListener(&listener, center);
    EXPECT_EQ(center.GetObserverCount(), 2u);
    PostAllLifeCycle(center);
    EXPECT_EQ(listener.log, "active terminate ");
    RemoveLifeCycleListener(&listener, center);
    EXPECT_EQ(center.GetObserverCount(), 0u);
}

struct RecordingViewListener : ViewControllerListener
{
    std::string log;
    uint32_t ImplementedViewControllerMethods() const override
    {
        return kViewDidAppearMethod | kInterfaceDidChangeOrientationMethod;
    }
    void OnViewControllerEvent(ViewControllerMethod m, const ShellNotification& n) override
    {
        log += std::to_string(m) + ":" + (n.object != nullptr ? "obj " : "- ");
    }
};

TEST(LifeCycleListeners, ViewControllerListenersHearTheirNames)
{
    NotificationCenter center;
    RecordingViewListener listener;
    AddViewControllerListener(&listener, center);
    int controller = 0;
    center.Post(kViewDidAppear);
    center.Post(kViewWillAppear);
    center.Post(kInterfaceDidChangeOrientation, &controller);
    EXPECT_EQ(listener.log, "32:- 128:obj ");
    RemoveViewControllerListener(&listener, center);
    center.Post(kViewDidAppear);
    EXPECT_EQ(listener.log, "32:- 128:obj ");
}

struct Plugin : RenderPluginDelegate
{
    std::string* log;
    uint32_t lifeCycle = 0;
    uint32_t render = 0;
    explicit Plugin(std::string* l) : log(l) {}
    uint32_t ImplementedLifeCycleMethods() const override { return lifeCycle; }
    uint32_t ImplementedRenderPluginMethods() const override { return render; }
    void MainDisplayInited(DisplaySurface* s) override
    {
        *log += "inited ";
        RenderPluginDelegate::MainDisplayInited(s);
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) override { *log += "before "; }
    void OnAfterMainDisplaySurfaceRecreate() override { *log += "after "; }
    void OnFrameResolved() override { *log += "frame "; }
    void DidBecomeActive(const ShellNotification&) override { *log += "active "; }
    void WillTerminate(const ShellNotification&) override { *log += "terminate "; }
};

TEST(RenderPluginDelegates, TheArrayForwardsOnlyWhatEachElementImplements)
{
    NotificationCenter center;
    std::string a, b;
    Plugin minimal(&a); // implements only the required method
    Plugin full(&b);
    full.lifeCycle = kDidBecomeActive | kWillTerminate;
    full.render = kBeforeMainDisplaySurfaceRecreate | kAfterMainDisplaySurfaceRecreate | kFrameResolved;
    minimal.notificationCenter = &center;
    full.notificationCenter = &center;
    RenderPluginArrayDelegate array;
    array.notificationCenter = &center;
    array.delegateArray.push_back(&minimal);
    array.delegateArray.push_back(&full);

    int surface = 0;
    array.MainDisplayInited(reinterpret_cast<DisplaySurface*>(&surface));
    EXPECT_EQ(array.GetMainDisplaySurface(), reinterpret_cast<DisplaySurface*>(&surface));
    EXPECT_EQ(minimal.GetMainDisplaySurface(), reinterpret_cast<DisplaySurface*>(&surface));
    array.OnBeforeMainDisplaySurfaceRecreate(nullptr);
    array.OnAfterMainDisplaySurfaceRecreate();
    array.OnFrameResolved();
    EXPECT_EQ(a, "inited ");
    EXPECT_EQ(b, "inited before after frame ");

    // The array subscribed itself (not to launch) and forwards; the full element also subscribed
    // itself, so it hears activation twice: once directly, once through the array.
    a.clear();
    b.clear();
    PostAllLifeCycle(center);
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, "active active terminate terminate ");

    RenderPluginArrayDelegate empty;
    empty.OnFrameResolved(); // nothing to forward to
}

TEST(CrashReportContextTest, UnhandledExceptionInfoIsKept)
{
    CrashReportContext saved = GetCrashReportContext();
    StoreUnhandledExceptionInfo("NullReferenceException", "boom", "at Foo()");
    EXPECT_TRUE(GetCrashReportContext().unhandledExceptionReported);
    EXPECT_EQ(GetCrashReportContext().exceptionMessage, "boom");
    GetCrashReportContext() = saved;
}
} // namespace
