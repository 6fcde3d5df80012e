// The positioned controls of GUI that are managed logic: texture drawing, boxes, repeat buttons,
// toolbars and selection grids, sliders (SliderHandler) and scroll bars, groups and scroll views.
// Labels, push buttons and toggles are natives (GUI.api).
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GUI.h"

#include <algorithm>
#include <cmath>

// GUIUtility::GetStateObject hands out these two types by control ID, so a drag or a scroll
// position outlives the single event in which the control code runs.
QV_DEFINE_TYPE(TarvoEngine::SliderState, "TarvoEngine", "SliderState") {}
QV_DEFINE_TYPE(TarvoEngine::ScrollViewState, "TarvoEngine", "ScrollViewState") {}

namespace TarvoEngine
{
namespace
{
qv::Ref<System::String> GUIControlsText(const char* text)
{
    return System::String::FromUtf8(text);
}

EventType GUIControlsEventType()
{
    return Event::get_current()->get_type();
}

// The nearest integer, halves to the even neighbour (the default rounding mode).
float GUIControlsRoundHalfEven(float value)
{
    // nearbyint follows the current rounding mode; in the default one 2.5 gives 2, 3.5 gives 4 and
    // -12.5 gives -12.
    return static_cast<float>(std::nearbyint(static_cast<double>(value)));
}

constexpr const char* kScrollbarThumbSuffix = GUIControlTexts::kScrollbarThumbSuffix;
constexpr const char* kToolbarFirstSuffix = GUIControlTexts::kToolbarFirstSuffix;
constexpr const char* kToolbarMidSuffix = GUIControlTexts::kToolbarMidSuffix;
constexpr const char* kToolbarLastSuffix = GUIControlTexts::kToolbarLastSuffix;
constexpr float kScrollViewWheelStep = 20.0f;
} // namespace

// ---- Textures, boxes, repeat buttons ----

void GUI::DrawTexture(Rect position, qv::Ref<Texture> image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
{
    GUIUtility::CheckOnGUI();
    // Comes before the null check, so a missing texture is logged on Repaint and not for layout
    // and input events as well.
    if (GUIControlsEventType() != EventType::Repaint)
        return;
    if (image.IsNull() || !image->IsNativeObjectAlive())
    {
        Debug::LogWarning(GUIControlsText("null texture passed to GUI.DrawTexture"));
        return;
    }
    // Zero asks for the texture's own aspect: 256 by 128 gives 2.
    if (imageAspect == 0.0f)
        imageAspect = static_cast<float>(image->get_width()) / static_cast<float>(image->get_height());
    Internal_DrawTextureArguments args{};
    args.mat = alphaBlend ? get_blendMaterial() : get_blitMaterial();
    args.color = Color32::FromColor(get_color());
    args.texture = image;
    CalculateScaledTextureRects(position, scaleMode, imageAspect, args.screenRect, args.sourceRect);
    Graphics::Internal_DrawTexture(args);
}

// Compares the aspect of the target with that of the image and shrinks one axis by their ratio,
// stretch. Source rects are fractions of the texture. A mode outside the three cases returns false
// and leaves both outputs untouched.
bool GUI::CalculateScaledTextureRects(Rect position, ScaleMode scaleMode, float imageAspect, Rect& outScreenRect,
                                      Rect& outSourceRect)
{
    const float destAspect = position.get_width() / position.get_height();
    switch (scaleMode)
    {
    case ScaleMode::StretchToFill:
        outScreenRect = position;
        outSourceRect = Rect{0.0f, 0.0f, 1.0f, 1.0f};
        return true;
    case ScaleMode::ScaleAndCrop:
        outScreenRect = position;
        if (destAspect > imageAspect)
        {
            // The target is wider than the image, so top and bottom are cut evenly. A 200 by 100
            // target and a square image give stretch 0.5 and the source rect {0, 0.25, 1, 0.5}.
            const float stretch = imageAspect / destAspect;
            outSourceRect = Rect{0.0f, (1.0f - stretch) * 0.5f, 1.0f, stretch};
        }
        else
        {
            const float stretch = destAspect / imageAspect;
            outSourceRect = Rect{0.5f - stretch * 0.5f, 0.0f, stretch, 1.0f};
        }
        return true;
    case ScaleMode::ScaleToFit:
        if (destAspect > imageAspect)
        {
            // Here the target shrinks and the whole image shows. A square image in a 200 by 100
            // target gives stretch 0.5: the rect starts 50 in and is 100 wide.
            const float stretch = imageAspect / destAspect;
            outScreenRect = Rect{position.get_xMin() + position.get_width() * (1.0f - stretch) * 0.5f,
                                 position.get_yMin(), stretch * position.get_width(), position.get_height()};
        }
        else
        {
            const float stretch = destAspect / imageAspect;
            outScreenRect =
                Rect{position.get_xMin(), position.get_yMin() + position.get_height() * (1.0f - stretch) * 0.5f,
                     position.get_width(), stretch * position.get_height()};
        }
        outSourceRect = Rect{0.0f, 0.0f, 1.0f, 1.0f};
        return true;
    }
    return false;
}

void GUI::Box(Rect position, qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    // The ID is taken whatever the event, not just on Repaint, so that the controls after the box
    // keep the same IDs.
    const int32_t id = GUIUtility::GetControlID(S().s_BoxHash, FocusType::Passive);
    if (GUIControlsEventType() == EventType::Repaint)
        style->Draw(position, content, id);
}

// MouseDown makes the button hot yet returns false; a Repaint with the pointer inside then returns
// true for as long as it is held, and so does a release inside. The rate thus follows the
// repaints, and ScrollerRepeatButton adds timing.
bool GUI::DoRepeatButton(Rect position, qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style, FocusType focusType)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(S().s_RepeatButtonHash, focusType, position);
    qv::Ref<Event> current = Event::get_current();
    switch (current->GetTypeForControl(id))
    {
    case EventType::MouseDown:
        if (position.Contains(current->get_mousePosition()))
        {
            GUIUtility::set_hotControl(id);
            current->Use();
        }
        return false;
    case EventType::MouseUp:
        // A release that belongs to another control is left unused. For this button the hot
        // control is cleared even if the pointer has left the rect.
        if (GUIUtility::get_hotControl() != id)
            return false;
        GUIUtility::set_hotControl(0);
        current->Use();
        return position.Contains(current->get_mousePosition());
    case EventType::Repaint:
        style->Draw(position, content, id);
        return id == GUIUtility::get_hotControl() && position.Contains(current->get_mousePosition());
    default:
        return false;
    }
}

// ---- Toolbars and selection grids ----

int32_t GUI::Toolbar(Rect position, int32_t selected, qv::Ref<qv::Array<qv::Ref<GUIContent>>> contents,
                     qv::Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    qv::Ref<GUIStyle> first;
    qv::Ref<GUIStyle> mid;
    qv::Ref<GUIStyle> last;
    // A null style is replaced through the reference, so DoButtonGrid gets the skin's button. The
    // length as xCount makes a single row.
    FindStyles(style, first, mid, last, GUIControlsText(kToolbarFirstSuffix), GUIControlsText(kToolbarMidSuffix),
               GUIControlsText(kToolbarLastSuffix));
    return DoButtonGrid(position, selected, contents, contents->Length(), style, first, mid, last);
}

// Looks for variants of style by name plus suffix. The middle one is resolved first because the
// outer two fall back to it, and it falls back to style, so a skin without variants yields style
// three times.
void GUI::FindStyles(qv::Ref<GUIStyle>& style, qv::Ref<GUIStyle>& firstStyle, qv::Ref<GUIStyle>& midStyle,
                     qv::Ref<GUIStyle>& lastStyle, qv::Ref<System::String> first, qv::Ref<System::String> mid,
                     qv::Ref<System::String> last)
{
    if (style.IsNull())
        style = get_skin()->get_button();
    qv::Ref<System::String> baseName = style->get_name();
    midStyle = get_skin()->FindStyle(System::String::Concat(baseName, mid));
    if (midStyle.IsNull())
        midStyle = style;
    firstStyle = get_skin()->FindStyle(System::String::Concat(baseName, first));
    if (firstStyle.IsNull())
        firstStyle = midStyle;
    lastStyle = get_skin()->FindStyle(System::String::Concat(baseName, last));
    if (lastStyle.IsNull())
        lastStyle = midStyle;
}

int32_t GUI::SelectionGrid(Rect position, int32_t selected, qv::Ref<qv::Array<qv::Ref<GUIContent>>> contents,
                           int32_t xCount, qv::Ref<GUIStyle> style)
{
    if (style.IsNull())
        style = S().s_Skin->get_button();
    return DoButtonGrid(position, selected, contents, xCount, style, style, style, style);
}

// Sums the xCount - 1 gaps in a row, where adjoining margins overlap and the larger counts: first
// to mid, xCount - 3 between mids, mid to last. Four columns with margins of 4 give 4 + 4 * 1 + 4
// = 12.
int32_t GUI::CalcTotalHorizSpacing(int32_t xCount, qv::Ref<GUIStyle> style, qv::Ref<GUIStyle> firstStyle,
                                   qv::Ref<GUIStyle> midStyle, qv::Ref<GUIStyle> lastStyle)
{
    (void)style;
    if (xCount < 2)
        return 0;
    // Two columns have no middle cell, and the general formula would multiply inner by -1.
    if (xCount == 2)
        return std::max(firstStyle->get_margin()->get_right(), lastStyle->get_margin()->get_left());
    const int32_t inner = std::max(midStyle->get_margin()->get_left(), midStyle->get_margin()->get_right());
    return std::max(firstStyle->get_margin()->get_right(), midStyle->get_margin()->get_left()) + inner * (xCount - 3) +
           std::max(midStyle->get_margin()->get_right(), lastStyle->get_margin()->get_left());
}

// Returns the index to select: a press just claims the mouse, the release picks the button, and
// the other events hand back selected. Repaint draws the cells and sets the tooltip.
int32_t GUI::DoButtonGrid(Rect position, int32_t selected, qv::Ref<qv::Array<qv::Ref<GUIContent>>> contents,
                          int32_t xCount, qv::Ref<GUIStyle> style, qv::Ref<GUIStyle> firstStyle,
                          qv::Ref<GUIStyle> midStyle, qv::Ref<GUIStyle> lastStyle)
{
    GUIUtility::CheckOnGUI();
    const int32_t count = contents->Length();
    // Tested before xCount because Toolbar passes the length as xCount: an empty toolbar ends here
    // without the warning.
    if (count == 0)
        return selected;
    if (xCount <= 0)
    {
        Debug::LogWarning(GUIControlsText("You are trying to create a SelectionGrid with zero or less elements to be "
                                          "displayed in the horizontal direction. Set xCount to a positive value."));
        return selected;
    }
    const int32_t id = GUIUtility::GetControlID(S().s_ButtonGridHash, FocusType::Passive, position);
    // Rounded up to count a partly filled last row: 7 buttons in 3 columns give 2, then 3.
    int32_t rows = count / xCount;
    if (count % xCount != 0)
        ++rows;
    const float totalHorizSpacing =
        static_cast<float>(CalcTotalHorizSpacing(xCount, style, firstStyle, midStyle, lastStyle));
    const float totalVerticalSpacing =
        static_cast<float>(std::max(style->get_margin()->get_top(), style->get_margin()->get_bottom()) * (rows - 1));
    // A fixed width wins, and the grid may then not fill position. Otherwise the gaps come off
    // first: width 312 with 4 columns and 12 of spacing leaves 75 per button.
    const float elemWidth = style->get_fixedWidth() != 0.0f
                                ? style->get_fixedWidth()
                                : (position.get_width() - totalHorizSpacing) / static_cast<float>(xCount);
    const float elemHeight = style->get_fixedHeight() != 0.0f
                                 ? style->get_fixedHeight()
                                 : (position.get_height() - totalVerticalSpacing) / static_cast<float>(rows);
    qv::Ref<Event> current = Event::get_current();
    switch (current->GetTypeForControl(id))
    {
    case EventType::MouseDown:
        if (position.Contains(current->get_mousePosition()))
        {
            qv::Ref<qv::Array<Rect>> rects = CalcMouseRects(position, count, xCount, elemWidth, elemHeight, style,
                                                            firstStyle, midStyle, lastStyle, false);
            if (GetButtonGridMouseSelection(rects, current->get_mousePosition(), true) != -1)
            {
                GUIUtility::set_hotControl(id);
                current->Use();
            }
        }
        return selected;
    case EventType::MouseDrag:
        if (GUIUtility::get_hotControl() == id)
            current->Use();
        return selected;
    case EventType::MouseUp:
    {
        if (GUIUtility::get_hotControl() != id)
            return selected;
        GUIUtility::set_hotControl(0);
        current->Use();
        qv::Ref<qv::Array<Rect>> rects = CalcMouseRects(position, count, xCount, elemWidth, elemHeight, style,
                                                        firstStyle, midStyle, lastStyle, false);
        // The nearest button is chosen even if the pointer was dragged off the grid, and changed
        // is set even if it equals selected.
        const int32_t chosen = GetButtonGridMouseSelection(rects, current->get_mousePosition(), true);
        set_changed(true);
        return chosen;
    }
    case EventType::Repaint:
        break;
    default:
        return selected;
    }

    // Until the Pop, coordinates are local to the grid, so the rects are built from local and the
    // pointer is read after the Push. A return in between would leave the clip stack one level too
    // deep.
    GUIClip::Push(position, Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f}, false);
    const Rect local{0.0f, 0.0f, position.get_width(), position.get_height()};
    const bool hot = GUIUtility::get_hotControl() == id;
    qv::Ref<qv::Array<Rect>> rects =
        CalcMouseRects(local, count, xCount, elemWidth, elemHeight, style, firstStyle, midStyle, lastStyle, false);
    const Vector2 mouse = current->get_mousePosition();
    // A held grid highlights the nearest button, by the same rule as MouseUp, so the user sees
    // what a release would pick.
    const int32_t hovered = GetButtonGridMouseSelection(rects, mouse, hot);
    GUIUtility::set_mouseUsed(local.Contains(mouse) ? true : GUIUtility::get_mouseUsed());
    const bool enabled = get_enabled();
    auto cellStyle = [&](int32_t i)
    {
        // A single button is both first and last, so it takes the plain style.
        if (count == 1)
            return style;
        if (i == count - 1)
            return lastStyle;
        return i == 0 ? firstStyle : midStyle;
    };
    // There is no hover while a different control holds the mouse.
    auto hoverOf = [&](int32_t i)
    { return i == hovered && (enabled || hot) && (hot || GUIUtility::get_hotControl() == 0); };
    for (int32_t i = 0; i < count; ++i)
        if (i != selected)
            cellStyle(i)->Draw((*rects)[i], (*contents)[i], hoverOf(i), hot && enabled, false, false);
    // Drawn after the others, so it lies on top where cells overlap. With selected at -1 or past
    // the end, no cell is drawn as chosen.
    if (selected >= 0 && selected < count)
        cellStyle(selected)->Draw((*rects)[selected], (*contents)[selected], hoverOf(selected), hot, true, false);
    if (hovered >= 0)
    {
        qv::Ref<GUIContent> tip = (*contents)[hovered];
        set_tooltip(tip.IsNull() ? System::String::Empty() : tip->get_tooltip());
    }
    GUIClip::Pop();
    return selected;
}

