#include "Game/UI/Widgets/WidgetRoot.h"

#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::WidgetRoot, "", "WidgetRoot")
{
    t.Method<&WidgetRoot::GetActiveHeight>("GetActiveHeight");
    t.Method<&WidgetRoot::PixelSizeAdjustmentFor>("PixelSizeAdjustmentFor");
    t.Method<&WidgetRoot::GetPixelSizeAdjustment>("GetPixelSizeAdjustment");
}

namespace Game
{
int32_t WidgetRoot::GetActiveHeight()
{
    const int32_t h = std::max(2, TarvoEngine::Screen::get_height());
    if (scalingStyle == 1 || scalingStyle == 2)
        return manualHeight;
    if (h < minimumHeight)
        return minimumHeight;
    return std::min(h, maximumHeight);
}

float WidgetRoot::PixelSizeAdjustmentFor(int32_t height)
{
    const int32_t h = std::max(2, height);
    if (scalingStyle == 1 || scalingStyle == 2)
        return float(manualHeight) / float(h);
    if (h < minimumHeight)
        return float(minimumHeight) / float(h);
    if (h > maximumHeight)
        return float(maximumHeight) / float(h);
    return 1.0f;
}

float WidgetRoot::GetPixelSizeAdjustment()
{
    return PixelSizeAdjustmentFor(TarvoEngine::Screen::get_height());
}
} // namespace Game
