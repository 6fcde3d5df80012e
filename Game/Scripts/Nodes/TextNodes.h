#pragma once
// The two text nodes. "Show Message Box" hands its text to the HUD's message box with a dismissal
// callback and raises Finished once per dismissed box (nothing without subscribers); In returns at
// once. "Show Text" shows one line of a list through the text-line display, in order or at random
// (never the line just shown), for 2 s unless the duration is overridden (0: until replaced); an
// empty list lets the line fade out and keeps the position. The index of a one-line list stays 0,
// and an index the list has outgrown starts again at 0. A missing HUD or display, or a null list,
// raises NullReferenceException.
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
#define GAME_SHOW_TEXT_NODE_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, Finished, )
class ShowTextNode final : public OutNode
{
    QV_CLASS(ShowTextNode, OutNode)
    GAME_NODE_HANDLER
    QV_FIELDS(ShowTextNode, GAME_SHOW_TEXT_NODE_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    void In(qv::Ref<System::String> text, float delay, int32_t position);

  private:
    void OnDismissed();
};
#undef GAME_SHOW_TEXT_NODE_FIELDS

using TextLineList = System::Collections::Generic::List<qv::Ref<System::String>>;

#define GAME_SHOW_TEXT_LINES_NODE_FIELDS(F) F(private_nonserialized, int32_t, lineIndex, 0)
class ShowTextLinesNode final : public OutNode
{
    QV_CLASS(ShowTextLinesNode, OutNode)
    QV_FIELDS(ShowTextLinesNode, GAME_SHOW_TEXT_LINES_NODE_FIELDS)
  public:
    static constexpr float kDefaultDuration = 2.0f;
    void In(qv::Ref<TextLineList> text, bool randomise, bool overrideDuration, float duration, bool monologue);
    int32_t get_LineIndex() const { return lineIndex; }
};
#undef GAME_SHOW_TEXT_LINES_NODE_FIELDS
} // namespace Game
