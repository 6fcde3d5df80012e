#pragma once
// The nine tweens: each animates one value of its object from `from` to `to` on the base's eased
// factor. Alpha and colour clamp the factor to 0..1; the others follow an overshooting curve past
// `to`. Each has a static Begin that starts it on any object from the value showing; a duration
// of 0 or less puts the value at its end at once and leaves the tween disabled (no finish
// callback or message: only the base's Update raises them). Start or end values from scene data
// that are not finite write nothing (one warning), so no NaN reaches a transform, colour or volume.
#include "Game/UI/Widgets/TableLayout.h"
#include "Game/UI/Widgets/Widget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/UI/Widgets/WidgetTween.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Material.h"

namespace Game
{
// Panel first: an object with a panel animates the panel even when it also has a widget; without
// one, the first widget on the object or its children. Both are found on wake only.
#define GAME_TWEEN_ALPHA_FIELDS(F)                                                                                     \
    F(public, float, from, 1.0f)                                                                                       \
    F(public, float, to, 1.0f)                                                                                         \
    F(private_nonserialized, qv::Ref<Widget>, cachedWidget, )                                                          \
    F(private_nonserialized, qv::Ref<WidgetPanel>, cachedPanel, )
class TweenAlpha final : public WidgetTween
{
    QV_CLASS(TweenAlpha, WidgetTween)
    QV_FIELDS(TweenAlpha, GAME_TWEEN_ALPHA_FIELDS)
  public:
    void Awake();
    // The widget's alpha, else the panel's, else 0.
    float get_Alpha();
    void set_Alpha(float value);
    void OnUpdate(float factor, bool isFinished) override;
    static qv::Ref<TweenAlpha> Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration, float alpha);
};
#undef GAME_TWEEN_ALPHA_FIELDS

// Writes every target found on wake (widget, the renderer's own material, light) and reads the
// widget, then the light, then the material; a light shines only while r + g + b exceeds 0.01.
#define GAME_TWEEN_COLOR_FIELDS(F)                                                                                     \
    F(public, TarvoEngine::Color, from, (TarvoEngine::Color{1, 1, 1, 1}))                                              \
    F(public, TarvoEngine::Color, to, (TarvoEngine::Color{1, 1, 1, 1}))                                                \
    F(private_nonserialized, qv::Ref<Widget>, cachedWidget, )                                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, cachedMaterial, )                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Light>, cachedLight, )
class TweenColor final : public WidgetTween
{
    QV_CLASS(TweenColor, WidgetTween)
    QV_FIELDS(TweenColor, GAME_TWEEN_COLOR_FIELDS)
  public:
    void Awake();
    // Opaque black with nothing to read.
    TarvoEngine::Color get_Color();
    void set_Color(TarvoEngine::Color value);
    // A widget, material or light was found.
    bool get_HasTarget();
    void OnUpdate(float factor, bool isFinished) override;
    static qv::Ref<TweenColor> Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                     TarvoEngine::Color color);
};
#undef GAME_TWEEN_COLOR_FIELDS

#define GAME_TWEEN_CAMERA_VALUE_FIELDS(F)                                                                              \
    F(public, float, from, 0.0f)                                                                                       \
    F(public, float, to, 0.0f)                                                                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, cachedCamera, )
// The object's camera, looked up again while it has none.
class TweenFieldOfView final : public WidgetTween
{
    QV_CLASS(TweenFieldOfView, WidgetTween)
    QV_FIELDS(TweenFieldOfView, GAME_TWEEN_CAMERA_VALUE_FIELDS)
  public:
    qv::Ref<TarvoEngine::Camera> get_CachedCamera();
    float get_FieldOfView();
    void set_FieldOfView(float value);
    void OnUpdate(float factor, bool isFinished) override;
    static qv::Ref<TweenFieldOfView> Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                           float fieldOfView);
};
class TweenOrthoSize final : public WidgetTween
{
    QV_CLASS(TweenOrthoSize, WidgetTween)
    QV_FIELDS(TweenOrthoSize, GAME_TWEEN_CAMERA_VALUE_FIELDS)
  public:
    qv::Ref<TarvoEngine::Camera> get_CachedCamera();
    float get_OrthoSize();
    void set_OrthoSize(float value);
    void OnUpdate(float factor, bool isFinished) override;
    static qv::Ref<TweenOrthoSize> Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration, float size);
};
#undef GAME_TWEEN_CAMERA_VALUE_FIELDS

#define GAME_TWEEN_POSITION_FIELDS(F)                                                                                  \
    F(public, TarvoEngine::Vector3, from, )                                                                            \
    F(public, TarvoEngine::Vector3, to, )                                                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )
// The local position.
class TweenPosition final : public WidgetTween
{
    QV_CLASS(TweenPosition, WidgetTween)
    QV_FIELDS(TweenPosition, GAME_TWEEN_POSITION_FIELDS)
  public:
    qv::Ref<TarvoEngine::Transform> get_CachedTransform();
    TarvoEngine::Vector3 get_Position() { return get_CachedTransform()->get_localPosition(); }
    void set_Position(TarvoEngine::Vector3 value) { get_CachedTransform()->set_localPosition(value); }
    void OnUpdate(float factor, bool isFinished) override;
    static qv::Ref<TweenPosition> Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                        TarvoEngine::Vector3 position);
};
#undef GAME_TWEEN_POSITION_FIELDS

