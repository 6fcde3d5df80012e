#pragma once
// The front end's credits (the menu's place 6): shown, it plays the credits roll (its object's
// default clip) from the start; once the roll has ended, and at once when tapped, it sends the menu
// the message that opens the game screen, every frame until the menu hides it.
//
// Scene data is outside input: credits without an object, an animation or a default clip count as
// ended, and a missing message target sends nothing; each is warned once, naming the screen.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_CREDITS_SCREEN_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::GameObject>, creditsObject, )                                                       \
    F(public, qv::Ref<TarvoEngine::GameObject>, messageTarget, )                                                       \
    F(private_nonserialized, bool, warnedRoll, )                                                                       \
    F(private_nonserialized, bool, warnedTarget, )
class CreditsScreen final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CreditsScreen, TarvoEngine::GameBehaviour)
    QV_FIELDS(CreditsScreen, GAME_CREDITS_SCREEN_FIELDS)
  public:
    // The menu's handler that goes back to the game screen.
    static constexpr char kFinishedMessage[] = "OnOpenGameMenu";

    void Show();
    void Update();
    void OnClick() { Finished(); }

  private:
    bool Rolling();
    void Finished();
    void Warn(bool& warned, const char* fault);
};
#undef GAME_CREDITS_SCREEN_FIELDS
} // namespace Game