// Lays the cells out row by row. Hit testing passes position and drawing a rect at the origin; the
// other arguments must agree, or a click would pick a cell other than the one drawn.
qv::Ref<qv::Array<Rect>> GUI::CalcMouseRects(Rect position, int32_t count, int32_t xCount, float elemWidth,
                                             float elemHeight, qv::Ref<GUIStyle> style, qv::Ref<GUIStyle> firstStyle,
                                             qv::Ref<GUIStyle> midStyle, qv::Ref<GUIStyle> lastStyle, bool addBorders)
{
    qv::Ref<qv::Array<Rect>> rects = qv::Array<Rect>::New(count);
    float x = position.get_xMin();
    float y = position.get_yMin();
    int32_t column = 0;
    qv::Ref<GUIStyle> marginStyle = count < 2 ? style : firstStyle;
    for (int32_t i = 0; i < count; ++i)
    {
        Rect r{x, y, elemWidth, elemHeight};
        if (addBorders)
            r = marginStyle->get_margin()->Add(r);
        // Both edges are rounded, not the width, so touching cells stay touching. With elemWidth
        // 33.4 and no margins the edges are 0, 33, 67 and 100. x itself stays unrounded, so the
        // error does not pile up.
        const float left = GUIControlsRoundHalfEven(r.get_x());
        r.set_width(GUIControlsRoundHalfEven(r.get_xMax()) - left);
        r.set_x(left);
        (*rects)[i] = r;
        qv::Ref<GUIStyle> next = i == count - 2 ? lastStyle : midStyle;
        ++column;
        if (column < xCount)
            x += static_cast<float>(std::max(marginStyle->get_margin()->get_right(), next->get_margin()->get_left())) +
                 elemWidth;
        else
        {
            column = 0;
            y += static_cast<float>(std::max(style->get_margin()->get_top(), style->get_margin()->get_bottom())) +
                 elemHeight;
            x = position.get_xMin();
        }
    }
    return rects;
}

