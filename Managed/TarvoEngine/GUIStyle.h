#pragma once
// Immediate-mode GUI styles as scripts see them. A GUIStyle owns its native style record (Init or
// InitCopy to the finalizer); its eight state views (GUIStyleState) and four offset views
// (RectOffset) are made on first read, point into that record and keep the style alive through
// their m_SourceStyle. A standalone GUIStyleState owns a record of its own. The natives are in
// Runtime/Bindings/IMGUIBindings.cpp. Main thread only, except OnAfterDeserialize and the two
// never-loading lookups it uses, which run on the loading thread before the style is visible.
#include "Managed/TarvoEngine/Font.h"
#include "Managed/TarvoEngine/GUIContent.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Managed/TarvoEngine/TextGenerator.h"
#include "Managed/TarvoEngine/Texture.h"

namespace TarvoEngine
{

// The argument records of the two drawing internal calls (natural alignment, as the natives read).
struct Internal_DrawArguments
{
    QV_STRUCT(Internal_DrawArguments)
    intptr_t target;
    Rect position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};
struct Internal_DrawWithTextSelectionArguments
{
    QV_STRUCT(Internal_DrawWithTextSelectionArguments)
    intptr_t target;
    Rect position;
    int32_t firstPos;
    int32_t lastPos;
    Color cursorColor;
    Color selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};
static_assert(sizeof(Internal_DrawArguments) == 40, "the draw arguments are 40 bytes");
static_assert(sizeof(Internal_DrawWithTextSelectionArguments) == 88, "the selection draw arguments are 88 bytes");

class GUIStyle;
class GUIStyleState;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/GUIStyle.api.h"

namespace TarvoEngine
{
#define TARVO_GUI_STYLE_STATE_FIELDS(F)                                                                                \
    F(private, intptr_t, m_Ptr, )                                                                                      \
    F(private, qv::Ref<GUIStyle>, m_SourceStyle, )                                                                     \
    F(private, qv::Ref<Texture2D>, m_Background, )
class GUIStyleState final : public System::Object
{
    QV_CLASS(GUIStyleState, System::Object)
    QV_FIELDS(GUIStyleState, TARVO_GUI_STYLE_STATE_FIELDS)
  public:
    static constexpr bool kHasFinalizer = true;
    // A state that owns its record.
    void Constructor() { Init(); }
    // Cleanup only for a state that owns its record; then the base finalizer.
    void Finalize() override;
    intptr_t GetNativeOperation() const { return m_Ptr; }
    void SetNativeOperation(intptr_t native) { m_Ptr = native; }
    qv::Ref<GUIStyle> GetSourceStyle() const { return m_SourceStyle; }
    qv::Ref<Texture2D> GetBackground() const { return m_Background; }

    // A live view of state `native` of `style`, its background read now.
    static qv::Ref<GUIStyleState> ProduceGUIStyleStateFromDeserialization(qv::Ref<GUIStyle> style, intptr_t native);
    static qv::Ref<GUIStyleState> GetGUIStyleState(qv::Ref<GUIStyle> style, intptr_t native);

    QV_API_TarvoEngine_GUIStyleState
};
#undef TARVO_GUI_STYLE_STATE_FIELDS

#define TARVO_GUI_STYLE_FIELDS(F)                                                                                      \
    F(private, intptr_t, m_Ptr, )                                                                                      \
    F(private_nonserialized, qv::Ref<GUIStyleState>, m_Normal, )                                                       \
    F(private_nonserialized, qv::Ref<GUIStyleState>, m_Hover, )                                                        \
    F(private_nonserialized, qv::Ref<GUIStyleState>, m_Active, )                                                       \
    F(private_nonserialized, qv::Ref<GUIStyleState>, m_Focused, )                                                      \
    F(private_nonserialized, qv::Ref<GUIStyleState>, m_OnNormal, )                                                     \
    F(private_nonserialized, qv::Ref<GUIStyleState>, m_OnHover, )                                                      \
    F(private_nonserialized, qv::Ref<GUIStyleState>, m_OnActive, )                                                     \
    F(private_nonserialized, qv::Ref<GUIStyleState>, m_OnFocused, )                                                    \
    F(private_nonserialized, qv::Ref<RectOffset>, m_Border, )                                                          \
    F(private_nonserialized, qv::Ref<RectOffset>, m_Padding, )                                                         \
    F(private_nonserialized, qv::Ref<RectOffset>, m_Margin, )                                                          \
    F(private_nonserialized, qv::Ref<RectOffset>, m_Overflow, )                                                        \
    F(private_nonserialized, qv::Ref<Font>, m_FontInternal, )
class GUIStyle final : public System::Object
{
    QV_CLASS(GUIStyle, System::Object)
    QV_FIELDS(GUIStyle, TARVO_GUI_STYLE_FIELDS)
  public:
    static constexpr bool kHasFinalizer = true;
    void Constructor() { Init(); }
    // A copy of the other style's record ("GetRef" for a null or gone one).
    explicit GUIStyle(qv::Ref<GUIStyle> other);
    // Cleanup always, then the base finalizer.
    void Finalize() override;
    intptr_t GetNativeOperation() const { return m_Ptr; }
    void SetNativeOperation(intptr_t native) { m_Ptr = native; }

    QV_API_TarvoEngine_GUIStyle

