/*
 * Keeps wrapped paragraphs and rebuilds the label's text from the lines that fit. Add wraps one
 * paragraph and recounts totalLines; UpdateVisibleText turns scroll, the height and that count
 * into a window of lines, and Clear and OnScroll end there too. scroll counts lines from the
 * oldest in text style and back from the newest in chat style. Awake takes a size that is not set
 * from the collider, so a paragraph added earlier is wrapped with maxWidth as it then stands.
 */
#include "Game/UI/Widgets/TextListWidget.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/ClassLibrary/System/Text/StringBuilder.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_NESTED_TYPE(Game::TextListParagraph, Game::TextListWidget, "Paragraph") {}
QV_DEFINE_TYPE(Game::TextListWidget, "", "TextListWidget")
{
    t.Method<&TextListWidget::Clear>("Clear");
    // The cast picks the two-argument overload, since the bare name Add fits two functions.
    t.Method<static_cast<void (TextListWidget::*)(qv::Ref<System::String>, bool)>(&TextListWidget::Add)>("Add");
    t.Method<&TextListWidget::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&TextListWidget::OnSelect>("OnSelect", qv::kMethodAttrPrivate);
    t.Method<&TextListWidget::OnScroll>("OnScroll", qv::kMethodAttrPrivate);
}

namespace Game
{
void TextListWidget::Clear()
{
    paragraphs->Clear();
    totalLines = 0;
    UpdateVisibleText();
}

float TextListWidget::LabelScaleY() const
{
    const float s = textLabel->get_transform()->get_localScale().y;
    return std::isfinite(s) && s > 0.0f ? s : 0.0f;
}

void TextListWidget::Add(qv::Ref<System::String> text, bool updateVisible)
{
    qv::Ref<Paragraph> p;
    if (paragraphs->get_Count() < std::max(1, maxEntries))
        p = qv::New<Paragraph>();
    else
    {
        // At the limit the oldest paragraph's object is reused, so a reference to it taken through
        // get_Paragraphs then shows the new entry.
        p = paragraphs->get_Item(0);
        paragraphs->RemoveAt(0);
    }
    p->text = text;
    paragraphs->Add(p);
    if (qv::IsLive(textLabel.get()) && qv::IsLive(textLabel->GetFont().get()))
    {
        const float scaleY = LabelScaleY();
        const float width = scaleY > 0.0f ? maxWidth / scaleY : 0.0f;
        // Older paragraphs keep the lines of their own Add: a later change of width, font or label
        // scale does not wrap them again.
        qv::Ref<System::String> wrapped = textLabel->GetFont()->WrapLines(
            text, width, textLabel->GetMaxLineCount(), textLabel->GetEncoding(), textLabel->GetSymbolStyle());
        p->lines = wrapped ? wrapped->Split(separator) : TextLineArray::New(0);
        // Counted afresh, because a reused paragraph took its old lines out of the list.
        totalLines = 0;
        for (int32_t i = 0; i < paragraphs->get_Count(); ++i)
            if (qv::Ref<TextLineArray> lines = paragraphs->get_Item(i)->lines; lines)
                totalLines += int32_t(lines->Length());
    }
    if (updateVisible)
        UpdateVisibleText();
}

void TextListWidget::UpdateVisibleText()
{
    if (!qv::IsLive(textLabel.get()) || !qv::IsLive(textLabel->GetFont().get()))
        return;
    const float scaleY = LabelScaleY();
    int32_t n = kUnboundedLines;
    if (maxHeight > 0.0f && scaleY > 0.0f)
        n = int32_t(std::clamp(std::floor(maxHeight / scaleY), 0.0f, float(kUnboundedLines)));
    int32_t offset = int32_t(std::nearbyint(std::clamp(scroll, 0.0f, float(kUnboundedLines))));
    // Pulls the scroll back so the window ends at the last line: with 30 lines, room for 10 and
    // scroll 25, offset and scroll become 20.
    if (n + offset > totalLines)
    {
        offset = std::max(0, totalLines - n);
        scroll = float(offset);
    }
    // Chat counts back from the newest line: with 30 lines and room for 10, scroll 0 skips 20
    // lines and scroll 20 skips none.
    if (style == kChat)
        offset = std::max(0, totalLines - n - offset);
    qv::Ref<System::Text::StringBuilder> out = qv::New<System::Text::StringBuilder>();
    int32_t shown = 0;
    for (int32_t i = 0; i < paragraphs->get_Count() && shown < n; ++i)
    {
        qv::Ref<TextLineArray> lines = paragraphs->get_Item(i)->lines;
        if (!lines)
            continue;
        for (int32_t k = 0; k < int32_t(lines->Length()) && shown < n; ++k)
        {
            if (offset > 0)
            {
                --offset;
                continue;
            }
            if (shown > 0)
                out->Append(u'\n');
            out->Append(lines->Data()[k]);
            ++shown;
        }
    }
    textLabel->SetText(out->ToString());
}

void TextListWidget::Awake()
{
    if (maxEntries < 1)
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::TextListNoEntries(), get_gameObject()->get_name()),
                        this);
    if (!qv::IsLive(textLabel.get()))
        textLabel = get_gameObject()->GetComponentInChildren<LabelWidget>();
    if (qv::IsLive(textLabel.get()))
        textLabel->SetIntProperty(0);
    qv::Ref<TarvoEngine::Collider> collider = get_gameObject()->GetComponent<TarvoEngine::Collider>();
    if (!qv::IsLive(collider.get()))
        return;
    const TarvoEngine::Vector3 size = collider->get_bounds().get_size();
    const TarvoEngine::Vector3 scale = get_transform()->get_lossyScale();
    // The bounds are in world units, so dividing by the world scale gives local ones: 300 high at
    // scale 0.5 becomes 600.
    if (maxHeight <= 0.0f && scale.y != 0.0f)
        maxHeight = size.y / scale.y;
    if (maxWidth <= 0.0f && scale.x != 0.0f)
        maxWidth = size.x / scale.x;
}

void TextListWidget::OnScroll(float delta)
{
    if (!selected || !supportScrollWheel || !std::isfinite(delta))
        return;
    // Chat flips the sign because its scroll grows towards older lines: a delta of 0.1 moves
    // either style one line towards the oldest. The upper end is limited in UpdateVisibleText.
    scroll = std::max(0.0f, scroll + delta * (style == kChat ? 10.0f : -10.0f));
    UpdateVisibleText();
}
} // namespace Game
