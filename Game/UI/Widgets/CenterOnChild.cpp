/*
 * When a drag ends, picks the child nearest to where the scroll list was heading and springs the
 * panel until that child is centred. Recenter looks up the panel and hooks OnDragFinished to it
 * and its bars, and OnDragFinished leads back to Recenter, so one Recenter has to run before drags
 * are reported here. centeredObject holds the latest choice.
 */
#include "Game/UI/Widgets/CenterOnChild.h"

#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

#include <limits>

QV_DEFINE_TYPE(Game::CenterOnChild, "", "CenterOnChild")
{
    t.Method<&CenterOnChild::get_CenteredObject>("get_CenteredObject");
    t.Method<&CenterOnChild::CenterOn>("CenterOn");
    t.Method<&CenterOnChild::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&CenterOnChild::OnDragFinished>("OnDragFinished");
    t.Method<&CenterOnChild::Recenter>("Recenter");
}

namespace Game
{
using TarvoEngine::Transform;
using TarvoEngine::Vector3;

void CenterOnChild::CenterOn(qv::Ref<TarvoEngine::GameObject> child, bool immediate, float strength)
{
    // An immediate call leaves the stored strength untouched; Recenter reads it for its next
    // spring.
    if (!immediate)
        springStrength = strength;
    centeredObject = child;
}

void CenterOnChild::OnDragFinished()
{
    if (get_enabled())
        Recenter();
}

void CenterOnChild::Recenter()
{
    if (!qv::IsLive(draggablePanel.get()))
    {
        draggablePanel = SceneUtil::FindInParents<DraggablePanelWidget>(get_gameObject());
        if (!qv::IsLive(draggablePanel.get()))
        {
            TarvoEngine::Debug::Log(System::String::Concat(GraphRuntimeLiterals::CenterOnChildNoPanel(),
                                                           SceneUtil::GetHierarchyName(get_gameObject())));
            // Once disabled, OnDragFinished no longer leads to another search.
            set_enabled(false);
            return;
        }
        // Assigned, not added: the panel and its bars report to this list only.
        draggablePanel->dragFinished =
            qv::MakeDelegate<DraggablePanelDragFinished, &CenterOnChild::OnDragFinished>(this);
        for (const qv::Ref<ScrollBarWidget>& bar : {draggablePanel->horizontalBar, draggablePanel->verticalBar})
            if (qv::IsLive(bar.get()))
                bar->onDragFinished = qv::MakeDelegate<ScrollBarDragFinished, &CenterOnChild::OnDragFinished>(this);
    }
    qv::Ref<WidgetPanel> panel = draggablePanel->get_Panel();
    if (!qv::IsLive(panel.get()))
        return;

    qv::Ref<Transform> t = panel->GetCachedTransform();
    const TarvoEngine::Vector4 clip = panel->GetClipRegion();
    // The clip offset is added to a local position, which is in the parent's space; hence the
    // parent, not the panel, converts it to world space. Without a parent the two spaces are the
    // same.
    const Vector3 local = t->get_localPosition() + Vector3{clip.x, clip.y, 0.0f};
    qv::Ref<Transform> parent = t->get_parent();
    const Vector3 centre = parent ? parent->TransformPoint(local) : local;

    // Where the list would have coasted to, not where it stands at release.
    const Vector3 aim = centre - draggablePanel->get_Momentum() * (draggablePanel->momentumGain * 0.1f);
    // Cleared once the aim is taken, so that coasting does not work against the spring. With
    // momentum (0, 10, 0) and gain 30 the aim lies 30 below the centre.
    draggablePanel->set_Momentum(Vector3{0, 0, 0});

    qv::Ref<Transform> own = get_transform();
    qv::Ref<Transform> closest;
    float best = std::numeric_limits<float>::max();
    for (int32_t i = 0, n = own->get_childCount(); i < n; ++i)
    {
        qv::Ref<Transform> child = own->GetChild(i);
        const float d = (child->get_position() - aim).get_sqrMagnitude();
        // Squared distances order the children just as distances would. On a tie the earlier child
        // stays.
        if (d < best)
        {
            best = d;
            closest = child;
        }
    }
    if (!closest)
    {
        centeredObject = nullptr;
        return;
    }
    centeredObject = closest->get_gameObject();
    // Measured from the real centre: the aim only chooses the child. A child 120 to the right
    // gives offset x 120, and the panel's goal lies 120 further left.
    Vector3 offset = t->InverseTransformPoint(closest->get_position()) - t->InverseTransformPoint(centre);
    const Vector3 axes = draggablePanel->dragAxes;
    // An axis closed to dragging is not sprung either: axes (0, 1, 0) reduce an offset of (12, 80,
    // 3) to (0, 80, 0).
    if (axes.x == 0.0f)
        offset.x = 0.0f;
    if (axes.y == 0.0f)
        offset.y = 0.0f;
    if (axes.z == 0.0f)
        offset.z = 0.0f;
    qv::Ref<SpringPanel> spring =
        SpringPanel::Begin(draggablePanel->get_gameObject(), t->get_localPosition() - offset, springStrength);
    spring->onFinished = finishedCallback;
}
} // namespace Game
