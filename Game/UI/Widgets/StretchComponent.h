#pragma once
// Scales its object to a container every frame: a clipping panel, another widget or the screen
// (the UI camera's pixel rectangle), in one of the stretch styles, optionally keeping the aspect
// ratio of an initial size; a panel or widget container also moves the object to its centre. It
// does nothing while its own animation plays, and can run once and remove itself. A keeping-ratio
// style with an initial size that is not above 0 keeps the scale (one warning).
#include "Game/UI/Widgets/Widget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/UI/Widgets/WidgetRoot.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"

namespace Game
{
#define GAME_STRETCH_COMPONENT_FIELDS(F)                                                                               \
    F(public, qv::Ref<TarvoEngine::Camera>, uiCamera, )                                                                \
    F(public, qv::Ref<Widget>, widgetContainer, )                                                                      \
    F(public, qv::Ref<WidgetPanel>, panelContainer, )                                                                  \
    F(public, int32_t, style, 0)                                                                                       \
    F(public, bool, runOnlyOnce, false)                                                                                \
    F(public, TarvoEngine::Vector2, relativeSize, (TarvoEngine::Vector2{1.0f, 1.0f}))                                  \
    F(public, TarvoEngine::Vector2, initialSize, (TarvoEngine::Vector2{1.0f, 1.0f}))                                   \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, qv::Ref<WidgetRoot>, root, )                                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Animation>, animation, )                                             \
    F(private_nonserialized, TarvoEngine::Rect, rect, )                                                                \
    F(private_nonserialized, bool, warnedInitialSize, false)
class StretchComponent final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(StretchComponent, TarvoEngine::GameBehaviour)
    QV_FIELDS(StretchComponent, GAME_STRETCH_COMPONENT_FIELDS)
  public:
    static constexpr int32_t kNone = 0, kHorizontal = 1, kVertical = 2, kBoth = 3, kByHeight = 4,
                             kCoverKeepingRatio = 5, kFitKeepingRatio = 6;
    void Awake();
    void Start();
    void Update();
};
#undef GAME_STRETCH_COMPONENT_FIELDS
} // namespace Game
