#pragma once
// The ambient and animation-stop nodes and the swap-box and tarot-card relays. The mood nodes hand
// the name to the music manager (an unknown mood is asserted and keeps the current one; the
// stopping form then silences every other playing mood); none there raises NullReferenceException.
// "Stop Saved Animation" has each live target's animation saver drop its record of the clip before
// the clip stops, so a restored level does not replay it; a dead target warns (graph log, level 1)
// and the rest are still handled. The relays bind to their own object's puzzle item at Start (none:
// one assertion and warning naming the object, and the relay never fires) and re-raise its event,
// with themselves as the sender, only when a graph listens.
#include "Game/VisualScripting/Nodes/AnimationPlaybackNodes.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"

namespace Game
{
class SwitchAmbientMoodNode final : public LogicNode
{
    QV_CLASS(SwitchAmbientMoodNode, LogicNode)
  public:
    SwitchAmbientMoodNode() = default;
    void In(qv::Ref<System::String> ambientName);
    bool get_Out() const { return true; }
};

class StopAndFadeInAmbientNode final : public LogicNode
{
    QV_CLASS(StopAndFadeInAmbientNode, LogicNode)
  public:
    StopAndFadeInAmbientNode() = default;
    void In(qv::Ref<System::String> ambientName);
};

class StopSavedAnimationNode final : public OutNode
{
    QV_CLASS(StopSavedAnimationNode, OutNode)
    // Declared for the designer's sake; nothing raises it.
    GAME_NODE_HANDLER
  public:
    StopSavedAnimationNode() = default;
    // A null array raises NullReferenceException; a live target without an animation component is
    // asserted and warned about, naming it.
    void In(qv::Ref<AnimationTargets> targets, qv::Ref<System::String> animation);
};

#define GAME_SWAP_BOXES_EVENT_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, OnSwapBoxes, )
class SwapBoxesEvent final : public EventNode
{
    QV_CLASS(SwapBoxesEvent, EventNode)
    GAME_NODE_HANDLER
    QV_FIELDS(SwapBoxesEvent, GAME_SWAP_BOXES_EVENT_FIELDS)
    GAME_NODE_EVENT(OnSwapBoxes)
  public:
    void Start();
    void OnBoxesSwapped(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_SWAP_BOXES_EVENT_FIELDS

#define GAME_TAROT_CARD_PLACED_EVENT_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, OnCardPlaced, )
class TarotCardPlacedEvent final : public EventNode
{
    QV_CLASS(TarotCardPlacedEvent, EventNode)
    GAME_NODE_HANDLER
    QV_FIELDS(TarotCardPlacedEvent, GAME_TAROT_CARD_PLACED_EVENT_FIELDS)
    GAME_NODE_EVENT(OnCardPlaced)
  public:
    void Start();
    void OnItemCardPlaced(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_TAROT_CARD_PLACED_EVENT_FIELDS

} // namespace Game
