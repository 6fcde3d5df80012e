#pragma once
// The player's language: at start-up the stored choice, else one mapped from the system language;
// every later choice is stored and announced (LanguageChanged). Six languages are known.
#include "Game/Core/DebugMenu.h"
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/Delegate.h"

namespace Game
{
struct LanguageManagerHandler final : qv::DelegateOf<void()>
{
    QV_DELEGATE(LanguageManagerHandler, void())
};
class LanguageManager;
} // namespace Game
#include "Game/UI/LanguageManager.api.h"

namespace Game
{
class LanguageManager final : public System::Object
{
    QV_CLASS(LanguageManager, System::Object)
    QV_API_Game_LanguageManager public : using Handler = LanguageManagerHandler;
    static constexpr int32_t kLanguageCount = 6;

    static void StaticConstructorBody(Statics& s);
    // The stored language when the text manager has it, else the system language's (stored).
    static void Init();
    // Sets the text manager's language, stores it and raises LanguageChanged.
    static void SetLanguage(qv::Ref<System::String> identifier);
    // The empty text when none was stored.
    static qv::Ref<System::String> GetStoredLanguage();
    // The identifier chosen for a system language (TarvoEngine::SystemLanguage).
    static qv::Ref<System::String> LanguageForSystem(int32_t systemLanguage);
    // A page of the developer menu with one item per language and the test language.
    static void AddDebugMenuItems();
    static DebugMenuAction OnDebugLanguageItem(qv::Ref<DebugMenuItem> item);
    static DebugMenuAction OnDebugLongestItem(qv::Ref<DebugMenuItem> item);

  private:
    static void RaiseLanguageChanged();
};
} // namespace Game
