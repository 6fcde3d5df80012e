/*
 * Runs screen fades for a script graph and keeps input blocked while they last. FadeIn and FadeOut
 * both pass through FaderAndBlock, then hand the fader two callbacks, one for a finished fade and
 * one for a dropped fade. A finished fade raises the node's event and then releases the block, a
 * dropped one only releases it. m_BlockedController carries the blocked controller from the start
 * of a fade to its callback.
 */
#include "Game/Objects/FadeScreenNode.h"

#include "Game/Core/GameController.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::FadeScreenNode::Handler, "", "Handler", Game::FadeScreenNode)
QV_DEFINE_TYPE(Game::FadeScreenNode, "", "FadeScreenNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Fade Screen Action");
    t.Attr(&MetaToolTip::s_Type, "Fade the screen");
    t.FieldAttr("FadedIn", &MetaFriendlyName::s_Type, "FadeInFinished");
    t.FieldAttr("FadedOut", &MetaFriendlyName::s_Type, "FadeOutFinished");
    t.Method<&FadeScreenNode::FadeIn>("FadeIn");
    t.Method<&FadeScreenNode::FadeOut>("FadeOut");
    t.Method<&FadeScreenNode::get_Out>("get_Out");
    t.Method<&FadeScreenNode::add_FadedIn>("add_FadedIn");
    t.Method<&FadeScreenNode::remove_FadedIn>("remove_FadedIn");
    t.Method<&FadeScreenNode::add_FadedOut>("add_FadedOut");
    t.Method<&FadeScreenNode::remove_FadedOut>("remove_FadedOut");
    t.Method<&FadeScreenNode::OnFadedIn>("OnFadedIn", qv::kMethodAttrPrivate);
    t.Method<&FadeScreenNode::OnFadedOut>("OnFadedOut", qv::kMethodAttrPrivate);
    t.Method<&FadeScreenNode::OnFadeDropped>("OnFadeDropped", qv::kMethodAttrPrivate);
}

namespace Game
{
qv::Ref<ScreenFader> FadeScreenNode::FaderAndBlock()
{
    qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
    if (!qv::IsLive(fader.get()))
        qv::ThrowNullReference();
    // Kept in a field because the callbacks run later, when get_Instance may answer another
    // controller. Without a live controller the fade still runs, with nothing blocked.
    m_BlockedController = GameController::get_Instance();
    if (qv::IsLive(m_BlockedController.get()))
        m_BlockedController->BlockInput();
    return fader;
}

void FadeScreenNode::GiveBackBlock()
{
    // Tested again here, since the controller may have been destroyed while the fade ran.
    if (qv::IsLive(m_BlockedController.get()))
        m_BlockedController->UnblockInput();
}

void FadeScreenNode::FadeIn(float Time, TarvoEngine::Color)
{
    qv::Ref<ScreenFader> fader = FaderAndBlock();
    fader->FadeClear(qv::MakeDelegate<ScreenFader::Callback, &FadeScreenNode::OnFadedIn>(this), false, Time,
                     qv::MakeDelegate<ScreenFader::Callback, &FadeScreenNode::OnFadeDropped>(this));
}

void FadeScreenNode::FadeOut(float Time, TarvoEngine::Color Colour)
{
    qv::Ref<ScreenFader> fader = FaderAndBlock();
    // FadeTo takes the colour before the time, the reverse of this method's own order.
    fader->FadeTo(qv::MakeDelegate<ScreenFader::Callback, &FadeScreenNode::OnFadedOut>(this), false, Colour, Time,
                  qv::MakeDelegate<ScreenFader::Callback, &FadeScreenNode::OnFadeDropped>(this));
}

void FadeScreenNode::OnFadedIn()
{
    RaiseThenGiveBack(FadedIn);
}

void FadeScreenNode::OnFadedOut()
{
    RaiseThenGiveBack(FadedOut);
}

void FadeScreenNode::RaiseThenGiveBack(qv::Ref<Handler>& event)
{
    // Given back even when a handler throws: else no touch would ever come again.
    struct BlockGivenBack
    {
        // A counted reference, so the node outlives its handlers and the destructor can still use
        // it.
        qv::Ref<FadeScreenNode> node;
        ~BlockGivenBack() { node->GiveBackBlock(); }
    } const back{this};
    // Handlers run while input is still blocked, so one that starts another fade takes the new
    // block before this one is released.
    RaiseEvent(event, this);
}

void FadeScreenNode::OnFadeDropped()
{
    GiveBackBlock();
}
} // namespace Game
