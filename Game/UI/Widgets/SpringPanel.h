#pragma once
// Moves a clipped panel's object to a local target with a spring on real time while keeping the
// panel's contents where they are on screen (the clip region moves back by the step), and reports
// the arrival: onFinished once, then it disables itself. Arrival is within 0.005 of the run's
// starting distance; a strength of 0 or less (which would never move) arrives at once.
#include "Game/Objects/RealTimeBehaviour.h"
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
struct SpringPanelFinished final : qv::DelegateOf<void()>
{
    QV_DELEGATE(SpringPanelFinished, void())
};

#define GAME_SPRING_PANEL_FIELDS(F)                                                                                    \
    F(public, TarvoEngine::Vector3, target, )                                                                          \
    F(public, float, strength, 10.0f)                                                                                  \
    F(public_nonserialized, qv::Ref<SpringPanelFinished>, onFinished, )                                                \
    F(private_nonserialized, qv::Ref<WidgetPanel>, panel, )                                                            \
    F(private_nonserialized, qv::Ref<DraggablePanelWidget>, draggablePanel, )                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                       \
    F(private_nonserialized, float, threshold, )
class SpringPanel final : public RealTimeBehaviour
{
    QV_CLASS(SpringPanel, RealTimeBehaviour)
    QV_FIELDS(SpringPanel, GAME_SPRING_PANEL_FIELDS)
  public:
    using FinishedCallback = SpringPanelFinished;

    // The object's spring (added when it has none) aimed at the local position; the callback is
    // cleared; a disabled one starts a new run (threshold 0) and is enabled.
    static qv::Ref<SpringPanel> Begin(qv::Ref<TarvoEngine::GameObject> go, TarvoEngine::Vector3 position,
                                      float strength);
    void Start();
    void Update();
    float get_Threshold() const { return threshold; }

  private:
    friend class WidgetMath; // its BeginSpring starts a run
};
#undef GAME_SPRING_PANEL_FIELDS
} // namespace Game
