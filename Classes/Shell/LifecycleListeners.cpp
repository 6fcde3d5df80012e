/*
 * Carries named notifications from a poster to the listeners that asked for them. A listener is
 * kept as an untyped pointer beside a plain callback; the binding tables tie each method bit to
 * its notification name, and the trampolines turn the pointer back into a listener and call it.
 * Render delegates join this path when they are given the main display, and an array delegate
 * passes calls on to its members. The centre owns no observer, so a listener must be removed
 * before it is destroyed. The crash-report context at the end is separate shared state.
 */
#include "Classes/Shell/LifecycleListeners.h"

#include <cstring>

// Observers are matched by the text of a name, not by its address, so a poster may pass an equal
// string of its own.
const char* const kDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const kWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const kViewWillLayoutSubviews = "kTarvoViewWillLayoutSubviews";
const char* const kViewDidLayoutSubviews = "kTarvoViewDidLayoutSubviews";
const char* const kViewWillDisappear = "kTarvoViewWillDisappear";
const char* const kViewDidDisappear = "kTarvoViewDidDisappear";
const char* const kViewWillAppear = "kTarvoViewWillAppear";
const char* const kViewDidAppear = "kTarvoViewDidAppear";
const char* const kInterfaceWillChangeOrientation = "kTarvoInterfaceWillChangeOrientation";
const char* const kInterfaceDidChangeOrientation = "kTarvoInterfaceDidChangeOrientation";

namespace
{
// Ties a method bit to its notification and handler. The handler is a pointer to a virtual member,
// so calling through it still reaches the listener's override.
struct LifeCycleBinding
{
    LifeCycleMethod method;
    const char* const* name;
    void (LifeCycleListener::*call)(const ShellNotification&);
};
// Row order matters: AddLifeCycleListener uses the row's index to pick from kLifeCycleTrampolines,
// so a new row needs a trampoline instance at the same position.
const LifeCycleBinding kLifeCycleBindings[] = {
    {kDidFinishLaunching, &kDidFinishLaunchingNotification, &LifeCycleListener::DidFinishLaunching},
    {kDidBecomeActive, &kDidBecomeActiveNotification, &LifeCycleListener::DidBecomeActive},
    {kWillResignActive, &kWillResignActiveNotification, &LifeCycleListener::WillResignActive},
    {kDidEnterBackground, &kDidEnterBackgroundNotification, &LifeCycleListener::DidEnterBackground},
    {kWillEnterForeground, &kWillEnterForegroundNotification, &LifeCycleListener::WillEnterForeground},
    {kWillTerminate, &kWillTerminateNotification, &LifeCycleListener::WillTerminate},
};

struct ViewControllerBinding
{
    ViewControllerMethod method;
    const char* const* name;
};
// Order is free here, as rows are found by bit or by name and all share one trampoline.
const ViewControllerBinding kViewControllerBindings[] = {
    {kViewWillLayoutSubviewsMethod, &kViewWillLayoutSubviews},
    {kViewDidLayoutSubviewsMethod, &kViewDidLayoutSubviews},
    {kViewWillDisappearMethod, &kViewWillDisappear},
    {kViewDidDisappearMethod, &kViewDidDisappear},
    {kViewWillAppearMethod, &kViewWillAppear},
    {kViewDidAppearMethod, &kViewDidAppear},
    {kInterfaceWillChangeOrientationMethod, &kInterfaceWillChangeOrientation},
    {kInterfaceDidChangeOrientationMethod, &kInterfaceDidChangeOrientation},
};

// The notification centre calls plain functions: one per life-cycle method and one for the view
// controller's.
template <int Index> void LifeCycleTrampoline(void* observer, const ShellNotification& n)
{
    // The cast is valid only because AddLifeCycleListener stores a LifeCycleListener pointer.
    // Registering a pointer to a derived class directly could give another address when that class
    // has several bases.
    LifeCycleListener* listener = static_cast<LifeCycleListener*>(observer);
    (listener->*kLifeCycleBindings[Index].call)(n);
}
constexpr NotificationCenter::Callback kLifeCycleTrampolines[] = {
    &LifeCycleTrampoline<0>, &LifeCycleTrampoline<1>, &LifeCycleTrampoline<2>,
    &LifeCycleTrampoline<3>, &LifeCycleTrampoline<4>, &LifeCycleTrampoline<5>,
};

void ViewControllerTrampoline(void* observer, const ShellNotification& n)
{
    ViewControllerListener* listener = static_cast<ViewControllerListener*>(observer);
    // The callback receives no method bit, so the bit is recovered from the posted name.
    for (const ViewControllerBinding& b : kViewControllerBindings)
        if (std::strcmp(*b.name, n.name) == 0)
            listener->OnViewControllerEvent(b.method, n);
}
} // namespace

