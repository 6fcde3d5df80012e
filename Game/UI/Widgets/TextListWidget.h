#pragma once
// A scrolling list of paragraphs in one label (a log or chat window): each paragraph is wrapped to
// the list's width with the label's font and split into lines; the label shows as many lines as
// fit the list's height from a scroll offset the wheel changes while the list is selected. Text
// style keeps the oldest lines on top, chat style the newest at the bottom.
//
// maxEntries below 1 counts as 1 (one warning at wake-up); a label whose scale y is not a positive
// number wraps without a width limit and shows up to 100000 lines.
#include "Game/UI/Widgets/LabelWidget.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
using TextLineArray = qv::Array<qv::Ref<System::String>>;
#define GAME_TEXT_LIST_PARAGRAPH_FIELDS(F)                                                                             \
    F(public, qv::Ref<System::String>, text, ) F(public, qv::Ref<TextLineArray>, lines, )
class TextListParagraph final : public System::Object
{
    QV_CLASS(TextListParagraph, System::Object)
    QV_FIELDS(TextListParagraph, GAME_TEXT_LIST_PARAGRAPH_FIELDS)
};
#undef GAME_TEXT_LIST_PARAGRAPH_FIELDS
using ParagraphList = System::Collections::Generic::List<qv::Ref<TextListParagraph>>;

inline qv::Ref<qv::Array<char16_t>> LineFeedSeparator()
{
    qv::Ref<qv::Array<char16_t>> a = qv::Array<char16_t>::New(1);
    a->Data()[0] = u'\n';
    return a;
}

#define GAME_TEXT_LIST_WIDGET_FIELDS(F)                                                                                \
    F(public, int32_t, style, 0)                                                                                       \
    F(public, qv::Ref<LabelWidget>, textLabel, )                                                                       \
    F(public, float, maxWidth, 0.0f)                                                                                   \
    F(public, float, maxHeight, 0.0f)                                                                                  \
    F(public, int32_t, maxEntries, 50)                                                                                 \
    F(public, bool, supportScrollWheel, true)                                                                          \
    F(public, qv::Ref<qv::Array<char16_t>>, separator, LineFeedSeparator())                                            \
    F(private_nonserialized, qv::Ref<ParagraphList>, paragraphs, qv::New<ParagraphList>())                             \
    F(private_nonserialized, float, scroll, 0.0f)                                                                      \
    F(private_nonserialized, bool, selected, false)                                                                    \
    F(private_nonserialized, int32_t, totalLines, 0)
class TextListWidget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TextListWidget, TarvoEngine::GameBehaviour)
    QV_FIELDS(TextListWidget, GAME_TEXT_LIST_WIDGET_FIELDS)
  public:
    using Paragraph = TextListParagraph;
    static constexpr int32_t kText = 0, kChat = 1;
    static constexpr int32_t kUnboundedLines = 100000;

    void Clear();
    void Add(qv::Ref<System::String> text) { Add(text, true); }
    void Add(qv::Ref<System::String> text, bool updateVisible);
    void Awake();
    void OnSelect(bool isSelected) { selected = isSelected; }
    void OnScroll(float delta);
    qv::Ref<ParagraphList> get_Paragraphs() const { return paragraphs; }
    int32_t get_TotalLines() const { return totalLines; }
    float get_Scroll() const { return scroll; }

  private:
    // The label's scale y when it is a positive number, else 0 (no limit).
    float LabelScaleY() const;
    void UpdateVisibleText();
};
#undef GAME_TEXT_LIST_WIDGET_FIELDS
} // namespace Game
