#pragma once
// The automatic layout of the immediate-mode GUI. Every rectangle request of a Layout event adds an
// entry with its size limits to the innermost open group; after the scripts' code for that event
// the width pass (CalcWidth bottom-up, SetHorizontal top-down) and then the height pass lay the
// tree out, and the later events of the frame read the rectangles back in request order
// (GetNext). The scroll group and the two sizers refine the entry and the group; the utility
// keeps one tree per script and per window. Main thread only, inside GUI passes.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Collections/Generic/QueueStack.h"
#include "Platform/Qorvex/Runtime.h"

#include <cmath>
#include <cstdint>

namespace TarvoEngine
{
// The layout's arithmetic: half-to-even rounding and a clamp whose lower bound wins when the
// bounds cross.
inline float GUILayoutRound(float v)
{
    return float(std::nearbyint(double(v)));
}
inline float GUILayoutClamp(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// Stretch weights and grid spacings are script integers: their sums and products wrap as managed
// arithmetic does instead of overflowing.
inline int32_t GUILayoutWrappingAdd(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}
inline int32_t GUILayoutWrappingMultiply(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) * uint32_t(b));
}

class GUIStyle;
class GUIContent;
class RectOffset;
class GUILayoutEntry;
class GUILayoutGroup;

} // namespace TarvoEngine

// The statics of the entry and of the utility, from GUILayoutUtility.api.
#include "Managed/TarvoEngine/GUILayoutUtility.api.h"

namespace TarvoEngine
{
// A caller's size override: floats for the sizes, int32 for the stretch weights and the spacing.
#define TARVO_GUI_LAYOUT_OPTION_FIELDS(F)                                                                              \
    F(public, GUILayoutOptionType, type, )                                                                             \
    F(public, qv::Ref<System::Object>, value, )
class GUILayoutOption final : public System::Object
{
    QV_CLASS(GUILayoutOption, System::Object)
    QV_FIELDS(GUILayoutOption, TARVO_GUI_LAYOUT_OPTION_FIELDS)
  public:
    using Type = GUILayoutOptionType;
    GUILayoutOption(Type optionType, qv::Ref<System::Object> optionValue) : GUILayoutOption()
    {
        type = optionType;
        value = optionValue;
    }
};
#undef TARVO_GUI_LAYOUT_OPTION_FIELDS

using GUILayoutOptionArray = qv::Array<qv::Ref<GUILayoutOption>>;

// One laid-out element: its limits (a maximum of 0 counts as unset in the group passes), the
// rectangle the passes assign and its stretch weights (0 fixed).
#define TARVO_GUI_LAYOUT_ENTRY_FIELDS(F)                                                                               \
    F(public, float, minWidth, )                                                                                       \
    F(public, float, maxWidth, )                                                                                       \
    F(public, float, minHeight, )                                                                                      \
    F(public, float, maxHeight, )                                                                                      \
    F(public, Rect, rect, )                                                                                            \
    F(public, int32_t, stretchWidth, )                                                                                 \
    F(public, int32_t, stretchHeight, )                                                                                \
    F(private, qv::Ref<GUIStyle>, m_Style, )
class GUILayoutEntry : public System::Object
{
    QV_CLASS(GUILayoutEntry, System::Object)
    QV_FIELDS(GUILayoutEntry, TARVO_GUI_LAYOUT_ENTRY_FIELDS)
  public:
    QV_API_TarvoEngine_GUILayoutEntry
    // A null style becomes the empty style.
    GUILayoutEntry(float minW, float maxW, float minH, float maxH, qv::Ref<GUIStyle> style);
    // The style is kept as given (null raises when its settings are read).
    GUILayoutEntry(float minW, float maxW, float minH, float maxH, qv::Ref<GUIStyle> style,
                   qv::Ref<GUILayoutOptionArray> options);
    // A dropped entry of a plain entry's class made again as the constructor with options makes a
    // new one (the layout utility recycles the previous tree's entries). Keep it in step with the
    // fields' initial values.
    void Reconstruct(float minW, float maxW, float minH, float maxH, qv::Ref<GUIStyle> style,
                     qv::Ref<GUILayoutOptionArray> options);

