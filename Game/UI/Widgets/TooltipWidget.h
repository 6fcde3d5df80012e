#pragma once
// The one tooltip of a screen: a label with an optional background sprite that fades (and, with
// scalingTransitions, grows and slides) in beside the pointer when a text is shown and fades out
// when it is cleared, kept inside the screen. Any code reaches the last one woken through the
// class-wide ShowText. Placement is in the UI camera's viewport, or in pixels without a camera or
// when the camera's orthographic size and the parent's scale give no positive finite height.
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Managed/TarvoEngine/Camera.h"

namespace Game
{
using WidgetArray = qv::Array<qv::Ref<Widget>>;
class TooltipWidget;
#define GAME_TOOLTIP_WIDGET_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::Camera>, uiCamera, )                                                                \
    F(public, qv::Ref<LabelWidget>, text, )                                                                            \
    F(public, qv::Ref<SpriteWidget>, background, )                                                                     \
    F(public, float, appearSpeed, 10.0f)                                                                               \
    F(public, bool, scalingTransitions, true)                                                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, float, targetAlpha, 0.0f)                                                                 \
    F(private_nonserialized, float, currentAlpha, 0.0f)                                                                \
    F(private_nonserialized, TarvoEngine::Vector3, position, )                                                         \
    F(private_nonserialized, TarvoEngine::Vector3, size, )                                                             \
    F(private_nonserialized, qv::Ref<WidgetArray>, widgets, )
#define GAME_TOOLTIP_WIDGET_STATICS(F) F(public, qv::Ref<TooltipWidget>, instance, )
class TooltipWidget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TooltipWidget, TarvoEngine::GameBehaviour)
    QV_FIELDS(TooltipWidget, GAME_TOOLTIP_WIDGET_FIELDS)
    QV_STATICS(TooltipWidget, GAME_TOOLTIP_WIDGET_STATICS)
  public:
    // To the current tooltip's SetText; nothing without one.
    static void ShowText(qv::Ref<System::String> s);
    // Null or empty fades out; otherwise the text is shown beside the pointer.
    void SetText(qv::Ref<System::String> s);
    // Every widget's own colour with this alpha.
    void SetAlpha(float a);
    float get_CurrentAlpha() const { return currentAlpha; }
    float get_TargetAlpha() const { return targetAlpha; }
    TarvoEngine::Vector3 get_RestPosition() const { return position; }
    TarvoEngine::Vector3 get_BackgroundSize() const { return size; }

    void Awake() { S().instance = this; }
    void OnDestroy();
    void Start();
    void Update();
};
#undef GAME_TOOLTIP_WIDGET_FIELDS
#undef GAME_TOOLTIP_WIDGET_STATICS

#define GAME_VIEWPORT_CAMERA_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Camera>, sourceCamera, )                                                            \
    F(public, qv::Ref<TarvoEngine::Transform>, topLeft, )                                                              \
    F(public, qv::Ref<TarvoEngine::Transform>, bottomRight, )                                                          \
    F(public, float, fullSize, 1.0f)                                                                                   \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, ownCamera, )
// Makes the camera on its object draw only the screen rectangle spanned by two markers (as the
// source camera sees them), its orthographic size following the rectangle's height. A missing
// marker leaves the camera as it is.
class ViewportCamera final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ViewportCamera, TarvoEngine::GameBehaviour)
    QV_FIELDS(ViewportCamera, GAME_VIEWPORT_CAMERA_FIELDS)
  public:
    void Start();
    void LateUpdate();
};
#undef GAME_VIEWPORT_CAMERA_FIELDS
} // namespace Game
