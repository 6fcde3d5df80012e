#pragma once
// The stored look and navigation settings of a selectable control: the tint colours of its states
// (StateColors), the sprites of its states (SpriteState), the animator trigger names
// (StateTriggers) and the navigation mode with its four neighbours (Navigation). Plain data
// with defaults and equality; their fields keep their order and former names, which scene data uses.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Sprite.h"
#include "Managed/UI/Controls/Selectable.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Platform/Qorvex/Object.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/String.h"

#include <cstdint>

namespace TarvoEngine::UI
{
// Bit 1 the automatic left and right searches, bit 2 the up and down ones; Explicit only the four
// neighbour fields.
enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};
} // namespace TarvoEngine::UI
QV_ENUM(TarvoEngine::UI::NavigationMode, "TarvoEngine.UI", "NavigationMode")

namespace TarvoEngine::UI
{
// Only Defaults gives the default colours; any other new record is all zero.
struct StateColors
{
    QV_POINTER_FREE_STRUCT(StateColors)
    TarvoEngine::Color m_NormalColor;
    TarvoEngine::Color m_HighlightedColor;
    TarvoEngine::Color m_PressedColor;
    TarvoEngine::Color m_DisabledColor;
    float m_ColorMultiplier;
    float m_FadeDuration;

    TarvoEngine::Color GetNormalColor() const { return m_NormalColor; }
    TarvoEngine::Color GetHighlightedColor() const { return m_HighlightedColor; }
    TarvoEngine::Color GetPressedColor() const { return m_PressedColor; }
    TarvoEngine::Color GetDisabledColor() const { return m_DisabledColor; }
    float GetColorMultiplier() const { return m_ColorMultiplier; }
    void SetColorMultiplier(float value) { m_ColorMultiplier = value; }
    float GetFadeDuration() const { return m_FadeDuration; }
    void SetFadeDuration(float value) { m_FadeDuration = value; }

    // White, 245, 200 and 200 with alpha 128 (of 255 each), multiplier 1, fade 0.1 s.
    static StateColors Defaults();
    // The colours within the engine's colour tolerance, the multiplier and the fade exactly equal.
    bool Equals(const StateColors& other) const;
    // False unless the object is a boxed StateColors.
    bool Equals(qv::Ref<System::Object> other) const;
    int32_t GetHashCode() const;
};

// One per selectable: the animator trigger of each state, each with its fixed default name.
#define TARVO_UI_STATE_TRIGGERS_FIELDS(F)                                                                              \
    F(private, qv::Ref<System::String>, m_NormalTrigger, System::String::FromUtf16(Literals::kNormalTrigger))          \
    F(private, qv::Ref<System::String>, m_HighlightedTrigger,                                                          \
      System::String::FromUtf16(Literals::kHighlightedTrigger))                                                        \
    F(private, qv::Ref<System::String>, m_PressedTrigger, System::String::FromUtf16(Literals::kPressedTrigger))        \
    F(private, qv::Ref<System::String>, m_DisabledTrigger, System::String::FromUtf16(Literals::kDisabledTrigger))
class StateTriggers final : public System::Object
{
    QV_CLASS(StateTriggers, System::Object)
    QV_FIELDS(StateTriggers, TARVO_UI_STATE_TRIGGERS_FIELDS)
  public:
    qv::Ref<System::String> GetNormalTrigger() const { return m_NormalTrigger; }
    qv::Ref<System::String> GetHighlightedTrigger() const { return m_HighlightedTrigger; }
    qv::Ref<System::String> GetPressedTrigger() const { return m_PressedTrigger; }
    qv::Ref<System::String> GetDisabledTrigger() const { return m_DisabledTrigger; }
};
#undef TARVO_UI_STATE_TRIGGERS_FIELDS

// The highlighted, pressed and disabled sprites (the normal state shows the image's own); all none
// in a new record.
struct SpriteState
{
    QV_STRUCT(SpriteState)
    qv::Ref<TarvoEngine::Sprite> m_HighlightedSprite;
    qv::Ref<TarvoEngine::Sprite> m_PressedSprite;
    qv::Ref<TarvoEngine::Sprite> m_DisabledSprite;

    qv::Ref<TarvoEngine::Sprite> GetHighlightedSprite() const { return m_HighlightedSprite; }
    qv::Ref<TarvoEngine::Sprite> GetPressedSprite() const { return m_PressedSprite; }
    qv::Ref<TarvoEngine::Sprite> GetDisabledSprite() const { return m_DisabledSprite; }
    // Pairwise under the engine's object equality (a destroyed sprite equals none), in that order.
    bool Equals(const SpriteState& other) const;
};

// The mode and the explicit neighbours. Only Defaults gives mode Automatic; any other new record has
// mode None and no neighbours.
struct Navigation
{
    QV_STRUCT(Navigation)
    NavigationMode m_Mode;
    qv::Ref<Selectable> m_SelectOnUp;
    qv::Ref<Selectable> m_SelectOnDown;
    qv::Ref<Selectable> m_SelectOnLeft;
    qv::Ref<Selectable> m_SelectOnRight;

    NavigationMode GetMode() const { return m_Mode; }
    void SetMode(NavigationMode value) { m_Mode = value; }
    qv::Ref<Selectable> GetSelectOnUp() const { return m_SelectOnUp; }
    void SetSelectOnUp(qv::Ref<Selectable> value) { m_SelectOnUp = value; }
    qv::Ref<Selectable> GetSelectOnDown() const { return m_SelectOnDown; }
    void SetSelectOnDown(qv::Ref<Selectable> value) { m_SelectOnDown = value; }
    qv::Ref<Selectable> GetSelectOnLeft() const { return m_SelectOnLeft; }
    void SetSelectOnLeft(qv::Ref<Selectable> value) { m_SelectOnLeft = value; }
    qv::Ref<Selectable> GetSelectOnRight() const { return m_SelectOnRight; }
    void SetSelectOnRight(qv::Ref<Selectable> value) { m_SelectOnRight = value; }
    static Navigation Defaults();
    // The modes equal, then the neighbours under the engine's object equality (a destroyed one
    // equals none).
    bool Equals(const Navigation& other) const;
};
} // namespace TarvoEngine::UI
