// Layout options, entries and groups: the width and height passes.
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUILayoutUtility.h"
#include "Managed/TarvoEngine/GUIStyle.h"

#include <algorithm>
#include <cstdio>
#include <string>

// Computes the rectangles of automatic layout by walking a tree of entries twice per axis.
// CalcWidth and CalcHeight work from the children upwards, gathering minimum, maximum and stretch
// weight; SetHorizontal and SetVertical then go down the tree and divide the real size among the
// children. A group keeps the child totals, the stretch weights and its edge margins between the
// two walks, so the Calc pass of an axis must precede its Set pass. Limits come from the style
// first and from the options afterwards, and GetNext later hands the finished entries out in the
// order they were recorded.
QV_DEFINE_TYPE(TarvoEngine::GUILayoutOption, "TarvoEngine", "GUILayoutOption") {}
QV_DEFINE_TYPE(TarvoEngine::GUILayoutEntry, "TarvoEngine", "GUILayoutEntry") {}
QV_DEFINE_TYPE(TarvoEngine::GUILayoutGroup, "TarvoEngine", "GUILayoutGroup") {}

namespace TarvoEngine
{
namespace
{
// One child's margin along one axis (left and right, or top and bottom), read once per pass.
struct LayoutSides
{
    int32_t lo, hi;
    int32_t Sum() const { return lo + hi; }
};
LayoutSides ReadLeftRight(const qv::Ref<GUILayoutEntry>& e)
{
    qv::Ref<RectOffset> m = e->get_margin();
    return LayoutSides{m->get_left(), m->get_right()};
}
LayoutSides ReadTopBottom(const qv::Ref<GUILayoutEntry>& e)
{
    qv::Ref<RectOffset> m = e->get_margin();
    return LayoutSides{m->get_top(), m->get_bottom()};
}
// The space style is read once per pass; a null child raises as any read of it would.
GUIStyle* SpaceStyleOfPass()
{
    return GUILayoutUtility::S().s_SpaceStyle.get();
}
// Compares identity, not contents: a copy of the space style counts as an ordinary entry. The null
// test keeps an entry without a style from matching when no space style exists.
bool IsSpaceEntry(const qv::Ref<GUILayoutEntry>& e, GUIStyle* space)
{
    return space != nullptr && e->get_style().get() == space;
}
} // namespace

// The only constructor here that accepts a null style, replacing it with the empty one, because
// set_style reads from the style at once.
GUILayoutEntry::GUILayoutEntry(float minW, float maxW, float minH, float maxH, qv::Ref<GUIStyle> style)
    : GUILayoutEntry()
{
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    if (style.IsNull())
        style = GUIStyle::get_none();
    set_style(style);
}

GUILayoutEntry::GUILayoutEntry(float minW, float maxW, float minH, float maxH, qv::Ref<GUIStyle> style,
                               qv::Ref<GUILayoutOptionArray> options)
    : GUILayoutEntry()
{
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    m_Style = style;
    // Style before options: the style sets both stretch flags outright, so running it second would
    // wipe out an ExpandWidth or fixed-size option.
    ApplyStyleSettings(style);
    ApplyOptions(options);
}

// Brings a used entry back to the state of a new one. The rectangle has to be cleared as well, or
// the position from its earlier use would remain until the Set passes ran.
void GUILayoutEntry::Reconstruct(float minW, float maxW, float minH, float maxH, qv::Ref<GUIStyle> style,
                                 qv::Ref<GUILayoutOptionArray> options)
{
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    rect = Rect{};
    stretchWidth = 0;
    stretchHeight = 0;
    m_Style = style;
    ApplyStyleSettings(style);
    ApplyOptions(options);
}

void GUILayoutEntry::set_style(qv::Ref<GUIStyle> value)
{
    m_Style = value;
    ApplyStyleSettings(value);
}

qv::Ref<RectOffset> GUILayoutEntry::get_margin()
{
    return m_Style->get_margin();
}

void GUILayoutEntry::SetHorizontal(float x, float width)
{
    rect.m_XMin = x;
    rect.m_Width = width;
}

void GUILayoutEntry::SetVertical(float y, float height)
{
    rect.m_YMin = y;
    rect.m_Height = height;
}

// An axis stretches only if the style asks for it and gives no fixed size there. Both flags are
// overwritten, so stretch set earlier by options is lost when a style is assigned later.
void GUILayoutEntry::ApplyStyleSettings(qv::Ref<GUIStyle> style)
{
    stretchWidth = style->get_fixedWidth() == 0.0f && style->get_stretchWidth() ? 1 : 0;
    stretchHeight = style->get_fixedHeight() == 0.0f && style->get_stretchHeight() ? 1 : 0;
    m_Style = style;
}

// Options are applied in array order and later ones win. From limits 0 to 100, MinWidth 80
// followed by MaxWidth 50 ends at 50 to 50, while the reverse order ends at 80 to 80. Sizes must
// be boxed as float and stretch weights as int32.
void GUILayoutEntry::ApplyOptions(qv::Ref<GUILayoutOptionArray> options)
{
    if (options.IsNull())
        return;
    int32_t count = options->Length();
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<GUILayoutOption> option = (*options)[i];
        switch (option->type)
        {
        case GUILayoutOptionType::fixedWidth:
            minWidth = maxWidth = qv::Unbox<float>(option->value);
            stretchWidth = 0;
            break;
        case GUILayoutOptionType::fixedHeight:
            minHeight = maxHeight = qv::Unbox<float>(option->value);
            stretchHeight = 0;
            break;
        // A minimum leaves the stretch alone, so the entry may still grow; the fixed and maximum
        // options clear it.
        case GUILayoutOptionType::minWidth:
            minWidth = qv::Unbox<float>(option->value);
            if (maxWidth < minWidth)
                maxWidth = minWidth;
            break;
        case GUILayoutOptionType::maxWidth:
            maxWidth = qv::Unbox<float>(option->value);
            if (minWidth > maxWidth)
                minWidth = maxWidth;
            stretchWidth = 0;
            break;
        case GUILayoutOptionType::minHeight:
            minHeight = qv::Unbox<float>(option->value);
            if (maxHeight < minHeight)
                maxHeight = minHeight;
            break;
        case GUILayoutOptionType::maxHeight:
            maxHeight = qv::Unbox<float>(option->value);
            if (minHeight > maxHeight)
                minHeight = maxHeight;
            stretchHeight = 0;
            break;
        case GUILayoutOptionType::stretchWidth:
            stretchWidth = qv::Unbox<int32_t>(option->value);
            break;
        case GUILayoutOptionType::stretchHeight:
            stretchHeight = qv::Unbox<int32_t>(option->value);
            break;
        default:
            break;
        }
    }
    // Zero stands for no maximum, so it is not raised to the minimum here. The group passes rely
    // on finding that zero to know that they may derive the maximum from the children.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

qv::Ref<System::String> GUILayoutEntry::ToString()
{
    std::string text(size_t(std::max(S().indent, 0)), ' ');
    std::string styleName = "<none>";
    if (!m_Style.IsNull())
    {
        qv::Ref<System::String> name = m_Style->get_name();
        styleName = name.IsNull() ? std::string() : name->ToUtf8();
    }
    // snprintf stops at the end of the buffer, so a very long style name costs the numbers at the
    // end of the line rather than overrunning it.
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "%s %s (%g, %g | %g, %g) width %g - %g%s, height %g - %g%s",
                  styleName.c_str(), GetClass()->name, double(rect.m_XMin), double(rect.m_XMin + rect.m_Width),
                  double(rect.m_YMin), double(rect.m_YMin + rect.m_Height), double(minWidth), double(maxWidth),
                  stretchWidth != 0 ? "+" : "", double(minHeight), double(maxHeight), stretchHeight != 0 ? "+" : "");
    text += buffer;
    return System::String::FromUtf8(text);
}

