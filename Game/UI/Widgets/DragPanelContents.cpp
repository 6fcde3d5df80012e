#include "Game/UI/Widgets/DragPanelContents.h"

#include "Game/UI/SceneUtil.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::DragPanelContents, "", "DragPanelContents")
{
    t.Method<&DragPanelContents::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&DragPanelContents::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&DragPanelContents::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
    t.Method<&DragPanelContents::OnScroll>("OnScroll", qv::kMethodAttrPrivate);
}

namespace Game
{
void DragPanelContents::Start()
{
    if (!qv::IsLive(draggablePanel.get()))
        draggablePanel = SceneUtil::FindInParents<DraggablePanelWidget>(get_gameObject());
}

bool DragPanelContents::Forwarding()
{
    return get_enabled() && get_gameObject()->get_activeInHierarchy() && qv::IsLive(draggablePanel.get());
}

void DragPanelContents::OnPress(bool pressed)
{
    if (Forwarding())
        draggablePanel->HandlePress(pressed);
}

void DragPanelContents::OnDrag(TarvoEngine::Vector2 delta)
{
    if (Forwarding())
        draggablePanel->HandleDrag(delta);
}

void DragPanelContents::OnScroll(float delta)
{
    if (Forwarding())
        draggablePanel->HandleScroll(delta);
}
} // namespace Game
