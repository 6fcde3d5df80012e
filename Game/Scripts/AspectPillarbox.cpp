/*
 * Fits the camera to a target aspect once, at Start, from the screen size at that moment; a later
 * change of screen size does not move the viewport.
 */
#include "Game/Scripts/AspectPillarbox.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::AspectPillarbox, "", "AspectPillarbox")
{
    t.Method<&AspectPillarbox::Start>("Start", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
bool PositiveFinite(float v)
{
    return std::isfinite(v) && v > 0.0f;
}
} // namespace

TarvoEngine::Rect AspectPillarbox::ViewportFor(float screenWidth, float screenHeight, float aspectWidth,
                                               float aspectHeight)
{
    const TarvoEngine::Rect full{0, 0, 1, 1};
    if (!PositiveFinite(screenWidth) || !PositiveFinite(screenHeight) || !PositiveFinite(aspectWidth) ||
        !PositiveFinite(aspectHeight))
        return full;
    const float a = screenWidth / screenHeight;
    const float t = aspectWidth / aspectHeight;
    // The near-equality test keeps rounding differences between equal ratios from producing
    // hairline side bars.
    if (a < t || TarvoEngine::Mathf::Approximately(a, t))
        return full;
    // A 2000 x 1000 screen with a 16:9 target gives a = 2 and t = 1.778, so w = 0.889 and each
    // side bar takes about 0.056 of the width.
    const float w = t / a;
    return TarvoEngine::Rect{(1.0f - w) * 0.5f, 0, w, 1};
}

void AspectPillarbox::Start()
{
    targetCamera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    // This only warns; ViewportFor repeats the test and returns the full viewport itself.
    if (!PositiveFinite(aspectWidth) || !PositiveFinite(aspectHeight))
        GameDebug::Warn(
            QV_STR(u"AspectPillarbox: the aspect width and height must be above 0; the full viewport is kept"),
            get_gameObject());
    const float w = float(TarvoEngine::Screen::get_width());
    const float h = float(TarvoEngine::Screen::get_height());
    targetCamera->set_rect(ViewportFor(w, h, aspectWidth, aspectHeight));
}
} // namespace Game
