#pragma once
// The immediate-mode GUI's static facade, as far as its controls share it: the statics (control
// hints, scroll and repeat state, the current skin, the open scroll views), the display's GUI state
// through internal calls (tints, enabled, changed, depth, tooltip, names and focus, the texture
// materials), the current skin (checked to be inside OnGUI) and the GUI matrix. Main thread only.
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUIContent.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/ClassLibrary/System/Collections/Generic/QueueStack.h"
#include "Platform/Qorvex/Delegate.h"

namespace TarvoEngine
{
class GUI;
class TextEditor;

// The texts the controls work with: the suffixes under which toolbars and scroll bars find their
// part styles by name (the skin registers "horizontalscrollbarthumb", "buttonleft", ...), and the
// sample texts whose size in a control's style gives the automatic-layout sliders and scroll bars
// their natural size: A for the horizontal slider and scroll bar, B for the vertical slider, C for
// the vertical scroll bar.
struct GUIControlTexts
{
    static constexpr const char* kScrollbarThumbSuffix = "thumb";
    static constexpr const char* kToolbarFirstSuffix = "left";
    static constexpr const char* kToolbarMidSuffix = "mid";
    static constexpr const char* kToolbarLastSuffix = "right";
    static constexpr const char* kSampleA = "mmmm";
    static constexpr const char* kSampleB = "m\nm\nm\nm";
    static constexpr const char* kSampleC = "m\nm\nm\nm\nm";
};

// GUI.WindowFunction, a window's function given the window's ID (declared here, nested in GUI by
// its type record, so that the generated stubs can name it).
class GUIWindowFunction : public qv::DelegateOf<void(int32_t)>
{
    QV_DELEGATE(GUIWindowFunction, void(int32_t))
};
} // namespace TarvoEngine

#include "Managed/TarvoEngine/GUI.api.h"

namespace TarvoEngine
{
class GUI final : public System::Object
{
    QV_CLASS(GUI, System::Object)
  public:
    using WindowFunction = GUIWindowFunction;
    QV_API_TarvoEngine_GUI

        // The seven hints, then the scroll-view stack and the repeat time.
        static void
        StaticConstructorBody(Statics& s);

    // "" when no tooltip is recorded; the setter keeps nothing.
    static qv::Ref<System::String> get_tooltip();
    static void set_tooltip(qv::Ref<System::String> value) { Internal_SetTooltip(value); }

    // Inside OnGUI only (the CheckOnGUI argument exception otherwise).
    static qv::Ref<GUISkin> get_skin();
    static void set_skin(qv::Ref<GUISkin> value);
    // A null or destroyed skin installs the default skin; the skin becomes current.
    static void DoSetSkin(qv::Ref<GUISkin> newSkin);

    // The clip stack's matrix; a singular one is refused (logged) and the old one stays.
    static Matrix4x4 get_matrix() { return GUIClip::GetMatrix(); }
    static void set_matrix(Matrix4x4 value) { GUIClip::SetMatrix(value); }

    // Texture drawing (repaint only) and its rectangles; a mode outside the three writes neither.
    static void DrawTexture(Rect position, qv::Ref<Texture> image, ScaleMode scaleMode, bool alphaBlend,
                            float imageAspect);
    static bool CalculateScaledTextureRects(Rect position, ScaleMode scaleMode, float imageAspect, Rect& outScreenRect,
                                            Rect& outSourceRect);
    // One control ID in every pass; drawn on repaint.
    static void Box(Rect position, qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style);
    // True in every repaint while held over it and from the release over it.
    static bool DoRepeatButton(Rect position, qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style,
                               FocusType focusType);

