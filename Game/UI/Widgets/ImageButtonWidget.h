#pragma once
// A button that shows its state by the sprite name of a sprite widget: idle, hovered, pressed and
// disabled. It is enabled while the collider on its object is, so a disabled button also stops
// receiving UI messages; without a collider it is never interactive and SetInteractive does nothing.
#include "Game/UI/Widgets/SpriteWidget.h"

namespace Game
{
#define GAME_IMAGE_BUTTON_WIDGET_FIELDS(F)                                                                             \
    F(public, qv::Ref<SpriteWidget>, sprite, )                                                                         \
    F(public, qv::Ref<System::String>, idleSpriteName, )                                                               \
    F(public, qv::Ref<System::String>, hoverSpriteName, )                                                              \
    F(public, qv::Ref<System::String>, pressedSpriteName, )                                                            \
    F(public, qv::Ref<System::String>, disabledSpriteName, )
class ImageButtonWidget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ImageButtonWidget, TarvoEngine::GameBehaviour)
    QV_FIELDS(ImageButtonWidget, GAME_IMAGE_BUTTON_WIDGET_FIELDS)
  public:
    bool IsInteractive();
    void SetInteractive(bool value);
    void Awake();
    void OnEnable() { RefreshSprite(); }
    void OnHover(bool isOver);
    // The pressed sprite even while not interactive (the collider may have gone off this frame);
    // the release shows the state the button is in.
    void OnPress(bool pressed);
    void RefreshSprite();

  private:
    void Show(const qv::Ref<System::String>& name);
};
#undef GAME_IMAGE_BUTTON_WIDGET_FIELDS
} // namespace Game