    qv::Ref<GUIStyle> get_style() const { return m_Style; }
    void set_style(qv::Ref<GUIStyle> value);
    // A dropped entry keeps no style alive (Reconstruct sets it again).
    void ForgetStyle() { m_Style = nullptr; }

    virtual qv::Ref<RectOffset> get_margin();
    // An entry's limits are fixed when it is made.
    virtual void CalcWidth() {}
    virtual void CalcHeight() {}
    virtual void SetHorizontal(float x, float width);
    virtual void SetVertical(float y, float height);
    virtual void ApplyStyleSettings(qv::Ref<GUIStyle> style);
    virtual void ApplyOptions(qv::Ref<GUILayoutOptionArray> options);
    qv::Ref<System::String> ToString() override;
};
#undef TARVO_GUI_LAYOUT_ENTRY_FIELDS

using GUILayoutEntryList = System::Collections::Generic::List<qv::Ref<GUILayoutEntry>>;

// Children stacked vertically or horizontally. The passes fill the children's combined extent and
// stretch sums; a group with the empty style takes its children's outer margins as its own.
// heightOptionGiven steers the width pass and widthOptionGiven the height pass.
#define TARVO_GUI_LAYOUT_GROUP_FIELDS(F)                                                                               \
    F(public, qv::Ref<GUILayoutEntryList>, entries, )                                                                  \
    F(public, bool, isVertical, true)                                                                                  \
    F(public, bool, resetCoords, )                                                                                     \
    F(public, float, spacing, )                                                                                        \
    F(public, int32_t, windowID, -1)                                                                                   \
    F(protected, int32_t, m_Cursor, )                                                                                  \
    F(protected, int32_t, stretchableCountX, 100)                                                                      \
    F(protected, int32_t, stretchableCountY, 100)                                                                      \
    F(protected, bool, heightOptionGiven, )                                                                            \
    F(protected, bool, widthOptionGiven, )                                                                             \
    F(protected, float, childMinWidth, 100)                                                                            \
    F(protected, float, childMaxWidth, 100)                                                                            \
    F(protected, float, childMinHeight, 100)                                                                           \
    F(protected, float, childMaxHeight, 100)                                                                           \
    F(private, qv::Ref<RectOffset>, m_Margin, )
class GUILayoutGroup : public GUILayoutEntry
{
    QV_CLASS(GUILayoutGroup, GUILayoutEntry)
    QV_FIELDS(GUILayoutGroup, TARVO_GUI_LAYOUT_GROUP_FIELDS)
  public:
    void Constructor();
    // A dropped group of the plain group's class made again as Constructor makes a new one, keeping
    // its list's storage and its margin object. Keep it in step with the fields' initial values.
    void Reconstruct();

    qv::Ref<RectOffset> get_margin() override { return m_Margin; }
    void ApplyOptions(qv::Ref<GUILayoutOptionArray> options) override;
    void ApplyStyleSettings(qv::Ref<GUIStyle> style) override;
    void Add(qv::Ref<GUILayoutEntry> e) { entries->Add(e); }
    void ResetCursor() { m_Cursor = 0; }
    // The next recorded entry; past the end an ArgumentException naming the index, the count and
    // the current event's type.
    qv::Ref<GUILayoutEntry> GetNext();
    void CalcWidth() override;
    void SetHorizontal(float x, float width) override;
    void CalcHeight() override;
    void SetVertical(float y, float height) override;
    qv::Ref<System::String> ToString() override;

