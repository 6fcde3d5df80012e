#pragma once
// The check graphs' own node: In writes its text through the graph runtime's information log, which
// the player prints, so an end-to-end run shows what a graph did and in what order.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/MathTypes.h"

#include <initializer_list>
#include <string>

namespace Game
{
class CheckLogNode final : public LogicNode
{
    QV_CLASS(CheckLogNode, LogicNode)
  public:
    CheckLogNode() = default;
    void In(qv::Ref<System::String> text);
    bool get_Out() const { return true; }
};

// Logs a label with a value (floats as the class library writes them, a vector's components joined
// by ", ", a Rect's x, y, width and height), or with the frame number, through the information log.
class CheckValueLogNode final : public LogicNode
{
    QV_CLASS(CheckValueLogNode, LogicNode)
  public:
    CheckValueLogNode() = default;
    void LogInt(qv::Ref<System::String> label, int32_t value);
    void LogFloat(qv::Ref<System::String> label, float value);
    void LogVector3(qv::Ref<System::String> label, TarvoEngine::Vector3 value);
    void LogRect(qv::Ref<System::String> label, TarvoEngine::Rect value);
    // "LABEL VALUE at frame N".
    void LogVector3AtFrame(qv::Ref<System::String> label, TarvoEngine::Vector3 value);
    bool get_Out() const { return true; }
};

// Wraps one value into a list, for a list socket of a check graph.
class CheckFloatListNode final : public LogicNode
{
    QV_CLASS(CheckFloatListNode, LogicNode)
  public:
    CheckFloatListNode() = default;
    void Single(float value, qv::Ref<qv::Array<float>>& list);
    bool get_Out() const { return true; }
};
// A list of the floats, for a check graph's variable.
qv::Ref<qv::Array<float>> CheckFloats(std::initializer_list<float> values);

// "X Y px" (one decimal) of a world point on the main camera's screen, "no camera" without one: the
// place a check reports so a player case can compare it with the drawn picture.
std::string ScreenPixelsText(TarvoEngine::Vector3 world);
} // namespace Game
