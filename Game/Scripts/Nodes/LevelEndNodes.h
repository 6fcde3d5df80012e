#pragma once
// The locked-touch event component and the two level-end action nodes. The event relays each
// locked touch of the puzzle item on its own object to the graphs (bound at its own Start; without
// an item it asserts, then fails with NullReferenceException there, so it never fires). The level
// ends go to the game controller's instance (none: NullReferenceException); the demo form ends the
// level only for the end point the demo build stored (2 when none is stored).
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"

namespace Game
{
#define GAME_LOCKED_TOUCH_EVENT_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, OnLockedTouch, )
class LockedTouchEvent final : public EventNode
{
    QV_CLASS(LockedTouchEvent, EventNode)
    GAME_NODE_HANDLER
    QV_FIELDS(LockedTouchEvent, GAME_LOCKED_TOUCH_EVENT_FIELDS)
    GAME_NODE_EVENT(OnLockedTouch)
  public:
    void Start();
    // The item's arguments are not passed on: the graphs hear this component and empty arguments.
    void OnItemLockedTouch(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_LOCKED_TOUCH_EVENT_FIELDS

class LevelCompleteNode final : public OutNode
{
    QV_CLASS(LevelCompleteNode, OutNode)
  public:
    LevelCompleteNode() = default;
    void In();
};

class LevelCompleteDemoNode final : public OutNode
{
    QV_CLASS(LevelCompleteDemoNode, OutNode)
  public:
    static constexpr int32_t kDefaultEndPoint = 2;
    LevelCompleteDemoNode() = default;
    void In(int32_t endPoint);
};
} // namespace Game