    // The passes' results, for the scroll view and the tests.
    float GetChildMinWidth() const { return childMinWidth; }
    float GetChildMaxWidth() const { return childMaxWidth; }
    float GetChildMinHeight() const { return childMinHeight; }
    float GetChildMaxHeight() const { return childMaxHeight; }
    int32_t GetStretchableCountX() const { return stretchableCountX; }
    int32_t GetStretchableCountY() const { return stretchableCountY; }
    bool GetWidthOptionGiven() const { return widthOptionGiven; }
    bool GetHeightOptionGiven() const { return heightOptionGiven; }
    int32_t GetCursor() const { return m_Cursor; }
};
#undef TARVO_GUI_LAYOUT_GROUP_FIELDS

// The group of an automatically laid out scroll view: it measures its contents alone, asks for at
// most 32 pixels unless told otherwise, and records the contents' size (clientWidth, clientHeight).
#define TARVO_GUI_SCROLL_GROUP_FIELDS(F)                                                                               \
    F(public, float, calcMinWidth, )                                                                                   \
    F(public, float, calcMaxWidth, )                                                                                   \
    F(public, float, calcMinHeight, )                                                                                  \
    F(public, float, calcMaxHeight, )                                                                                  \
    F(public, float, clientWidth, )                                                                                    \
    F(public, float, clientHeight, )                                                                                   \
    F(public, bool, allowHorizontalScroll, true)                                                                       \
    F(public, bool, allowVerticalScroll, true)                                                                         \
    F(public, bool, needsHorizontalScrollbar, )                                                                        \
    F(public, bool, needsVerticalScrollbar, )                                                                          \
    F(public, qv::Ref<GUIStyle>, horizontalScrollbar, )                                                                \
    F(public, qv::Ref<GUIStyle>, verticalScrollbar, )
class GUIScrollGroup final : public GUILayoutGroup
{
    QV_CLASS(GUIScrollGroup, GUILayoutGroup)
    QV_FIELDS(GUIScrollGroup, TARVO_GUI_SCROLL_GROUP_FIELDS)
  public:
    void CalcWidth() override;
    void SetHorizontal(float x, float width) override;
    void CalcHeight() override;
    void SetVertical(float y, float height) override;
};
#undef TARVO_GUI_SCROLL_GROUP_FIELDS

// The entry of word-wrapping content: its width range in the width pass, its height at the width
// it was given in the height pass (unless the options fixed both heights).
#define TARVO_GUI_WORD_WRAP_SIZER_FIELDS(F)                                                                            \
    F(private, qv::Ref<GUIContent>, m_Content, )                                                                       \
    F(private, float, m_ForcedMinHeight, )                                                                             \
    F(private, float, m_ForcedMaxHeight, )
class GUIWordWrapSizer final : public GUILayoutEntry
{
    QV_CLASS(GUIWordWrapSizer, GUILayoutEntry)
    QV_FIELDS(GUIWordWrapSizer, TARVO_GUI_WORD_WRAP_SIZER_FIELDS)
  public:
    GUIWordWrapSizer(qv::Ref<GUIStyle> style, qv::Ref<GUIContent> content, qv::Ref<GUILayoutOptionArray> options);
    void CalcWidth() override;
    void CalcHeight() override;
};
#undef TARVO_GUI_WORD_WRAP_SIZER_FIELDS

// The entry of a selection grid: a per-button size range multiplied out over rows and columns.
#define TARVO_GUI_GRID_SIZER_FIELDS(F)                                                                                 \
    F(private, int32_t, m_Count, )                                                                                     \
    F(private, int32_t, m_XCount, )                                                                                    \
    F(private, float, m_MinButtonWidth, -1)                                                                            \
    F(private, float, m_MaxButtonWidth, -1)                                                                            \
    F(private, float, m_MinButtonHeight, -1)                                                                           \
    F(private, float, m_MaxButtonHeight, -1)
class GUIGridSizer final : public GUILayoutEntry
{
    QV_CLASS(GUIGridSizer, GUILayoutEntry)
    QV_FIELDS(GUIGridSizer, TARVO_GUI_GRID_SIZER_FIELDS)
  public:
    using ContentArray = qv::Array<qv::Ref<GUIContent>>;
    GUIGridSizer(qv::Ref<ContentArray> contents, int32_t xCount, qv::Ref<GUIStyle> buttonStyle,
                 qv::Ref<GUILayoutOptionArray> options);
    int32_t get_rows() const;
    // Layout: a new sizer in the current group and (0, 0, 0, 0); Used: (0, 0, 1, 1); otherwise
    // the recorded rectangle.
    static Rect GetRect(qv::Ref<ContentArray> contents, int32_t xCount, qv::Ref<GUIStyle> buttonStyle,
                        qv::Ref<GUILayoutOptionArray> options);
};
#undef TARVO_GUI_GRID_SIZER_FIELDS

// Managed name "GUILayoutUtility/LayoutCache": the layout state of one script or window. In the
// utility's `current`, topLevel follows the innermost open group.
using GUILayoutGroupStack = System::Collections::Generic::Stack<qv::Ref<GUILayoutGroup>>;
#define TARVO_GUI_LAYOUT_CACHE_FIELDS(F)                                                                               \
    F(public, qv::Ref<GUILayoutGroup>, topLevel, )                                                                     \
    F(public, qv::Ref<GUILayoutGroupStack>, layoutGroups, )                                                            \
    F(public, qv::Ref<GUILayoutGroup>, freeGroups, )
class GUILayoutUtilityLayoutCache final : public System::Object
{
    QV_CLASS(GUILayoutUtilityLayoutCache, System::Object)
    QV_FIELDS(GUILayoutUtilityLayoutCache, TARVO_GUI_LAYOUT_CACHE_FIELDS)
  public:
    void Constructor();
};
#undef TARVO_GUI_LAYOUT_CACHE_FIELDS

class GUILayoutUtility final : public System::Object
{
    QV_CLASS(GUILayoutUtility, System::Object)
  public:
    using LayoutCache = GUILayoutUtilityLayoutCache;
    using LayoutCacheTable = System::Collections::Generic::Dictionary<int32_t, qv::Ref<LayoutCache>>;
    QV_API_TarvoEngine_GUILayoutUtility static void StaticConstructorBody(Statics& s);

