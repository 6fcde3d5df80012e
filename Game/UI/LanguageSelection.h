#pragma once
// The language list of the options: a popup list on the same object filled with the text manager's
// languages; a choice switches the text table only (the stored preference, and LanguageChanged, are
// LanguageManager::SetLanguage's), so a restart brings the stored language back.
#include "Game/UI/Widgets/PopupListWidget.h"

namespace Game
{
#define GAME_LANGUAGE_SELECTION_FIELDS(F) F(private_nonserialized, qv::Ref<PopupListWidget>, list, )
class LanguageSelection final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LanguageSelection, TarvoEngine::GameBehaviour)
    QV_FIELDS(LanguageSelection, GAME_LANGUAGE_SELECTION_FIELDS)
  public:
    // Takes the popup, fills it and aims its selections at OnLanguageSelection.
    void Start();
    // With a non-empty language list: the items become the non-null languages' names in order and
    // the selection the current language.
    void UpdateList();
    void OnLanguageSelection(qv::Ref<System::String> language);
    qv::Ref<PopupListWidget> get_List() const { return list; }
};
#undef GAME_LANGUAGE_SELECTION_FIELDS
} // namespace Game