int32_t GUI::GetButtonGridMouseSelection(qv::Ref<qv::Array<Rect>> buttonRects, Vector2 mousePos, bool findNearest)
{
    const int32_t n = buttonRects->Length();
    for (int32_t i = 0; i < n; ++i)
        if ((*buttonRects)[i].Contains(mousePos))
            return i;
    if (!findNearest)
        return -1;
    // Compared with squared distances: a button about 3162 units away or farther does not beat
    // this start value, and the result stays -1.
    float best = 10000000.0f;
    int32_t chosen = -1;
    for (int32_t i = 0; i < n; ++i)
    {
        const Rect& r = (*buttonRects)[i];
        // Clamping gives the point of the rect closest to the pointer. With the pointer at x 120
        // and buttons at 0 to 50 and 60 to 110 in its row, the squares are 4900 and 100. A tie
        // keeps the lower index.
        const float cx = Mathf::Clamp(mousePos.x, r.get_xMin(), r.get_xMax());
        const float cy = Mathf::Clamp(mousePos.y, r.get_yMin(), r.get_yMax());
        const float dx = mousePos.x - cx;
        const float dy = mousePos.y - cy;
        const float d = dx * dx + dy * dy;
        if (d < best)
        {
            best = d;
            chosen = i;
        }
    }
    return chosen;
}