    static qv::Ref<LayoutCache> SelectIDList(int32_t instanceID, bool isWindow);
    static void Begin(int32_t instanceID);
    static void BeginWindow(int32_t windowID, qv::Ref<GUIStyle> style, qv::Ref<GUILayoutOptionArray> options);
    static void Layout();
    static void LayoutToScreen();
    static void LayoutFreeGroup(qv::Ref<GUILayoutGroup> toplevel);
    static void LayoutSingleGroup(qv::Ref<GUILayoutGroup> i);
    static qv::Ref<GUILayoutGroup> CreateGroupOfType(qv::Ref<System::Type> layoutType);
    static qv::Ref<GUILayoutGroup> BeginLayoutGroup(qv::Ref<GUIStyle> style, qv::Ref<GUILayoutOptionArray> options,
                                                    qv::Ref<System::Type> layoutType);
    static void EndLayoutGroup();
    static qv::Ref<GUILayoutGroup> BeginLayoutArea(qv::Ref<GUIStyle> style, qv::Ref<System::Type> layoutType);
    static Rect GetRect(qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style, qv::Ref<GUILayoutOptionArray> options);
    static Rect GetRect(float width, float height, qv::Ref<GUIStyle> style, qv::Ref<GUILayoutOptionArray> options);
    static Rect DoGetRect(qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style, qv::Ref<GUILayoutOptionArray> options);
    static Rect DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, qv::Ref<GUIStyle> style,
                          qv::Ref<GUILayoutOptionArray> options);
    // Made on first use; its stretch-width flag is cleared on every access.
    static qv::Ref<GUIStyle> get_spaceStyle();

    // The innermost open group of the selected state.
    static qv::Ref<GUILayoutGroup> CurrentTopLevel() { return S().current->topLevel; }
};
} // namespace TarvoEngine