void GUILayoutGroup::Constructor()
{
    entries = qv::New<GUILayoutEntryList>();
    // Must exist before set_style runs, since the group's ApplyStyleSettings writes the style's
    // margins into it.
    m_Margin = qv::New<RectOffset>();
    // The base part: no limits and the empty style.
    set_style(GUIStyle::get_none());
}

// Makes a group reusable while keeping its entry list and margin objects, which are emptied in
// place. A reset is needed before every new layout: CalcWidth and CalcHeight store their results
// in the same limit fields they read as input, so leftover values would be taken for limits given
// by the caller.
void GUILayoutGroup::Reconstruct()
{
    minWidth = maxWidth = minHeight = maxHeight = 0;
    rect = Rect{};
    stretchWidth = 0;
    stretchHeight = 0;
    entries->Clear();
    isVertical = true;
    resetCoords = false;
    spacing = 0;
    windowID = -1;
    m_Cursor = 0;
    stretchableCountX = stretchableCountY = 100;
    heightOptionGiven = widthOptionGiven = false;
    // These values last only until a Calc pass with at least one child replaces them. An empty
    // group keeps them, which does no harm because its Set passes have no children to place.
    childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 100;
    m_Margin->set_left(0);
    m_Margin->set_right(0);
    m_Margin->set_top(0);
    m_Margin->set_bottom(0);
    set_style(GUIStyle::get_none());
}

