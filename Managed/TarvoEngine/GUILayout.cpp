// The automatic-layout controls whose logic is more than one call: toolbars sized by their widest
// button, spaces in the direction of their group, groups with their background box, areas and
// scroll views.
#include "Managed/TarvoEngine/GUILayout.h"

#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

// Turns one control or Begin/End call into requests against the current layout group, then hands
// the resulting rectangle to the matching GUI function. Spaces, toolbars and text fields ask
// GUILayoutUtility::GetRect for a rectangle, while groups, areas and scroll views obtain a
// GUILayoutGroup whose rect is used directly. Area and scroll-view settings are written during the
// Layout event and relied on in the later ones. The innermost open group, read through
// CurrentTopLevel, decides which way a space runs, so Begin and End calls have to stay paired.
QV_DEFINE_TYPE(TarvoEngine::GUILayout, "TarvoEngine", "GUILayout") {}

namespace TarvoEngine
{
namespace
{
// Needs a current event, because the result of get_current is dereferenced without a check.
EventType GUILayoutEventType()
{
    return Event::get_current()->get_type();
}

qv::Ref<GUILayoutOptionArray> OneOption(qv::Ref<GUILayoutOption> option)
{
    qv::Ref<GUILayoutOptionArray> options = GUILayoutOptionArray::New(1);
    (*options)[0] = option;
    return options;
}

// A group that is not the empty style with the empty content (both by identity) draws a box.
void DrawGroupBackground(const qv::Ref<GUILayoutGroup>& g, const qv::Ref<GUIContent>& content,
                         const qv::Ref<GUIStyle>& style)
{
    if (style.get() != GUIStyle::get_none().get() || content.get() != GUIContent::S().none.get())
        GUI::Box(g->rect, content, style);
}
} // namespace

qv::Ref<GUIContent> GUILayout::SampleContent(const char* sample)
{
    return GUIContent::Temp(System::String::FromUtf8(sample));
}

qv::Ref<System::String> GUILayout::DoTextField(qv::Ref<System::String> text, int32_t maxLength, bool multiline,
                                               qv::Ref<GUIStyle> style, qv::Ref<GUILayoutOptionArray> options)
{
    // The ID is requested before anything branches on focus, so the field uses up one ID per call
    // whether or not it is being edited.
    const int32_t id = GUIUtility::GetControlID(FocusType::Keyboard);
    // Only the focused field has composition text appended, so its rectangle already has room for
    // characters that are still being composed and are not yet part of the text.
    qv::Ref<GUIContent> content = GUIUtility::get_keyboardControl() == id
                                      ? GUIContent::Temp(System::String::Concat(text, Input::get_compositionString()))
                                      : GUIContent::Temp(text);
    const Rect position = GUILayoutUtility::GetRect(content, style, options);
    // The composition text was for measuring only. Going back to the plain text keeps uncommitted
    // characters out of the string that is edited and returned.
    if (GUIUtility::get_keyboardControl() == id)
        content = GUIContent::Temp(text);
    GUI::DoTextField(position, id, content, multiline, maxLength, style);
    // The content object carries the edit back: GUI::DoTextField receives it, and the caller gets
    // whatever text it holds afterwards.
    return content->get_text();
}

int32_t GUILayout::Toolbar(int32_t selected, qv::Ref<ContentArray> contents, qv::Ref<GUIStyle> style,
                           qv::Ref<GUILayoutOptionArray> options)
{
    qv::Ref<GUIStyle> firstStyle;
    qv::Ref<GUIStyle> midStyle;
    qv::Ref<GUIStyle> lastStyle;
    GUI::FindStyles(style, firstStyle, midStyle, lastStyle,
                    System::String::FromUtf8(GUIControlTexts::kToolbarFirstSuffix),
                    System::String::FromUtf8(GUIControlTexts::kToolbarMidSuffix),
                    System::String::FromUtf8(GUIControlTexts::kToolbarLastSuffix));
    // Checked here because the length is needed for measuring, before GUI::Toolbar ever sees the
    // array.
    if (contents.IsNull())
        qv::ThrowNullReference();
    const int32_t count = contents->Length();
    qv::Ref<GUIStyle> current = style;
    qv::Ref<GUIStyle> next = style;
    qv::Ref<GUIStyle> last = style;
    if (count >= 2)
    {
        current = firstStyle;
        next = midStyle;
        last = lastStyle;
    }
    Vector2 size{0, 0};
    // Starts with the outer left margin. The loop then adds one margin per button: the collapsed
    // gap to its right neighbour or, for the last button, its own right margin.
    int32_t totalMargins = current->get_margin()->get_left();
    for (int32_t i = 0; i < count; ++i)
    {
        if (i == count - 2)
        {
            current = next;
            next = last;
        }
        if (i == count - 1)
            current = last;
        const Vector2 measured = current->CalcSize((*contents)[i]);
        size.x = std::max(size.x, measured.x);
        size.y = std::max(size.y, measured.y);
        int32_t margin = current->get_margin()->get_right();
        if (i != count - 1)
            margin = std::max(margin, next->get_margin()->get_left());
        totalMargins += margin;
    }
    // If the widest of three buttons is 40 and every style has margins 4 left and 6 right, the
    // margins are 4 + 6 + 6 + 6 = 22 and the request is 3 * 40 + 22 = 142 wide. An empty array
    // asks for just the left margin of the style and no height.
    const Rect position =
        GUILayoutUtility::GetRect(size.x * float(count) + float(totalMargins), size.y, style, options);
    return GUI::Toolbar(position, selected, contents, style);
}

void GUILayout::Space(float pixels)
{
    GUIUtility::CheckOnGUI();
    // The space style is more than a look: the group passes recognise a space entry by the
    // identity of this style and leave it out of margin collapsing. The single size option sets
    // minimum and maximum to the same value and clears the stretch, so the gap neither shrinks nor
    // grows along the group.
    if (GUILayoutUtility::CurrentTopLevel()->isVertical)
        GUILayoutUtility::GetRect(0, pixels, GUILayoutUtility::get_spaceStyle(), OneOption(Height(pixels)));
    else
        GUILayoutUtility::GetRect(pixels, 0, GUILayoutUtility::get_spaceStyle(), OneOption(Width(pixels)));
}

void GUILayout::FlexibleSpace()
{
    GUIUtility::CheckOnGUI();
    qv::Ref<GUILayoutOption> option =
        GUILayoutUtility::CurrentTopLevel()->isVertical ? ExpandHeight(true) : ExpandWidth(true);
    // Replaces the option's value with the weight. It has to be boxed as an int32, since
    // ApplyOptions unboxes stretch options as that type. With 100 spare pixels beside one entry of
    // weight 1, the space takes 100 * 10000 / 10001, about 99.99.
    option->value = qv::BoxOf(int32_t(10000));
    GUILayoutUtility::GetRect(0, 0, GUILayoutUtility::get_spaceStyle(), OneOption(option));
}

void GUILayout::BeginHorizontal(qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style,
                                qv::Ref<GUILayoutOptionArray> options)
{
    qv::Ref<GUILayoutGroup> g =
        GUILayoutUtility::BeginLayoutGroup(style, options, qv::GetTypeObject(&GUILayoutGroup::s_Type));
    // Set on each call, because a reconstructed group starts out vertical.
    g->isVertical = false;
    // The box is drawn before any child of the group is, so the children appear on top of it.
    DrawGroupBackground(g, content, style);
}

void GUILayout::BeginVertical(qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style,
                              qv::Ref<GUILayoutOptionArray> options)
{
    qv::Ref<GUILayoutGroup> g =
        GUILayoutUtility::BeginLayoutGroup(style, options, qv::GetTypeObject(&GUILayoutGroup::s_Type));
    g->isVertical = true;
    DrawGroupBackground(g, content, style);
}

// Pushes a separate layout group and opens a clip group for it. The clip group is opened on every
// event, not just on Layout, so EndArea has something to close.
void GUILayout::BeginArea(Rect screenRect, qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    qv::Ref<GUILayoutGroup> g = GUILayoutUtility::BeginLayoutArea(style, qv::GetTypeObject(&GUILayoutGroup::s_Type));
    if (GUILayoutEventType() == EventType::Layout)
    {
        // Children are placed from 0,0 because the clip group opened below moves the coordinate
        // origin to the area's corner.
        g->resetCoords = true;
        // Equal, nonzero limits tell the width pass that the size is given, so it clears the
        // group's stretch instead of collecting it from the children.
        g->minWidth = g->maxWidth = screenRect.get_width();
        g->minHeight = g->maxHeight = screenRect.get_height();
        // The far corner stays; the layout run fixes position and size.
        Rect r = g->rect;
        r.set_xMin(screenRect.get_xMin());
        r.set_yMin(screenRect.get_yMin());
        g->rect = r;
    }
    GUI::BeginGroup(g->rect, content, style);
}

void GUILayout::EndArea()
{
    GUIUtility::CheckOnGUI();
    if (GUILayoutEventType() == EventType::Used)
        return;
    qv::Ref<GUILayoutGroupStack> groups = GUILayoutUtility::S().current->layoutGroups;
    // Pop comes before Peek: topLevel must become the enclosing group, so that the next control is
    // recorded there and not in the area just closed.
    groups->Pop();
    GUILayoutUtility::S().current->topLevel = groups->Peek();
    GUI::EndGroup();
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   qv::Ref<GUIStyle> horizontalScrollbar, qv::Ref<GUIStyle> verticalScrollbar,
                                   qv::Ref<GUIStyle> background, qv::Ref<GUILayoutOptionArray> options)
{
    GUIUtility::CheckOnGUI();
    // The options are held back here and applied further down, after the defaults they may
    // override. The cast relies on the group having been created from the GUIScrollGroup type
    // passed in.
    qv::Ref<GUIScrollGroup> g = qv::Cast<GUIScrollGroup>(
        GUILayoutUtility::BeginLayoutGroup(background, nullptr, qv::GetTypeObject(&GUIScrollGroup::s_Type)));
    if (GUILayoutEventType() == EventType::Layout)
    {
        g->resetCoords = true;
        g->isVertical = true;
        // By default the view stretches both ways. This has to precede ApplyOptions: a Width(200)
        // option then sets both width limits to 200 and clears stretchWidth again, whereas the
        // reverse order would bring the stretch back.
        g->stretchWidth = 1;
        g->stretchHeight = 1;
        g->verticalScrollbar = verticalScrollbar;
        g->horizontalScrollbar = horizontalScrollbar;
        g->needsVerticalScrollbar = alwaysShowVertical;
        g->needsHorizontalScrollbar = alwaysShowHorizontal;
        g->ApplyOptions(options);
    }
    // The inner rectangle starts at 0,0 to match resetCoords, with the client size kept on the
    // group. The returned position has to be passed in again on the next call for scrolling to
    // persist.
    return GUI::BeginScrollView(g->rect, scrollPosition, Rect{0, 0, g->clientWidth, g->clientHeight},
                                alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                background);
}
} // namespace TarvoEngine

// The members generated from GUILayout.api.
#include "Managed/TarvoEngine/GUILayout.api.inc"
