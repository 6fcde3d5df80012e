#pragma once
// Probes for the form's test graphs: nodes that note each lifecycle step the graph holding them hands
// on (with the holder's label) or each GUI pass, a scene event component that notes who binds to it,
// and a node that hands an object out through its out parameter.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Platform/Qorvex/Object.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <string>
#include <utility>

namespace GameTest
{
// Notes "<label> construct|SetParent|subscribe|unsubscribe|Update|OnDestroy"; `steps` counts them
// (a public int field of a node: the graph saver keeps it under the node's field name).
#define GAME_TEST_STEP_PROBE_FIELDS(F) F(public, int32_t, steps, )
#define GAME_TEST_STEP_PROBE(Class, Label)                                                                             \
    class Class final : public Game::LogicNode                                                                         \
    {                                                                                                                  \
        QV_CLASS(Class, Game::LogicNode)                                                                               \
        QV_FIELDS(Class, GAME_TEST_STEP_PROBE_FIELDS)                                                                  \
      public:                                                                                                          \
        void Constructor() { Note("construct"); }                                                                      \
        void SetParent(qv::Ref<TarvoEngine::GameObject>) override { Note("SetParent"); }                               \
        void add_Stepped(qv::Ref<SignalEvent::Handler>) { Note("subscribe"); }                                         \
        void remove_Stepped(qv::Ref<SignalEvent::Handler>) { Note("unsubscribe"); }                                    \
        void Update() { Note("Update"); }                                                                              \
        void OnDestroy() { Note("OnDestroy"); }                                                                        \
        void In() { Note("In"); }                                                                                      \
        bool get_Out() const { return true; }                                                                          \
                                                                                                                       \
      private:                                                                                                         \
        void Note(const char* what)                                                                                    \
        {                                                                                                              \
            ++steps;                                                                                                   \
            Calls().push_back(std::string(Label " ") + what);                                                          \
        }                                                                                                              \
    };
GAME_TEST_STEP_PROBE(MasterStepProbe, "master")
GAME_TEST_STEP_PROBE(FirstStepProbe, "first")
GAME_TEST_STEP_PROBE(SecondStepProbe, "second")
GAME_TEST_STEP_PROBE(PlainStepProbe, "plain")
#undef GAME_TEST_STEP_PROBE

// Notes "<label> OnGUI" at each GUI pass; after Fail its next pass fails (NullReferenceException).
#define GAME_TEST_GUI_PROBE_FIELDS(F) F(private_nonserialized, bool, m_Fail, )
#define GAME_TEST_GUI_PROBE(Class, Label)                                                                              \
    class Class final : public Game::LogicNode                                                                         \
    {                                                                                                                  \
        QV_CLASS(Class, Game::LogicNode)                                                                               \
        QV_FIELDS(Class, GAME_TEST_GUI_PROBE_FIELDS)                                                                   \
      public:                                                                                                          \
        void Fail() { m_Fail = true; }                                                                                 \
        void OnGUI()                                                                                                   \
        {                                                                                                              \
            if (std::exchange(m_Fail, false))                                                                          \
                qv::ThrowNullReference();                                                                              \
            Calls().push_back(Label " OnGUI");                                                                         \
        }                                                                                                              \
        bool get_Out() const { return true; }                                                                          \
    };
GAME_TEST_GUI_PROBE(InnerGuiProbe, "inner")
GAME_TEST_GUI_PROBE(OuterGuiProbe, "outer")
#undef GAME_TEST_GUI_PROBE
#undef GAME_TEST_GUI_PROBE_FIELDS

// An event component that notes "<the handler's graph class> bind|unbind <its object's name>".
#define GAME_TEST_STEP_SOURCE_FIELDS(F) F(private_nonserialized, qv::Ref<SignalEvent::Handler>, OnStep, )
class StepSource final : public Game::EventNode
{
    QV_CLASS(StepSource, Game::EventNode)
    QV_FIELDS(StepSource, GAME_TEST_STEP_SOURCE_FIELDS)
  public:
    void add_OnStep(qv::Ref<SignalEvent::Handler> h);
    void remove_OnStep(qv::Ref<SignalEvent::Handler> h);
    void Step();
    int32_t HandlerCount();
};
#undef GAME_TEST_STEP_SOURCE_FIELDS

// Result = Candidate: points a graph variable at another object.
class PickObjectNode final : public Game::LogicNode
{
    QV_CLASS(PickObjectNode, Game::LogicNode)
  public:
    PickObjectNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> candidate, qv::Ref<TarvoEngine::GameObject>& result)
    {
        result = candidate;
    }
    bool get_Out() const { return true; }
};

// Notes "lit true|false": the value its input held when the relay ran.
class BoolRecordNode final : public Game::LogicNode
{
    QV_CLASS(BoolRecordNode, Game::LogicNode)
  public:
    BoolRecordNode() = default;
    void In(bool value) { Calls().push_back(value ? "lit true" : "lit false"); }
    bool get_Out() const { return true; }
};
} // namespace GameTest