// Runs the base handling first for limits and stretch, then goes over the same options again for
// what only a group keeps: whether a size was given, and the spacing. Spacing arrives boxed as
// int32, unlike the float sizes.
void GUILayoutGroup::ApplyOptions(qv::Ref<GUILayoutOptionArray> options)
{
    if (options.IsNull())
        return;
    GUILayoutEntry::ApplyOptions(options);
    int32_t count = options->Length();
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<GUILayoutOption> option = (*options)[i];
        switch (option->type)
        {
        case GUILayoutOptionType::fixedWidth:
        case GUILayoutOptionType::minWidth:
        case GUILayoutOptionType::maxWidth:
            widthOptionGiven = true;
            break;
        case GUILayoutOptionType::fixedHeight:
        case GUILayoutOptionType::minHeight:
        case GUILayoutOptionType::maxHeight:
            heightOptionGiven = true;
            break;
        case GUILayoutOptionType::spacing:
            spacing = float(qv::Unbox<int32_t>(option->value));
            break;
        default:
            break;
        }
    }
}

// Copies the four numbers instead of keeping the style's RectOffset. The Calc passes overwrite
// m_Margin for groups with the empty style, and writing through a shared object would change the
// margins of everything using that style.
void GUILayoutGroup::ApplyStyleSettings(qv::Ref<GUIStyle> style)
{
    GUILayoutEntry::ApplyStyleSettings(style);
    qv::Ref<RectOffset> margin = style->get_margin();
    m_Margin->set_left(margin->get_left());
    m_Margin->set_right(margin->get_right());
    m_Margin->set_top(margin->get_top());
    m_Margin->set_bottom(margin->get_bottom());
}

// Matches controls to entries purely by call order: the nth request gets the nth recorded entry. A
// script that makes more calls than it did during Layout runs off the end and raises; one that
// makes different calls of the same number gets rectangles meant for other controls.
qv::Ref<GUILayoutEntry> GUILayoutGroup::GetNext()
{
    int32_t count = entries->Count();
    if (m_Cursor < count)
    {
        qv::Ref<GUILayoutEntry> e = (*entries)[m_Cursor];
        m_Cursor++;
        return e;
    }
    std::string type = "no event";
    // The message is built even without a current event, so the real error is not hidden by a null
    // reference.
    if (qv::Ref<Event> current = Event::get_current(); !current.IsNull())
        type = qv::BoxOf(current->get_type())->ToString()->ToUtf8();
    char buffer[200];
    std::snprintf(buffer, sizeof(buffer),
                  "Getting control %d's position in a group with only %d controls when doing %s; the layout event "
                  "recorded fewer rectangle requests than this event makes",
                  m_Cursor, count, type.c_str());
    qv::ThrowArgument(buffer);
}

