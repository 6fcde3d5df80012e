#include "Game/UI/Widgets/DraggablePanelWidget.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::DraggablePanelWidget, "", "DraggablePanelWidget")
{
    t.Method<&DraggablePanelWidget::UpdateScrollbars>("UpdateScrollbars");
    t.Method<&DraggablePanelWidget::ConstrainToClip>("ConstrainToClip");
}
