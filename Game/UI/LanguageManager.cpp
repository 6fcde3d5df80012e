/*
 * Chooses, stores and announces the player's language, while the text table itself belongs to
 * TextManager. Init reads the preference and falls back to the device's language. SetLanguage
 * changes the text manager, writes the preference and raises the event, and the developer menu's
 * language items take the same path. The two static name arrays share one order, and
 * LanguageForSystem reads the identifiers by fixed position.
 */
#include "Game/UI/LanguageManager.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/TextManager.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::LanguageManagerHandler, "", "Handler", Game::LanguageManager)
QV_DEFINE_TYPE(Game::LanguageManager, "", "LanguageManager")
{
    t.Method<&LanguageManager::Init>("Init");
    t.Method<&LanguageManager::SetLanguage>("SetLanguage");
    t.Method<&LanguageManager::GetStoredLanguage>("GetStoredLanguage");
    t.Method<&LanguageManager::AddDebugMenuItems>("AddDebugMenuItems");
    t.Method<&LanguageManager::OnDebugLanguageItem>("OnDebugLanguageItem");
    t.Method<&LanguageManager::OnDebugLongestItem>("OnDebugLongestItem");
}

namespace Game
{
namespace
{
using LanguageNameArray = qv::Array<qv::Ref<System::String>>;
using TarvoEngine::SystemLanguage;

qv::Ref<LanguageNameArray> MakeArray(std::initializer_list<qv::Ref<System::String>> items)
{
    qv::Ref<LanguageNameArray> a = LanguageNameArray::New(int32_t(items.size()));
    int32_t i = 0;
    for (const qv::Ref<System::String>& item : items)
        (*a)[i++] = item;
    return a;
}

// The language assets' names of the text manager (a null entry raises NullReferenceException). A
// manager made on demand has no list: it holds no language.
bool ManagerHasLanguage(const qv::Ref<TextManager>& manager, const qv::Ref<System::String>& identifier)
{
    qv::Ref<TextAssetArray> languages = manager->languages;
    if (languages.IsNull())
        return false;
    for (int32_t i = 0; i < languages->Length(); ++i)
        if (qv::StringEquals((*languages)[i]->get_name(), identifier))
            return true;
    return false;
}
} // namespace

void LanguageManager::StaticConstructorBody(Statics& s)
{
    namespace L = GraphRuntimeLiterals;
    // Positions matter: LanguageForSystem returns entries by number, so a reordered list would map
    // systems to the wrong language. The display names follow the same order; a new language needs
    // an entry at the same index in both, and kLanguageCount raised to match.
    s.identifiers = MakeArray({L::DefaultLanguage(), L::LanguageFrench(), L::LanguageGerman(), L::LanguageItalian(),
                               L::LanguageSpanish(), L::LanguagePortuguese()});
    s.displayNames = MakeArray({L::DefaultLanguage(), L::DisplayFrench(), L::DisplayGerman(), L::DisplayItalian(),
                                L::DisplaySpanish(), L::DisplayPortuguese()});
}

qv::Ref<System::String> LanguageManager::LanguageForSystem(int32_t systemLanguage)
{
    qv::Ref<LanguageNameArray> ids = S().identifiers;
    switch (SystemLanguage(systemLanguage))
    {
    // Catalan has no entry of its own and shares Spanish, index 4.
    case SystemLanguage::Catalan:
    case SystemLanguage::Spanish:
        return (*ids)[4];
    case SystemLanguage::French:
        return (*ids)[1];
    case SystemLanguage::German:
        return (*ids)[2];
    case SystemLanguage::Italian:
        return (*ids)[3];
    case SystemLanguage::Portuguese:
        return (*ids)[5];
    // Every system language not listed above gets the default language at index 0.
    default:
        return (*ids)[0];
    }
}

void LanguageManager::Init()
{
    qv::Ref<System::String> key = GraphRuntimeLiterals::LanguagePreferenceKey();
    if (TarvoEngine::PlayerPrefs::HasKey(key))
    {
        qv::Ref<System::String> stored = TarvoEngine::PlayerPrefs::GetString(key);
        qv::Ref<TextManager> manager = TextManager::get_Instance();
        // A stored name counts only if the text manager has it. Otherwise control falls through to
        // the system language, which then replaces the stored value, so the next start finds the
        // name chosen here.
        if (ManagerHasLanguage(manager, stored))
        {
            manager->set_CurrentLanguage(stored);
            return;
        }
    }
    qv::Ref<System::String> chosen = LanguageForSystem(int32_t(TarvoEngine::Application::get_systemLanguage()));
    TarvoEngine::PlayerPrefs::SetString(key, chosen);
    // This method does not raise LanguageChanged itself, so a listener that must show the language
    // at start-up has to read it, as LocalizeTexture does in OnEnable.
    TextManager::get_Instance()->set_CurrentLanguage(chosen);
}

void LanguageManager::SetLanguage(qv::Ref<System::String> identifier)
{
    if (GameDebug::IsEnabled())
    {
        const bool found = ManagerHasLanguage(TextManager::get_Instance(), identifier);
        GameDebug::Assert(found, System::String::Concat(GraphRuntimeLiterals::LanguageNotFound(),
                                                        found ? QV_STR(u"True") : QV_STR(u"False")));
    }
    // The event comes last because handlers read the new state: LocalizeTexture asks
    // GetStoredLanguage for its suffix and would load the previous language's texture if the
    // preference were written later.
    TextManager::get_Instance()->set_CurrentLanguage(identifier);
    TarvoEngine::PlayerPrefs::SetString(GraphRuntimeLiterals::LanguagePreferenceKey(), identifier);
    RaiseLanguageChanged();
}

qv::Ref<System::String> LanguageManager::GetStoredLanguage()
{
    return TarvoEngine::PlayerPrefs::GetString(GraphRuntimeLiterals::LanguagePreferenceKey(), System::String::Empty());
}

void LanguageManager::RaiseLanguageChanged()
{
    qv::Ref<Handler> handlers = S().LanguageChanged;
    if (!handlers.IsNull())
        handlers->Invoke();
}

void LanguageManager::AddDebugMenuItems()
{
    Statics& s = S();
    // Each delegate is made once and kept in the statics, so later calls reuse it.
    if (s.languageItemCallback.IsNull())
        s.languageItemCallback = qv::MakeDelegate<DebugMenuItem::Callback, &LanguageManager::OnDebugLanguageItem>();
    if (s.longestItemCallback.IsNull())
        s.longestItemCallback = qv::MakeDelegate<DebugMenuItem::Callback, &LanguageManager::OnDebugLongestItem>();
    qv::Ref<DebugMenuPage> page = DebugMenu::get_Instance()
                                      ->GetOrAddPage(GraphRuntimeLiterals::LanguageMenuRoot())
                                      ->GetOrAddPage(GraphRuntimeLiterals::LanguageMenuPage());
    // The item is named by the identifier, not the display name, because OnDebugLanguageItem
    // passes that name straight to SetLanguage.
    for (int32_t i = 0; i < s.identifiers->Length(); ++i)
        page->AddItem(qv::New<DebugMenuItem>((*s.identifiers)[i], s.languageItemCallback));
    page->AddItem(qv::New<DebugMenuItem>(GraphRuntimeLiterals::TestLanguage(), s.longestItemCallback));
}

DebugMenuAction LanguageManager::OnDebugLanguageItem(qv::Ref<DebugMenuItem> item)
{
    SetLanguage(item->get_Name());
    return DebugMenuAction::Close;
}

DebugMenuAction LanguageManager::OnDebugLongestItem(qv::Ref<DebugMenuItem>)
{
    // Unlike SetLanguage, this path has no write of the preference, but it still raises the event
    // so that listeners refresh.
    TextManager::get_Instance()->LoadLongest();
    RaiseLanguageChanged();
    return DebugMenuAction::Close;
}
} // namespace Game

#include "Game/UI/LanguageManager.api.inc"