// Measures the group from its children. A vertical group is as wide as its widest child, a
// horizontal one as the sum of its children and the gaps between them. Results go into the width
// limits, the stretch weight and the child totals that SetHorizontal reads.
void GUILayoutGroup::CalcWidth()
{
    GUIStyle* space = SpaceStyleOfPass();
    int32_t count = entries->Count();
    qv::Ref<GUIStyle> style = get_style();
    // Without children the width is just the style's padding. Returning here also avoids reading
    // items[0] below.
    if (count == 0)
    {
        maxWidth = minWidth = float(style->get_padding()->get_horizontal());
        return;
    }
    int32_t leftMarginMin = 0;
    int32_t rightMarginMin = 0;
    childMinWidth = 0;
    childMaxWidth = 0;
    stretchableCountX = 0;
    bool first = true;
    GUILayoutEntryList& items = *entries;
    if (isVertical)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            qv::Ref<GUILayoutEntry> child = items[i];
            // The child is measured before anything is read from it, because a nested group only
            // settles its limits, stretch and m_Margin in its own CalcWidth.
            child->CalcWidth();
            LayoutSides m = ReadLeftRight(child);
            if (!IsSpaceEntry(child, space))
            {
                if (first)
                {
                    leftMarginMin = m.lo;
                    rightMarginMin = m.hi;
                    first = false;
                }
                else
                {
                    leftMarginMin = std::min(m.lo, leftMarginMin);
                    rightMarginMin = std::min(m.hi, rightMarginMin);
                }
                // Each child is compared with its margins included, and the smallest margins are
                // taken off again after the loop. A child of 100 with margins 4 and 4 and one of
                // 90 with 10 and 10 give max(108, 110) = 110, less 4 + 4, so 102.
                childMinWidth = std::max(child->minWidth + float(m.Sum()), childMinWidth);
                childMaxWidth = std::max(child->maxWidth + float(m.Sum()), childMaxWidth);
            }
            // Despite its name this holds the sum of the weights, not a number of children. Space
            // entries are included, which is how a flexible space gets its share.
            stretchableCountX = GUILayoutWrappingAdd(stretchableCountX, child->stretchWidth);
        }
        childMinWidth -= float(leftMarginMin + rightMarginMin);
        childMaxWidth -= float(leftMarginMin + rightMarginMin);
    }
    else
    {
        int32_t lastMargin = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            qv::Ref<GUILayoutEntry> child = items[i];
            child->CalcWidth();
            LayoutSides m = ReadLeftRight(child);
            if (!IsSpaceEntry(child, space))
            {
                int32_t margin;
                if (first)
                {
                    margin = 0;
                    first = false;
                }
                else
                {
                    // Neighbouring margins overlap: a right margin of 4 beside a left margin of 6
                    // leaves a gap of 6, not 10. The first child adds no margin here because its
                    // left margin is dealt with as an edge margin below.
                    margin = std::max(lastMargin, m.lo);
                }
                childMinWidth += child->minWidth + spacing + float(margin);
                childMaxWidth += child->maxWidth + spacing + float(margin);
                lastMargin = m.hi;
            }
            else
            {
                // A space adds only its own size and leaves lastMargin untouched, so the children
                // on either side still collapse their margins with each other across it. With
                // margins 4 and 6 around a space of 10, they end up 16 apart.
                childMinWidth += child->minWidth;
                childMaxWidth += child->maxWidth;
            }
            stretchableCountX = GUILayoutWrappingAdd(stretchableCountX, child->stretchWidth);
        }
        // One spacing was added per ordinary child, but gaps lie only between them: three children
        // at spacing 5 added 15, and taking 5 off leaves the two gaps.
        childMinWidth -= spacing;
        childMaxWidth -= spacing;
        leftMarginMin = ReadLeftRight(items[0]).lo;
        rightMarginMin = lastMargin;
    }
    float leftPadding = 0;
    float rightPadding = 0;
    if (style.get() != GUIStyle::get_none().get() || heightOptionGiven)
    {
        qv::Ref<RectOffset> padding = style->get_padding();
        // Padding and edge margins overlap too, so the larger counts: padding 10 with a margin of
        // 4 insets the children by 10, not 14.
        leftPadding = float(std::max(padding->get_left(), leftMarginMin));
        rightPadding = float(std::max(padding->get_right(), rightMarginMin));
    }
    else
    {
        // Here the edge margins are not part of the width but become the group's own margin.
        // SetHorizontal reads them back to place the children of an empty-style group.
        m_Margin->set_left(leftMarginMin);
        m_Margin->set_right(rightMarginMin);
    }
    // The children can push the group past a given size. With Width(100), children needing 102 and
    // padding of 10 on each side, the minimum becomes 122, and the maximum is raised to match
    // below. Only a fixed width in the style overrides this.
    minWidth = std::max(minWidth, childMinWidth + leftPadding + rightPadding);
    // With no maximum given, the group can grow if it, its style or any child can, so the weights
    // add up and pass to the parent. A given maximum drops them all.
    if (maxWidth == 0.0f)
    {
        stretchWidth = GUILayoutWrappingAdd(stretchWidth,
                                            GUILayoutWrappingAdd(stretchableCountX, style->get_stretchWidth() ? 1 : 0));
        maxWidth = childMaxWidth + leftPadding + rightPadding;
    }
    else
    {
        stretchWidth = 0;
    }
    maxWidth = std::max(maxWidth, minWidth);
    if (float fixedWidth = style->get_fixedWidth(); fixedWidth != 0.0f)
    {
        maxWidth = minWidth = fixedWidth;
        stretchWidth = 0;
    }
}

