#pragma once
// The move and ray check's own nodes. CheckPlaceLogNode logs where a game object is: "LABEL at frame
// N: X, Y, Z turned D; SX SY px" (its world position, its yaw in degrees and its place on the main
// camera's screen); Watch keeps an object and two frames, and its driven update logs the object in
// them. CheckHitLogNode logs a cast's result: "LABEL NAME at DISTANCE", or "LABEL no hit".
#include "Game/VisualScripting/Runtime/LogicNode.h"

#include <limits>

namespace Game
{
// A speed no move may take, for a check of refused input.
inline constexpr float kCheckNotANumber = std::numeric_limits<float>::quiet_NaN();

#define GAME_CHECK_PLACE_LOG_FIELDS(F)                                                                                 \
    F(private_nonserialized, qv::Ref<System::String>, m_Label, )                                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::GameObject>, m_Target, )                                             \
    F(private_nonserialized, int32_t, m_FirstFrame, )                                                                  \
    F(private_nonserialized, int32_t, m_SecondFrame, )
class CheckPlaceLogNode final : public LogicNode
{
    QV_CLASS(CheckPlaceLogNode, LogicNode)
    QV_FIELDS(CheckPlaceLogNode, GAME_CHECK_PLACE_LOG_FIELDS)
  public:
    void LogPlace(qv::Ref<System::String> label, qv::Ref<TarvoEngine::GameObject> target);
    void Watch(qv::Ref<System::String> label, qv::Ref<TarvoEngine::GameObject> target, int32_t firstFrame,
               int32_t secondFrame);
    void Update();
    bool get_Out() const { return true; }
};
#undef GAME_CHECK_PLACE_LOG_FIELDS

class CheckHitLogNode final : public LogicNode
{
    QV_CLASS(CheckHitLogNode, LogicNode)
  public:
    CheckHitLogNode() = default;
    void LogHit(qv::Ref<System::String> label, qv::Ref<TarvoEngine::GameObject> hit, float distance);
    void LogMiss(qv::Ref<System::String> label);
    bool get_Out() const { return true; }
};
} // namespace Game
