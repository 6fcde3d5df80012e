/*
 * Turns a label's string into wrapped, masked or shrunk text and hands it to the font as geometry;
 * a second component fills labels and sprites by key. Setters store a value and mark the label.
 * GetProcessedText and get_RelativeSize ask HasChanged and run LayoutText when needed, which
 * caches the text, its relative size and the scale it was laid out for. OnFill draws from those
 * caches. LocalizeComponent works from outside, through SetText, a text input's default text or a
 * sprite name.
 */
#include "Game/UI/Widgets/LabelWidget.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::LabelWidget, "", "LabelWidget")
{
    constexpr uint32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&LabelWidget::get_Material>("get_Material", kVirtual);
    t.Method<&LabelWidget::MarkAsChanged>("MarkAsChanged", kVirtual);
    t.Method<&LabelWidget::MakePixelPerfect>("MakePixelPerfect", kVirtual);
    t.Method<&LabelWidget::get_RelativeSize>("get_RelativeSize", kVirtual);
    t.Method<&LabelWidget::OnStart>("OnStart", kVirtual);
    t.Method<&LabelWidget::OnFill>("OnFill", kVirtual);
    t.Method<&LabelWidget::GetFont>("GetFont");
    t.Method<&LabelWidget::SetFont>("SetFont");
    t.Method<&LabelWidget::GetText>("GetText");
    t.Method<&LabelWidget::SetText>("SetText");
    t.Method<&LabelWidget::SetLineWidth>("SetLineWidth");
    t.Method<&LabelWidget::SetIntProperty>("SetIntProperty");
    t.Method<&LabelWidget::SetMaxLineCount>("SetMaxLineCount");
    t.Method<&LabelWidget::GetProcessedText>("GetProcessedText");
}
QV_DEFINE_TYPE(Game::LocalizeComponent, "", "LocalizeComponent")
{
    t.Method<&LocalizeComponent::Localize>("Localize");
    t.Method<&LocalizeComponent::Start>("Start");
    t.Method<&LocalizeComponent::OnEnable>("OnEnable");
    t.Method<&LocalizeComponent::OnLocalize>("OnLocalize");
}

