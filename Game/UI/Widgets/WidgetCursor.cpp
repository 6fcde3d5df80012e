/*
 * Moves one sprite to the pointer each frame and lets static calls change the image it shows.
 * Start finds the sprite and stores its first atlas and name; Set swaps them through the shared
 * instance, and Clear hands the stored pair back to Set. Until Start has found a sprite, Update,
 * Set and Clear change nothing.
 */
#include "Game/UI/Widgets/WidgetCursor.h"

#include "Game/UI/SceneUtil.h"
#include "Game/UI/WidgetMath.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::WidgetCursor, "", "WidgetCursor")
{
    t.Method<&WidgetCursor::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&WidgetCursor::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&WidgetCursor::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetCursor::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&WidgetCursor::Set>("Set");
    t.Method<&WidgetCursor::Clear>("Clear");
}

namespace Game
{
using TarvoEngine::Mathf;
using TarvoEngine::Vector3;

void WidgetCursor::OnDestroy()
{
    // A later cursor's Awake may have taken the instance; only its current holder clears it, so
    // the newer cursor stays reachable.
    if (S().instance.get() == this)
        S().instance = nullptr;
}

void WidgetCursor::Start()
{
    ownTransform = get_transform();
    sprite = get_gameObject()->GetComponentInChildren<SpriteWidget>();
    if (qv::IsLive(sprite.get()))
    {
        // Stored while Set still returns early for want of a sprite, so this pair is never one
        // that Set put there.
        originalAtlas = sprite->get_Atlas();
        originalSpriteName = sprite->get_SpriteName();
        sprite->set_Depth(kDepth);
    }
    if (!qv::IsLive(uiCamera.get()))
        uiCamera = SceneUtil::FindCameraForLayer(get_gameObject()->get_layer());
}

void WidgetCursor::Update()
{
    if (!qv::IsLive(sprite.get()) || !qv::IsLive(sprite->get_Atlas().get()) || ownTransform.IsNull())
        return;
    Vector3 p = TarvoEngine::Input::get_mousePosition();
    const float width = float(TarvoEngine::Screen::get_width());
    const float height = float(TarvoEngine::Screen::get_height());
    if (qv::IsLive(uiCamera.get()))
    {
        // Outside the window the cursor stays on the viewport's edge.
        const float x = width > 0.0f ? Mathf::Clamp01(p.x / width) : 0.0f;
        const float y = height > 0.0f ? Mathf::Clamp01(p.y / height) : 0.0f;
        // The viewport point lies on the camera's own plane: the cursor keeps its depth.
        const float depth = ownTransform->get_localPosition().z;
        // Setting the world position also changes the local z, so depth is read before it and put
        // back after.
        ownTransform->set_position(uiCamera->ViewportToWorldPoint(Vector3{x, y, 0.0f}));
        Vector3 local = ownTransform->get_localPosition();
        local.z = depth;
        ownTransform->set_localPosition(uiCamera->get_orthographic() ? WidgetMath::HalfPixelOffset(local, ScaleXY())
                                                                     : local);
        return;
    }
    // Without a camera the origin moves from the window's corner to its centre: at 1920 by 1080
    // the pointer (960, 540) gives (0, 0) before the half-pixel step.
    ownTransform->set_localPosition(
        WidgetMath::HalfPixelOffset(Vector3{p.x - width * 0.5f, p.y - height * 0.5f, p.z}, ScaleXY()));
}

TarvoEngine::Vector2 WidgetCursor::ScaleXY()
{
    const Vector3 s = ownTransform->get_localScale();
    return TarvoEngine::Vector2{s.x, s.y};
}

void WidgetCursor::Set(qv::Ref<WidgetAtlas> atlas, qv::Ref<System::String> spriteName)
{
    qv::Ref<WidgetCursor> cursor = S().instance;
    if (!qv::IsLive(cursor.get()) || !qv::IsLive(cursor->sprite.get()))
        return;
    cursor->sprite->set_Atlas(atlas);
    cursor->sprite->set_SpriteName(spriteName);
    cursor->sprite->MakePixelPerfect();
    // Places the new image at once, not at the next frame's Update.
    cursor->Update();
}

void WidgetCursor::Clear()
{
    qv::Ref<WidgetCursor> cursor = S().instance;
    if (qv::IsLive(cursor.get()))
        Set(cursor->originalAtlas, cursor->originalSpriteName);
}
} // namespace Game
