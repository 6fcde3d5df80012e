#pragma once
// GUI skins: twenty built-in styles, custom styles found by name ignoring case, a font and the
// text-editing settings. A skin is a scriptable object loaded with its fields; it builds its style
// cache when enabled and after every change, and one skin is current at a time (MakeCurrent, which
// installs its font as the styles' default font). Main thread only.
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/Object.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/Qorvex/Delegate.h"

namespace TarvoEngine
{
class GUISettings;
class GUISkin;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/GUISkin.api.h"

namespace TarvoEngine
{
#define TARVO_GUI_SETTINGS_FIELDS(F)                                                                                   \
    F(private, bool, m_DoubleClickSelectsWord, true)                                                                   \
    F(private, bool, m_TripleClickSelectsLine, true)                                                                   \
    F(private, Color, m_CursorColor, Color{1, 1, 1, 1})                                                                \
    F(private, float, m_CursorFlashSpeed, -1.0f)                                                                       \
    F(private, Color, m_SelectionColor, Color{0.5f, 0.5f, 1.0f, 1.0f})
class GUISettings final : public System::Object
{
    QV_CLASS(GUISettings, System::Object)
    QV_FIELDS(GUISettings, TARVO_GUI_SETTINGS_FIELDS)
  public:
    QV_API_TarvoEngine_GUISettings

        // The field when it is 0 or more, else the platform's period.
        float
        get_cursorFlashSpeed()
    {
        return m_CursorFlashSpeed >= 0.0f ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed();
    }
};
#undef TARVO_GUI_SETTINGS_FIELDS

// The built-in styles in registration order: property, field, registered name.
#define TARVO_GUI_SKIN_STYLES(X)                                                                                       \
    X(box, m_box, "box")                                                                                               \
    X(button, m_button, "button")                                                                                      \
    X(toggle, m_toggle, "toggle")                                                                                      \
    X(label, m_label, "label")                                                                                         \
    X(window, m_window, "window")                                                                                      \
    X(textField, m_textField, "textfield")                                                                             \
    X(textArea, m_textArea, "textarea")                                                                                \
    X(horizontalSlider, m_horizontalSlider, "horizontalslider")                                                        \
    X(horizontalSliderThumb, m_horizontalSliderThumb, "horizontalsliderthumb")                                         \
    X(verticalSlider, m_verticalSlider, "verticalslider")                                                              \
    X(verticalSliderThumb, m_verticalSliderThumb, "verticalsliderthumb")                                               \
    X(horizontalScrollbar, m_horizontalScrollbar, "horizontalscrollbar")                                               \
    X(horizontalScrollbarThumb, m_horizontalScrollbarThumb, "horizontalscrollbarthumb")                                \
    X(horizontalScrollbarLeftButton, m_horizontalScrollbarLeftButton, "horizontalscrollbarleftbutton")                 \
    X(horizontalScrollbarRightButton, m_horizontalScrollbarRightButton, "horizontalscrollbarrightbutton")              \
    X(verticalScrollbar, m_verticalScrollbar, "verticalscrollbar")                                                     \
    X(verticalScrollbarThumb, m_verticalScrollbarThumb, "verticalscrollbarthumb")                                      \
    X(verticalScrollbarUpButton, m_verticalScrollbarUpButton, "verticalscrollbarupbutton")                             \
    X(verticalScrollbarDownButton, m_verticalScrollbarDownButton, "verticalscrollbardownbutton")                       \
    X(scrollView, m_ScrollView, "scrollview")

// Serialized in this order: the font, the twenty styles (declaration order, not registration
// order: window comes after textArea), the custom styles and the settings.
#define TARVO_GUI_SKIN_FIELDS(F)                                                                                       \
    F(private, qv::Ref<Font>, m_Font, )                                                                                \
    F(private, qv::Ref<GUIStyle>, m_box, )                                                                             \
    F(private, qv::Ref<GUIStyle>, m_button, )                                                                          \
    F(private, qv::Ref<GUIStyle>, m_toggle, )                                                                          \
    F(private, qv::Ref<GUIStyle>, m_label, )                                                                           \
    F(private, qv::Ref<GUIStyle>, m_textField, )                                                                       \
    F(private, qv::Ref<GUIStyle>, m_textArea, )                                                                        \
    F(private, qv::Ref<GUIStyle>, m_window, )                                                                          \
    F(private, qv::Ref<GUIStyle>, m_horizontalSlider, )                                                                \
    F(private, qv::Ref<GUIStyle>, m_horizontalSliderThumb, )                                                           \
    F(private, qv::Ref<GUIStyle>, m_verticalSlider, )                                                                  \
    F(private, qv::Ref<GUIStyle>, m_verticalSliderThumb, )                                                             \
    F(private, qv::Ref<GUIStyle>, m_horizontalScrollbar, )                                                             \
    F(private, qv::Ref<GUIStyle>, m_horizontalScrollbarThumb, )                                                        \
    F(private, qv::Ref<GUIStyle>, m_horizontalScrollbarLeftButton, )                                                   \
    F(private, qv::Ref<GUIStyle>, m_horizontalScrollbarRightButton, )                                                  \
    F(private, qv::Ref<GUIStyle>, m_verticalScrollbar, )                                                               \
    F(private, qv::Ref<GUIStyle>, m_verticalScrollbarThumb, )                                                          \
    F(private, qv::Ref<GUIStyle>, m_verticalScrollbarUpButton, )                                                       \
    F(private, qv::Ref<GUIStyle>, m_verticalScrollbarDownButton, )                                                     \
    F(private, qv::Ref<GUIStyle>, m_ScrollView, )                                                                      \
    F(private, qv::Ref<qv::Array<qv::Ref<GUIStyle>>>, m_CustomStyles, )                                                \
    F(private, qv::Ref<GUISettings>, m_Settings, )                                                                     \
    F(private_nonserialized, qv::Ref<StyleCache>, m_Styles, )
#define TARVO_GUI_SKIN_METHODS(M) M(private, OnEnable)
class GUISkin final : public ScriptableObject
{
    QV_CLASS(GUISkin, ScriptableObject)
  public:
    using StyleCache = System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<GUIStyle>>;
    class SkinChangedDelegate : public qv::DelegateOf<void()>
    {
        QV_DELEGATE(SkinChangedDelegate, void())
    };