// ---- Sliders ----

float GUI::Slider(Rect position, float value, float size, float start, float end, qv::Ref<GUIStyle> slider,
                  qv::Ref<GUIStyle> thumb, bool horiz, int32_t id)
{
    GUIUtility::CheckOnGUI();
    // Zero asks for a new ID. Scroller passes the one it has taken, so the slider does not take a
    // second.
    if (id == 0)
        id = GUIUtility::GetControlID(S().s_SliderHash, FocusType::Passive, position);
    return SliderHandler(position, value, size, start, end, slider, thumb, horiz, id).Handle();
}

qv::Ref<Event> SliderHandler::CurrentEvent()
{
    return Event::get_current();
}

EventType SliderHandler::CurrentEventType()
{
    return CurrentEvent()->GetTypeForControl(id);
}

// Returns the value the slider has after the current event. Slider builds a new handler for each
// call, so what must last between events lives in the SliderState object, GUI's scroll fields and
// the hot control. A missing style passes the value through.
float SliderHandler::Handle()
{
    if (slider.IsNull() || thumb.IsNull())
        return currentValue;
    switch (CurrentEventType())
    {
    case EventType::MouseDown:
        return OnMouseDown();
    case EventType::MouseDrag:
        return OnMouseDrag();
    case EventType::MouseUp:
        return OnMouseUp();
    case EventType::Repaint:
        return OnRepaint();
    default:
        return currentValue;
    }
}

float SliderHandler::OnMouseDown()
{
    qv::Ref<Event> current = CurrentEvent();
    if (!position.Contains(current->get_mousePosition()) || IsEmptySlider())
        return currentValue;
    // Zero means that no paging is in progress; OnRepaint uses it to tell a dragged thumb from a
    // held trough.
    GUI::set_scrollTroughSide(0);
    GUIUtility::set_hotControl(id);
    current->Use();
    if (ThumbSelectionRect().Contains(current->get_mousePosition()))
    {
        // Grabbing the thumb is not a change, so the value goes back as it came and changed stays
        // unset.
        StartDraggingWithValue(ClampedCurrentValue());
        return currentValue;
    }
    GUI::set_changed(true);
    if (SupportsPageMovements())
    {
        // With isDragging cleared, OnMouseDrag ignores pointer moves during paging. The first
        // repeat waits 250 ms, later ones 30 ms. The side is recorded while the thumb is still at
        // its old place.
        SliderState()->isDragging = false;
        GUI::set_nextScrollStepTime(SystemClock::get_now().AddMilliseconds(250.0));
        GUI::set_scrollTroughSide(CurrentScrollTroughSide());
        return PageMovementValue();
    }
    // Without a usable scale the pointer maps to no value: keep the current one.
    if (!HasScale())
        return ClampedCurrentValue();
    // The drag starts from the unclamped value and the clamp applies to the result. After a press
    // beyond the range, the thumb rests at its limit until the pointer has come back that far.
    const float value = ValueForCurrentMousePosition();
    StartDraggingWithValue(value);
    return Clamp(value);
}

float SliderHandler::OnMouseDrag()
{
    if (GUIUtility::get_hotControl() != id)
        return currentValue;
    qv::Ref<TarvoEngine::SliderState> state = SliderState();
    if (!state->isDragging)
        return currentValue;
    GUI::set_changed(true);
    CurrentEvent()->Use();
    if (!HasScale())
        return ClampedCurrentValue();
    // Measured from the start of the drag, so clamping and rounding do not add up. Started at 100
    // with value 5 and 19 pixels per value, a pointer at 138 gives 5 + 38 / 19 = 7.
    const float delta = MousePosition() - state->dragStartPos;
    return Clamp(state->dragStartValue + delta / PixelsPerValue());
}

float SliderHandler::OnMouseUp()
{
    // The drag events have already delivered the value, so the release just gives up the mouse.
    if (GUIUtility::get_hotControl() == id)
    {
        CurrentEvent()->Use();
        GUIUtility::set_hotControl(0);
    }
    return currentValue;
}

