#pragma once
// A sprite that follows the pointer on the UI camera, showing what the pointer carries (an item
// dragged between slots). One cursor is active at a time, reached through the class; Set changes
// its sprite and Clear restores the one it had at start. Both do nothing while no cursor exists
// (slots clear it on every click, drag and drop, in scenes with and without one).
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Managed/TarvoEngine/Camera.h"

namespace Game
{
#define GAME_WIDGET_CURSOR_FIELDS(F)                                                                                   \
    F(public, qv::Ref<TarvoEngine::Camera>, uiCamera, )                                                                \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, ownTransform, )                                          \
    F(private_nonserialized, qv::Ref<SpriteWidget>, sprite, )                                                          \
    F(private_nonserialized, qv::Ref<WidgetAtlas>, originalAtlas, )                                                    \
    F(private_nonserialized, qv::Ref<System::String>, originalSpriteName, )
#define GAME_WIDGET_CURSOR_STATICS(F) F(public, qv::Ref<WidgetCursor>, instance, )
class WidgetCursor final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetCursor, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetCursor, GAME_WIDGET_CURSOR_FIELDS)
    QV_STATICS(WidgetCursor, GAME_WIDGET_CURSOR_STATICS)
  public:
    static constexpr int32_t kDepth = 100;
    void Awake() { S().instance = this; }
    void OnDestroy();
    void Start();
    void Update();
    static void Set(qv::Ref<WidgetAtlas> atlas, qv::Ref<System::String> spriteName);
    static void Clear();
    static qv::Ref<WidgetCursor> get_Instance() { return S().instance; }
    qv::Ref<SpriteWidget> get_Sprite() const { return sprite; }

  private:
    TarvoEngine::Vector2 ScaleXY();
};
#undef GAME_WIDGET_CURSOR_FIELDS
#undef GAME_WIDGET_CURSOR_STATICS
} // namespace Game
