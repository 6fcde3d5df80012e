#pragma once
// The panel at the end of a level (the controller's level-end panel): it withdraws the hints,
// reports two achievements, fades its first panel in, waits for a tap, fades the message out and
// the final panel in (with the rate button while the application is not rated), waits for a tap
// and asks the controller for the level advance. In single-level mode it shows nothing and asks at
// once.
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_LEVEL_END_PANEL_FIELDS(F)                                                                                 \
    F(private_nonserialized, qv::Ref<WidgetPanel>, Content, )                                                          \
    F(public, qv::Ref<PanelGroupAlpha>, FirstPanel, )                                                                  \
    F(public, qv::Ref<PanelGroupAlpha>, MessagePanel, )                                                                \
    F(public, qv::Ref<PanelGroupAlpha>, FinalPanel, )                                                                  \
    F(public, qv::Ref<TarvoEngine::GameObject>, Backdrop, )                                                            \
    F(public, float, FirstFadeTime, 1.0f)                                                                              \
    F(public, float, PanelFadeTime, 0.5f)                                                                              \
    F(public, qv::Ref<TarvoEngine::GameObject>, RateButton, )                                                          \
    F(public, qv::Ref<System::String>, AchievementA, GraphRuntimeLiterals::LevelEndAchievementA())                     \
    F(public, qv::Ref<System::String>, AchievementB, GraphRuntimeLiterals::LevelEndAchievementB())                     \
    F(private_nonserialized, int32_t, Phase, )                                                                         \
    F(private_nonserialized, bool, Opening, )
class LevelEndPanel final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LevelEndPanel, TarvoEngine::GameBehaviour)
    QV_FIELDS(LevelEndPanel, GAME_LEVEL_END_PANEL_FIELDS)
  public:
    void Awake();
    void Update();
    void Open();
    void OnTap(TarvoEngine::Vector2 position);
    void Continue() { Phase = 2; }
    void OnRateButton();
    // Alpha + delta, clamped to 0..1, set on the group; true once it is exactly 0 or 1 (false for a
    // delta of 0).
    static bool FadePanel(qv::Ref<PanelGroupAlpha> panel, float delta);
    // The group's alpha: that of the first panel below it (1 without one).
    static float PanelAlpha(qv::Ref<PanelGroupAlpha> panel);
    int32_t get_Phase() const { return Phase; }
};
#undef GAME_LEVEL_END_PANEL_FIELDS
} // namespace Game