NotificationCenter::NotificationCenter() : m_Entries(kMemUtility) {}

// Duplicates are kept: an observer added twice under one name is called twice for each post. A
// null argument makes the call do nothing, so stored entries can be called without checks.
void NotificationCenter::AddObserver(void* observer, const char* name, Callback callback)
{
    if (observer == nullptr || name == nullptr || callback == nullptr)
        return;
    Entry e;
    e.observer = observer;
    e.name = core::string(name, kMemUtility);
    e.callback = callback;
    m_Entries.push_back(e);
}

void NotificationCenter::RemoveObserver(void* observer, const char* name)
{
    // Walks from the back because erasing shifts only the entries behind i, which have already
    // been looked at. Every duplicate goes, whatever its callback.
    for (size_t i = m_Entries.size(); i-- > 0;)
        if (m_Entries[i].observer == observer && (name == nullptr || m_Entries[i].name == name))
            m_Entries.erase(m_Entries.begin() + i);
}

// An observer added during a post is not in the copy and first hears the next one. A callback may
// post again, since each call works on its own copy.
void NotificationCenter::Post(const char* name, void* object)
{
    if (name == nullptr)
        return;
    // The notification borrows the caller's name pointer, so that string must stay valid until the
    // post returns.
    const ShellNotification n = {name, object};
    // An observer may remove itself or others while notified: walk a copy of the matching entries.
    dynamic_array<Entry> matching(kMemTempAlloc);
    for (const Entry& e : m_Entries)
        if (e.name == name)
            matching.push_back(e);
    for (const Entry& e : matching)
    {
        // The copy may be out of date by now. If A's callback removes B, B's copied entry finds no
        // match in the live list and is skipped, so a listener destroyed after its removal is not
        // called.
        bool stillObserving = false;
        for (const Entry& current : m_Entries)
            stillObserving = stillObserving ||
                             (current.observer == e.observer && current.callback == e.callback && current.name == name);
        if (stillObserving)
            e.callback(e.observer, n);
    }
}

NotificationCenter& GetDefaultNotificationCenter()
{
    static NotificationCenter center;
    return center;
}

// The implemented methods are asked for once, here; a listener whose answer changes later must be
// removed and added again. For example, an answer of 0x3 subscribes to the first two rows only.
void AddLifeCycleListener(LifeCycleListener* listener, NotificationCenter& center)
{
    if (listener == nullptr)
        return;
    const uint32_t methods = listener->ImplementedLifeCycleMethods();
    for (size_t i = 0; i < sizeof(kLifeCycleBindings) / sizeof(kLifeCycleBindings[0]); ++i)
        if ((methods & kLifeCycleBindings[i].method) != 0)
            center.AddObserver(listener, *kLifeCycleBindings[i].name, kLifeCycleTrampolines[i]);
}

// Goes through every row without asking the listener what it implements, so it also works when
// that answer has changed. Names it never subscribed to simply match nothing.
void RemoveLifeCycleListener(LifeCycleListener* listener, NotificationCenter& center)
{
    for (const LifeCycleBinding& b : kLifeCycleBindings)
        center.RemoveObserver(listener, *b.name);
}