// Hands the width out to the children. It reads the child totals and each child's limits, so
// CalcWidth must have run on this group since its children were recorded.
void GUILayoutGroup::SetHorizontal(float x, float width)
{
    GUIStyle* space = SpaceStyleOfPass();
    GUILayoutEntry::SetHorizontal(x, width);
    qv::Ref<GUIStyle> style = get_style();
    qv::Ref<RectOffset> padding = style->get_padding();
    // Done after the group's own rectangle is stored: that one stays in the parent's coordinates
    // while the children count from 0.
    if (resetCoords)
        x = 0;
    int32_t count = entries->Count();
    GUILayoutEntryList& items = *entries;
    bool emptyStyle = style.get() == GUIStyle::get_none().get();
    if (isVertical)
    {
        if (!emptyStyle)
        {
            int32_t padLeft = padding->get_left();
            int32_t padRight = padding->get_right();
            for (int32_t i = 0; i < count; ++i)
            {
                qv::Ref<GUILayoutEntry> child = items[i];
                LayoutSides m = ReadLeftRight(child);
                float leftMar = float(std::max(m.lo, padLeft));
                float childX = x + leftMar;
                float childW = width - float(std::max(m.hi, padRight)) - leftMar;
                // In a vertical group the weight does not matter on this axis, only whether it is
                // nonzero. A stretching child fills the column; another is held to its limits, so
                // with 180 available and a maximum of 80 it gets 80 and stays at the left.
                if (child->stretchWidth != 0)
                    child->SetHorizontal(childX, childW);
                else
                    child->SetHorizontal(childX, GUILayoutClamp(childW, child->minWidth, child->maxWidth));
            }
        }
        else
        {
            // Undoes the reduction made in CalcWidth, widening the column by the shared edge
            // margins so that each child can apply its own in full. For x 50, width 102 and
            // margins 4 and 4, the base is 46 and 110; a child with margins 10 and 10 lands at 56
            // with a width of 90.
            float baseX = x - float(m_Margin->get_left());
            float baseW = width + float(m_Margin->get_horizontal());
            for (int32_t i = 0; i < count; ++i)
            {
                qv::Ref<GUILayoutEntry> child = items[i];
                LayoutSides m = ReadLeftRight(child);
                float childX = baseX + float(m.lo);
                float childW = baseW - float(m.Sum());
                if (child->stretchWidth != 0)
                    child->SetHorizontal(childX, childW);
                else
                    child->SetHorizontal(childX, GUILayoutClamp(childW, child->minWidth, child->maxWidth));
            }
        }
        return;
    }
    if (!emptyStyle)
    {
        float leftMar = float(padding->get_left());
        float rightMar = float(padding->get_right());
        // An empty group reaches this point, so the first and last child may only be read when
        // there is one.
        if (count != 0)
        {
            leftMar = std::max(leftMar, float(ReadLeftRight(items[0]).lo));
            rightMar = std::max(rightMar, float(ReadLeftRight(items[count - 1]).hi));
        }
        x += leftMar;
        width -= rightMar + leftMar;
    }
    float avail = width - spacing * float(count - 1);
    float t = 0;
    // Places all children at the same fraction between minimum and maximum. Children of 50 to 100
    // and 30 to 30 total 80 to 130; with 120 available t is 40 / 50 = 0.8, giving 90 and 30. Below
    // the total minimum t is 0 and the children overflow the group. Equal totals skip the division
    // by zero.
    if (childMinWidth != childMaxWidth)
        t = GUILayoutClamp((avail - childMinWidth) / (childMaxWidth - childMinWidth), 0.0f, 1.0f);
    // Space beyond the total maximum goes to stretching children by weight: with 200 available,
    // 130 used and weights 1 and 1, each gains 35. If nothing stretches, the rest stays empty at
    // the end of the row.
    float perStretch = 0;
    if (avail > childMaxWidth && stretchableCountX > 0)
        perStretch = (avail - childMaxWidth) / float(stretchableCountX);
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<GUILayoutEntry> child = items[i];
        float w = child->minWidth + (child->maxWidth - child->minWidth) * t;
        w += perStretch * float(child->stretchWidth);
        if (!IsSpaceEntry(child, space))
        {
            LayoutSides m = ReadLeftRight(child);
            int32_t ownMargin = m.lo;
            if (first)
            {
                ownMargin = 0;
                first = false;
            }
            x += float(std::max(lastMargin, ownMargin));
            lastMargin = m.hi;
        }
        // Only the child's copy is rounded. x goes on accumulating the exact width, so rounding
        // errors do not add up along the row.
        child->SetHorizontal(GUILayoutRound(x), GUILayoutRound(w));
        x += w + spacing;
    }
}

