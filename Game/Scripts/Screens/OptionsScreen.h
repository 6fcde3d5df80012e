#pragma once
// The options screen: the interface language (stored by the language manager itself), and the
// current save slot's volume and hints, which take effect at once and are saved with the slot when
// the owning menu leaves the screen after a change (SaveIfChanged). Languages wrap at both ends.
#include "Game/Scripts/GameProgress.h"
#include "Game/UI/Widgets/LabelWidget.h"

namespace Game
{
#define GAME_OPTIONS_SCREEN_FIELDS(F)                                                                                  \
    F(public, qv::Ref<LabelWidget>, LanguageLabel, )                                                                   \
    F(public, qv::Ref<LabelWidget>, VolumeLabel, )                                                                     \
    F(public, qv::Ref<TarvoEngine::GameObject>, HintsLabel, )                                                          \
    F(private_nonserialized, int32_t, LanguageIndex, )                                                                 \
    F(private_nonserialized, qv::Ref<GameOptions>, Options, )                                                          \
    F(private_nonserialized, bool, Changed, )
class OptionsScreen final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(OptionsScreen, TarvoEngine::GameBehaviour)
    QV_FIELDS(OptionsScreen, GAME_OPTIONS_SCREEN_FIELDS)
  public:
    // Without a game progress, NullReferenceException; a slot without options (a file that lacked
    // them) is given the defaults.
    void Show();
    void NextLanguage();
    void PreviousLanguage();
    void VolumeDown();
    void VolumeUp();
    void ToggleHints();
    // After a change of volume or hints: the current slot is written now, keeping its level state.
    void SaveIfChanged();

    int32_t get_LanguageIndex() const { return LanguageIndex; }
    bool get_Changed() const { return Changed; }
    qv::Ref<GameOptions> get_Options() const { return Options; }

  private:
    void StepLanguage(int32_t step);
    void StepVolume(int32_t step);
    void RefreshHintsLabel();
};
#undef GAME_OPTIONS_SCREEN_FIELDS
} // namespace Game