    // Toolbars and selection grids: one engine over the cells' rectangles.
    static int32_t Toolbar(Rect position, int32_t selected, qv::Ref<qv::Array<qv::Ref<GUIContent>>> contents,
                           qv::Ref<GUIStyle> style);
    static void FindStyles(qv::Ref<GUIStyle>& style, qv::Ref<GUIStyle>& firstStyle, qv::Ref<GUIStyle>& midStyle,
                           qv::Ref<GUIStyle>& lastStyle, qv::Ref<System::String> first, qv::Ref<System::String> mid,
                           qv::Ref<System::String> last);
    static int32_t SelectionGrid(Rect position, int32_t selected, qv::Ref<qv::Array<qv::Ref<GUIContent>>> contents,
                                 int32_t xCount, qv::Ref<GUIStyle> style);
    static int32_t DoButtonGrid(Rect position, int32_t selected, qv::Ref<qv::Array<qv::Ref<GUIContent>>> contents,
                                int32_t xCount, qv::Ref<GUIStyle> style, qv::Ref<GUIStyle> firstStyle,
                                qv::Ref<GUIStyle> midStyle, qv::Ref<GUIStyle> lastStyle);
    static int32_t CalcTotalHorizSpacing(int32_t xCount, qv::Ref<GUIStyle> style, qv::Ref<GUIStyle> firstStyle,
                                         qv::Ref<GUIStyle> midStyle, qv::Ref<GUIStyle> lastStyle);
    static qv::Ref<qv::Array<Rect>> CalcMouseRects(Rect position, int32_t count, int32_t xCount, float elemWidth,
                                                   float elemHeight, qv::Ref<GUIStyle> style,
                                                   qv::Ref<GUIStyle> firstStyle, qv::Ref<GUIStyle> midStyle,
                                                   qv::Ref<GUIStyle> lastStyle, bool addBorders);
    static int32_t GetButtonGridMouseSelection(qv::Ref<qv::Array<Rect>> buttonRects, Vector2 mousePos,
                                               bool findNearest);

    // Sliders and scroll bars; a control ID of 0 takes the slider's own.
    static float Slider(Rect position, float value, float size, float start, float end, qv::Ref<GUIStyle> slider,
                        qv::Ref<GUIStyle> thumb, bool horiz, int32_t id);
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue);
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                     qv::Ref<GUIStyle> style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                   qv::Ref<GUIStyle> style);
    static float Scroller(Rect position, float value, float size, float leftValue, float rightValue,
                          qv::Ref<GUIStyle> slider, qv::Ref<GUIStyle> thumb, qv::Ref<GUIStyle> leftButton,
                          qv::Ref<GUIStyle> rightButton, bool horiz);
    static bool ScrollerRepeatButton(int32_t scrollerID, Rect rect, qv::Ref<GUIStyle> style);

    // Groups clip and shift; scroll views add bars and apply wheel scrolling one pass later.
    static void BeginGroup(Rect position, qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, qv::Ref<GUIStyle> horizontalScrollbar,
                                   qv::Ref<GUIStyle> verticalScrollbar);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, qv::Ref<GUIStyle> horizontalScrollbar,
                                   qv::Ref<GUIStyle> verticalScrollbar, qv::Ref<GUIStyle> background);
    static void EndScrollView(bool handleScrollWheel);

    // Called back by the native window pass (found by name): the window's layout group, its skin
    // while the function runs, the layout run after a Layout event. The instance ID is not used.
    // A function that throws leaves the window's skin current until the next pass sets the skin.
    static void CallWindowDelegate(qv::Ref<WindowFunction> func, int32_t id, int32_t instanceID, qv::Ref<GUISkin> skin,
                                   int32_t forceRect, float width, float height, qv::Ref<GUIStyle> style);

    // Text fields, text areas and password fields: one engine over a TextEditor per control ID.
    // A maximum length below 0 means no limit. With an on-screen keyboard (always here) a press
    // opens the keyboard and every repaint copies its text; elsewhere the field takes pointer and
    // key events itself.
    static qv::Ref<System::String> TextField(Rect position, qv::Ref<System::String> text, int32_t maxLength,
                                             qv::Ref<GUIStyle> style);
    static qv::Ref<System::String> TextArea(Rect position, qv::Ref<System::String> text, int32_t maxLength,
                                            qv::Ref<GUIStyle> style);
    static qv::Ref<System::String> PasswordField(Rect position, qv::Ref<System::String> password, char16_t maskChar,
                                                 int32_t maxLength, qv::Ref<GUIStyle> style);
    // The mask repeated once a character on repaint and press events, else the password itself.
    static qv::Ref<System::String> PasswordFieldGetStrToShow(qv::Ref<System::String> password, char16_t maskChar);
    static void DoTextField(Rect position, int32_t id, qv::Ref<GUIContent> content, bool multiline, int32_t maxLength,
                            qv::Ref<GUIStyle> style, qv::Ref<System::String> secureText, char16_t maskChar);
    static void HandleTextFieldEventForTouchscreen(Rect position, int32_t id, qv::Ref<GUIContent> content,
                                                   bool multiline, int32_t maxLength, qv::Ref<GUIStyle> style,
                                                   qv::Ref<System::String> secureText, char16_t maskChar,
                                                   qv::Ref<TextEditor> editor);
    static void HandleTextFieldEventForDesktop(Rect position, int32_t id, qv::Ref<GUIContent> content, bool multiline,
                                               int32_t maxLength, qv::Ref<GUIStyle> style, qv::Ref<TextEditor> editor);

    static int32_t get_scrollTroughSide() { return S().scrollTroughSide; }
    static void set_scrollTroughSide(int32_t value) { S().scrollTroughSide = value; }
    static System::DateTime get_nextScrollStepTime() { return S().nextScrollStepTime; }
    static void set_nextScrollStepTime(System::DateTime value) { S().nextScrollStepTime = value; }
};