// Besides drawing, this drives paging while the button is held on the trough. A page step needs a
// hot slider, a pointer inside but off the thumb, an elapsed wait and an unchanged side.
float SliderHandler::OnRepaint()
{
    qv::Ref<GUIContent> none = GUIContent::S().none;
    slider->Draw(position, none, id);
    if (!IsEmptySlider())
        thumb->Draw(ThumbRect(), none, id);
    const Vector2 mouse = CurrentEvent()->get_mousePosition();
    if (GUIUtility::get_hotControl() != id || !position.Contains(mouse) || IsEmptySlider())
        return currentValue;
    if (ThumbRect().Contains(mouse))
    {
        // The paged thumb has reached the pointer, and giving up the hot control ends the paging.
        // In a normal drag the side is 0 and the control stays hot.
        if (GUI::get_scrollTroughSide() != 0)
            GUIUtility::set_hotControl(0);
        return currentValue;
    }
    GUI::InternalRepaintEditorWindow();
    if (SystemClock::get_now() < GUI::get_nextScrollStepTime())
        return currentValue;
    // Once the thumb has jumped past the pointer the side flips; without this test the value would
    // swing back and forth.
    if (CurrentScrollTroughSide() != GUI::get_scrollTroughSide())
        return currentValue;
    GUI::set_nextScrollStepTime(SystemClock::get_now().AddMilliseconds(30.0));
    if (SupportsPageMovements())
    {
        SliderState()->isDragging = false;
        GUI::set_changed(true);
        return PageMovementValue();
    }
    return ClampedCurrentValue();
}

// Gives 1 for a pointer past the near edge of the thumb and -1 otherwise, whether values rise or
// fall. Both sides are absolute coordinates, unlike MousePosition.
int32_t SliderHandler::CurrentScrollTroughSide()
{
    const Vector2 mouse = CurrentEvent()->get_mousePosition();
    const Rect thumbRect = ThumbRect();
    const float along = horiz ? mouse.x : mouse.y;
    return along > (horiz ? thumbRect.get_x() : thumbRect.get_y()) ? 1 : -1;
}

bool SliderHandler::SupportsPageMovements()
{
    return size != 0.0f && GUI::get_usePageScrollbars();
}

// A step is 90 percent of size, so a tenth of the old span stays in view: size 10 moves by 9. If
// start > end the sign flips, since moving right or down then lowers the value.
float SliderHandler::PageMovementValue()
{
    const int32_t direction = start > end ? -1 : 1;
    const float step = size * static_cast<float>(direction) * 0.9f;
    const float value = MousePosition() > PageUpMovementBound() ? currentValue + step : currentValue - step;
    return Clamp(value);
}

float SliderHandler::PageUpMovementBound()
{
    const Rect r = ThumbRect();
    return horiz ? r.get_xMax() - position.get_x() : r.get_yMax() - position.get_y();
}

// With range 0 to 10, size 0, a 200 pixel slider without padding and a 10 pixel thumb, the scale
// is 19, and a pointer at 100 gives (100 - 5) / 19 = 5. OnMouseDown tests HasScale first because
// of the division.
float SliderHandler::ValueForCurrentMousePosition()
{
    const Rect r = ThumbRect();
    const float extent = horiz ? r.get_width() : r.get_height();
    return start + (MousePosition() - extent * 0.5f) / PixelsPerValue() - size * 0.5f;
}

float SliderHandler::Clamp(float value) const
{
    return Mathf::Clamp(value, MinValue(), MaxValue());
}

// Widens a small thumb for hit testing, centred on the drawn one: 4 wide at x 50 becomes 12 wide
// at x 46. x moves before the width is set, since the shift uses the old width.
Rect SliderHandler::ThumbSelectionRect()
{
    Rect r = ThumbRect();
    constexpr float kMinSize = 12.0f;
    if (r.get_width() < kMinSize)
    {
        r.set_x(r.get_x() - (kMinSize - r.get_width()) * 0.5f);
        r.set_width(kMinSize);
    }
    if (r.get_height() < kMinSize)
    {
        r.set_y(r.get_y() - (kMinSize - r.get_height()) * 0.5f);
        r.set_height(kMinSize);
    }
    return r;
}

void SliderHandler::StartDraggingWithValue(float dragStartValue)
{
    qv::Ref<TarvoEngine::SliderState> state = SliderState();
    state->dragStartPos = MousePosition();
    state->dragStartValue = dragStartValue;
    state->isDragging = true;
}

// The state is found by control ID, so the ID must stay the same throughout a drag. Inside the
// class the bare name SliderState means this method, hence the qualified type.
qv::Ref<SliderState> SliderHandler::SliderState()
{
    return qv::Cast<TarvoEngine::SliderState>(
        GUIUtility::GetStateObject(qv::GetTypeObject(&TarvoEngine::SliderState::s_Type), id));
}

Rect SliderHandler::ThumbRect()
{
    return horiz ? HorizontalThumbRect() : VerticalThumbRect();
}

// The value is the start of the span and size its length. With range 0 to 100, size 20, width 220,
// no padding and ThumbSize 20, the scale is 2: value 40 gives offset 80 and width 60, and the
// highest value, 80, ends flush at 220.
Rect SliderHandler::HorizontalThumbRect()
{
    const float p = PixelsPerValue();
    qv::Ref<RectOffset> pad = slider->get_padding();
    const float c = ClampedCurrentValue();
    if (start < end)
        return Rect{(c - start) * p + position.get_x() + static_cast<float>(pad->get_left()),
                    position.get_y() + static_cast<float>(pad->get_top()), size * p + ThumbSize(),
                    position.get_height() - static_cast<float>(pad->get_top() + pad->get_bottom())};
    // In a falling range the scale is negative, so c + size marks the left edge. From 100 to 0
    // with the same numbers, value 40 gives (40 + 20 - 100) * -2 = 80 and width 20 + 40 = 60.
    return Rect{(c + size - start) * p + position.get_x() + static_cast<float>(pad->get_left()), position.get_y(),
                ThumbSize() - size * p, position.get_height()};
}

