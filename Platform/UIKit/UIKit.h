#pragma once
// The windowing stand-in: virtual screens (sizes in points, a scale), windows on them and plain
// views whose layer is the view itself. Screens connect and disconnect at run time; one observer
// (the display manager) hears of it. Main thread only.
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class UIScreen
{
  public:
    // The main screen and the extra ones of the settings (no notifications: nobody listens yet).
    // Screens made before are destroyed first.
    static void InitializeScreens(const PlatformSettings& settings);
    // Destroys every screen (null main screen until initialised again).
    static void DestroyScreens();
    static UIScreen* MainScreen();
    // Main screen first, then the others in the order they connected.
    static const dynamic_array<UIScreen*>& Screens();

    // A new screen of that size in points, announced to the observer.
    static UIScreen* Connect(int widthPoints, int heightPoints);
    // Announces the disconnection, then destroys the screen. The main screen never disconnects.
    static bool Disconnect(UIScreen* screen);

    struct Observer
    {
        void (*connected)(UIScreen* screen);
        void (*disconnected)(UIScreen* screen);
    };
    // One observer; null entries are skipped. Answers the one before.
    static Observer SetObserver(const Observer& observer);

    int BoundsWidth() const { return m_Width; }
    int BoundsHeight() const { return m_Height; }
    float Scale() const { return m_Scale; }
    // The scale in pixels per point; the screen's scale when the native one is not usable.
    float NativeScale() const { return m_NativeScale; }

  private:
    static UIScreen* Make(int width, int height, float scale);
    int m_Width = 0;
    int m_Height = 0;
    float m_Scale = 1.0f;
    float m_NativeScale = 1.0f;
};

// A view and its layer: bounds in points and the content scale (pixels per point).
struct UIView
{
    UIView(int widthPoints, int heightPoints) : boundsWidth(widthPoints), boundsHeight(heightPoints) {}
    int boundsWidth;
    int boundsHeight;
    float contentScaleFactor = 1.0f;
    bool opaque = false;
};

// A window on a screen holding a root view.
struct UIWindow
{
    explicit UIWindow(UIScreen* onScreen) : screen(onScreen) {}
    UIScreen* screen;
    UIView* rootView = nullptr;
    bool hidden = true;
};

// The scale rule of the shell: the native scale, except that NaN or 0 gives 1.
float ScreenScaleOf(const UIScreen* screen);

// A 2D affine transform (x' = a x + c y + tx, y' = b x + d y + ty).
struct CGAffineTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;
};
CGAffineTransform CGAffineTransformMakeRotation(double radians);
// t1, then t2.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
// The inverse; a transform that has none comes back unchanged.
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);
