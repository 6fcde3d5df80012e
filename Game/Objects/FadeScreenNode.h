#pragma once
// "Fade Screen Action": a graph fades the screen out to a colour or back in through the one fader,
// holding one input block per firing until that fade ends. FadedIn or FadedOut comes from the
// fader's update when the fade ends; a fade replaced by another one before its end raises nothing
// and only gives its block back, so every block taken is given back once, to the game controller
// that took it (a fade of an unloaded level replaced by the next level's gives the new one nothing).
#include "Game/Core/GameController.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/VisualScripting/Nodes/NodeEvents.h"

namespace Game
{
#define GAME_FADE_SCREEN_NODE_FIELDS(F)                                                                                \
    F(private_nonserialized, qv::Ref<Handler>, FadedIn, )                                                              \
    F(private_nonserialized, qv::Ref<Handler>, FadedOut, )                                                             \
    F(private_nonserialized, qv::Ref<GameController>, m_BlockedController, )
class FadeScreenNode final : public LogicNode
{
    QV_CLASS(FadeScreenNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(FadeScreenNode, GAME_FADE_SCREEN_NODE_FIELDS)
    GAME_NODE_EVENT(FadedIn)
    GAME_NODE_EVENT(FadedOut)
  public:
    // Both take (Time, Colour); FadeIn does not use the colour. Without a fader: NullReferenceException
    // before anything is blocked.
    void FadeIn(float Time, TarvoEngine::Color Colour);
    void FadeOut(float Time, TarvoEngine::Color Colour);
    bool get_Out() const { return true; }

    void OnFadedIn();
    void OnFadedOut();
    void OnFadeDropped();

  private:
    // The fader, or NullReferenceException; then the block, taken before the fade starts so that a
    // fade ending at once gives back a block it holds.
    qv::Ref<ScreenFader> FaderAndBlock();
    void GiveBackBlock();
    // Raises the fade's end, then gives the block back, also when a handler throws.
    void RaiseThenGiveBack(qv::Ref<Handler>& event);
};
#undef GAME_FADE_SCREEN_NODE_FIELDS
} // namespace Game
