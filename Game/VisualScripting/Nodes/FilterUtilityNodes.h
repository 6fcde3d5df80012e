#pragma once
// Small nodes: key filters and a signal counter that choose the links a graph follows, a centred
// label drawn from the graph's GUI pass for a while, opening an address, quitting, the frame rate,
// a pass-through and two value copies.
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace TarvoEngine
{
class Animation;
class GUIStyle;
} // namespace TarvoEngine

namespace Game
{
inline constexpr const char kFilterNodePath[] = "Actions/Events/Filters";

// The links of the last call: the key went down this frame, is held, went up this frame.
#define GAME_KEY_FILTER_FIELDS(F)                                                                                      \
    F(private, bool, m_InputDown, ) F(private, bool, m_InputHeld, ) F(private, bool, m_InputUp, )
#define GAME_KEY_FILTER_LINKS_                                                                                         \
  public:                                                                                                              \
    bool get_InputDown() const                                                                                         \
    {                                                                                                                  \
        return m_InputDown;                                                                                            \
    }                                                                                                                  \
    bool get_InputHeld() const                                                                                         \
    {                                                                                                                  \
        return m_InputHeld;                                                                                            \
    }                                                                                                                  \
    bool get_InputUp() const                                                                                           \
    {                                                                                                                  \
        return m_InputUp;                                                                                              \
    }
class InputEventsFilterNode final : public LogicNode
{
    QV_CLASS(InputEventsFilterNode, LogicNode)
    QV_FIELDS(InputEventsFilterNode, GAME_KEY_FILTER_FIELDS)
    GAME_KEY_FILTER_LINKS_
    void In(TarvoEngine::KeyCode keyCode);
};
// Each link ORs over the keys; a null array fails after the links were cleared.
class MultipleInputEventsFilterNode final : public LogicNode
{
    QV_CLASS(MultipleInputEventsFilterNode, LogicNode)
    QV_FIELDS(MultipleInputEventsFilterNode, GAME_KEY_FILTER_FIELDS)
    GAME_KEY_FILTER_LINKS_
    void In(qv::Ref<qv::Array<TarvoEngine::KeyCode>> keyCode);
};
#undef GAME_KEY_FILTER_LINKS_
#undef GAME_KEY_FILTER_FIELDS

// Holds back the first `open` signals, lets the next `pass` through (-1: all), then holds back
// again; the first In (or Reset) takes the counts, later Ins ignore theirs.
#define GAME_SIGNAL_FILTER_FIELDS(F)                                                                                   \
    F(private, bool, initialized, ) F(private, int32_t, remainingToOpen, ) F(private, int32_t, allowedToPass, )
class SignalFilterNode final : public OutNode
{
    QV_CLASS(SignalFilterNode, OutNode)
    QV_FIELDS(SignalFilterNode, GAME_SIGNAL_FILTER_FIELDS)
  public:
    void Reset(int32_t signalsRequiredToOpen, int32_t signalsAllowedToPass);
    void In(int32_t signalsRequiredToOpen, int32_t signalsAllowedToPass);
    bool get_Passed() const { return remainingToOpen == 0 && allowedToPass != 0; }
};
#undef GAME_SIGNAL_FILTER_FIELDS

// A label centred on the screen (Edge Padding split between the sides), drawn by OnGUI from the
// graph's GUI pass until Hide Text or until Remove After seconds (0: no limit) have run down.
#define GAME_PRINT_TEXT_SOCKETS                                                                                        \
    qv::Ref<System::String> text, int32_t fontSize, int32_t fontStyle, TarvoEngine::Color color, int32_t alignment,    \
        int32_t edgePadding, float removeAfter
#define GAME_PRINT_TEXT_FIELDS(F)                                                                                      \
    F(private, qv::Ref<System::String>, m_Text, )                                                                      \
    F(private, float, m_LabelWidth, )                                                                                  \
    F(private, float, m_LabelHeight, )                                                                                 \
    F(private, float, m_Remaining, )                                                                                   \
    F(private, bool, m_Showing, )                                                                                      \
    F(private, qv::Ref<TarvoEngine::GUIStyle>, m_Style, )
class PrintTextNode final : public OutNode
{
    QV_CLASS(PrintTextNode, OutNode)
    QV_FIELDS(PrintTextNode, GAME_PRINT_TEXT_FIELDS)
  public:
    void QvAfterNew();
    void ShowText(GAME_PRINT_TEXT_SOCKETS);
    void HideText(GAME_PRINT_TEXT_SOCKETS);
    void OnGUI();
    // The style's native record goes with the graph: managed objects are not finalized at the
    // player's exit. The node shows nothing after.
    void OnDestroy();
    bool IsShowing() const { return m_Showing; }
    qv::Ref<TarvoEngine::GUIStyle> GetStyle() const { return m_Style; }
    TarvoEngine::Rect LabelRect() const;
};
#undef GAME_PRINT_TEXT_FIELDS
#undef GAME_PRINT_TEXT_SOCKETS

// The address is handed to the platform (which on this one logs it and opens nothing).
class OpenBrowserNode final : public OutNode
{
    QV_CLASS(OpenBrowserNode, OutNode)
  public:
    OpenBrowserNode() = default;
    void In(qv::Ref<System::String> url);
};

// Ends the player cleanly after the frame.
class QuitNode final : public OutNode
{
    QV_CLASS(QuitNode, OutNode)
  public:
    QuitNode() = default;
    void In();
};

// (1 / frame time) / time scale, taken every frame by the driven Update (a frame time or time scale
// of 0 gives what the float division gives).
#define GAME_OUTPUT_FPS_FIELDS(F) F(private, float, fps, )
class OutputFPSNode final : public OutNode
{
    QV_CLASS(OutputFPSNode, OutNode)
    QV_FIELDS(OutputFPSNode, GAME_OUTPUT_FPS_FIELDS)
  public:
    void Update();
    void In(float& framesPerSecond) { framesPerSecond = fps; }
};
#undef GAME_OUTPUT_FPS_FIELDS

class PassNode final : public OutNode
{
    QV_CLASS(PassNode, OutNode)
  public:
    PassNode() = default;
    void In() {}
};

class SetAnchorNode final : public OutNode
{
    QV_CLASS(SetAnchorNode, OutNode)
  public:
    SetAnchorNode() = default;
    void In(int32_t value, int32_t& target) { target = value; }
};

class SetAnimationNode final : public OutNode
{
    QV_CLASS(SetAnimationNode, OutNode)
  public:
    SetAnimationNode() = default;
    void In(qv::Ref<TarvoEngine::Animation> value, qv::Ref<TarvoEngine::Animation>& target) { target = value; }
};

// clang-format off
#define GAME_FILTER_UTILITY_NODE_CLASSES(X) \
    X(InputEventsFilterNode) X(MultipleInputEventsFilterNode) X(SignalFilterNode) X(PrintTextNode) \
    X(OpenBrowserNode) X(QuitNode) X(OutputFPSNode) X(PassNode) X(SetAnchorNode) X(SetAnimationNode)
// clang-format on
} // namespace Game
