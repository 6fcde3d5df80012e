/*
 * Feeds graph text to the screen in two ways. ShowTextNode::In passes the HUD a delegate to
 * OnDismissed, which raises Finished when it is called back. ShowTextLinesNode raises no event;
 * its state is lineIndex, the line for the next call. Its In validates that index, shows the line
 * and then moves it on, so each choice is made one call ahead.
 */
#include "Game/Scripts/Nodes/TextNodes.h"

#include "Game/Objects/HUD.h"
#include "Game/Scripts/ScreenTextDisplay.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::ShowTextNode::Handler, "", "Handler", Game::ShowTextNode)
QV_DEFINE_TYPE(Game::ShowTextNode, "", "ShowTextNode")
{
    DescribeNode(t, "Show Message Box", "Actions/Plinket");
    qv::AppendMeta(t.Type().attributes, qv::AttributeUse{&MetaDescription::s_Type, "Unlock the target object face"});
    qv::AppendMeta(t.Type().attributes, qv::AttributeUse{&MetaToolTip::s_Type, "Show a messagebox on screen"});
    t.FieldAttr("Finished", &MetaFriendlyName::s_Type, "On Dismissed");
    t.Method<&ShowTextNode::In>("In");
    t.Method<&ShowTextNode::OnDismissed>("OnDismissed", qv::kMethodAttrPrivate);
    t.Method<&ShowTextNode::add_Finished>("add_Finished");
    t.Method<&ShowTextNode::remove_Finished>("remove_Finished");
}
QV_DEFINE_TYPE(Game::ShowTextLinesNode, "", "ShowTextLinesNode")
{
    DescribeNode(t, "Show Text", "Actions/Plinket");
    qv::AppendMeta(t.Type().attributes, qv::AttributeUse{&MetaDescription::s_Type, "Unlock the target object face"});
    qv::AppendMeta(t.Type().attributes, qv::AttributeUse{&MetaToolTip::s_Type, "Show text on screen"});
    t.Method<&ShowTextLinesNode::In>("In");
}

namespace Game
{
void ShowTextNode::In(qv::Ref<System::String> text, float delay, int32_t position)
{
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (!qv::IsLive(hud.get()))
        qv::ThrowNullReference();
    // ShowMessage takes position before delay, the reverse of In's parameters. Both are numbers
    // that convert to each other, so a swap would not be a type error.
    hud->ShowMessage(text, qv::MakeDelegate<MessageBox::DismissedCallback, &ShowTextNode::OnDismissed>(this), position,
                     delay);
}

void ShowTextNode::OnDismissed()
{
    RaiseEvent(Finished, this);
}

void ShowTextLinesNode::In(qv::Ref<TextLineList> text, bool randomise, bool overrideDuration, float duration,
                           bool monologue)
{
    const float shown = overrideDuration ? duration : kDefaultDuration;
    if (text.IsNull())
        qv::ThrowNullReference();
    qv::Ref<ScreenTextDisplay> display = ScreenTextDisplay::get_Instance();
    if (!qv::IsLive(display.get()))
        qv::ThrowNullReference();
    const int32_t n = text->get_Count();
    // Returning here keeps get_Item(0) and the modulo by n from running on an empty list.
    if (n == 0)
    {
        display->ShowLine(nullptr, false, 0.0f);
        return;
    }
    // The list may have shrunk since the index was chosen.
    if (lineIndex < 0 || lineIndex >= n)
        lineIndex = 0;
    display->ShowLine(text->get_Item(lineIndex), monologue, shown);
    // With three lines the index runs 0, 1, 2 and back to 0.
    if (!randomise)
        lineIndex = (lineIndex + 1) % n;
    else if (n > 1)
    {
        // One of the other n - 1 lines, each as likely.
        const int32_t r = TarvoEngine::Random::Range(0, n - 1);
        // r lies in 0 to n - 2, and values from lineIndex up shift by one to step over the line
        // just shown. With n = 4 and lineIndex = 1, r = 0, 1, 2 gives 0, 2, 3.
        lineIndex = r >= lineIndex ? r + 1 : r;
    }
}
} // namespace Game
