/*
 * Decides which level the list stands for and passes that choice to the menu. Show stores the menu
 * that Play later calls, so it has to run before Play or before a click that starts a level. No
 * selection is kept: Refresh and Play ask CurrentEntry each time, so texts and level number follow
 * whatever the list has centred at that moment.
 */
#include "Game/Scripts/Screens/SelectLevelScreen.h"

#include "Game/Core/LevelLoader.h"
#include "Game/Scripts/Screens/MainMenu.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/CenterOnChild.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LevelListEntry, "", "LevelListEntry") {}
QV_DEFINE_TYPE(Game::SelectLevelScreen, "", "SelectLevelScreen")
{
    t.Method<&SelectLevelScreen::Show>("Show");
    t.Method<&SelectLevelScreen::Refresh>("Refresh");
    t.Method<&SelectLevelScreen::OnCentered>("OnCentered");
    t.Method<&SelectLevelScreen::Play>("Play");
    t.Method<&SelectLevelScreen::OnEntryClicked>("OnEntryClicked");
    t.Method<&SelectLevelScreen::GetTransitionTime>("GetTransitionTime");
}

namespace Game
{
qv::Ref<LevelListEntry> SelectLevelScreen::CurrentEntry()
{
    // A missing list, nothing centred, or a centred object without a LevelListEntry all fall
    // through to the default entry. Refresh and Play use the result directly, so they rely on
    // defaultEntry being assigned.
    if (qv::IsLive(centerList.get()))
        if (qv::Ref<TarvoEngine::GameObject> centred = centerList->get_CenteredObject(); qv::IsLive(centred.get()))
            if (qv::Ref<LevelListEntry> entry = centred->GetComponent<LevelListEntry>(); qv::IsLive(entry.get()))
                return entry;
    return defaultEntry;
}

void SelectLevelScreen::Show(qv::Ref<MainMenu> mainMenu)
{
    menu = mainMenu;
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
    qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
    // Only the first Show of this instance, with a return reason of 0, moves the list to the
    // loader's current level; later calls leave its position alone.
    if (firstShow && loader->get_ReturnReason() == 0)
    {
        auto entries = get_gameObject()->GetComponentsInChildren<LevelListEntry>(true);
        for (int32_t i = 0; !entries.IsNull() && i < entries->Length(); ++i)
            if (qv::Ref<LevelListEntry> e = entries->Data()[i];
                qv::IsLive(e.get()) && e->levelNumber == loader->get_CurrentLevelIndex())
            {
                // The first matching entry wins, so a repeated level number further on is ignored.
                centerList->CenterOn(e->get_gameObject(), true, centerList->springStrength);
                break;
            }
    }
    Refresh();
    firstShow = false;
}

void SelectLevelScreen::Refresh()
{
    qv::Ref<LevelListEntry> entry = CurrentEntry();
    titleLabel->SetText(TextManager::Localize(entry->titleKey));
    descriptionLabel->SetText(TextManager::Localize(entry->descriptionKey));
}

void SelectLevelScreen::Play()
{
    menu->SelectLevel(CurrentEntry()->levelNumber);
}

// An off-centre level takes two clicks: with entry 4 centred, a click on 6 brings 6 to the centre,
// and another click, once the list reports 6 as centred, plays it.
void SelectLevelScreen::OnEntryClicked(qv::Ref<TarvoEngine::GameObject> clicked)
{
    qv::Ref<TarvoEngine::GameObject> centred = centerList->get_CenteredObject();
    if (!qv::IsLive(centred.get()))
        centred = qv::IsLive(defaultEntry.get()) ? defaultEntry->get_gameObject() : nullptr;
    // With nothing centred the default entry stands for the centred one; any other entry is
    // centred, so the list always has something to compare the next click with.
    if (qv::IsLive(clicked.get()) && clicked.get() == centred.get())
        Play();
    else
        centerList->CenterOn(clicked, false, kClickSpringStrength);
}
} // namespace Game