// The same placement along y, with the falling case as the second return.
Rect SliderHandler::VerticalThumbRect()
{
    const float p = PixelsPerValue();
    qv::Ref<RectOffset> pad = slider->get_padding();
    const float c = ClampedCurrentValue();
    const float x = position.get_x() + static_cast<float>(pad->get_left());
    const float width = position.get_width() - static_cast<float>(pad->get_left() + pad->get_right());
    if (start < end)
        return Rect{x, (c - start) * p + position.get_y() + static_cast<float>(pad->get_top()), width,
                    size * p + ThumbSize()};
    return Rect{x, (c + size - start) * p + position.get_y() + static_cast<float>(pad->get_top()), width,
                ThumbSize() - size * p};
}

float SliderHandler::MousePosition()
{
    const Vector2 mouse = CurrentEvent()->get_mousePosition();
    return horiz ? mouse.x - position.get_x() : mouse.y - position.get_y();
}

// Divides the thumb's travel by the value range; ThumbSize comes off so that the thumb stays
// inside at the highest value. The result is negative if start > end, and infinite or NaN if they
// are equal.
float SliderHandler::PixelsPerValue()
{
    qv::Ref<RectOffset> pad = slider->get_padding();
    const float padding = static_cast<float>(horiz ? pad->get_horizontal() : pad->get_vertical());
    const float extent = horiz ? position.get_width() : position.get_height();
    return (extent - padding - ThumbSize()) / (end - start);
}

// Length of the thumb when size is 0; without a fixed size the style's padding decides.
float SliderHandler::ThumbSize()
{
    if (horiz)
        return thumb->get_fixedWidth() != 0.0f ? thumb->get_fixedWidth()
                                               : static_cast<float>(thumb->get_padding()->get_horizontal());
    return thumb->get_fixedHeight() != 0.0f ? thumb->get_fixedHeight()
                                            : static_cast<float>(thumb->get_padding()->get_vertical());
}

// The value marks the start of the span, so it stops size short of the upper end: 0 to 100 with
// size 20 allows up to 80.
float SliderHandler::MaxValue() const
{
    return std::max(start, end) - size;
}

float SliderHandler::MinValue() const
{
    return std::min(start, end);
}

// The scale is 0 when the thumb leaves no travel. OnMouseDown and OnMouseDrag ask here before
// dividing by it.
bool SliderHandler::HasScale()
{
    const float p = PixelsPerValue();
    return p != 0.0f && std::isfinite(p);
}

// ---- Scroll bars ----

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
{
    qv::Ref<GUISkin> skin = get_skin();
    return Scroller(position, value, size, leftValue, rightValue, skin->get_horizontalScrollbar(),
                    skin->get_horizontalScrollbarThumb(), skin->get_horizontalScrollbarLeftButton(),
                    skin->get_horizontalScrollbarRightButton(), true);
}

// The parts are found by name: a style named bar uses barleftbutton and barrightbutton, so the
// skin has to name them to match.
float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                               qv::Ref<GUIStyle> style)
{
    qv::Ref<GUISkin> skin = get_skin();
    qv::Ref<System::String> name = style->get_name();
    return Scroller(position, value, size, leftValue, rightValue, style,
                    skin->GetStyle(System::String::Concat(name, GUIControlsText(kScrollbarThumbSuffix))),
                    skin->GetStyle(System::String::Concat(name, GUIControlsText("leftbutton"))),
                    skin->GetStyle(System::String::Concat(name, GUIControlsText("rightbutton"))), true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
{
    qv::Ref<GUISkin> skin = get_skin();
    return Scroller(position, value, size, topValue, bottomValue, skin->get_verticalScrollbar(),
                    skin->get_verticalScrollbarThumb(), skin->get_verticalScrollbarUpButton(),
                    skin->get_verticalScrollbarDownButton(), false);
}

// Vertical counterpart: a style named bar uses barupbutton at the top and bardownbutton at the
// bottom.
float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                             qv::Ref<GUIStyle> style)
{
    qv::Ref<GUISkin> skin = get_skin();
    qv::Ref<System::String> name = style->get_name();
    return Scroller(position, value, size, topValue, bottomValue, style,
                    skin->GetStyle(System::String::Concat(name, GUIControlsText(kScrollbarThumbSuffix))),
                    skin->GetStyle(System::String::Concat(name, GUIControlsText("upbutton"))),
                    skin->GetStyle(System::String::Concat(name, GUIControlsText("downbutton"))), false);
}

// IDs are taken in the order slider, first button, second button. BeginScrollView reserves the
// same three when it shows no bar, so a change here must be made there too.
float GUI::Scroller(Rect position, float value, float size, float leftValue, float rightValue, qv::Ref<GUIStyle> slider,
                    qv::Ref<GUIStyle> thumb, qv::Ref<GUIStyle> leftButton, qv::Ref<GUIStyle> rightButton, bool horiz)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(S().s_SliderHash, FocusType::Passive, position);
    Rect trough;
    Rect minButton;
    Rect maxButton;
    if (horiz)
    {
        const float lw = leftButton->get_fixedWidth();
        const float rw = rightButton->get_fixedWidth();
        trough = Rect{position.get_x() + lw, position.get_y(), position.get_width() - lw - rw, position.get_height()};
        minButton = Rect{position.get_x(), position.get_y(), lw, position.get_height()};
        maxButton = Rect{position.get_xMax() - rw, position.get_y(), rw, position.get_height()};
    }
    else
    {
        const float uh = leftButton->get_fixedHeight();
        const float dh = rightButton->get_fixedHeight();
        trough = Rect{position.get_x(), position.get_y() + uh, position.get_width(), position.get_height() - uh - dh};
        minButton = Rect{position.get_x(), position.get_y(), position.get_width(), uh};
        maxButton = Rect{position.get_x(), position.get_yMax() - dh, position.get_width(), dh};
    }
    value = Slider(trough, value, size, leftValue, rightValue, slider, thumb, horiz, id);
    // Read after the slider and before the buttons: a release the slider used is no longer
    // MouseUp, so the reset below reacts to the buttons alone.
    const bool wasMouseUp = Event::get_current()->get_type() == EventType::MouseUp;
    const float direction = leftValue < rightValue ? 1.0f : -1.0f;
    if (ScrollerRepeatButton(id, minButton, leftButton))
        value -= S().s_ScrollStepSize * direction;
    if (ScrollerRepeatButton(id, maxButton, rightButton))
        value += S().s_ScrollStepSize * direction;
    // Must follow both button calls, because a release inside a button stores the ID again. With 0
    // stored, the next press steps at once.
    if (wasMouseUp && Event::get_current()->get_type() == EventType::Used)
        S().s_ScrollControlId = 0;
    return leftValue < rightValue ? Mathf::Clamp(value, leftValue, rightValue - size)
                                  : Mathf::Clamp(value, rightValue, leftValue - size);
}

