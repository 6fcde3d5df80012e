#pragma once
// Two screen-layer components that animate on real time, so they keep moving while the game clock is
// scaled or paused. RealtimeFollower lets its screen anchor place it once, then eases its object onto
// a target's world position; ClipRevealTitle opens its panel's clip region from the label's centre
// outwards, re-measures the label on each language change and hands its time scale to the followers
// below it and to its own animation (a larger scale: slower).
//
// A step that is not a finite number of 0 or more (a duration or time scale of 0 or below, or not a
// number) completes the ease or the reveal at once, so no NaN reaches a position or a clip region.
#include "Game/UI/LanguageManager.h"
#include "Game/UI/Widgets/Widget.h"
#include "Game/UI/Widgets/WidgetAnchor.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_REALTIME_FOLLOWER_FIELDS(F)                                                                               \
    F(public, qv::Ref<TarvoEngine::Component>, target, )                                                               \
    F(public, float, duration, 0.5f)                                                                                   \
    F(public, float, progress, )                                                                                       \
    F(public, qv::Ref<WidgetAnchor>, anchor, )                                                                         \
    F(public, float, timeScale, 1.0f)                                                                                  \
    F(public, float, lastTime, )
class RealtimeFollower final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RealtimeFollower, TarvoEngine::GameBehaviour)
    QV_FIELDS(RealtimeFollower, GAME_REALTIME_FOLLOWER_FIELDS)
  public:
    // Each enabling restarts the ease from where the object is (the anchor places it again first).
    void OnEnable();
    // Takes over the object's anchor: disabled, run once by hand.
    void Start();
    void Update();
    void SetTimeScale(float value) { timeScale = value; }
};
#undef GAME_REALTIME_FOLLOWER_FIELDS

#define GAME_CLIP_REVEAL_TITLE_FIELDS(F)                                                                               \
    F(public, qv::Ref<WidgetPanel>, panel, )                                                                           \
    F(public, qv::Ref<Widget>, label, )                                                                                \
    F(public, float, duration, 0.5f)                                                                                   \
    F(public, float, timeScale, 1.0f)                                                                                  \
    F(public, float, progress, )                                                                                       \
    F(public, TarvoEngine::Rect, labelRect, )                                                                          \
    F(public, float, lastTime, )                                                                                       \
    F(public, bool, forceStep, )                                                                                       \
    F(private_nonserialized, qv::Ref<LanguageManagerHandler>, onLanguageChanged, )
class ClipRevealTitle final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ClipRevealTitle, TarvoEngine::GameBehaviour)
    QV_FIELDS(ClipRevealTitle, GAME_CLIP_REVEAL_TITLE_FIELDS)
  public:
    // Both set-up steps: the time scale handed down and the own animation started; the region
    // collapsed to a width of 1 about its centre.
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();
    // Localises the label again and re-measures it; a finished reveal widens to the new width at once.
    void OnLanguageChanged();
    // Every follower below the object (inactive ones too) takes this time scale; the own animation's
    // states run at 1 / time scale (left as they are for a scale that is not a number above 0).
    void ApplyTimeScale();
    // labelRect from the label's local position, scale, relative size and pivot offset.
    void MeasureLabel();

  private:
    void Localize();
    void RevealStep();
};
#undef GAME_CLIP_REVEAL_TITLE_FIELDS
} // namespace Game