        // The eight state views, made on first read (native states 0-7). A setter copies the given
        // state's data into this style's state; the cached view stays and so shows the new data.
        qv::Ref<GUIStyleState>
        get_normal()
    {
        return StateView(m_Normal, 0);
    }
    qv::Ref<GUIStyleState> get_hover() { return StateView(m_Hover, 1); }
    qv::Ref<GUIStyleState> get_active() { return StateView(m_Active, 2); }
    qv::Ref<GUIStyleState> get_focused() { return StateView(m_Focused, 3); }
    qv::Ref<GUIStyleState> get_onNormal() { return StateView(m_OnNormal, 4); }
    qv::Ref<GUIStyleState> get_onHover() { return StateView(m_OnHover, 5); }
    qv::Ref<GUIStyleState> get_onActive() { return StateView(m_OnActive, 6); }
    qv::Ref<GUIStyleState> get_onFocused() { return StateView(m_OnFocused, 7); }
    void set_normal(qv::Ref<GUIStyleState> value) { AssignState(0, value); }
    void set_hover(qv::Ref<GUIStyleState> value) { AssignState(1, value); }
    void set_active(qv::Ref<GUIStyleState> value) { AssignState(2, value); }
    void set_focused(qv::Ref<GUIStyleState> value) { AssignState(3, value); }
    void set_onNormal(qv::Ref<GUIStyleState> value) { AssignState(4, value); }
    void set_onHover(qv::Ref<GUIStyleState> value) { AssignState(5, value); }
    void set_onActive(qv::Ref<GUIStyleState> value) { AssignState(6, value); }
    void set_onFocused(qv::Ref<GUIStyleState> value) { AssignState(7, value); }

    // The offset views (native offsets 0 border, 1 margin, 2 padding, 3 overflow), same pattern.
    qv::Ref<RectOffset> get_border() { return OffsetView(m_Border, 0); }
    qv::Ref<RectOffset> get_margin() { return OffsetView(m_Margin, 1); }
    qv::Ref<RectOffset> get_padding() { return OffsetView(m_Padding, 2); }
    qv::Ref<RectOffset> get_overflow() { return OffsetView(m_Overflow, 3); }
    void set_border(qv::Ref<RectOffset> value) { AssignOffset(0, value); }
    void set_margin(qv::Ref<RectOffset> value) { AssignOffset(1, value); }
    void set_padding(qv::Ref<RectOffset> value) { AssignOffset(2, value); }
    void set_overflow(qv::Ref<RectOffset> value) { AssignOffset(3, value); }

    Vector2 get_clipOffset() { return get_Internal_clipOffset(); }
    void set_clipOffset(Vector2 value) { set_Internal_clipOffset(value); }

    // The font setter also remembers the font in m_FontInternal.
    qv::Ref<Font> get_font() { return GetFontInternal(); }
    void set_font(qv::Ref<Font> value);
    // The native line height rounded to the nearest integer, halves to even.
    float get_lineHeight();

    // The five draw forms (the last in two arities): the shared empty content, a temporary text or
    // image content, a given content; with a control id the native side derives the flags.
    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, qv::Ref<System::String> text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, qv::Ref<Texture> image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, qv::Ref<GUIContent> content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, qv::Ref<GUIContent> content, int32_t controlID)
    {
        Draw(position, content, controlID, false);
    }
    void Draw(Rect position, qv::Ref<GUIContent> content, int32_t controlID, bool on);
    // Only on repaint; the colour follows the cursor blink of the current skin's settings.
    void DrawCursor(Rect position, qv::Ref<GUIContent> content, int32_t controlID, int32_t character);
    void DrawWithTextSelection(Rect position, qv::Ref<GUIContent> content, int32_t controlID,
                               int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                               bool drawSelectionAsComposition);
    void DrawWithTextSelection(Rect position, qv::Ref<GUIContent> content, int32_t controlID,
                               int32_t firstSelectedCharacter, int32_t lastSelectedCharacter)
    {
        DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
    }
    void SetMouseTooltip(qv::Ref<System::String> tooltip, Rect screenRect)
    {
        SetMouseTooltip(this, tooltip, screenRect);
    }
    void DrawPrefixLabel(Rect position, qv::Ref<GUIContent> content, int32_t controlID);

    Vector2 GetCursorPixelPosition(Rect position, qv::Ref<GUIContent> content, int32_t cursorStringIndex);
    Vector2 CalcSize(qv::Ref<GUIContent> content);
    Vector2 CalcSizeWithConstraints(qv::Ref<GUIContent> content, Vector2 constraints);
    // Fixed sizes win; otherwise the content size plus the padding, rounded up.
    Vector2 CalcScreenSize(Vector2 contentSize);
    bool get_isHeightDependantOnWidth();

    // The shared empty style, made on first use; CleanupRoots lets it go.
    static qv::Ref<GUIStyle> get_none();
    static void CleanupRoots() { S().s_None = nullptr; }
    // The current skin's style of that name (the error style, logged, without a current skin).
    static qv::Ref<GUIStyle> FromName(qv::Ref<System::String> name);

    // The colour of the text cursor now: the current skin's cursor colour in the first half of each
    // flash period (always when the period is 0), transparent in the second.
    static Color CursorColor();

    qv::Ref<System::String> ToString() override;
    // After a style was read from data (possibly on the loading thread): the font and the eight
    // state views, in index order.
    void InternalOnAfterDeserialize();

  private:
    qv::Ref<GUIStyleState> StateView(qv::Ref<GUIStyleState>& cache, int32_t index);
    void AssignState(int32_t index, const qv::Ref<GUIStyleState>& state);
    qv::Ref<RectOffset> OffsetView(qv::Ref<RectOffset>& cache, int32_t index);
    void AssignOffset(int32_t index, const qv::Ref<RectOffset>& offset);
    intptr_t StatePointer(int32_t index);
};
#undef TARVO_GUI_STYLE_FIELDS
} // namespace TarvoEngine
