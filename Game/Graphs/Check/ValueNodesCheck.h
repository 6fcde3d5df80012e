#pragma once
// The value nodes check's scene side. CheckTouchEvent raises OnTouchBegan once for each touch that
// begins (polled in Update), so a check graph can act on a tap without a touch receiver.
// BallHeightCheck, on the pushed ball, counts the fixed steps after the first touch began and logs
// its height before the first and after the 30th, through the graph runtime's information log.
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"

namespace Game
{
#define GAME_CHECK_TOUCH_EVENT_FIELDS(F) F(private_nonserialized, qv::Ref<GraphEventHandler>, OnTouchBegan, )
class CheckTouchEvent final : public EventNode
{
    QV_CLASS(CheckTouchEvent, EventNode)
    QV_FIELDS(CheckTouchEvent, GAME_CHECK_TOUCH_EVENT_FIELDS)
  public:
    QV_EVENT_ACCESSORS(OnTouchBegan, GraphEventHandler)
    void Update();
};
#undef GAME_CHECK_TOUCH_EVENT_FIELDS

#define GAME_BALL_HEIGHT_CHECK_FIELDS(F)                                                                               \
    F(public, int32_t, steps, 30)                                                                                      \
    F(private_nonserialized, bool, m_Armed, )                                                                          \
    F(private_nonserialized, int32_t, m_Counted, )
class BallHeightCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(BallHeightCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(BallHeightCheck, GAME_BALL_HEIGHT_CHECK_FIELDS)
  public:
    void Update();
    void FixedUpdate();
};
#undef GAME_BALL_HEIGHT_CHECK_FIELDS
} // namespace Game