  private:
    QV_FIELDS(GUISkin, TARVO_GUI_SKIN_FIELDS)
    QV_METHODS(GUISkin, TARVO_GUI_SKIN_METHODS)

  public:
    QV_API_TarvoEngine_GUISkin

        // New settings, no cache, a custom-style array of one null element.
        void
        Constructor();
    // The engine message of an enabled skin.
    void OnEnable() { Apply(); }
    static void ReleaseStatics();

    qv::Ref<Font> get_font() { return m_Font; }
    // Installs the font as the default when this skin is current.
    void set_font(qv::Ref<Font> value);
#define TARVO_GUI_SKIN_ACCESSORS(property, field, registered)                                                          \
    qv::Ref<GUIStyle> get_##property()                                                                                 \
    {                                                                                                                  \
        return field;                                                                                                  \
    }                                                                                                                  \
    void set_##property(qv::Ref<GUIStyle> value)                                                                       \
    {                                                                                                                  \
        field = value;                                                                                                 \
        Apply();                                                                                                       \
    }
    TARVO_GUI_SKIN_STYLES(TARVO_GUI_SKIN_ACCESSORS)
#undef TARVO_GUI_SKIN_ACCESSORS
    qv::Ref<qv::Array<qv::Ref<GUIStyle>>> get_customStyles()
    {
        return m_CustomStyles;
    }
    void set_customStyles(qv::Ref<qv::Array<qv::Ref<GUIStyle>>> value)
    {
        m_CustomStyles = value;
        Apply();
    }

    // The shared error style (stretching height, red text once a cache was built).
    static qv::Ref<GUIStyle> get_error();
    void Apply();
    void BuildStyleCache();
    // The style of that name ignoring case; null (logged) for a destroyed skin or none.
    qv::Ref<GUIStyle> FindStyle(qv::Ref<System::String> styleName);
    // FindStyle, else a warning naming the style, the skin and the current event's type (none
    // before the first GUI event) and the error style.
    qv::Ref<GUIStyle> GetStyle(qv::Ref<System::String> styleName);
    void MakeCurrent();
    qv::Ref<System::Collections::Generic::IEnumerator<qv::Ref<GUIStyle>>> GetEnumerator();
};
#undef TARVO_GUI_SKIN_FIELDS
#undef TARVO_GUI_SKIN_METHODS
} // namespace TarvoEngine
