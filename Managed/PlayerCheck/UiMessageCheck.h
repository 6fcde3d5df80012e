#pragma once
// UiMessageCheck, on the ui-buttons data's buttons (and the ui-controls and ui-forms controls):
// reports each UI message its object receives with its argument ("UiMessageCheck: <object>
// <message>[ <argument>]"), so that a replayed touch through the player shows what the widget
// layer's event camera sent where.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Object.h"

#include <string>

namespace PlayerCheck
{
class UiMessageCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(UiMessageCheck, TarvoEngine::GameBehaviour)
  public:
    void OnHover(bool on) { ReportFlag("OnHover", on); }
    void OnPress(bool on) { ReportFlag("OnPress", on); }
    void OnSelect(bool on) { ReportFlag("OnSelect", on); }
    void OnClick() { Report("OnClick", std::string()); }
    void OnDoubleClick() { Report("OnDoubleClick", std::string()); }
    void OnDrag(TarvoEngine::Vector2 delta);
    void OnDrop(qv::Ref<TarvoEngine::GameObject> dragged);
    void OnInput(qv::Ref<System::String> text);
    void OnScroll(float value);
    void OnKey(int32_t key) { Report("OnKey", std::to_string(key)); }
    void OnTooltip(bool on) { ReportFlag("OnTooltip", on); }
    void OnActivate(bool on) { ReportFlag("OnActivate", on); }
    void OnSubmit(qv::Ref<System::String> text);
    void OnInputChanged() { Report("OnInputChanged", std::string()); }
    void OnLocalize(qv::Ref<System::Object>) { Report("OnLocalize", std::string()); }
    // A popup list's choice (its default selection message).
    void OnSelectionChange(qv::Ref<System::String> item);

  private:
    void ReportFlag(const char* message, bool on) { Report(message, on ? "True" : "False"); }
    void Report(const char* message, const std::string& argument);
};
} // namespace PlayerCheck
