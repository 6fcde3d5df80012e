// The scroll group and the word-wrap and grid sizers.
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUIContent.h"
#include "Managed/TarvoEngine/GUILayoutUtility.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Platform/ClassLibrary/System/Exceptions.h"

#include <algorithm>

// Takes part in automatic GUI layout with a scrolling group, an entry whose height depends on its
// width, and an entry sized for a grid of buttons. A layout pass calls CalcWidth, SetHorizontal,
// CalcHeight and SetVertical in that order, and each step reads what the earlier ones left in the
// entry. The scroll group measures its contents without its own limits, then may lay them out
// larger than the rectangle it reports. The grid does its measuring in its constructor, while the
// word-wrap sizer waits for the pass to give it a width.
QV_DEFINE_TYPE(TarvoEngine::GUIScrollGroup, "TarvoEngine", "GUIScrollGroup") {}
QV_DEFINE_TYPE(TarvoEngine::GUIWordWrapSizer, "TarvoEngine", "GUIWordWrapSizer") {}
QV_DEFINE_TYPE(TarvoEngine::GUIGridSizer, "TarvoEngine", "GUIGridSizer") {}

namespace TarvoEngine
{
namespace
{
// A scroll view asks for at most this much unless its options say otherwise.
constexpr float kScrollViewMinimum = 32.0f;

// CalcHeight adds this amount and SetVertical takes it off again, so both must count the bar the
// same way, gap included.
float HorizontalBarHeight(const qv::Ref<GUIStyle>& bar)
{
    return bar->get_fixedHeight() + float(bar->get_margin()->get_top());
}
float VerticalBarWidth(const qv::Ref<GUIStyle>& bar)
{
    return bar->get_fixedWidth() + float(bar->get_margin()->get_left());
}
} // namespace

void GUIScrollGroup::CalcWidth()
{
    float savedMin = minWidth;
    float savedMax = maxWidth;
    // Limits set by options are put aside so that the base pass measures the contents alone. Zero
    // stands for "not set" here and in the tests below.
    if (allowHorizontalScroll)
    {
        minWidth = 0;
        maxWidth = 0;
    }
    GUILayoutGroup::CalcWidth();
    // Kept apart from minWidth, which is about to become the group's own request; SetHorizontal
    // needs the contents' real minimum to decide on a bar.
    calcMinWidth = minWidth;
    calcMaxWidth = maxWidth;
    if (allowHorizontalScroll)
    {
        // Contents needing 200 ask for 32, contents needing 20 still ask for 20, and an option of
        // 100 gives 100 in both cases.
        if (minWidth > kScrollViewMinimum || savedMin != 0.0f)
            minWidth = savedMin != 0.0f ? savedMin : kScrollViewMinimum;
        if (savedMax != 0.0f)
        {
            maxWidth = savedMax;
            stretchWidth = 0;
        }
    }
}

void GUIScrollGroup::SetHorizontal(float x, float width)
{
    float cw = width;
    if (needsVerticalScrollbar)
        cw = width - verticalScrollbar->get_fixedWidth() - float(verticalScrollbar->get_margin()->get_left());
    // With width 100, a vertical bar of 15 and its left margin of 1, 84 remains; contents needing
    // 120 then get a horizontal bar and are laid out 120 wide.
    if (allowHorizontalScroll && cw < calcMinWidth)
    {
        needsHorizontalScrollbar = true;
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
        GUILayoutGroup::SetHorizontal(x, calcMinWidth);
        // The base call was given the contents' width, so the visible width is put back;
        // clientWidth keeps the scrolled one.
        rect.m_Width = width;
        clientWidth = calcMinWidth;
        return;
    }
    needsHorizontalScrollbar = false;
    if (allowHorizontalScroll)
    {
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
    }
    GUILayoutGroup::SetHorizontal(x, cw);
    rect.m_Width = width;
    clientWidth = cw;
}

void GUIScrollGroup::CalcHeight()
{
    float savedMin = minHeight;
    float savedMax = maxHeight;
    if (allowVerticalScroll)
    {
        minHeight = 0;
        maxHeight = 0;
    }
    GUILayoutGroup::CalcHeight();
    // Taken before the bar is added, because SetVertical compares it with a height that already
    // has the bar removed.
    calcMinHeight = minHeight;
    calcMaxHeight = maxHeight;
    // This flag comes from SetHorizontal, so heights are only right once the widths have been set.
    if (needsHorizontalScrollbar)
    {
        float bar = HorizontalBarHeight(horizontalScrollbar);
        minHeight += bar;
        maxHeight += bar;
    }
    if (allowVerticalScroll)
    {
        if (minHeight > kScrollViewMinimum || savedMin != 0.0f)
            minHeight = savedMin != 0.0f ? savedMin : kScrollViewMinimum;
        if (savedMax != 0.0f)
        {
            maxHeight = savedMax;
            stretchHeight = 0;
        }
    }
}

void GUIScrollGroup::SetVertical(float y, float height)
{
    float ah = height;
    if (needsHorizontalScrollbar)
        ah = height - HorizontalBarHeight(horizontalScrollbar);
    if (allowVerticalScroll && ah < calcMinHeight)
    {
        if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
        {
            // A vertical bar will take room: lay the contents out narrower and measure them again.
            clientWidth = std::max(rect.m_Width - VerticalBarWidth(verticalScrollbar), calcMinWidth);
            float outerWidth = rect.m_Width;
            SetHorizontal(rect.m_XMin, clientWidth);
            CalcHeight();
            // SetHorizontal stored the narrower width in the rectangle; the group itself still
            // covers the outer width.
            rect.m_Width = outerWidth;
        }
        float savedMin = minHeight;
        float savedMax = maxHeight;
        // The base layout must work with the contents' limits, as refreshed by the second
        // CalcHeight if it ran. The group's own limits return afterwards.
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
        GUILayoutGroup::SetVertical(y, calcMinHeight);
        minHeight = savedMin;
        maxHeight = savedMax;
        rect.m_Height = height;
        clientHeight = calcMinHeight;
        return;
    }
    if (allowVerticalScroll)
    {
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
    }
    GUILayoutGroup::SetVertical(y, ah);
    rect.m_Height = height;
    clientHeight = ah;
}

GUIWordWrapSizer::GUIWordWrapSizer(qv::Ref<GUIStyle> style, qv::Ref<GUIContent> content,
                                   qv::Ref<GUILayoutOptionArray> options)
    : GUIWordWrapSizer()
{
    // The entry part: no limits, and the style (null: the empty style).
    set_style(style.IsNull() ? GUIStyle::get_none() : style);
    if (content.IsNull())
        qv::ThrowNullReference();
    // The content is measured later, during the layout pass, so the sizer holds a GUIContent
    // object of its own.
    m_Content = qv::New<GUIContent>(content);
    ApplyOptions(options);
    // CalcHeight overwrites minHeight and maxHeight, so the values from the options are kept here;
    // otherwise a second pass would take an earlier measurement for a forced height.
    m_ForcedMinHeight = minHeight;
    m_ForcedMaxHeight = maxHeight;
}

void GUIWordWrapSizer::CalcWidth()
{
    // Measuring is skipped when both limits are set. With a minimum of 80 and text measuring 40 to
    // 200, the result is 80 to 200.
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float measuredMin = 0;
    float measuredMax = 0;
    get_style()->CalcMinMaxWidth(m_Content, measuredMin, measuredMax);
    if (minWidth == 0.0f)
        minWidth = measuredMin;
    if (maxWidth == 0.0f)
        maxWidth = measuredMax;
}

void GUIWordWrapSizer::CalcHeight()
{
    if (m_ForcedMinHeight != 0.0f && m_ForcedMaxHeight != 0.0f)
        return;
    // Needs the width that SetHorizontal has stored in rect.
    float h = get_style()->CalcHeight(m_Content, rect.m_Width);
    minHeight = m_ForcedMinHeight != 0.0f ? m_ForcedMinHeight : h;
    maxHeight = m_ForcedMaxHeight != 0.0f ? m_ForcedMaxHeight : h;
}

GUIGridSizer::GUIGridSizer(qv::Ref<ContentArray> contents, int32_t xCount, qv::Ref<GUIStyle> buttonStyle,
                           qv::Ref<GUILayoutOptionArray> options)
    : GUIGridSizer()
{
    set_style(GUIStyle::get_none());
    m_Count = contents->Length();
    m_XCount = xCount;
    ApplyStyleSettings(buttonStyle);
    ApplyOptions(options);
    // Leaves before get_rows, which throws for zero columns.
    if (xCount == 0 || contents->Length() == 0)
        return;
    int32_t rows = get_rows();
    qv::Ref<RectOffset> margin = buttonStyle->get_margin();
    // Neighbouring buttons share one gap, the larger of the two margins: 4 and 6 with three
    // columns give 6 * 2 = 12.
    float hSpacing = float(
        GUILayoutWrappingMultiply(std::max(margin->get_left(), margin->get_right()), GUILayoutWrappingAdd(xCount, -1)));
    float vSpacing = float(
        GUILayoutWrappingMultiply(std::max(margin->get_top(), margin->get_bottom()), GUILayoutWrappingAdd(rows, -1)));
    if (float fixedWidth = buttonStyle->get_fixedWidth(); fixedWidth != 0.0f)
        m_MinButtonWidth = m_MaxButtonWidth = fixedWidth;
    if (float fixedHeight = buttonStyle->get_fixedHeight(); fixedHeight != 0.0f)
        m_MinButtonHeight = m_MaxButtonHeight = fixedHeight;
    // Here -1 means still undecided, so a fixed size from the style wins over the options. A
    // minimum width of 312 with three columns and 12 of spacing gives 100 per button.
    if (m_MinButtonWidth == -1.0f)
    {
        if (minWidth != 0.0f)
            m_MinButtonWidth = (minWidth - hSpacing) / float(xCount);
        if (maxWidth != 0.0f)
            m_MaxButtonWidth = (maxWidth - hSpacing) / float(xCount);
    }
    if (m_MinButtonHeight == -1.0f)
    {
        if (minHeight != 0.0f)
            m_MinButtonHeight = (minHeight - vSpacing) / float(rows);
        if (maxHeight != 0.0f)
            m_MaxButtonHeight = (maxHeight - vSpacing) / float(rows);
    }
    if (m_MinButtonWidth == -1.0f || m_MaxButtonWidth == -1.0f || m_MinButtonHeight == -1.0f ||
        m_MaxButtonHeight == -1.0f)
    {
        float largestWidth = 0;
        float largestHeight = 0;
        int32_t count = contents->Length();
        for (int32_t i = 0; i < count; ++i)
        {
            Vector2 size = buttonStyle->CalcSize((*contents)[i]);
            largestWidth = std::max(largestWidth, size.x);
            largestHeight = std::max(largestHeight, size.y);
        }
        // A limit already known bounds the measured one, keeping the minimum at or below the
        // maximum: a widest button of 80 under a maximum of 50 gives a minimum of 50.
        if (m_MinButtonWidth == -1.0f)
            m_MinButtonWidth = m_MaxButtonWidth != -1.0f ? std::min(largestWidth, m_MaxButtonWidth) : largestWidth;
        if (m_MaxButtonWidth == -1.0f)
            m_MaxButtonWidth = m_MinButtonWidth != -1.0f ? std::max(largestWidth, m_MinButtonWidth) : largestWidth;
        if (m_MinButtonHeight == -1.0f)
            m_MinButtonHeight = m_MaxButtonHeight != -1.0f ? std::min(largestHeight, m_MaxButtonHeight) : largestHeight;
        if (m_MaxButtonHeight == -1.0f)
            m_MaxButtonHeight = m_MinButtonHeight != -1.0f ? std::max(largestHeight, m_MinButtonHeight) : largestHeight;
    }
    // Turns button sizes back into the size of the whole grid, replacing the limits read above:
    // 100 * 3 + 12 = 312.
    minWidth = m_MinButtonWidth * float(xCount) + hSpacing;
    maxWidth = m_MaxButtonWidth * float(xCount) + hSpacing;
    minHeight = m_MinButtonHeight * float(rows) + vSpacing;
    maxHeight = m_MaxButtonHeight * float(rows) + vSpacing;
}

int32_t GUIGridSizer::get_rows() const
{
    // Integer division by zero raises as managed arithmetic does, never a trap.
    if (m_XCount == 0)
        qv::New<System::DivideByZeroException>()->Throw();
    int32_t rows = m_Count / m_XCount;
    // A partly filled last row counts as a row: 7 buttons in 3 columns make 3 rows.
    if (m_Count % m_XCount != 0)
        rows++;
    return rows;
}

Rect GUIGridSizer::GetRect(qv::Ref<ContentArray> contents, int32_t xCount, qv::Ref<GUIStyle> buttonStyle,
                           qv::Ref<GUILayoutOptionArray> options)
{
    EventType type = Event::get_current()->get_type();
    if (type == EventType::Layout)
    {
        // The real rectangle is not known until the tree has been laid out, so this event gets an
        // empty one.
        GUILayoutUtility::CurrentTopLevel()->Add(qv::New<GUIGridSizer>(contents, xCount, buttonStyle, options));
        return Rect{0, 0, 0, 0};
    }
    if (type == EventType::Used)
        return GUILayoutEntry::S().s_DummyRect;
    // Entries are read back by position, so the calls must come in the same order as during the
    // Layout event.
    return GUILayoutUtility::CurrentTopLevel()->GetNext()->rect;
}
} // namespace TarvoEngine
