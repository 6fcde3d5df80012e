#pragma once
// The front end's level screen: the playable levels as a centred list, the centred level's title and
// description, and the chosen level handed to the main menu. While nothing is centred the default
// entry stands in; a click on an entry while nothing is centred centres it.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
class MainMenu;
class CenterOnChild;
class LabelWidget;

// On each entry of the level list: its texts' keys and the level it plays.
#define GAME_LEVEL_LIST_ENTRY_FIELDS(F)                                                                                \
    F(public, qv::Ref<System::String>, titleKey, )                                                                     \
    F(public, qv::Ref<System::String>, descriptionKey, )                                                               \
    F(public, int32_t, levelNumber, )
class LevelListEntry final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LevelListEntry, TarvoEngine::GameBehaviour)
    QV_FIELDS(LevelListEntry, GAME_LEVEL_LIST_ENTRY_FIELDS)
};
#undef GAME_LEVEL_LIST_ENTRY_FIELDS

#define GAME_SELECT_LEVEL_SCREEN_FIELDS(F)                                                                             \
    F(public, qv::Ref<CenterOnChild>, centerList, )                                                                    \
    F(public, qv::Ref<LabelWidget>, titleLabel, )                                                                      \
    F(public, qv::Ref<LabelWidget>, descriptionLabel, )                                                                \
    F(public, qv::Ref<LevelListEntry>, defaultEntry, )                                                                 \
    F(public, float, transitionTime, )                                                                                 \
    F(private_nonserialized, qv::Ref<MainMenu>, menu, )                                                                \
    F(private_nonserialized, bool, firstShow, true)
class SelectLevelScreen final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SelectLevelScreen, TarvoEngine::GameBehaviour)
    QV_FIELDS(SelectLevelScreen, GAME_SELECT_LEVEL_SCREEN_FIELDS)
  public:
    static constexpr float kClickSpringStrength = 13.0f;
    void Show(qv::Ref<MainMenu> mainMenu);
    void Refresh();
    // The same as Refresh, for callbacks.
    void OnCentered() { Refresh(); }
    void Play();
    void OnEntryClicked(qv::Ref<TarvoEngine::GameObject> clicked);
    float GetTransitionTime() const { return transitionTime; }
    // The centred entry, else the default one.
    qv::Ref<LevelListEntry> CurrentEntry();
};
#undef GAME_SELECT_LEVEL_SCREEN_FIELDS
} // namespace Game
