#pragma once
// Keeps an options control's state in the preferences store: a popup list's selection or a
// checkbox's state, saved on every change, or which child checkbox of a radio group is ticked,
// saved when the object is disabled. The state comes back on every enable. Without a key name the
// key is a fixed prefix and the object's name (so equally named objects share one entry).
#include "Game/UI/Widgets/CheckboxWidget.h"
#include "Game/UI/Widgets/PopupListWidget.h"

namespace Game
{
#define GAME_SAVED_OPTION_FIELDS(F)                                                                                    \
    F(public, qv::Ref<System::String>, keyName, )                                                                      \
    F(private_nonserialized, qv::Ref<PopupListWidget>, popupList, )                                                    \
    F(private_nonserialized, qv::Ref<CheckboxWidget>, checkbox, )
class SavedOption final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SavedOption, TarvoEngine::GameBehaviour)
    QV_FIELDS(SavedOption, GAME_SAVED_OPTION_FIELDS)
  public:
    qv::Ref<System::String> get_Key();
    void Awake();
    void OnDestroy();
    void OnEnable();
    void OnDisable();
    void SaveSelection(qv::Ref<System::String> selection);
    void SaveState(bool state);

  private:
    qv::Ref<qv::Array<qv::Ref<CheckboxWidget>>> ChildCheckboxes();
};
#undef GAME_SAVED_OPTION_FIELDS
} // namespace Game