// Works as CalcWidth does with the axes exchanged: a vertical group now adds its children up and a
// horizontal one takes the tallest. It fills the child height totals and stretchableCountY for
// SetVertical.
void GUILayoutGroup::CalcHeight()
{
    GUIStyle* space = SpaceStyleOfPass();
    int32_t count = entries->Count();
    qv::Ref<GUIStyle> style = get_style();
    if (count == 0)
    {
        maxHeight = minHeight = float(style->get_padding()->get_vertical());
        return;
    }
    int32_t topMarginMin = 0;
    int32_t bottomMarginMin = 0;
    childMinHeight = 0;
    childMaxHeight = 0;
    stretchableCountY = 0;
    bool first = true;
    GUILayoutEntryList& items = *entries;
    if (isVertical)
    {
        int32_t lastMargin = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            qv::Ref<GUILayoutEntry> child = items[i];
            child->CalcHeight();
            LayoutSides m = ReadTopBottom(child);
            if (!IsSpaceEntry(child, space))
            {
                int32_t margin;
                if (first)
                {
                    margin = 0;
                    first = false;
                }
                else
                {
                    margin = std::max(lastMargin, m.lo);
                }
                // Two buttons 20 high with margins of 4 above and below, at spacing 0, total 20 +
                // 4 + 20 = 44. The outer two margins are left for the edge step after the loop.
                childMinHeight += child->minHeight + spacing + float(margin);
                childMaxHeight += child->maxHeight + spacing + float(margin);
                lastMargin = m.hi;
            }
            else
            {
                childMinHeight += child->minHeight;
                childMaxHeight += child->maxHeight;
            }
            stretchableCountY = GUILayoutWrappingAdd(stretchableCountY, child->stretchHeight);
        }
        childMinHeight -= spacing;
        childMaxHeight -= spacing;
        // Count is nonzero here, so the first entry exists. These edge margins are weighed against
        // the padding below: with padding 2 and margins 4, the 44 of the two buttons grows to 44 +
        // 4 + 4 = 52.
        topMarginMin = ReadTopBottom(items[0]).lo;
        bottomMarginMin = lastMargin;
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
        {
            qv::Ref<GUILayoutEntry> child = items[i];
            child->CalcHeight();
            LayoutSides m = ReadTopBottom(child);
            if (!IsSpaceEntry(child, space))
            {
                if (first)
                {
                    topMarginMin = m.lo;
                    bottomMarginMin = m.hi;
                    first = false;
                }
                else
                {
                    topMarginMin = std::min(m.lo, topMarginMin);
                    bottomMarginMin = std::min(m.hi, bottomMarginMin);
                }
                childMinHeight = std::max(child->minHeight, childMinHeight);
                childMaxHeight = std::max(child->maxHeight, childMaxHeight);
            }
            stretchableCountY = GUILayoutWrappingAdd(stretchableCountY, child->stretchHeight);
        }
    }
    float topPadding = 0;
    float bottomPadding = 0;
    if (style.get() != GUIStyle::get_none().get() || widthOptionGiven)
    {
        qv::Ref<RectOffset> padding = style->get_padding();
        topPadding = float(std::max(padding->get_top(), topMarginMin));
        bottomPadding = float(std::max(padding->get_bottom(), bottomMarginMin));
    }
    else
    {
        m_Margin->set_top(topMarginMin);
        m_Margin->set_bottom(bottomMarginMin);
    }
    minHeight = std::max(minHeight, childMinHeight + topPadding + bottomPadding);
    // The zero test means the same as for widths: height is derived from the children only while
    // no maximum was given, and a second run without Reconstruct would find the first run's result
    // here and drop the stretch.
    if (maxHeight == 0.0f)
    {
        stretchHeight = GUILayoutWrappingAdd(
            stretchHeight, GUILayoutWrappingAdd(stretchableCountY, style->get_stretchHeight() ? 1 : 0));
        maxHeight = childMaxHeight + topPadding + bottomPadding;
    }
    else
    {
        stretchHeight = 0;
    }
    maxHeight = std::max(maxHeight, minHeight);
    if (float fixedHeight = style->get_fixedHeight(); fixedHeight != 0.0f)
    {
        maxHeight = minHeight = fixedHeight;
        stretchHeight = 0;
    }
}

