/*
 * Eases a panel's transform towards a target and shifts its clip region the other way by the same
 * step. Each Update computes one step, tests for arrival, and then applies position, clip region
 * and scrollbars before the callback.
 */
#include "Game/UI/Widgets/SpringPanel.h"

#include "Game/UI/WidgetMath.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::SpringPanel::FinishedCallback, "", "OnFinished", Game::SpringPanel)
QV_DEFINE_TYPE(Game::SpringPanel, "", "SpringPanel")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Widgetry/Internal/Spring Panel");
    t.Method<&SpringPanel::Begin>("Begin");
    t.Method<&SpringPanel::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SpringPanel::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;

qv::Ref<SpringPanel> SpringPanel::Begin(qv::Ref<TarvoEngine::GameObject> go, Vector3 position, float strength)
{
    return WidgetMath::BeginSpring<SpringPanel>(go, position, strength);
}

void SpringPanel::Start()
{
    panel = get_gameObject()->GetComponent<WidgetPanel>();
    draggablePanel = get_gameObject()->GetComponent<DraggablePanelWidget>();
    cachedTransform = get_transform();
}

void SpringPanel::Update()
{
    if (!qv::IsLive(cachedTransform.get()))
        Start();
    const float delta = UpdateRealTimeDelta();
    const Vector3 before = cachedTransform->get_localPosition();
    // Zero marks a new run. Starting 400 units away sets the arrival distance to 2 for the whole
    // run.
    if (threshold == 0.0f)
        threshold = Vector3::Distance(before, target) * 0.005f;
    Vector3 after = WidgetMath::SpringTowards(before, target, strength, delta);
    bool arrived = false;
    // Written as a negation so that a NaN strength also ends the run.
    if (!(strength > 0.0f) || threshold >= Vector3::Distance(after, target))
    {
        after = target;
        set_enabled(false);
        arrived = true;
    }
    cachedTransform->set_localPosition(after);
    // Measured after the snap to the target, so the clip region also follows the last jump.
    const Vector3 offset = after - before;
    if (qv::IsLive(panel.get()))
    {
        TarvoEngine::Vector4 region = panel->GetClipRegion();
        region.x -= offset.x;
        region.y -= offset.y;
        panel->SetClipRegion(region);
    }
    if (qv::IsLive(draggablePanel.get()))
        draggablePanel->UpdateScrollbars(false);
    // Comes last, when the component is already disabled and everything is in place, so a callback
    // can begin another run without this update undoing it.
    if (arrived && !onFinished.IsNull())
        onFinished->Invoke();
}
} // namespace Game