void AddViewControllerListener(ViewControllerListener* listener, NotificationCenter& center)
{
    if (listener == nullptr)
        return;
    const uint32_t methods = listener->ImplementedViewControllerMethods();
    for (const ViewControllerBinding& b : kViewControllerBindings)
        if ((methods & b.method) != 0)
            center.AddObserver(listener, *b.name, &ViewControllerTrampoline);
}

// Clears only the view controller names; life-cycle subscriptions held under the same pointer
// stay.
void RemoveViewControllerListener(ViewControllerListener* listener, NotificationCenter& center)
{
    for (const ViewControllerBinding& b : kViewControllerBindings)
        center.RemoveObserver(listener, *b.name);
}

void RenderPluginDelegate::MainDisplayInited(DisplaySurface* surface)
{
    // The surface is stored before subscribing, so it is already set when the first life-cycle
    // call arrives. A centre chosen through notificationCenter must be set before this call.
    m_MainDisplaySurface = surface;
    AddLifeCycleListener(this, notificationCenter != nullptr ? *notificationCenter : GetDefaultNotificationCenter());
}

void RenderPluginArrayDelegate::MainDisplayInited(DisplaySurface* surface)
{
    // The base call comes first, so the array has its surface and subscriptions before its members
    // are told. Members get this call whatever method bits they report; null entries are skipped.
    RenderPluginDelegate::MainDisplayInited(surface);
    for (RenderPluginDelegate* d : delegateArray)
        if (d != nullptr)
            d->MainDisplayInited(surface);
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // The array is walked in place, unlike the copy in Post, so a member must not add or remove
    // entries from inside the call.
    for (RenderPluginDelegate* d : delegateArray)
        if (d != nullptr && (d->ImplementedRenderPluginMethods() & kBeforeMainDisplaySurfaceRecreate) != 0)
            d->OnBeforeMainDisplaySurfaceRecreate(params);
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    for (RenderPluginDelegate* d : delegateArray)
        if (d != nullptr && (d->ImplementedRenderPluginMethods() & kAfterMainDisplaySurfaceRecreate) != 0)
            d->OnAfterMainDisplaySurfaceRecreate();
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    for (RenderPluginDelegate* d : delegateArray)
        if (d != nullptr && (d->ImplementedRenderPluginMethods() & kFrameResolved) != 0)
            d->OnFrameResolved();
}

// Defines one forwarding override. The member's bits are read at each call, so a changed answer
// takes effect at the next notification.
#define TARVO_FORWARD_LIFECYCLE(Method, Bit)                                                                           \
    void RenderPluginArrayDelegate::Method(const ShellNotification& n)                                                 \
    {                                                                                                                  \
        for (RenderPluginDelegate * d : delegateArray)                                                                 \
            if (d != nullptr && (d->ImplementedLifeCycleMethods() & (Bit)) != 0)                                       \
                d->Method(n);                                                                                          \
    }
// These five match the bits the array reports as implemented. A further method needs both its bit
// there and a line here, or it is never subscribed or never passed on.
TARVO_FORWARD_LIFECYCLE(DidBecomeActive, kDidBecomeActive)
TARVO_FORWARD_LIFECYCLE(WillResignActive, kWillResignActive)
TARVO_FORWARD_LIFECYCLE(DidEnterBackground, kDidEnterBackground)
TARVO_FORWARD_LIFECYCLE(WillEnterForeground, kWillEnterForeground)
TARVO_FORWARD_LIFECYCLE(WillTerminate, kWillTerminate)
#undef TARVO_FORWARD_LIFECYCLE

CrashReportContext& GetCrashReportContext()
{
    static CrashReportContext context;
    return context;
}

// Null texts become empty ones, and a later report replaces an earlier one. The flag is set last,
// once the three texts are in place; the other fields of the context are left alone.
void StoreUnhandledExceptionInfo(const char* typeName, const char* message, const char* stackTrace)
{
    CrashReportContext& c = GetCrashReportContext();
    c.exceptionTypeName = typeName != nullptr ? typeName : "";
    c.exceptionMessage = message != nullptr ? message : "";
    c.exceptionStackTrace = stackTrace != nullptr ? stackTrace : "";
    c.unhandledExceptionReported = true;
}
