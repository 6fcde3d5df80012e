/*
 * Keeps the virtual screens in one list and computes scales and affine transforms. The first entry
 * of the list is the main screen, so initialisation adds it before the extra ones, and later
 * connections go to the end. The list owns its screens, and a screen connected later takes the
 * scale remembered from the last initialisation. Connecting and disconnecting change the list
 * before the observer is called.
 */
#include "Platform/UIKit/UIKit.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cmath>

namespace
{
dynamic_array<UIScreen*>& ScreenList()
{
    static dynamic_array<UIScreen*> s_Screens(kMemPermanent);
    return s_Screens;
}
UIScreen::Observer g_Observer = {nullptr, nullptr};
float g_Scale = 1.0f;
} // namespace

UIScreen* UIScreen::Make(int width, int height, float scale)
{
    UIScreen* screen = TARVO_NEW(UIScreen, kMemPermanent)();
    screen->m_Width = width;
    screen->m_Height = height;
    screen->m_Scale = scale;
    screen->m_NativeScale = scale;
    return screen;
}

void UIScreen::InitializeScreens(const PlatformSettings& settings)
{
    DestroyScreens();
    g_Scale = settings.screenScale;
    ScreenList().push_back(Make(settings.screen.width, settings.screen.height, g_Scale));
    for (int i = 0; i < settings.extraDisplayCount; ++i)
        ScreenList().push_back(Make(settings.extraDisplays[i].width, settings.extraDisplays[i].height, g_Scale));
}

void UIScreen::DestroyScreens()
{
    for (UIScreen* screen : ScreenList())
        TARVO_DELETE(screen, kMemPermanent);
    ScreenList().clear_dealloc();
}

UIScreen* UIScreen::MainScreen()
{
    return ScreenList().empty() ? nullptr : ScreenList()[0];
}

const dynamic_array<UIScreen*>& UIScreen::Screens()
{
    return ScreenList();
}

UIScreen* UIScreen::Connect(int widthPoints, int heightPoints)
{
    if (widthPoints <= 0 || heightPoints <= 0)
        return nullptr;
    UIScreen* screen = Make(widthPoints, heightPoints, g_Scale);
    ScreenList().push_back(screen);
    if (g_Observer.connected != nullptr)
        g_Observer.connected(screen);
    return screen;
}

bool UIScreen::Disconnect(UIScreen* screen)
{
    dynamic_array<UIScreen*>& list = ScreenList();
    auto found = std::find(list.begin(), list.end(), screen);
    // The first entry is the main screen and is refused; so is a null or unknown pointer, which is
    // compared but not dereferenced.
    if (screen == nullptr || found == list.end() || found == list.begin())
        return false;
    // Off the list before the call, deleted after it: the observer no longer finds the screen in
    // Screens() but can still read it.
    list.erase(found);
    if (g_Observer.disconnected != nullptr)
        g_Observer.disconnected(screen);
    TARVO_DELETE(screen, kMemPermanent);
    return true;
}

UIScreen::Observer UIScreen::SetObserver(const Observer& observer)
{
    const Observer previous = g_Observer;
    g_Observer = observer;
    return previous;
}

float ScreenScaleOf(const UIScreen* screen)
{
    if (screen == nullptr)
        return 1.0f;
    const float native = screen->NativeScale();
    // NaN equals nothing, itself included, so the comparison with 0 alone would let it through.
    if (std::isnan(native) || native == 0.0f)
        return 1.0f;
    return native;
}

CGAffineTransform CGAffineTransformMakeRotation(double radians)
{
    CGAffineTransform t;
    t.a = std::cos(radians);
    t.b = std::sin(radians);
    t.c = -t.b;
    t.d = t.a;
    return t;
}

CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    CGAffineTransform r;
    // Points are row vectors here, so t1 stands on the left; its translation passes through t2's
    // linear part before t2's own is added.
    r.a = t1.a * t2.a + t1.b * t2.c;
    r.b = t1.a * t2.b + t1.b * t2.d;
    r.c = t1.c * t2.a + t1.d * t2.c;
    r.d = t1.c * t2.b + t1.d * t2.d;
    r.tx = t1.tx * t2.a + t1.ty * t2.c + t2.tx;
    r.ty = t1.tx * t2.b + t1.ty * t2.d + t2.ty;
    return r;
}

CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0.0)
        return t;
    CGAffineTransform r;
    r.a = t.d / det;
    r.b = -t.b / det;
    r.c = -t.c / det;
    r.d = t.a / det;
    // The translation is undone through the inverted linear part: scale 2 with tx 10 gives det 4,
    // a = 0.5 and tx = -20 / 4 = -5.
    r.tx = (t.c * t.ty - t.d * t.tx) / det;
    r.ty = (t.b * t.tx - t.a * t.ty) / det;
    return r;
}
