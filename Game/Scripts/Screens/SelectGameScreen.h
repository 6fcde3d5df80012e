#pragma once
// The front end's game screen (the menu's place 3): on every show it stacks its items by the
// current slot and the level list (the level-selection item only once the last level is reached,
// then "continue" or "new game" on top), writes the slot's name into its label and lays out its
// staggered reveal, if it has one, again. The first show switches one behaviour on and has its own
// fade-in time; later shows switch the other.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
class LabelWidget;
#define GAME_SELECT_GAME_SCREEN_FIELDS(F)                                                                              \
    F(public, qv::Ref<TarvoEngine::GameObject>, currentLevelItem, )                                                    \
    F(public, qv::Ref<TarvoEngine::GameObject>, noCurrentLevelItem, )                                                  \
    F(public, qv::Ref<TarvoEngine::GameObject>, lastLevelItem, )                                                       \
    F(public, qv::Ref<TarvoEngine::GameObject>, secondItem, )                                                          \
    F(public, qv::Ref<TarvoEngine::GameObject>, baseItem, )                                                            \
    F(public, qv::Ref<LabelWidget>, slotNameLabel, )                                                                   \
    F(public, float, firstFadeInDuration, 1.0f)                                                                        \
    F(public, qv::Ref<TarvoEngine::Behaviour>, firstShowBehaviour, )                                                   \
    F(public, qv::Ref<TarvoEngine::Behaviour>, laterShowBehaviour, )                                                   \
    F(public, int32_t, showCount, )
class SelectGameScreen final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SelectGameScreen, TarvoEngine::GameBehaviour)
    QV_FIELDS(SelectGameScreen, GAME_SELECT_GAME_SCREEN_FIELDS)
  public:
    void Show();
    // `duration` keeps the caller's value except while the screen has been shown exactly once.
    void GetFirstFadeInDuration(float& duration) const
    {
        if (showCount == 1)
            duration = firstFadeInDuration;
    }
    int32_t get_ShowCount() const { return showCount; }
};
#undef GAME_SELECT_GAME_SCREEN_FIELDS

#define GAME_SLOT_NAME_SCREEN_FIELDS(F)                                                                                \
    F(public, qv::Ref<TarvoEngine::GameObject>, firstHidden, )                                                         \
    F(public, qv::Ref<TarvoEngine::GameObject>, secondHidden, )                                                        \
    F(public, qv::Ref<TarvoEngine::GameObject>, inputObject, )                                                         \
    F(private_nonserialized, qv::Ref<class TextInputWidget>, textInput, )
// The new slot's name screen: shown, it clears and selects its text input (which opens the
// on-screen keyboard) and lets in only characters its label's font can draw; a dismissed keyboard
// ends the editing. The menu reads the name back trimmed.
class SlotNameScreen final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SlotNameScreen, TarvoEngine::GameBehaviour)
    QV_FIELDS(SlotNameScreen, GAME_SLOT_NAME_SCREEN_FIELDS)
  public:
    // The name read back when the screen has no text input.
    static constexpr char kNoInputName[] = "Player";

    void Show();
    void Update();
    qv::Ref<System::String> GetName();
    char16_t ValidateCharacter(qv::Ref<System::String> current, char16_t next);
};
#undef GAME_SLOT_NAME_SCREEN_FIELDS
} // namespace Game