namespace Game
{
using System::String;
using TarvoEngine::Color;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

namespace
{
int32_t LabelRound(float v)
{
    // In the default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
    return int32_t(std::nearbyint(v));
}
} // namespace

// textChanged keeps HasChanged true until SetChanged(false), which covers settings that have no
// last-value copy.
void LabelWidget::Mark()
{
    changed = true;
    textChanged = true;
}

void LabelWidget::SetFont(qv::Ref<WidgetFont> value)
{
    if (font.get() == value.get())
        return;
    font = value;
    Widget::set_Material(value ? value->GetMaterial() : nullptr);
    Mark();
    MarkAsChanged();
}

void LabelWidget::SetText(qv::Ref<String> value)
{
    if (String::IsNullOrEmpty(value))
    {
        // An empty text marks the label even if it was empty before, and returns ahead of the
        // shrink step.
        if (!String::IsNullOrEmpty(text))
            text = String::Empty();
        Mark();
        return;
    }
    if (String::CompareOrdinal(text, value) == 0)
        return;
    text = value;
    Mark();
    if (shrinkToFit)
        MakePixelPerfect();
}

void LabelWidget::SetLineWidth(int32_t value)
{
    if (lineWidth == value)
        return;
    lineWidth = value;
    Mark();
    if (shrinkToFit)
        MakePixelPerfect();
}

void LabelWidget::SetEncoding(bool value)
{
    if (encoding == value)
        return;
    encoding = value;
    // Colour codes and masking exclude each other: switching either on switches the other off.
    if (value)
        password = false;
    Mark();
}

void LabelWidget::SetSymbolStyle(int32_t value)
{
    if (symbolStyle == value)
        return;
    symbolStyle = value;
    Mark();
}

void LabelWidget::SetMultiLine(bool value)
{
    if (IsMultiLine() == value)
        return;
    // 0 stands for no line limit. A label limited to 3 lines already counts as multi-line and
    // keeps its 3.
    maxLineCount = value ? 0 : 1;
    if (value)
        password = false;
    Mark();
}

void LabelWidget::SetMaxLineCount(int32_t value)
{
    value = std::max(0, value);
    if (maxLineCount == value)
        return;
    maxLineCount = value;
    // A password field has exactly one line, so any other count ends the masking.
    if (value != 1)
        password = false;
    Mark();
}

void LabelWidget::SetPassword(bool value)
{
    if (password == value)
        return;
    // Switching the mask off later does not bring back the earlier line count or encoding.
    if (value)
    {
        maxLineCount = 1;
        encoding = false;
    }
    password = value;
    Mark();
}

void LabelWidget::SetShowLastPasswordChar(bool value)
{
    if (showLastPasswordChar == value)
        return;
    showLastPasswordChar = value;
    Mark();
}

void LabelWidget::SetEffectStyle(int32_t value)
{
    if (effectStyle == value)
        return;
    effectStyle = value;
    Mark();
}

void LabelWidget::SetEffectColor(float r, float g, float b, float a)
{
    const Color c{r, g, b, a};
    if (effectColor.r == c.r && effectColor.g == c.g && effectColor.b == c.b && effectColor.a == c.a)
        return;
    effectColor = c;
    // With style 0 the colour is just stored; choosing a style later marks the label anyway.
    if (effectStyle != 0)
        Mark();
}

void LabelWidget::SetEffectDistance(float x, float y)
{
    const float ddx = effectDistance.x - x, ddy = effectDistance.y - y;
    // Compares squared lengths, so a move shorter than 0.00001 is ignored.
    if (ddx * ddx + ddy * ddy < 1e-10f)
        return;
    effectDistance = Vector2{x, y};
    Mark();
}

void LabelWidget::SetShrinkToFit(bool value)
{
    if (shrinkToFit == value)
        return;
    shrinkToFit = value;
    Mark();
}

bool LabelWidget::HasChanged()
{
    // Font, symbol style, shrinkToFit and the effect's colour and distance are not compared here.
    // Code that writes those fields directly must also mark the label.
    return textChanged || String::CompareOrdinal(text, lastText) != 0 || lineWidth != lastLineWidth ||
           encoding != lastEncoding || maxLineCount != lastLineCount || password != lastPassword ||
           showLastPasswordChar != lastShowLast || effectStyle != lastEffectStyle;
}

void LabelWidget::SetChanged(bool value)
{
    if (value)
    {
        Mark();
        return;
    }
    // Takes the snapshot that HasChanged compares against.
    lastText = text;
    lastLineWidth = lineWidth;
    lastEncoding = encoding;
    lastLineCount = maxLineCount;
    lastPassword = password;
    lastShowLast = showLastPasswordChar;
    lastEffectStyle = effectStyle;
    textChanged = false;
}

qv::Ref<String> LabelWidget::GetProcessedText()
{
    const Vector3 s = get_CachedTransform()->get_localScale();
    const float dx = s.x - lastScale.x, dy = s.y - lastScale.y, dz = s.z - lastScale.z;
    // The transform can be scaled without going through a setter, so the scale is compared on each
    // read.
    if (dx * dx + dy * dy + dz * dz >= 1e-10f)
    {
        lastScale = s;
        textChanged = true;
    }
    if (font && HasChanged())
        LayoutText();
    return processedText;
}

void LabelWidget::LayoutText()
{
    if (!text)
        text = String::Empty(); // stored data may hold none
    changed = true;
    SetChanged(false);
    qv::Ref<TarvoEngine::Transform> t = get_CachedTransform();
    const float s = t->get_localScale().x;
    float scale = 0.0f;
    // A zero or NaN scale cannot be divided by. The transform gets a small valid scale and the
    // text stays empty until the next layout.
    if (s == 0.0f || std::isnan(s))
    {
        relativeSize.x = 1.0f;
        t->set_localScale(Vector3{0.01f, 0.01f, 1.0f});
        lastScale = t->get_localScale();
        processedText = String::Empty();
    }
    else
    {
        // Scale acts as the font size in local units, so lineWidth / scale is the wrap width in
        // font sizes: 200 / 20 gives 10. The absolute value lets a mirrored label wrap like a
        // normal one.
        scale = std::fabs(s);
        const int32_t nominal = font->GetNominalSize();
        const float limit = float(maxLineCount) * float(nominal);
        Vector2 size{1.0f, 1.0f};
        for (;;)
        {
            // When shrinking, unmasked text is wrapped with line count 0 so that the height test
            // below sees every line. With no line width but a line limit, the width of 100000
            // leaves the limit as the practical bound.
            if (password)
            {
                const int32_t n = text->Length();
                qv::Ref<System::Text::StringBuilder> b = qv::New<System::Text::StringBuilder>();
                const char16_t mask = String::FromUtf8(Names::kPasswordMask)->Chars()[0];
                if (showLastPasswordChar)
                {
                    if (n > 0)
                    {
                        // Five characters give four masks and the last one in clear; a single
                        // character gets no mask.
                        b->Append(mask, n - 1);
                        b->Append(text->Chars()[n - 1]);
                    }
                }
                else if (n > 0)
                    b->Append(mask, n);
                processedText = font->WrapLines(b->ToString(), float(lineWidth) / scale, maxLineCount, false, 0);
            }
            else if (lineWidth >= 1)
                processedText = font->WrapLines(text, float(lineWidth) / scale, shrinkToFit ? 0 : maxLineCount,
                                                encoding, symbolStyle);
            else if (shrinkToFit || maxLineCount < 1)
                processedText = text;
            else
                processedText = font->WrapLines(text, 100000.0f, maxLineCount, encoding, symbolStyle);
            // Empty text counts as 1 by 1, which also keeps size.x usable as a divisor below.
            size = String::IsNullOrEmpty(processedText) ? Vector2{1.0f, 1.0f}
                                                        : font->MeasureText(processedText, encoding, symbolStyle);
            relativeSize = size;
            if (!shrinkToFit)
                break;
            // For one line at nominal size 16 the limit is 16. A measured height of 2 at scale 16
            // makes 32, so 15 is tried, where the wrap width is larger and fewer lines may result.
            // Stopping at 1 ends the loop for text that never fits.
            if (maxLineCount >= 1 && scale * size.y > limit)
            {
                scale = float(LabelRound(scale - 1.0f));
                if (scale > 1.0f)
                    continue;
            }
            break;
        }
        if (shrinkToFit)
        {
            if (lineWidth >= 1 && scale * size.x > float(lineWidth) / scale)
                scale = std::min(scale, scale * (float(lineWidth) / scale) / size.x);
            scale = float(LabelRound(scale));
            t->set_localScale(Vector3{scale, scale, 1.0f});
            // Without this, the next GetProcessedText would take the label's own shrinking for an
            // outside change and lay out again.
            lastScale = t->get_localScale();
        }
    }
    // The width covers at least the whole line width: 200 at scale 20 gives 10 or more, even for a
    // short word.
    relativeSize.x = scale > 0.0f ? std::max(relativeSize.x, float(lineWidth) / scale) : std::max(relativeSize.x, 1.0f);
    relativeSize.y = std::max(relativeSize.y, 1.0f);
}

qv::Ref<TarvoEngine::Material> LabelWidget::get_Material()
{
    if (material)
        return material;
    // The font's material is fetched on first use and stored, so later calls return at the top.
    qv::Ref<TarvoEngine::Material> m = font ? font->GetMaterial() : nullptr;
    if (m)
        Widget::set_Material(m);
    return m;
}

Vector2 LabelWidget::get_RelativeSize()
{
    // LayoutText uses the font unchecked, so a label without one must not reach it.
    if (!font)
        return Vector2{1.0f, 1.0f};
    if (HasChanged())
        LayoutText();
    return relativeSize;
}

void LabelWidget::MarkAsChanged()
{
    Mark();
    Widget::MarkAsChanged();
}

void LabelWidget::MakePixelPerfect()
{
    if (!font)
    {
        Widget::MakePixelPerfect();
        return;
    }
    const float p = font->GetPixelScale();
    const float n = float(font->GetNominalSize());
    qv::Ref<TarvoEngine::Transform> t = get_CachedTransform();
    Vector3 pos = t->get_localPosition();
    // Snaps to whole pixels, rounding up only past three quarters: with p = 1, 10.3 becomes 42 >>
    // 2 = 10 and 10.8 becomes 44 >> 2 = 11.
    pos.x = p * float(int32_t(std::ceil(pos.x / p * 4.0f)) >> 2);
    pos.y = p * float(int32_t(std::ceil(pos.y / p * 4.0f)) >> 2);
    pos.z = std::nearbyint(pos.z);
    t->set_localPosition(pos);
    // Back to full size before the layout, so that text which has become shorter can grow again
    // instead of starting from the last shrunk scale.
    t->set_localScale(Vector3{p * n, p * n, 1.0f});
    if (shrinkToFit)
        LayoutText();
}

void LabelWidget::OnStart()
{
    // The old value is moved once and then zeroed, so another start does not overwrite a newer
    // line width.
    if (legacyLineWidth > 0.0f)
    {
        lineWidth = LabelRound(legacyLineWidth);
        legacyLineWidth = 0.0f;
    }
    if (!lineCountUpgraded)
    {
        maxLineCount = 1;
        lineCountUpgraded = true;
    }
    qv::Ref<TarvoEngine::Material> m = font ? font->GetMaterial() : nullptr;
    qv::Ref<TarvoEngine::Shader> shader = m ? m->get_shader() : nullptr;
    qv::Ref<String> name = shader ? shader->get_name() : nullptr;
    // Any missing link from font to shader name leaves this false.
    premultiplied = name != nullptr && name->Contains(String::FromUtf8(Names::kPremultipliedShaderMarker));
}

void LabelWidget::OnFill(qv::Ref<Vector3List> vertices, qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors)
{
    if (!font)
        return;
    qv::Ref<WidgetPanel> p = panel;
    const float panelAlpha = qv::IsLive(p.get()) ? p->get_Alpha() : 1.0f;
    Color c = colour;
    c.a *= panelAlpha;
    // Must follow the panel's fade, because the colour channels are multiplied by the final alpha.
    if (font->UsesPremultipliedAlpha())
        c = SceneUtil::PremultiplyAlpha(c);
    Color ec = effectColor;
    ec.a = effectColor.a * panelAlpha * (colour.a * panelAlpha);
    // 0 is left, 1 centre and 2 right, taken from the side the pivot is on.
    int32_t alignment = 1;
    switch (pivot)
    {
    case WidgetPivot::TopLeft:
    case WidgetPivot::Left:
    case WidgetPivot::BottomLeft:
        alignment = 0;
        break;
    case WidgetPivot::TopRight:
    case WidgetPivot::Right:
    case WidgetPivot::BottomRight:
        alignment = 2;
        break;
    default:
        break;
    }
    // Left alignment needs no width. Otherwise it is in font pixels: a relative width of 10 at
    // nominal size 16 gives 160.
    const int32_t width = alignment == 0 ? 0 : LabelRound(get_RelativeSize().x * float(font->GetNominalSize()));
    font->BuildTextGeometry(GetProcessedText(), TarvoEngine::Color32::FromColor(c), vertices, uvs, colors, encoding,
                            symbolStyle, ec, effectDistance, alignment, width, premultiplied, effectStyle);
}

void LocalizeComponent::Localize()
{
    qv::Ref<TextManager> manager = TextManager::get_IsActive() ? TextManager::get_Instance() : nullptr;
    qv::Ref<LabelWidget> label = GetComponent<LabelWidget>();
    qv::Ref<SpriteWidget> sprite = label ? nullptr : GetComponent<SpriteWidget>();
    // The key is kept, so a later language change looks up the same key and not the translated
    // text.
    if (String::IsNullOrEmpty(key) && label)
        key = label->GetText();
    qv::Ref<String> value = String::IsNullOrEmpty(key) ? String::Empty() : manager ? manager->GetText(key) : key;
    if (label)
    {
        qv::Ref<TextInputWidget> input = SceneUtil::FindInParents<TextInputWidget>(label->get_gameObject());
        // A text input's own label is filled through the input; any other label beneath that input
        // is set directly.
        if (input && input->get_Label().get() == label.get())
            input->SetDefaultText(value);
        else
            label->SetText(value);
    }
    else if (sprite)
    {
        sprite->set_SpriteName(value);
        sprite->MakePixelPerfect();
    }
    // Remembered for OnLocalize, which skips a language already applied.
    if (manager)
        language = manager->get_CurrentLanguage();
}

void LocalizeComponent::Start()
{
    started = true;
    if (TextManager::get_IsActive())
        Localize();
}

void LocalizeComponent::OnEnable()
{
    // Enabling before Start does nothing, as Start does the first pass. Later enabling localizes
    // again without comparing languages.
    if (started && TextManager::get_IsActive())
        Localize();
}

void LocalizeComponent::OnLocalize(qv::Ref<System::Object> manager)
{
    // The argument arrives as a plain object; null or another type is ignored.
    qv::Ref<TextManager> m = qv::As<TextManager>(manager);
    if (!m)
        return;
    if (String::CompareOrdinal(language, m->get_CurrentLanguage()) != 0)
        Localize();
}
} // namespace Game