// Turns the steady true of DoRepeatButton into timed steps: one at once, the next after 250 ms,
// then 30 ms apart at least. The wait counts from now, so a step made late, at 300, allows the
// next at 330.
bool GUI::ScrollerRepeatButton(int32_t scrollerID, Rect rect, qv::Ref<GUIStyle> style)
{
    if (!DoRepeatButton(rect, GUIContent::S().none, style, FocusType::Passive))
        return false;
    Statics& s = S();
    // The ID is that of the scroll bar and lasts until the release, so sliding off a button and
    // back does not count as a new press.
    const bool firstPress = s.s_ScrollControlId != scrollerID;
    s.s_ScrollControlId = scrollerID;
    bool step = false;
    const System::DateTime now = SystemClock::get_now();
    if (firstPress)
    {
        s.nextScrollStepTime = now.AddMilliseconds(250.0);
        step = true;
    }
    else if (now >= s.nextScrollStepTime)
    {
        s.nextScrollStepTime = now.AddMilliseconds(30.0);
        step = true;
    }
    if (Event::get_current()->get_type() == EventType::Repaint)
        InternalRepaintEditorWindow();
    return step;
}

// ---- Groups and scroll views ----

void GUI::BeginGroup(Rect position, qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(S().s_BeginGroupHash, FocusType::Passive);
    // Compared by identity: a group with the shared none content and style draws nothing and
    // leaves mouseUsed alone. The ID is taken regardless.
    if (content.get() != GUIContent::S().none.get() || style.get() != GUIStyle::get_none().get())
    {
        qv::Ref<Event> current = Event::get_current();
        if (current->get_type() == EventType::Repaint)
            style->Draw(position, content, id);
        else if (position.Contains(current->get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    // The clip stays pushed on return, so the group needs a matching Pop.
    GUIClip::Push(position, Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f}, false);
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical)
{
    qv::Ref<GUISkin> skin = get_skin();
    return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                           skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(), skin->get_scrollView());
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, qv::Ref<GUIStyle> horizontalScrollbar,
                             qv::Ref<GUIStyle> verticalScrollbar)
{
    return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                           horizontalScrollbar, verticalScrollbar, get_skin()->get_scrollView());
}

