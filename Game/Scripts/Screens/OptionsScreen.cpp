/*
 * Show loads the screen's state and has to run before the other methods, since it alone sets
 * Options and finds LanguageIndex. Language steps go straight to LanguageManager and leave Changed
 * alone, while volume and hint changes edit Options and set Changed. Options is the same object
 * the current slot refers to, so SaveIfChanged has nothing to copy back before it saves the slot.
 */
#include "Game/Scripts/Screens/OptionsScreen.h"

#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HintManager.h"
#include "Game/UI/LanguageManager.h"
#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::OptionsScreen, "", "OptionsScreen")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/FrontEnd/Screens/Options");
    t.Method<&OptionsScreen::Show>("Show");
    t.Method<&OptionsScreen::NextLanguage>("NextLanguage");
    t.Method<&OptionsScreen::PreviousLanguage>("PreviousLanguage");
    t.Method<&OptionsScreen::VolumeDown>("VolumeDown");
    t.Method<&OptionsScreen::VolumeUp>("VolumeUp");
    t.Method<&OptionsScreen::ToggleHints>("ToggleHints");
    t.Method<&OptionsScreen::SaveIfChanged>("SaveIfChanged");
}

namespace Game
{
void OptionsScreen::Show()
{
    Changed = false;
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
    qv::Ref<System::String> stored = LanguageManager::GetStoredLanguage();
    qv::Ref<qv::Array<qv::Ref<System::String>>> identifiers = LanguageManager::get_Identifiers();
    // -1 marks "not found" until the search ends, since 0 is a valid language.
    LanguageIndex = -1;
    for (int32_t i = 0; i < identifiers->Length(); ++i)
        if (System::String::Equals(identifiers->Data()[i], stored))
        {
            LanguageIndex = i;
            break;
        }
    // An unknown stored language is reported and the first one is displayed, but SetLanguage is
    // not called, so the stored choice stays until the player steps.
    if (LanguageIndex < 0)
    {
        GameDebug::Assert(false, System::String::Concat(GraphRuntimeLiterals::OptionsUnknownLanguage(), stored));
        LanguageIndex = 0;
    }
    qv::Ref<SlotRecord> slot = GameProgress::get_Instance()->get_CurrentSlot();
    // The new options are attached to the slot itself, so later edits are part of what gets saved.
    if (slot->options.IsNull())
        slot->options = qv::New<GameOptions>();
    Options = slot->options;
    VolumeLabel->SetText(System::Convert::ToString(Options->get_Volume()));
    LanguageLabel->SetText(LanguageManager::get_DisplayNames()->Data()[LanguageIndex]);
    RefreshHintsLabel();
}

void OptionsScreen::NextLanguage()
{
    StepLanguage(1);
}

void OptionsScreen::PreviousLanguage()
{
    StepLanguage(-1);
}

void OptionsScreen::StepLanguage(int32_t step)
{
    qv::Ref<qv::Array<qv::Ref<System::String>>> identifiers = LanguageManager::get_Identifiers();
    const int32_t count = identifiers->Length();
    // Adding count before the second remainder handles a negative step: with 5 languages, index 0
    // and step -1 give -1, then 4. Index 4 and step 1 give 5, then 0. At least one language is
    // needed, as count is the divisor.
    LanguageIndex = ((LanguageIndex + step) % count + count) % count;
    LanguageManager::SetLanguage(identifiers->Data()[LanguageIndex]);
    // Display names are looked up with the identifier's index, so both arrays must keep the same
    // order.
    LanguageLabel->SetText(LanguageManager::get_DisplayNames()->Data()[LanguageIndex]);
}

void OptionsScreen::VolumeDown()
{
    StepVolume(-1);
}

void OptionsScreen::VolumeUp()
{
    StepVolume(1);
}

void OptionsScreen::StepVolume(int32_t step)
{
    Changed = true;
    Options->SetVolume(Options->get_Volume() + step);
    Options->ApplyVolume();
    // Reads the volume back, so the label shows what Options holds after SetVolume and not the
    // plain sum.
    VolumeLabel->SetText(System::Convert::ToString(Options->get_Volume()));
}

void OptionsScreen::ToggleHints()
{
    Changed = true;
    Options->set_HintsEnabled(!Options->get_HintsEnabled());
    qv::Ref<HintManager> hints = HintManager::get_Instance();
    // Without a live hint manager the choice is still kept in Options and the label still updates.
    if (qv::IsLive(hints.get()))
        hints->SetHintButtonEnabled(Options->get_HintsEnabled());
    RefreshHintsLabel();
}

void OptionsScreen::SaveIfChanged()
{
    // Changed stays set after saving; the next Show clears it.
    if (Changed)
        GameProgress::get_Instance()->SaveCurrentSlot(true);
}

void OptionsScreen::RefreshHintsLabel()
{
    qv::Ref<LocalizeComponent> localizer = HintsLabel->GetComponent<LocalizeComponent>();
    const bool present = qv::IsLive(localizer.get());
    GameDebug::Assert(present, GraphRuntimeLiterals::OptionsNoHintsLocalizer());
    if (!present)
        return;
    // Only the key is chosen here; the Localize call after it has to follow for the label to use
    // the new key.
    localizer->key = Options->get_HintsEnabled() ? GraphRuntimeLiterals::OptionsHintsOnKey()
                                                 : GraphRuntimeLiterals::OptionsHintsOffKey();
    localizer->Localize();
}
} // namespace Game
