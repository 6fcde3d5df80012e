#pragma once
// The check graphs' own node: In writes its text through the graph runtime's information log, which
// the player prints, so an end-to-end run shows what a graph did and in what order.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Array.h"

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
    void LogText(qv::Ref<System::String> label, qv::Ref<System::String> value);
    // The texts joined by ", " (a null list: "null").
    void LogTexts(qv::Ref<System::String> label, qv::Ref<qv::Array<qv::Ref<System::String>>> values);
    // The objects' names joined by ", " (a null list: "null").
    void LogNames(qv::Ref<System::String> label, qv::Ref<TarvoEngine::GameObjectArray> objects);
    // "LABEL N", N the frame number.
    void LogFrame(qv::Ref<System::String> label);
    // "LABEL VALUE at frame N".
    void LogVector3AtFrame(qv::Ref<System::String> label, TarvoEngine::Vector3 value);
    bool get_Out() const { return true; }
};

// In asks for a collection of the managed heap with its finalizers, which the next driven update
// runs (when nothing of the asking chain is on the stack any more): a check that finished with an
// engine operation frees it before the player exits (managed objects are not finalized at exit).
#define GAME_CHECK_COLLECT_FIELDS(F) F(private, bool, m_Asked, )
class CheckCollectNode final : public LogicNode
{
    QV_CLASS(CheckCollectNode, LogicNode)
    QV_FIELDS(CheckCollectNode, GAME_CHECK_COLLECT_FIELDS)
  public:
    void In() { m_Asked = true; }
    void Update();
    bool get_Out() const { return true; }
};
#undef GAME_CHECK_COLLECT_FIELDS

// Wraps one value into a list, for a list socket of a check graph.
class CheckFloatListNode final : public LogicNode
{
    QV_CLASS(CheckFloatListNode, LogicNode)
  public:
    CheckFloatListNode() = default;
    void Single(float value, qv::Ref<qv::Array<float>>& list);
    bool get_Out() const { return true; }
};
// A list of the values, for a check graph's variable.
template <class T> qv::Ref<qv::Array<T>> CheckList(std::initializer_list<T> values)
{
    qv::Ref<qv::Array<T>> list = qv::Array<T>::New(int32_t(values.size()));
    int32_t i = 0;
    for (const T& v : values)
        list->Data()[i++] = v;
    return list;
}
inline qv::Ref<qv::Array<float>> CheckFloats(std::initializer_list<float> values)
{
    return CheckList(values);
}
inline qv::Ref<qv::Array<int32_t>> CheckInts(std::initializer_list<int32_t> values)
{
    return CheckList(values);
}

// "X Y px" (one decimal) of a world point on the main camera's screen, "no camera" without one: the
// place a check reports so a player case can compare it with the drawn picture.
std::string ScreenPixelsText(TarvoEngine::Vector3 world);
} // namespace Game
