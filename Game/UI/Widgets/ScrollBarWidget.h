#pragma once
// The scroll bar: a background sprite spanning the track and a foreground sprite (the bar) whose
// length is BarSize of the free track and whose place along it shows ScrollValue. Touching or
// dragging the track jumps the bar there; dragging the bar moves it with the finger. Changes of
// sprites, direction or inversion only mark the layout, which the next Update recomputes; value
// and bar-size changes notify onChange at once. Values that are not finite are ignored.
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
class ScrollBarWidget;
struct ScrollBarChanged final : qv::DelegateOf<void(qv::Ref<ScrollBarWidget>)>
{
    QV_DELEGATE(ScrollBarChanged, void(qv::Ref<ScrollBarWidget>))
};
struct ScrollBarDragFinished final : qv::DelegateOf<void()>
{
    QV_DELEGATE(ScrollBarDragFinished, void())
};

#define GAME_SCROLL_BAR_WIDGET_FIELDS(F)                                                                               \
    F(public, qv::Ref<SpriteWidget>, background, )                                                                     \
    F(public, qv::Ref<SpriteWidget>, foreground, )                                                                     \
    F(public, int32_t, direction, 0)                                                                                   \
    F(public, bool, inverted, false)                                                                                   \
    F(public, float, scrollValue, 0.0f)                                                                                \
    F(public, float, barSize, 1.0f)                                                                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, bool, dirty, false)                                                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, cachedCamera, )                                             \
    F(private_nonserialized, TarvoEngine::Vector2, screenPosition, )                                                   \
    F(public_nonserialized, qv::Ref<ScrollBarChanged>, onChange, )                                                     \
    F(public_nonserialized, qv::Ref<ScrollBarDragFinished>, onDragFinished, )
class ScrollBarWidget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ScrollBarWidget, TarvoEngine::GameBehaviour)
    QV_FIELDS(ScrollBarWidget, GAME_SCROLL_BAR_WIDGET_FIELDS)
  public:
    using OnScrollBarChange = ScrollBarChanged;
    using OnDragFinished = ScrollBarDragFinished;
    static constexpr int32_t kHorizontal = 0, kVertical = 1;

    qv::Ref<TarvoEngine::Transform> get_CachedTransform();
    qv::Ref<TarvoEngine::Camera> get_CachedCamera();
    qv::Ref<SpriteWidget> get_Background() const { return background; }
    void set_Background(qv::Ref<SpriteWidget> value);
    qv::Ref<SpriteWidget> get_Foreground() const { return foreground; }
    void set_Foreground(qv::Ref<SpriteWidget> value);
    int32_t get_Direction() const { return direction; }
    // A background lying across the new direction is turned (its scale's x and y swapped), laid
    // out at once and both sprites' colliders refitted.
    void set_Direction(int32_t value);
    bool get_Inverted() const { return inverted; }
    void set_Inverted(bool value);
    float get_ScrollValue() const { return scrollValue; }
    void set_ScrollValue(float value);
    float get_BarSize() const { return barSize; }
    void set_BarSize(float value);
    float get_Alpha();
    // Each sprite's alpha; its object is active exactly while its alpha is above 0.001.
    void set_Alpha(float value);

    void Start();
    void Update();
    void ForceUpdate();
    // A point in the bar's local space: the value that centres the bar there.
    void CenterOnPosition(float x, float y);

    void OnPressBackground(qv::Ref<TarvoEngine::GameObject> go, bool pressed);
    void OnDragBackground(qv::Ref<TarvoEngine::GameObject> go, TarvoEngine::Vector2 delta);
    void OnPressForeground(qv::Ref<TarvoEngine::GameObject> go, bool pressed);
    void OnDragForeground(qv::Ref<TarvoEngine::GameObject> go, TarvoEngine::Vector2 delta);

  private:
    void Reposition(TarvoEngine::Vector2 screenPoint);
    void NotifyDragFinished();
};
#undef GAME_SCROLL_BAR_WIDGET_FIELDS
} // namespace Game
