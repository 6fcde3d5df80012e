/*
 * Resolves one target panel, then relays pointer input to it. Awake turns legacyPanel into
 * draggablePanel, Start searches the parents only if that left no live target, and the handlers
 * test Forwarding before they call the target under a ReentryGuard. All three handlers hand the
 * guard the same forwarding flag.
 */
#include "Game/UI/Widgets/DragPanelContents.h"

#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::DragPanelContents, "", "DragPanelContents")
{
    t.Method<&DragPanelContents::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&DragPanelContents::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&DragPanelContents::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&DragPanelContents::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
    t.Method<&DragPanelContents::OnScroll>("OnScroll", qv::kMethodAttrPrivate);
}

namespace Game
{
void DragPanelContents::Awake()
{
    if (!qv::IsLive(legacyPanel.get()))
        return;
    if (!qv::IsLive(draggablePanel.get()))
    {
        qv::Ref<TarvoEngine::GameObject> go = legacyPanel->get_gameObject();
        draggablePanel = go->GetComponent<DraggablePanelWidget>();
        // Added only when the object has none, so several contents naming the same panel end up
        // sharing one widget.
        if (!qv::IsLive(draggablePanel.get()))
            draggablePanel = go->AddComponent<DraggablePanelWidget>();
    }
    legacyPanel = nullptr;
}

void DragPanelContents::Start()
{
    // Comes after Awake, so a target upgraded there takes precedence over the parent search.
    if (!qv::IsLive(draggablePanel.get()))
        draggablePanel = SceneUtil::FindInParents<DraggablePanelWidget>(get_gameObject());
}

bool DragPanelContents::Forwarding()
{
    // The order matters: the target must be known to be live before its get_gameObject is called.
    return get_enabled() && get_gameObject()->get_activeInHierarchy() && qv::IsLive(draggablePanel.get()) &&
           draggablePanel->get_gameObject().get() != get_gameObject().get();
}

void DragPanelContents::OnPress(bool pressed)
{
    if (!Forwarding())
        return;
    ReentryGuard guard(forwarding, this);
    if (guard.Entered())
        draggablePanel->HandlePress(pressed);
}

void DragPanelContents::OnDrag(TarvoEngine::Vector2 delta)
{
    if (!Forwarding())
        return;
    ReentryGuard guard(forwarding, this);
    if (guard.Entered())
        draggablePanel->HandleDrag(delta);
}

void DragPanelContents::OnScroll(float delta)
{
    if (!Forwarding())
        return;
    ReentryGuard guard(forwarding, this);
    if (guard.Entered())
        draggablePanel->HandleScroll(delta);
}
} // namespace Game
