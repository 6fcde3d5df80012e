#pragma once
// Reveals a clipped panel's content by opening the panel's soft clip region from a thin band to the
// content's full height, after an optional delay, and starts the animations of its listed objects
// (whose widgets start transparent) when the opening begins. It runs on real time, so it also works
// in a paused game. Message and text panels configure and restart it.
//
// Scene data is outside input: a duration that is not a number above 0 opens at once (one warning,
// naming the object); content of no height reveals nothing and the region is left as it is.
#include "Game/UI/Widgets/Widget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_PANEL_REVEAL_FIELDS(F)                                                                                    \
    F(public, qv::Ref<WidgetPanel>, panel, )                                                                           \
    F(public, qv::Ref<Widget>, content, )                                                                              \
    F(public, qv::Ref<TarvoEngine::GameObjectArray>, animatedObjects, TarvoEngine::GameObjectArray::New(0))            \
    F(public, float, duration, 0.5f)                                                                                   \
    F(public, float, edge, 50.0f)                                                                                      \
    F(public, float, delay, )                                                                                          \
    F(private_nonserialized, float, progress, )                                                                        \
    F(private_nonserialized, TarvoEngine::Rect, contentRect, )                                                         \
    F(private_nonserialized, float, remainingDelay, )                                                                  \
    F(private_nonserialized, float, lastRealTime, )                                                                    \
    F(private_nonserialized, bool, warnedDuration, )
class PanelReveal final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PanelReveal, TarvoEngine::GameBehaviour)
    QV_FIELDS(PanelReveal, GAME_PANEL_REVEAL_FIELDS)
  public:
    // The widget layer's clip modes the reveal switches between.
    static constexpr int32_t kNoClipping = static_cast<int32_t>(PanelClipMode::None);
    static constexpr int32_t kSoftClipping = static_cast<int32_t>(PanelClipMode::Soft);

    // Back to waiting: the delay again, progress 0, the listed objects' widgets transparent and, with
    // a panel and content, the region closed to a band of the edge's height above the content.
    void Restart();
    void SetDuration(float value) { duration = value; }
    void SetDelay(float value)
    {
        delay = value;
        remainingDelay = value;
    }
    void SetEdge(float value) { edge = value; }
    float get_Progress() const { return progress; }
    TarvoEngine::Rect get_ContentRect() const { return contentRect; }

    void Awake();
    void OnEnable();
    void Start();
    void Update();

  private:
    void ComputeContentRect();
    void StartAnimations();
};
#undef GAME_PANEL_REVEAL_FIELDS
} // namespace Game
