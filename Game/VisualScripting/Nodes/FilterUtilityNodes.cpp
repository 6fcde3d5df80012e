/*
 * Registers the small filter and utility nodes with the designer and gives them their behaviour.
 * The filters work in two steps: In records a result in fields, and the link getters read it
 * afterwards, so links are meaningful only after In. The text label is spread over several calls:
 * QvAfterNew creates the style, ShowText fills in the state, OnGUI draws it and runs the time
 * down, and OnDestroy releases the style. The frame rate node stores its figure in Update, and its
 * In just hands out the last one.
 */
#include "Game/VisualScripting/Nodes/FilterUtilityNodes.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

// The key filters' links under the designer's names.
#define GAME_DEFINE_KEY_FILTER_NODE_(Name, Friendly)                                                                   \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Game::kFilterNodePath);                                                              \
        t.Method<&Game::Name::get_InputDown>("get_InputDown").Attr(&MetaFriendlyName::s_Type, "Input Down");           \
        t.Method<&Game::Name::get_InputHeld>("get_InputHeld").Attr(&MetaFriendlyName::s_Type, "Input Held");           \
        t.Method<&Game::Name::get_InputUp>("get_InputUp").Attr(&MetaFriendlyName::s_Type, "Input Up");                 \
    }
// The macro takes the address of the three getters, so a class listed here must have
// get_InputDown, get_InputHeld and get_InputUp under exactly these names.
GAME_DEFINE_KEY_FILTER_NODE_(InputEventsFilterNode, "Input Events Filter")
GAME_DEFINE_KEY_FILTER_NODE_(MultipleInputEventsFilterNode, "Multiple Input Events Filter")
#undef GAME_DEFINE_KEY_FILTER_NODE_
#define GAME_FILTER_UTILITY_NODE_META_(X)                                                                              \
    X(SignalFilterNode, "Signal Filter", Game::kFilterNodePath)                                                        \
    X(OpenBrowserNode, "Open Browser", "Actions/Application")                                                          \
    X(QuitNode, "Quit", "Actions/Application")                                                                         \
    X(PassNode, "Pass", "Actions/Utilities")                                                                           \
    X(SetAnchorNode, "Set Anchor", "Actions/Variables/TextMesh")                                                       \
    X(SetAnimationNode, "Set Animation", "Actions/Variables/Animation")
#define GAME_DEFINE_FILTER_UTILITY_NODE_(Name, Friendly, Path)                                                         \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
GAME_FILTER_UTILITY_NODE_META_(GAME_DEFINE_FILTER_UTILITY_NODE_)
#undef GAME_DEFINE_FILTER_UTILITY_NODE_
#undef GAME_FILTER_UTILITY_NODE_META_
QV_DEFINE_TYPE(Game::PrintTextNode, "", "PrintTextNode")
{
    DescribeNode(t, "Print Text", "Actions/GUI");
    t.Method<&Game::PrintTextNode::ShowText>("ShowText").Attr(&MetaFriendlyName::s_Type, "Show Text");
    t.Method<&Game::PrintTextNode::HideText>("HideText").Attr(&MetaFriendlyName::s_Type, "Hide Text");
}
QV_DEFINE_TYPE(Game::OutputFPSNode, "", "OutputFPSNode")
{
    DescribeNode(t, "Output FPS", "Actions/Utilities");
    // In only reads the stored fps, so without this mark on Update there would be no fresh figure
    // to read.
    t.Method<&Game::OutputFPSNode::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}