// Decides which bars are needed, runs them and pushes a clip shifted by the scroll position. The
// caller passes the returned position in again next time and must call EndScrollView, which pops
// the clip and the state.
Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, qv::Ref<GUIStyle> horizontalScrollbar,
                             qv::Ref<GUIStyle> verticalScrollbar, qv::Ref<GUIStyle> background)
{
    GUIUtility::CheckOnGUI();
    Statics& s = S();
    const int32_t id = GUIUtility::GetControlID(s.s_ScrollviewHash, FocusType::Passive);
    qv::Ref<ScrollViewState> state =
        qv::Cast<ScrollViewState>(GUIUtility::GetStateObject(qv::GetTypeObject(&ScrollViewState::s_Type), id));
    // EndScrollView handles the wheel after this method has returned, so its result waits in the
    // state and replaces the caller's position here, once.
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    state->visibleRect = Rect{viewRect.get_x(), viewRect.get_y(), position.get_width(), position.get_height()};
    s.s_ScrollViewStates->Push(state);
    Rect clip = position;
    qv::Ref<Event> current = Event::get_current();
    const EventType type = current->get_type();
    // The bars do not run on Layout, but their six IDs are still taken, in the same order.
    // Otherwise the controls after the view would get different IDs on Layout and Repaint. A Used
    // event enters neither branch.
    if (type == EventType::Layout)
    {
        GUIUtility::GetControlID(s.s_SliderHash, FocusType::Passive);
        GUIUtility::GetControlID(s.s_RepeatButtonHash, FocusType::Passive);
        GUIUtility::GetControlID(s.s_RepeatButtonHash, FocusType::Passive);
        GUIUtility::GetControlID(s.s_SliderHash, FocusType::Passive);
        GUIUtility::GetControlID(s.s_RepeatButtonHash, FocusType::Passive);
        GUIUtility::GetControlID(s.s_RepeatButtonHash, FocusType::Passive);
    }
    else if (type != EventType::Used)
    {
        bool needH = alwaysShowHorizontal || viewRect.get_width() > clip.get_width();
        auto takeHorizontalBar = [&]
        {
            state->visibleRect.set_height(position.get_height() - horizontalScrollbar->get_fixedHeight() +
                                          static_cast<float>(horizontalScrollbar->get_margin()->get_top()));
            clip.set_height(clip.get_height() - (horizontalScrollbar->get_fixedHeight() +
                                                 static_cast<float>(horizontalScrollbar->get_margin()->get_top())));
        };
        if (needH)
            takeHorizontalBar();
        // Tested after a horizontal bar has lowered the clip. Content of 300 by 190 in a 200 by
        // 200 view with 15 pixel bars and no margins needs both, since 190 exceeds 185.
        const bool needV = alwaysShowVertical || viewRect.get_height() > clip.get_height();
        if (needV)
        {
            state->visibleRect.set_width(position.get_width() - verticalScrollbar->get_fixedWidth() +
                                         static_cast<float>(verticalScrollbar->get_margin()->get_left()));
            clip.set_width(clip.get_width() - (verticalScrollbar->get_fixedWidth() +
                                               static_cast<float>(verticalScrollbar->get_margin()->get_left())));
            // The reverse case: content 190 wide fits until the vertical bar leaves 185. No
            // further pass is needed, as both bars are then on.
            if (!needH && viewRect.get_width() > clip.get_width())
            {
                takeHorizontalBar();
                needH = true;
            }
        }
        if (type == EventType::Repaint && background.get() != GUIStyle::get_none().get())
            background->Draw(position, position.Contains(current->get_mousePosition()), false, needH && needV, false);
        qv::Ref<GUIStyle> none = GUIStyle::get_none();
        // The visible length is the bar's size and the content width its range, so 185 visible of
        // 300 lets the position reach 115.
        if (needH && horizontalScrollbar.get() != none.get())
            scrollPosition.x =
                HorizontalScrollbar(Rect{position.get_x(), position.get_yMax() - horizontalScrollbar->get_fixedHeight(),
                                         clip.get_width(), horizontalScrollbar->get_fixedHeight()},
                                    scrollPosition.x, std::min(clip.get_width(), viewRect.get_width()), 0.0f,
                                    viewRect.get_width(), horizontalScrollbar);
        else
        {
            GUIUtility::GetControlID(s.s_SliderHash, FocusType::Passive);
            GUIUtility::GetControlID(s.s_RepeatButtonHash, FocusType::Passive);
            GUIUtility::GetControlID(s.s_RepeatButtonHash, FocusType::Passive);
            // With the none style there is no bar, yet the position may still move between 0 and
            // content minus view, 100 for 300 in 200. With a real style the content fits, so it
            // returns to 0.
            scrollPosition.x =
                horizontalScrollbar.get() == none.get()
                    ? Mathf::Clamp(scrollPosition.x, 0.0f, std::max(viewRect.get_width() - position.get_width(), 0.0f))
                    : 0.0f;
        }
        if (needV && verticalScrollbar.get() != none.get())
            scrollPosition.y = VerticalScrollbar(
                Rect{clip.get_xMax() + static_cast<float>(verticalScrollbar->get_margin()->get_left()), clip.get_y(),
                     verticalScrollbar->get_fixedWidth(), clip.get_height()},
                scrollPosition.y, std::min(clip.get_height(), viewRect.get_height()), 0.0f, viewRect.get_height(),
                verticalScrollbar);
        else
        {
            // Reserves the vertical bar's IDs and settles the position as above.
            GUIUtility::GetControlID(s.s_SliderHash, FocusType::Passive);
            GUIUtility::GetControlID(s.s_RepeatButtonHash, FocusType::Passive);
            GUIUtility::GetControlID(s.s_RepeatButtonHash, FocusType::Passive);
            scrollPosition.y = verticalScrollbar.get() == none.get()
                                   ? Mathf::Clamp(scrollPosition.y, 0.0f,
                                                  std::max(viewRect.get_height() - position.get_height(), 0.0f))
                                   : 0.0f;
        }
    }
    // Pushed whatever the event type, because EndScrollView pops without asking. The offset is
    // rounded to whole units, 12.4 giving -12 for a view starting at 0, while the returned
    // position keeps its fraction.
    GUIClip::Push(clip,
                  Vector2{GUIControlsRoundHalfEven(-scrollPosition.x - viewRect.get_x()),
                          GUIControlsRoundHalfEven(-scrollPosition.y - viewRect.get_y())},
                  Vector2{0.0f, 0.0f}, false);
    return scrollPosition;
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    GUIUtility::CheckOnGUI();
    Statics& s = S();
    // An end without its beginning: the empty stack raises the invalid-operation exception.
    qv::Ref<ScrollViewState> state = qv::Cast<ScrollViewState>(s.s_ScrollViewStates->Peek());
    // Popped before the pointer is read, so that it is compared with state->position in the same
    // outer coordinates. The Peek comes earlier still: if it throws, the clip stack is untouched.
    GUIClip::Pop();
    s.s_ScrollViewStates->Pop();
    qv::Ref<Event> current = Event::get_current();
    if (handleScrollWheel && current->get_type() == EventType::ScrollWheel &&
        state->position.Contains(current->get_mousePosition()))
    {
        const Vector2 delta = current->get_mouseDelta();
        // A delta of 3 moves the position by 60, up to the content size minus the area the bars
        // leave free.
        state->scrollPosition.x = Mathf::Clamp(state->scrollPosition.x + delta.x * kScrollViewWheelStep, 0.0f,
                                               state->viewRect.get_width() - state->visibleRect.get_width());
        state->scrollPosition.y = Mathf::Clamp(state->scrollPosition.y + delta.y * kScrollViewWheelStep, 0.0f,
                                               state->viewRect.get_height() - state->visibleRect.get_height());
        state->apply = true;
        // An inner view ends before the outer one, so using the event keeps the outer view from
        // scrolling too.
        current->Use();
    }
}
} // namespace TarvoEngine
