/*
 * Works out the button's look from live sources, the collider's enabled flag and the event
 * camera's highlight, instead of a stored state. RefreshSprite reads both and runs on enable, on
 * release and after SetInteractive flips the collider, while hover and press choose a name from
 * their own argument. Whatever the route, Show applies the name.
 */
#include "Game/UI/Widgets/ImageButtonWidget.h"

#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ImageButtonWidget, "", "ImageButtonWidget")
{
    t.Method<&ImageButtonWidget::IsInteractive>("IsInteractive");
    t.Method<&ImageButtonWidget::SetInteractive>("SetInteractive");
    t.Method<&ImageButtonWidget::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&ImageButtonWidget::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&ImageButtonWidget::OnHover>("OnHover", qv::kMethodAttrPrivate);
    t.Method<&ImageButtonWidget::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&ImageButtonWidget::RefreshSprite>("RefreshSprite");
}

namespace Game
{
bool ImageButtonWidget::IsInteractive()
{
    qv::Ref<TarvoEngine::Collider> collider = get_gameObject()->GetComponent<TarvoEngine::Collider>();
    return qv::IsLive(collider.get()) && collider->get_enabled();
}

void ImageButtonWidget::SetInteractive(bool value)
{
    qv::Ref<TarvoEngine::Collider> collider = get_gameObject()->GetComponent<TarvoEngine::Collider>();
    // An unchanged value returns before the refresh, so a repeated SetInteractive(true) during a
    // press leaves the pressed sprite up.
    if (!qv::IsLive(collider.get()) || collider->get_enabled() == value)
        return;
    collider->set_enabled(value);
    // Must follow set_enabled: the refresh reads the collider again to choose between the disabled
    // and the active sprites.
    RefreshSprite();
}

void ImageButtonWidget::Awake()
{
    if (!qv::IsLive(sprite.get()))
        sprite = get_gameObject()->GetComponentInChildren<SpriteWidget>();
}

void ImageButtonWidget::OnHover(bool isOver)
{
    if (IsInteractive() && qv::IsLive(sprite.get()))
        Show(isOver ? hoverSpriteName : idleSpriteName);
}

void ImageButtonWidget::OnPress(bool pressed)
{
    if (pressed)
        Show(pressedSpriteName);
    else
        RefreshSprite();
}

void ImageButtonWidget::RefreshSprite()
{
    if (!qv::IsLive(sprite.get()))
        return;
    // The highlight is asked for afresh, so a release with the highlight gone shows the idle
    // sprite, not the hover one.
    if (IsInteractive())
        Show(WidgetEventCamera::HasHighlight(get_gameObject()) ? hoverSpriteName : idleSpriteName);
    else
        Show(disabledSpriteName);
}

void ImageButtonWidget::Show(const qv::Ref<System::String>& name)
{
    if (!qv::IsLive(sprite.get()))
        return;
    sprite->set_SpriteName(name);
    sprite->MakePixelPerfect();
}
} // namespace Game
