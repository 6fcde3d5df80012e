#pragma once
// The top of a widget hierarchy, fitting it to a virtual screen height. Least form until its owner
// completes it: the active height and the pixel-size adjustment by its height styles (0 follows the
// screen within the limits, 1 and 2 hold manualHeight).
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_WIDGET_ROOT_FIELDS(F)                                                                                     \
    F(public, int32_t, scalingStyle, 1)                                                                                \
    F(public, bool, legacyAutomatic, false)                                                                            \
    F(public, int32_t, manualHeight, 720)                                                                              \
    F(public, int32_t, minimumHeight, 320)                                                                             \
    F(public, int32_t, maximumHeight, 1536)                                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )
class WidgetRoot final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetRoot, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetRoot, GAME_WIDGET_ROOT_FIELDS)
  public:
    // Least form until its owner completes it.
    int32_t GetActiveHeight();
    float PixelSizeAdjustmentFor(int32_t height);
    float GetPixelSizeAdjustment();
};
#undef GAME_WIDGET_ROOT_FIELDS
} // namespace Game