// Places the children vertically, using the totals left by CalcHeight. In a horizontal group every
// child gets the full height less margins, in a vertical one they share it.
void GUILayoutGroup::SetVertical(float y, float height)
{
    GUIStyle* space = SpaceStyleOfPass();
    GUILayoutEntry::SetVertical(y, height);
    int32_t count = entries->Count();
    // Returning early lets the code below read the first and last entry without checking again.
    // The group's own rectangle is already stored by then.
    if (count == 0)
        return;
    qv::Ref<GUIStyle> style = get_style();
    qv::Ref<RectOffset> padding = style->get_padding();
    if (resetCoords)
        y = 0;
    GUILayoutEntryList& items = *entries;
    bool emptyStyle = style.get() == GUIStyle::get_none().get();
    if (!isVertical)
    {
        if (!emptyStyle)
        {
            int32_t padTop = padding->get_top();
            int32_t padBottom = padding->get_bottom();
            for (int32_t i = 0; i < count; ++i)
            {
                qv::Ref<GUILayoutEntry> child = items[i];
                LayoutSides m = ReadTopBottom(child);
                // The inset is chosen per child: one with a top margin of 12 in a group with
                // padding 5 starts at 12, while its neighbour with margin 2 starts at 5.
                float topMar = float(std::max(m.lo, padTop));
                float childY = y + topMar;
                float childH = height - float(std::max(m.hi, padBottom)) - topMar;
                if (child->stretchHeight != 0)
                    child->SetVertical(childY, childH);
                else
                    child->SetVertical(childY, GUILayoutClamp(childH, child->minHeight, child->maxHeight));
            }
        }
        else
        {
            // m_Margin holds the smallest top and bottom margins found by CalcHeight, so adding a
            // child's own margin to this base cannot place it above the group's top edge.
            float baseY = y - float(m_Margin->get_top());
            float baseH = height + float(m_Margin->get_vertical());
            for (int32_t i = 0; i < count; ++i)
            {
                qv::Ref<GUILayoutEntry> child = items[i];
                LayoutSides m = ReadTopBottom(child);
                float childY = baseY + float(m.lo);
                float childH = baseH - float(m.Sum());
                if (child->stretchHeight != 0)
                    child->SetVertical(childY, childH);
                else
                    child->SetVertical(childY, GUILayoutClamp(childH, child->minHeight, child->maxHeight));
            }
        }
        return;
    }
    if (!emptyStyle)
    {
        float topMar = float(padding->get_top());
        float bottomMar = float(padding->get_bottom());
        // The outermost children decide the edges in a column, matching how CalcHeight sized it.
        // For the 52 high group with two buttons of 20, y moves by 4 and 44 remain; the first
        // button starts at 4 and the second at 4 + 20 + 4 = 28.
        topMar = std::max(topMar, float(ReadTopBottom(items[0]).lo));
        bottomMar = std::max(bottomMar, float(ReadTopBottom(items[count - 1]).hi));
        y += topMar;
        height -= bottomMar + topMar;
    }
    float avail = height - spacing * float(count - 1);
    float t = 0;
    // Same sharing as in the row: first up to the maximum by a common fraction, then the surplus
    // by stretchHeight.
    if (childMinHeight != childMaxHeight)
        t = GUILayoutClamp((avail - childMinHeight) / (childMaxHeight - childMinHeight), 0.0f, 1.0f);
    float perStretch = 0;
    if (avail > childMaxHeight && stretchableCountY > 0)
        perStretch = (avail - childMaxHeight) / float(stretchableCountY);
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<GUILayoutEntry> child = items[i];
        float h = child->minHeight + (child->maxHeight - child->minHeight) * t;
        h += perStretch * float(child->stretchHeight);
        if (!IsSpaceEntry(child, space))
        {
            LayoutSides m = ReadTopBottom(child);
            int32_t ownMargin = m.lo;
            if (first)
            {
                ownMargin = 0;
                first = false;
            }
            // A space does not come through here, so the margin of the last ordinary child is
            // still pending when the next one is placed after it.
            y += float(std::max(lastMargin, ownMargin));
            lastMargin = m.hi;
        }
        child->SetVertical(GUILayoutRound(y), GUILayoutRound(h));
        y += h + spacing;
    }
}

qv::Ref<System::String> GUILayoutGroup::ToString()
{
    std::string text = GUILayoutEntry::ToString()->ToUtf8();
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), " [childMinHeight %g] {\n", double(childMinHeight));
    text += buffer;
    // The indentation is shared state on the class, not a parameter: nested ToString calls read it
    // for their own line, so it must be put back after the children and before the closing brace
    // is written.
    int32_t& indent = S().indent;
    indent += 4;
    int32_t count = entries->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        text += (*entries)[i]->ToString()->ToUtf8();
        text += "\n";
    }
    indent -= 4;
    text += std::string(size_t(std::max(indent, 0)), ' ');
    text += "}";
    return System::String::FromUtf8(text);
}
} // namespace TarvoEngine
