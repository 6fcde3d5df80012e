/*
 * Turns interface rotations into orientation numbers and back, and answers the status bar and edge
 * gesture questions from build settings. Orientations 2 to 4 have a rotation of their own, a
 * transition is the difference between two rotations, and OrientationAfterTransform leads from
 * such a transition to the new number. The angles in the switch and the rows of the table must
 * therefore change together. Nothing is kept between calls.
 */
#include "Classes/App/Orientation.h"

#include "Classes/App/AppController.h"
#include "Runtime/Core/Logging/Log.h"

#include <cmath>
#include <cstring>

int ClampOrientation(int orientation)
{
    return orientation > 4 ? 1 : orientation;
}

CGAffineTransform OrientationRotation(int orientation)
{
    switch (orientation)
    {
    case 2:
        return CGAffineTransformMakeRotation(M_PI);
    case 3:
        return CGAffineTransformMakeRotation(M_PI / 2.0);
    case 4:
        return CGAffineTransformMakeRotation(-M_PI / 2.0);
    default:
        return CGAffineTransform();
    }
}

CGAffineTransform OrientationTransition(int from, int to)
{
    // Undoes the old rotation, then applies the new one: from 3 to 2 is -90 and then 180 degrees,
    // a turn of +90.
    return CGAffineTransformConcat(CGAffineTransformInvert(OrientationRotation(from)), OrientationRotation(to));
}

int OrientationAfterTransform(int orientation, const CGAffineTransform& transform)
{
    const float degrees = std::atan2(static_cast<float>(transform.b), static_cast<float>(transform.a)) *
                          static_cast<float>(57.29577951308232);
    // Rounding absorbs float error: a quarter turn read as 89.99999 would truncate to 89 and abort
    // below.
    const int rotDeg = static_cast<int>(std::lround(degrees));
    if (rotDeg == 0)
        return orientation;
    if (rotDeg != 90 && rotDeg != -90 && rotDeg != 180 && rotDeg != -180)
        AppControllerAssertionFailure(
            "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    if (orientation < 1 || orientation > 4)
    {
        PrintToConsole("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    // Rows: +90, -90, +-180; columns: orientations 1-4.
    static const int kTable[3][4] = {{3, 4, 2, 1}, {4, 3, 1, 2}, {2, 1, 4, 3}};
    const int row = rotDeg == 90 ? 0 : rotDeg == -90 ? 1 : 2;
    // With +90 from orientation 3 this reads row 0, column 2 and gives 2.
    return kTable[row][orientation - 1];
}

bool PrefersStatusBarHidden(const bool* statusBarHidden)
{
    return statusBarHidden == nullptr || *statusBarHidden;
}

int PreferredStatusBarStyle(const char* statusBarStyle)
{
    if (statusBarStyle == nullptr)
        return kStatusBarStyleDefault;
    return std::strcmp(statusBarStyle, "UIStatusBarStyleBlackOpaque") == 0 ||
                   std::strcmp(statusBarStyle, "UIStatusBarStyleBlackTranslucent") == 0
               ? kStatusBarStyleLightContent
               : kStatusBarStyleDefault;
}

int PreferredScreenEdgesDeferringSystemGestures(int deferSystemGesturesMode)
{
    return deferSystemGesturesMode & 15;
}
