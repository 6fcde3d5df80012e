#pragma once
// The orientation arithmetic of the views: orientations 1 portrait, 2 portrait upside down, 3 and 4
// the two landscapes (5, auto-rotation, only in requests; 0 none yet), the rotation that shows each,
// and the orientation a rotation of the interface leads to.
#include "Platform/UIKit/UIKit.h"

// Values above 4 become 1.
int ClampOrientation(int orientation);
// 2: by pi; 3: by pi / 2; 4: by -pi / 2; any other value: none.
CGAffineTransform OrientationRotation(int orientation);
// The rotation from one orientation's to another's.
CGAffineTransform OrientationTransition(int from, int to);
// The orientation after rotating by the transform's angle (0, +-90, +-180 degrees; any other
// angle is a fatal misuse). An orientation outside 1-4 is printed and comes back unchanged.
int OrientationAfterTransform(int orientation, const CGAffineTransform& transform);
// Whether an orientation (1-4) is a landscape one.
inline bool IsLandscapeOrientation(int orientation)
{
    return orientation == 3 || orientation == 4;
}

// The root view's answers about the status bar and the system's edge gestures. This shell draws
// neither, so they only report what the build asked for: the application's information list
// (absent here: pass null) and the player settings.
constexpr int kStatusBarStyleDefault = 0;
constexpr int kStatusBarStyleLightContent = 1;
// The list's "UIStatusBarHidden" boolean; hidden when the key is absent.
bool PrefersStatusBarHidden(const bool* statusBarHidden);
// Light content for the list's "UIStatusBarStyle" "UIStatusBarStyleBlackOpaque" or
// "UIStatusBarStyleBlackTranslucent", else the default style.
int PreferredStatusBarStyle(const char* statusBarStyle);
// Edges 1 top, 2 left, 4 bottom, 8 right, each the same bit of the setting
// `deferSystemGesturesMode`.
int PreferredScreenEdgesDeferringSystemGestures(int deferSystemGesturesMode);
// The setting `hideHomeButton`.
inline bool PrefersHomeIndicatorAutoHidden(bool hideHomeButton)
{
    return hideHomeButton;
}
