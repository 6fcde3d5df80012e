#pragma once
// Pins its object to one of nine points of a reference rectangle, plus an offset in multiples of
// the rectangle's size, so interface elements keep to a screen corner or edge at any screen size.
// The rectangle is, by preference: a clipping panel's clip region, a panel's virtual screen, a
// widget's rectangle, or the camera's pixel rectangle. It places every frame (or once), and not
// while its own animation plays. A side outside the nine is reported at Start and taken as the
// centre; a point that is not finite (from the clip region or the offset) leaves the object where
// it is that frame (one warning).
#include "Game/UI/Widgets/Widget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/UI/Widgets/WidgetRoot.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"

namespace Game
{
enum class AnchorSide : int32_t
{
    BottomLeft = 0,
    Left = 1,
    TopLeft = 2,
    Top = 3,
    TopRight = 4,
    Right = 5,
    BottomRight = 6,
    Bottom = 7,
    Center = 8,
};
} // namespace Game
QV_ENUM(Game::AnchorSide, "", "AnchorSide")

namespace Game
{
#define GAME_WIDGET_ANCHOR_FIELDS(F)                                                                                   \
    F(public, bool, needsHalfPixelOffset, )                                                                            \
    F(public, qv::Ref<TarvoEngine::Camera>, uiCamera, )                                                                \
    F(public, qv::Ref<Widget>, widgetContainer, )                                                                      \
    F(public, qv::Ref<WidgetPanel>, panelContainer, )                                                                  \
    F(public, AnchorSide, side, AnchorSide::Center)                                                                    \
    F(public, bool, halfPixelOffset, true)                                                                             \
    F(public, bool, runOnlyOnce, false)                                                                                \
    F(public, TarvoEngine::Vector2, relativeOffset, )                                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Animation>, animation, )                                             \
    F(private_nonserialized, TarvoEngine::Rect, rect, )                                                                \
    F(private_nonserialized, qv::Ref<WidgetRoot>, root, )                                                              \
    F(private_nonserialized, bool, warnedNotFinite, )
class WidgetAnchor final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetAnchor, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetAnchor, GAME_WIDGET_ANCHOR_FIELDS)
  public:
    void Awake();
    // The set-up, then one placement.
    void Start();
    void Update();
    // The set-up and a placement again, after what the anchor depends on has changed.
    void Refresh();
    // The reference rectangle of the last placement.
    TarvoEngine::Rect get_Rect() const { return rect; }

  private:
    void SetUp();
};
#undef GAME_WIDGET_ANCHOR_FIELDS
} // namespace Game
