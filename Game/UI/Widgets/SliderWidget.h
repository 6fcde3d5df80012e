#pragma once
// The draggable value control: a value in [0, 1] shown by scaling a foreground (or by a filled
// sprite's amount) and by moving an optional thumb; changed by touching or dragging the slider or
// its thumb and by the arrow keys, optionally snapped to a number of steps. Each change goes to a
// receiver by message (only while playing) and to onValueChange; `current` is the slider during
// both. SliderColorRamp tints a sprite along colours by the value; SoundVolumeSlider binds a
// slider to the game's sound volume.
//
// Scene data is outside input: a value that is not finite is ignored by Set (a stored one becomes
// 1 with one warning), and a drag along an axis of size 0 changes nothing.
#include "Game/Objects/RealTimeBehaviour.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
struct SliderValueChanged final : qv::DelegateOf<void(float)>
{
    QV_DELEGATE(SliderValueChanged, void(float))
};

class SliderWidget;
#define GAME_SLIDER_WIDGET_FIELDS(F)                                                                                   \
    F(public, qv::Ref<TarvoEngine::Transform>, foreground, )                                                           \
    F(public, qv::Ref<TarvoEngine::Transform>, thumb, )                                                                \
    F(public, int32_t, direction, 0)                                                                                   \
    F(public, qv::Ref<TarvoEngine::GameObject>, eventReceiver, )                                                       \
    F(public, qv::Ref<System::String>, functionName, GraphRuntimeLiterals::SliderChangeMessage())                      \
    F(public_nonserialized, qv::Ref<SliderValueChanged>, onValueChange, )                                              \
    F(public, int32_t, numberOfSteps, 0)                                                                               \
    F(public, float, rawValue, 1.0f)                                                                                   \
    F(private_nonserialized, qv::Ref<TarvoEngine::BoxCollider>, boxCollider, )                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, foregroundTransform, )                                   \
    F(private_nonserialized, qv::Ref<Widget>, foregroundWidget, )                                                      \
    F(private_nonserialized, qv::Ref<SpriteWidget>, foregroundSprite, )                                                \
    F(private_nonserialized, bool, initDone, false)                                                                    \
    F(public, TarvoEngine::Vector2, size, )                                                                            \
    F(public, TarvoEngine::Vector2, center, )
#define GAME_SLIDER_WIDGET_STATICS(F) F(public, qv::Ref<SliderWidget>, current, )
class SliderWidget final : public RealTimeBehaviour
{
    QV_CLASS(SliderWidget, RealTimeBehaviour)
    QV_FIELDS(SliderWidget, GAME_SLIDER_WIDGET_FIELDS)
    QV_STATICS(SliderWidget, GAME_SLIDER_WIDGET_STATICS)
  public:
    using OnValueChange = SliderValueChanged;
    static constexpr int32_t kHorizontal = 0, kVertical = 1;
    static constexpr int32_t kKeyUp = 273, kKeyDown = 274, kKeyRight = 275, kKeyLeft = 276;

    // rawValue snapped to numberOfSteps (above 1), the nearest step with halves to the even one.
    float get_Value() const;
    void set_Value(float value) { Set(value, false); }
    TarvoEngine::Vector2 get_FullSize() const { return size; }
    void set_FullSize(TarvoEngine::Vector2 value);
    void ForceUpdate() { Set(rawValue, true); }

    void Awake();
    void Start();
    void OnPress(bool pressed);
    void OnDrag(TarvoEngine::Vector2 delta);
    void OnPressThumb(qv::Ref<TarvoEngine::GameObject> go, bool pressed);
    void OnDragThumb(qv::Ref<TarvoEngine::GameObject> go, TarvoEngine::Vector2 delta);
    void OnKey(int32_t key);
    // Clamped to 0..1 (below 0.001 stored as 0); reports only a change of the value, or always
    // with force.
    void Set(float input, bool force);

  private:
    void Init();
    void UpdateDrag();
};
#undef GAME_SLIDER_WIDGET_FIELDS
#undef GAME_SLIDER_WIDGET_STATICS

using TarvoEngine::ColorArray;
inline qv::Ref<ColorArray> DefaultRampColours()
{
    qv::Ref<ColorArray> a = ColorArray::New(3);
    a->Data()[0] = TarvoEngine::Color{1.0f, 0.0f, 0.0f, 1.0f};
    a->Data()[1] = TarvoEngine::Color{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    a->Data()[2] = TarvoEngine::Color{0.0f, 1.0f, 0.0f, 1.0f};
    return a;
}

#define GAME_SLIDER_COLOR_RAMP_FIELDS(F)                                                                               \
    F(public, qv::Ref<SpriteWidget>, sprite, )                                                                         \
    F(public, qv::Ref<ColorArray>, colors, DefaultRampColours())                                                       \
    F(private_nonserialized, qv::Ref<SliderWidget>, slider, )
// Tints the sprite by the slider's value along the colours (its own alpha kept).
class SliderColorRamp final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SliderColorRamp, TarvoEngine::GameBehaviour)
    QV_FIELDS(SliderColorRamp, GAME_SLIDER_COLOR_RAMP_FIELDS)
  public:
    void Start();
    void Update();
};
#undef GAME_SLIDER_COLOR_RAMP_FIELDS

#define GAME_SOUND_VOLUME_SLIDER_FIELDS(F) F(private_nonserialized, qv::Ref<SliderWidget>, slider, )
// The slider on its object shows and sets SceneUtil::SoundVolume.
class SoundVolumeSlider final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SoundVolumeSlider, TarvoEngine::GameBehaviour)
    QV_FIELDS(SoundVolumeSlider, GAME_SOUND_VOLUME_SLIDER_FIELDS)
  public:
    void Awake();
    void OnSliderChange(float value);
};
#undef GAME_SOUND_VOLUME_SLIDER_FIELDS
} // namespace Game