// Kept per slider control ID while its thumb is dragged.
#define TARVO_SLIDER_STATE_FIELDS(F)                                                                                   \
    F(public, float, dragStartPos, )                                                                                   \
    F(public, float, dragStartValue, )                                                                                 \
    F(public, bool, isDragging, )
class SliderState final : public System::Object
{
    QV_CLASS(SliderState, System::Object)
    QV_FIELDS(SliderState, TARVO_SLIDER_STATE_FIELDS)
};
#undef TARVO_SLIDER_STATE_FIELDS

// Kept per scroll view control ID: what its beginning saw, and a wheel scroll to apply next pass.
#define TARVO_SCROLL_VIEW_STATE_FIELDS(F)                                                                              \
    F(public, Rect, position, )                                                                                        \
    F(public, Rect, visibleRect, )                                                                                     \
    F(public, Rect, viewRect, )                                                                                        \
    F(public, Vector2, scrollPosition, )                                                                               \
    F(public, bool, apply, )
class ScrollViewState final : public System::Object
{
    QV_CLASS(ScrollViewState, System::Object)
    QV_FIELDS(ScrollViewState, TARVO_SCROLL_VIEW_STATE_FIELDS)
};
#undef TARVO_SCROLL_VIEW_STATE_FIELDS

// One slider or scroll bar thumb for one event: trough and thumb drawing, drags, trough jumps and
// their auto-repeat. Made per call.
struct SliderHandler
{
    Rect position;
    float currentValue;
    float size;
    float start;
    float end;
    qv::Ref<GUIStyle> slider;
    qv::Ref<GUIStyle> thumb;
    bool horiz;
    int32_t id;

    SliderHandler(Rect position_, float currentValue_, float size_, float start_, float end_, qv::Ref<GUIStyle> slider_,
                  qv::Ref<GUIStyle> thumb_, bool horiz_, int32_t id_)
        : position(position_), currentValue(currentValue_), size(size_), start(start_), end(end_), slider(slider_),
          thumb(thumb_), horiz(horiz_), id(id_)
    {
    }
    float Handle();

    float OnMouseDown();
    float OnMouseDrag();
    float OnMouseUp();
    float OnRepaint();
    EventType CurrentEventType();
    qv::Ref<Event> CurrentEvent();
    int32_t CurrentScrollTroughSide();
    bool IsEmptySlider() const { return start == end; }
    bool SupportsPageMovements();
    float PageMovementValue();
    float PageUpMovementBound();
    float ValueForCurrentMousePosition();
    float Clamp(float value) const;
    float ClampedCurrentValue() const { return Clamp(currentValue); }
    Rect ThumbSelectionRect();
    void StartDraggingWithValue(float dragStartValue);
    qv::Ref<TarvoEngine::SliderState> SliderState();
    Rect ThumbRect();
    Rect HorizontalThumbRect();
    Rect VerticalThumbRect();
    float MousePosition();
    float PixelsPerValue();
    float ThumbSize();
    float MaxValue() const;
    float MinValue() const;
    // A free track no longer than the thumb has no usable scale (0, or not finite).
    bool HasScale();
};
} // namespace TarvoEngine
