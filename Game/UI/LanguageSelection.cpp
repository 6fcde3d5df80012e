/*
 * Fills a popup list from the text manager's language assets and passes the player's pick back to
 * the text manager. Start finds the popup, calls UpdateList and then points the popup's receiver
 * and function name at this object; OnLanguageSelection takes the chosen name.
 */
#include "Game/UI/LanguageSelection.h"

#include "Game/UI/TextManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LanguageSelection, "", "LanguageSelection")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Widgetry/Interaction/Language Selection");
    t.Method<&LanguageSelection::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LanguageSelection::UpdateList>("UpdateList");
    t.Method<&LanguageSelection::OnLanguageSelection>("OnLanguageSelection", qv::kMethodAttrPrivate);
}

namespace Game
{
void LanguageSelection::Start()
{
    list = GetComponent<PopupListWidget>();
    UpdateList();
    // A scene without the popup raises here, as every later step would.
    list->eventReceiver = get_gameObject();
    list->functionName = GraphRuntimeLiterals::LanguageSelectionMessage();
}

void LanguageSelection::UpdateList()
{
    qv::Ref<TextManager> manager = TextManager::get_Instance();
    qv::Ref<TextAssetArray> languages = manager->languages;
    // With no languages the popup's present items and selection are left as they are.
    if (languages.IsNull() || languages->Length() == 0)
        return;
    list->items->Clear();
    // Entries that are not live are skipped, so popup positions can differ from array positions:
    // three entries with the second missing give two items.
    for (int32_t i = 0; i < languages->Length(); ++i)
        if (qv::Ref<TarvoEngine::TextAsset> language = (*languages)[i]; qv::IsLive(language.get()))
            list->items->Add(language->get_name());
    // Comes after the refill, so the selection is made against the new items.
    list->SetSelection(manager->get_CurrentLanguage());
}

void LanguageSelection::OnLanguageSelection(qv::Ref<System::String> language)
{
    TextManager::get_Instance()->set_CurrentLanguage(language);
}
} // namespace Game
