#pragma once
// The utility check's own node: At arms it for a frame number; its driven update stays on until
// that frame (Time.frameCount) and raises Reached there once, so a graph can act at a fixed frame.
#include "Game/VisualScripting/Runtime/LogicNode.h"

namespace Game
{
// The room's place (clear of the default data's box) and what the graph draws there: a line across
// the screen kUtilityCheckLineBelow under the camera's axis at the room's depth 0, the camera
// kUtilityCheckCameraDistance before it.
inline constexpr float kUtilityCheckRoomX = 60.0f;
inline constexpr float kUtilityCheckCameraDistance = 10.0f;
inline constexpr float kUtilityCheckLineBelow = 2.0f;

#define GAME_CHECK_FRAME_FIELDS(F)                                                                                     \
    F(private_nonserialized, int32_t, m_Frame, )                                                                       \
    F(private_nonserialized, bool, m_Reached, )
class CheckFrameNode final : public LogicNode
{
    QV_CLASS(CheckFrameNode, LogicNode)
    QV_FIELDS(CheckFrameNode, GAME_CHECK_FRAME_FIELDS)
  public:
    void At(int32_t frame);
    // True while waiting and in the frame reached, false after.
    bool Update();
    bool get_Reached() const { return m_Reached; }
};
#undef GAME_CHECK_FRAME_FIELDS
} // namespace Game
