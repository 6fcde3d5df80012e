#include "Game/UI/Widgets/PopupListWidget.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_DELEGATE(Game::PopupSelectionHandler, "", "PopupSelectionHandler")
QV_DEFINE_TYPE(Game::PopupListWidget, "", "PopupListWidget")
{
    t.Method<&PopupListWidget::GetSelection>("GetSelection");
    t.Method<&PopupListWidget::SetSelection>("SetSelection");
}

namespace Game
{
void PopupListWidget::SetSelection(qv::Ref<System::String> value)
{
    if (System::String::Equals(selection, value))
        return;
    selection = value;
    if (qv::IsLive(textLabel.get()))
        textLabel->SetText(value);
    S().current = this;
    if (qv::Ref<SelectionHandler> handlers = onSelectionChange; handlers)
        handlers->Invoke(value);
    S().current = nullptr;
}
} // namespace Game