#define GAME_TWEEN_ROTATION_FIELDS(F)                                                                                  \
    F(public, TarvoEngine::Vector3, from, )                                                                            \
    F(public, TarvoEngine::Vector3, to, )                                                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )
// The local rotation, slerped between the rotations of the Euler angles (degrees) `from` and `to`.
class TweenRotation final : public WidgetTween
{
    QV_CLASS(TweenRotation, WidgetTween)
    QV_FIELDS(TweenRotation, GAME_TWEEN_ROTATION_FIELDS)
  public:
    qv::Ref<TarvoEngine::Transform> get_CachedTransform();
    TarvoEngine::Quaternion get_Rotation() { return get_CachedTransform()->get_localRotation(); }
    void set_Rotation(TarvoEngine::Quaternion value) { get_CachedTransform()->set_localRotation(value); }
    void OnUpdate(float factor, bool isFinished) override;
    // `to` becomes the rotation's Euler angles.
    static qv::Ref<TweenRotation> Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                        TarvoEngine::Quaternion rotation);
};
#undef GAME_TWEEN_ROTATION_FIELDS

// The local scale. With updateTable the first update looks for a TableLayout on the object or its
// ancestors, once: none turns the flag off for good; one is asked to lay out again after each write.
#define GAME_TWEEN_SCALE_FIELDS(F)                                                                                     \
    F(public, TarvoEngine::Vector3, from, (TarvoEngine::Vector3{1, 1, 1}))                                             \
    F(public, TarvoEngine::Vector3, to, (TarvoEngine::Vector3{1, 1, 1}))                                               \
    F(public, bool, updateTable, false)                                                                                \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, qv::Ref<TableLayout>, cachedTable, )
class TweenScale final : public WidgetTween
{
    QV_CLASS(TweenScale, WidgetTween)
    QV_FIELDS(TweenScale, GAME_TWEEN_SCALE_FIELDS)
  public:
    qv::Ref<TarvoEngine::Transform> get_CachedTransform();
    TarvoEngine::Vector3 get_Scale() { return get_CachedTransform()->get_localScale(); }
    void set_Scale(TarvoEngine::Vector3 value) { get_CachedTransform()->set_localScale(value); }
    void OnUpdate(float factor, bool isFinished) override;
    static qv::Ref<TweenScale> Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                     TarvoEngine::Vector3 scale);
};
#undef GAME_TWEEN_SCALE_FIELDS

// World position and rotation and local scale between two transforms. Nothing happens while `to` is
// none; the first update with one takes the own transform's values as the start that stands in for
// a missing `from`. parentWhenFinished puts the object under `to` on the finishing update.
#define GAME_TWEEN_TRANSFORM_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, from, )                                                                 \
    F(public, qv::Ref<TarvoEngine::Transform>, to, )                                                                   \
    F(public, bool, parentWhenFinished, false)                                                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, TarvoEngine::Vector3, startPosition, )                                                    \
    F(private_nonserialized, TarvoEngine::Quaternion, startRotation, (TarvoEngine::Quaternion{0, 0, 0, 1}))            \
    F(private_nonserialized, TarvoEngine::Vector3, startScale, )
class TweenTransform final : public WidgetTween
{
    QV_CLASS(TweenTransform, WidgetTween)
    QV_FIELDS(TweenTransform, GAME_TWEEN_TRANSFORM_FIELDS)
  public:
    void OnUpdate(float factor, bool isFinished) override;
    static qv::Ref<TweenTransform> Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                         qv::Ref<TarvoEngine::Transform> to);
    static qv::Ref<TweenTransform> Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration,
                                         qv::Ref<TarvoEngine::Transform> from, qv::Ref<TarvoEngine::Transform> to);
};
#undef GAME_TWEEN_TRANSFORM_FIELDS

// The audio source on the object, else the first one below it; the source plays only while its
// volume exceeds 0.01. Without any source the tween logs one error and disables itself, and Begin
// returns null (no start volume can be read).
#define GAME_TWEEN_VOLUME_FIELDS(F)                                                                                    \
    F(public, float, from, 0.0f)                                                                                       \
    F(public, float, to, 1.0f)                                                                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::AudioSource>, cachedSource, )                                        \
    F(private_nonserialized, bool, reportedNoSource, )
class TweenVolume final : public WidgetTween
{
    QV_CLASS(TweenVolume, WidgetTween)
    QV_FIELDS(TweenVolume, GAME_TWEEN_VOLUME_FIELDS)
  public:
    // Null (after the error, the tween disabled) when there is none.
    qv::Ref<TarvoEngine::AudioSource> get_Source();
    float get_Volume();
    void set_Volume(float value);
    void OnUpdate(float factor, bool isFinished) override;
    static qv::Ref<TweenVolume> Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration, float volume);
};
#undef GAME_TWEEN_VOLUME_FIELDS
} // namespace Game
