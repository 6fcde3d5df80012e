/*
 * Picks which of a style's eight states to show, finds the font it writes with, and measures its
 * content. Measuring runs through one path: GetFont supplies a font, GetGenerator turns the
 * content into laid-out text with a wrap width, and the size and cursor methods read that result,
 * then add or remove padding and offsets. CalcMinMaxWidth asks the text module directly instead,
 * since it needs the unwrapped width. The two fallback fonts are shared by all styles as instance
 * IDs. Without a text module or a font, text measures as zero.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingInterfaces.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>

namespace
{
// An instance ID rather than a pointer, so a font that is gone fails to resolve in GetFont and the
// next fallback is tried.
int32_t g_GUIDefaultFont = 0;
// Filled in by GetFont after it has loaded the built-in font; 0 makes it ask the resource manager
// again.
int32_t g_GUIBuiltinFont = 0;

bool HasBackground(const GUIStyleState& s)
{
    // Tests the resolved texture, not the ID: a state whose ID no longer resolves counts as having
    // no background.
    return GetGUIStyleBackground(s) != nullptr;
}

Vector2f ImageSize(const GUIContent& content)
{
    // A missing image measures 0 x 0, which callers use as the sign that there is no image to make
    // room for.
    const Texture* image = PPtr<Texture>(content.image).Dereference();
    return image != nullptr
               ? Vector2f(static_cast<float>(image->GetDataWidth()), static_cast<float>(image->GetDataHeight()))
               : Vector2f(0, 0);
}

float TextScale(const GUIState& state)
{
    // Outside any clip the factor is 1. With 2 pixels per point and a clip scale of 1.5, text is
    // generated at scale 3.
    const float top = state.clip.entries.empty() ? 1.0f : state.clip.entries.back().textScale;
    return state.pixelsPerPoint * top;
}
} // namespace

void SetGUIDefaultFont(int32_t fontInstanceID)
{
    g_GUIDefaultFont = fontInstanceID;
}

int32_t GetGUIDefaultFont()
{
    return g_GUIDefaultFont;
}

void ForgetGUIBuiltinFont()
{
    g_GUIBuiltinFont = 0;
}

// Values too high are not clamped to the nearest end: 9 and -1 both become 0.
void GUIStyle::SetAlignment(int32_t value, bool fromFile)
{
    if (value < 0 || value > 8)
    {
        if (fromFile)
            WarningString("GUIStyle alignment outside 0..8 becomes upper left");
        value = 0;
    }
    alignment = value;
}

const GUIStyleState& GUIStyle::GetStyleState(const GUIState& state, bool isHover, bool isActive, bool on,
                                             bool hasKeyboardFocus) const
{
    // The shared flag also gates the active state below, because that one requires hover.
    const bool hover = isHover && state.shared != nullptr && state.shared->hoverAllowed != 0;
    // The "on" states repeat the order of the plain ones four places later, so one offset serves
    // both: on and hovered gives 4 + 1 = 5, kGUIStyleOnHover.
    const int base = on ? kGUIStyleOnNormal : kGUIStyleNormal;
    const GUIStyleState& h = states[base + kGUIStyleHover];
    const GUIStyleState& a = states[base + kGUIStyleActive];
    const GUIStyleState& f = states[base + kGUIStyleFocused];
    const GUIStyleState* c = hover && HasBackground(h) ? &h : nullptr;
    // Focus outranks hover. A focused control without a focused background borrows the hover one
    // even when the pointer is elsewhere.
    if (hasKeyboardFocus)
    {
        if (HasBackground(f))
            c = &f;
        else if (HasBackground(h))
            c = &h;
    }
    // Tested last so that a pressed control looks pressed even while it has focus.
    if (hover && isActive && HasBackground(a))
        c = &a;
    const bool disabled = state.enabled == 0;
    if (!on)
    {
        if (disabled)
            c = &states[kGUIStyleNormal];
        return c != nullptr && HasBackground(*c) ? *c : states[kGUIStyleNormal];
    }
    // The "on" look falls back in two steps: to on-normal, then to plain normal if on-normal has
    // no background either. The text colour comes from whichever state wins, so a state that sets
    // only a text colour is never chosen over normal.
    if (disabled || c == nullptr || !HasBackground(*c))
        c = &states[kGUIStyleOnNormal];
    return HasBackground(*c) ? *c : states[kGUIStyleNormal];
}

Texture* GetGUIStyleBackground(const GUIStyleState& state)
{
    // Most repaints draw one style's background after another: the last one found is kept.
    static RememberedPPtr<Texture> s_Last;
    // An ID of 0 returns before the look-up, so styles without a background leave the remembered
    // texture in place.
    return state.background != 0 ? s_Last.Dereference(state.background) : nullptr;
}

Font* GUIStyle::GetFont() const
{
    // The font of the last style asked, and the two fallbacks, kept between calls.
    static RememberedPPtr<Font> s_Own, s_Default, s_Builtin;
    // The order is the style's own font, the process default, the remembered built-in font, then a
    // load. An ID that does not resolve falls through to the next.
    if (Font* own = font != 0 ? s_Own.Dereference(font) : nullptr)
        return own;
    if (Font* fallback = g_GUIDefaultFont != 0 ? s_Default.Dereference(g_GUIDefaultFont) : nullptr)
        return fallback;
    if (Font* builtin = g_GUIBuiltinFont != 0 ? s_Builtin.Dereference(g_GUIBuiltinFont) : nullptr)
        return builtin;
    // Before the built-in resources are initialized this gives null. The failure is not
    // remembered, so a later call tries again.
    Font* builtin =
        AreBuiltinResourcesInitialized() ? GetBuiltinResourceManager().GetResource<Font>("Arial.ttf") : nullptr;
    if (builtin == nullptr)
    {
        ErrorString("Couldn't load default font or font material!");
        return nullptr;
    }
    g_GUIBuiltinFont = builtin->GetInstanceID();
    return builtin;
}

float GUIStyle::GetLineHeight() const
{
    const Font* f = GetFont();
    if (f == nullptr)
        return 0.0f;
    // Line spacing belongs to the font's own size and is scaled to the style's: spacing 16 at font
    // size 14 gives 32 for a style size of 28. A size of 0 on either side means no scaling, which
    // also avoids dividing by zero.
    if (fontSize != 0 && f->m_FontSize != 0)
        return static_cast<float>(std::min(fontSize, 500)) * f->m_LineSpacing / static_cast<float>(f->m_FontSize);
    return f->m_LineSpacing;
}

TextMeshGenerator* GUIStyle::GetGenerator(const GUIState& state, const Rectf& rect, const GUIContent& content) const
{
    // Measuring callers use this overload, where the normal state's colour will do; drawing passes
    // the colour of the state it chose to the other one.
    ColorRGBAf c = states[kGUIStyleNormal].textColor;
    for (int i = 0; i < 4; ++i)
        c[i] *= state.color[i] * state.contentColor[i];
    if (state.enabled == 0)
        c.a *= 0.5f;
    return GetGenerator(state, rect, content, c);
}

TextMeshGenerator* GUIStyle::GetGenerator(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                          const ColorRGBAf& textColor) const
{
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    if (module == nullptr)
        return nullptr;
    const Rectf r = Padding().Shrink(rect);
    float wrapWidth = 0.0f;
    if (wordWrap != 0)
    {
        if (imagePosition == kImageOnly)
            return nullptr;
        // Text wraps inside the padding, and beside a left image it gets only what the image
        // leaves. The image is shrunk to fit but never enlarged: 64 x 32 in a 200 x 20 area scales
        // by 20 / 32 = 0.625 to 40 wide, leaving 160 for text.
        wrapWidth = r.width;
        const Vector2f image = ImageSize(content);
        if (imagePosition == kImageLeft && image.x > 0 && image.y > 0)
            wrapWidth -=
                std::floor(image.x * std::clamp(std::min(r.height / image.y, r.width / image.x), 0.0f, 1.0f) + 0.5f);
    }
    Font* f = GetFont();
    if (f == nullptr)
        return nullptr;
    return module->GetGenerator(content.text, f, alignment, kTextAlignmentFromAnchor, richText != 0, true,
                                textColor.ToColorRGBA32(), wrapWidth, 16.0f, 1.0f, TextScale(state), fontSize,
                                fontStyle);
}

Vector2f GUIStyle::CalcSizeWithConstraints(const GUIState& state, const GUIContent& content, Vector2f maxSize) const
{
    // With both sides fixed the content cannot change the answer, so no text is generated.
    if (fixedWidth != 0.0f && fixedHeight != 0.0f)
        return Vector2f(fixedWidth, fixedHeight);
    Vector2f t(0, 0);
    if (content.text.length != 0 && imagePosition != kImageOnly)
        if (const TextMeshGenerator* g = GetGenerator(state, Rectf{}, content))
            t = Vector2f(g->bounds.width, g->bounds.height);
    const Vector2f i = imagePosition != kTextOnly ? ImageSize(content) : Vector2f(0, 0);
    // A limit of 0 or less means that side is unlimited; each test below checks for it first.
    const float cw = maxSize.x, ch = maxSize.y;
    Vector2f size(0, 0);
    switch (imagePosition)
    {
    case kImageLeft:
    {
        float iw = i.x, ih = i.y;
        if (i.x > 0)
        {
            if (ch > 0 && i.y > ch)
            {
                // When both limits are exceeded, the smaller ratio decides which side the image is
                // fitted to.
                if (cw > 0 && t.x + i.x > cw && cw / i.x <= ch / i.y)
                {
                    iw = cw - t.x;
                    ih = i.y * iw / i.x;
                }
                else
                {
                    // Keeps the proportions: a 100 x 50 image under a height limit of 25 becomes
                    // 50 x 25.
                    iw = i.x * ch / i.y;
                    ih = ch;
                }
            }
            else if (cw > 0 && cw < t.x + i.x)
            {
                // The text keeps its width and the image takes the rest: with 60 of text and a
                // limit of 120, a 100 x 50 image becomes 60 x 30.
                iw = cw - t.x;
                ih = i.y * iw / i.x;
            }
        }
        size = Vector2f(t.x + iw, std::max(ih, t.y));
        break;
    }
    case kImageAbove:
    {
        float iw = i.x, ih = i.y;
        if (i.y > 0)
        {
            if (ch > 0 && t.y + i.y > ch)
            {
                if (cw > 0 && i.x > cw && cw / i.x <= ch / i.y)
                {
                    iw = cw;
                    ih = i.y * cw / i.x;
                }
                else
                {
                    // The image gets the height the text leaves: with 20 of text and a limit of
                    // 60, a 100 x 80 image becomes 50 x 40.
                    iw = i.x * (ch - t.y) / i.y;
                    ih = ch - t.y;
                }
            }
            else if (cw > 0 && cw < t.x)
            {
                iw = cw;
                ih = i.y * cw / i.x;
            }
        }
        size = Vector2f(std::max(iw, t.x), t.y + ih);
        break;
    }
    case kImageOnly:
        size = i;
        break;
    case kTextOnly:
        size = t;
        break;
    default:
        break;
    }
    // Empty content still takes one line of height, so an empty text field does not collapse to
    // its padding.
    if (imagePosition != kImageOnly && i.x <= 0 && i.y <= 0 && t.x <= 0 && t.y <= 0)
        size.y = GetLineHeight();
    const RectOffset& p = Padding();
    // Fixed sizes already include the padding; only measured sizes have it added.
    return Vector2f(fixedWidth != 0.0f ? fixedWidth : size.x + static_cast<float>(p.Horizontal()),
                    fixedHeight != 0.0f ? fixedHeight : size.y + static_cast<float>(p.Vertical()));
}

Vector2f GUIStyle::CalcSize(const GUIState& state, const GUIContent& content) const
{
    return CalcSizeWithConstraints(state, content, Vector2f(0, 0));
}

float GUIStyle::CalcHeight(const GUIState& state, const GUIContent& content, float width) const
{
    if (fixedHeight != 0.0f)
        return fixedHeight;
    // The image counts at its full height here, whatever the width given.
    const float ih = ImageSize(content).y;
    // The height of 1000 matters only to wrapped text beside a left image, where it lets the width
    // decide the image's scale unless the image is very tall.
    const TextMeshGenerator* g = GetGenerator(state, Rectf{0, 0, width, 1000}, content);
    const float th = g != nullptr ? g->bounds.height : 0.0f;
    float h = 0.0f;
    switch (imagePosition)
    {
    case kImageLeft:
        h = std::max(ih, th);
        break;
    case kImageAbove:
        h = ih + th;
        break;
    case kImageOnly:
        h = ih;
        break;
    case kTextOnly:
        h = th;
        break;
    default:
        break;
    }
    return h + static_cast<float>(Padding().Vertical());
}

void GUIStyle::CalcMinMaxWidth(const GUIState& state, const GUIContent& content, float& minWidth, float& maxWidth) const
{
    if (fixedWidth != 0.0f)
    {
        minWidth = maxWidth = fixedWidth;
        return;
    }
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    if (module == nullptr)
        return;
    float tw = 0.0f;
    // Wrap width 0 measures the text unwrapped, and the colour is arbitrary because only the
    // bounds are read. The scale is pixelsPerPoint alone, without the clip's text scale.
    if (Font* f = GetFont())
        if (const TextMeshGenerator* g = module->GetGenerator(
                content.text, f, alignment, kTextAlignmentFromAnchor, richText != 0, true,
                ColorRGBA32(255, 255, 255, 255), 0.0f, 16.0f, 1.0f, state.pixelsPerPoint, fontSize, fontStyle))
            tw = g->bounds.width;
    maxWidth = tw;
    // Wrapping text may be squeezed to 32, or to its own width if that is less. Text 120 wide with
    // a 16 wide left image and 8 of padding gives a minimum of 32 + 16 + 8 = 56 and a maximum of
    // 144.
    minWidth = wordWrap != 0 ? std::min(tw, 32.0f) : tw;
    const float iw = ImageSize(content).x;
    if (iw > 0)
    {
        if (imagePosition == kImageOnly)
            minWidth = maxWidth = iw;
        else if (imagePosition == kImageAbove)
        {
            minWidth = std::max(minWidth, iw);
            maxWidth = std::max(maxWidth, iw);
        }
        else if (imagePosition == kImageLeft)
        {
            minWidth += iw;
            maxWidth += iw;
        }
    }
    const float pad = static_cast<float>(Padding().Horizontal());
    minWidth += pad;
    maxWidth += pad;
}

Vector2f GUIStyle::GetCursorPixelPosition(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                          int index) const
{
    const TextMeshGenerator* g = GetGenerator(state, rect, content);
    if (g == nullptr)
        return Vector2f(0, 0);
    // The module needs no null check: GetGenerator returns null without one.
    const Vector2f p = GetTextRenderingModule()->GetCursorPosition(*g, Padding().Shrink(rect), index);
    return Vector2f(p.x + contentOffset.x + clipOffset.x, p.y + contentOffset.y + clipOffset.y);
}

int GUIStyle::GetCursorStringIndex(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                   Vector2f point) const
{
    const TextMeshGenerator* g = GetGenerator(state, rect, content);
    if (g == nullptr)
        return 0;
    // Takes off the same offsets that GetCursorPixelPosition adds, so the two stay inverse; change
    // them together.
    return GetTextRenderingModule()->GetCursorIndex(
        *g, Padding().Shrink(rect),
        Vector2f(point.x - contentOffset.x - clipOffset.x, point.y - contentOffset.y - clipOffset.y));
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const
{
    TextRendering::ITextRendering* module = GetTextRenderingModule();
    Font* f = GetFont();
    if (module == nullptr || f == nullptr)
        return 0;
    // The width passed in is that of the whole control, so the padding comes off before characters
    // are fitted.
    return module->GetCharactersThatFit(*f, text, fontSize, fontStyle,
                                        width - static_cast<float>(Padding().Horizontal()));
}