namespace Game
{
using TarvoEngine::Input;
using TarvoEngine::KeyCode;

// Takes a snapshot of one key. The links keep it until the next In, so reading them in a later
// frame without a new call gives the older state.
void InputEventsFilterNode::In(KeyCode keyCode)
{
    m_InputDown = Input::GetKeyDown(keyCode);
    m_InputHeld = Input::GetKey(keyCode);
    m_InputUp = Input::GetKeyUp(keyCode);
}

// An empty array leaves all three links false.
void MultipleInputEventsFilterNode::In(qv::Ref<qv::Array<KeyCode>> keyCode)
{
    m_InputDown = m_InputHeld = m_InputUp = false;
    if (keyCode.IsNull())
        qv::ThrowNullReference();
    for (KeyCode key : *keyCode)
    {
        // The links are gathered independently and may come from different keys: with A held since
        // earlier and B pressed this frame, Input Down is due to B while Input Held is already
        // true from A. Once a link is true, later keys are no longer asked for it.
        m_InputDown = m_InputDown || Input::GetKeyDown(key);
        m_InputHeld = m_InputHeld || Input::GetKey(key);
        m_InputUp = m_InputUp || Input::GetKeyUp(key);
    }
}

void SignalFilterNode::Reset(int32_t signalsRequiredToOpen, int32_t signalsAllowedToPass)
{
    initialized = true;
    // The extra one is there because In counts down before get_Passed looks for zero. With 2 to
    // open and 1 to pass, the count starts at 3 and the signals leave 2, 1 and 0; the third is the
    // first to pass.
    remainingToOpen = signalsRequiredToOpen + 1;
    allowedToPass = signalsAllowedToPass;
}

void SignalFilterNode::In(int32_t signalsRequiredToOpen, int32_t signalsAllowedToPass)
{
    if (!initialized)
        Reset(signalsRequiredToOpen, signalsAllowedToPass);
    // Already open, so this signal uses up the allowance. The opening signal itself did not, so an
    // allowance of 1 covers that one and drops to 0 here, which blocks the next. A value of -1 is
    // never reduced and so never reaches the blocking 0.
    if (remainingToOpen <= 0)
    {
        if (allowedToPass > 0)
            --allowedToPass;
    }
    else
        --remainingToOpen;
}

// ShowText uses m_Style directly, so it may run only after this and before OnDestroy.
void PrintTextNode::QvAfterNew()
{
    m_Style = qv::New<TarvoEngine::GUIStyle>();
}

void PrintTextNode::ShowText(qv::Ref<System::String> text, int32_t fontSize, int32_t fontStyle,
                             TarvoEngine::Color color, int32_t alignment, int32_t edgePadding, float removeAfter)
{
    m_Text = text;
    // The size is fixed at this call, while LabelRect reads the screen again for the centre. On a
    // 1920 by 1080 screen with a padding of 40 the label is 1880 by 1040 and starts at (20, 20).
    m_LabelWidth = float(TarvoEngine::Screen::get_width() - edgePadding);
    m_LabelHeight = float(TarvoEngine::Screen::get_height() - edgePadding);
    m_Style->set_fontSize(fontSize);
    m_Style->set_fontStyle(TarvoEngine::FontStyle(fontStyle));
    m_Style->set_alignment(TarvoEngine::TextAnchor(alignment));
    m_Style->get_normal()->set_textColor(color);
    m_Showing = true;
    // A second ShowText restarts the time along with the text. Zero or less means OnGUI never
    // counts down.
    m_Remaining = removeAfter;
}

// Takes the same sockets as ShowText but ignores them. The remaining time is left to run down in
// OnGUI; the next ShowText overwrites it.
void PrintTextNode::HideText(qv::Ref<System::String>, int32_t, int32_t, TarvoEngine::Color, int32_t, int32_t, float)
{
    m_Showing = false;
}

TarvoEngine::Rect PrintTextNode::LabelRect() const
{
    // The screen halves in whole pixels.
    const float x = float(TarvoEngine::Screen::get_width() / 2) - m_LabelWidth * 0.5f;
    const float y = float(TarvoEngine::Screen::get_height() / 2) - m_LabelHeight * 0.5f;
    return TarvoEngine::Rect(x, y, m_LabelWidth, m_LabelHeight);
}

void PrintTextNode::OnGUI()
{
    if (m_Remaining > 0.0f)
    {
        m_Remaining -= TarvoEngine::Time::get_deltaTime();
        // The call that uses up the time no longer draws. With 0.5 left and steps of 0.2, the
        // label is drawn at 0.3 and 0.1 and hidden on the third call.
        if (m_Remaining <= 0.0f)
        {
            m_Remaining = 0.0f;
            m_Showing = false;
            return;
        }
    }
    if (m_Showing)
        TarvoEngine::GUI::Label(LabelRect(), m_Text, m_Style);
}

void PrintTextNode::OnDestroy()
{
    // Cleared first so that a later OnGUI does not draw with the released style; the null check
    // below lets a second OnDestroy pass without effect.
    m_Showing = false;
    if (!m_Style.IsNull())
        m_Style->Finalize(); // frees the record once; the collector's later call frees nothing
    m_Style = nullptr;
}

void OpenBrowserNode::In(qv::Ref<System::String> url)
{
    TarvoEngine::Application::OpenURL(url);
}

void QuitNode::In()
{
    TarvoEngine::Application::Quit();
}

void OutputFPSNode::Update()
{
    fps = (1.0f / TarvoEngine::Time::get_deltaTime()) / TarvoEngine::Time::get_timeScale();
}
} // namespace Game
