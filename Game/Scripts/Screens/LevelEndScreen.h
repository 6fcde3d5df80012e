#pragma once
// The screen shown when a level is finished (the game controller's levelEndScreen): it fades the
// picture back in, invites the player to rate the game (on the device only until they have), reports
// the level's achievement once and offers the next level, leaving, and rating. In single-level mode
// it leaves at once. Its object's PanelGroupAlpha is the screen root it requires.
#include "Game/Camera/TouchInterface.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_LEVEL_END_SCREEN_FIELDS(F)                                                                                \
    F(public, qv::Ref<TarvoEngine::GameObject>, ratingPrompt, )                                                        \
    F(public, qv::Ref<TarvoEngine::GameObject>, firstButton, )                                                         \
    F(public, qv::Ref<TarvoEngine::GameObject>, secondButton, )                                                        \
    F(public, bool, offerRating, true)                                                                                 \
    F(public, qv::Ref<System::String>, achievementId, )                                                                \
    F(private_nonserialized, bool, buttonsActive, true)
class LevelEndScreen final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LevelEndScreen, TarvoEngine::GameBehaviour)
    QV_FIELDS(LevelEndScreen, GAME_LEVEL_END_SCREEN_FIELDS)
  public:
    // The gap the hidden rating prompt leaves, closed by moving both buttons down.
    static constexpr float kPromptGap = 40.0f;
    void Start();
    void Show();
    // The buttons' click handlers; after one navigation the buttons are inactive.
    void OnNextLevel();
    void OnLeaveLevel();
    void OnRate();
    // Stores the flag and switches every collider of the screen, so the buttons stop taking touches.
    void SetButtonsActive(bool active);
    bool get_ButtonsActive() const { return buttonsActive; }
    // The captured touches' handler: it only owns the input.
    void OnCapturedTouch(TarvoEngine::Vector2 position);
};
#undef GAME_LEVEL_END_SCREEN_FIELDS
} // namespace Game
