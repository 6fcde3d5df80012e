#pragma once
// The typed paper: two texts of equal length and line structure (one per ribbon colour) on two
// labels, which start one rise lower after a new line and climb into place as the platen turns. The
// paper's camera renders only while the text moves or for a short time after a change. Both texts
// are saved; a load, and the eyepiece turning on or off, show them again. A typewriter's paper starts
// afresh after a load instead: the typewriter keeps none of its words, and retyped words would print twice.
#include "Game/Camera/Goggles.h"
#include "Game/Core/GameNames.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/UI/Typewriter/PlatenRotator.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Camera.h"

namespace Game
{
#define GAME_PRINTED_TEXT_DISPLAY_FIELDS(F)                                                                            \
    F(public, qv::Ref<PlatenRotator>, platen, )                                                                        \
    F(public, qv::Ref<System::String>, displayKey, System::String::FromUtf8(Names::kPrintedTextDefaultKey))            \
    F(public, qv::Ref<LabelWidget>, firstLabel, )                                                                      \
    F(public, qv::Ref<LabelWidget>, secondLabel, )                                                                     \
    F(public, qv::Ref<TarvoEngine::Camera>, renderCamera, )                                                            \
    F(public, float, renderTime, 0.5f)                                                                                 \
    F(public, float, riseDistance, 0.1f)                                                                               \
    F(public, qv::Ref<System::String>, firstText, System::String::Empty())                                             \
    F(public, qv::Ref<System::String>, secondText, System::String::Empty())                                            \
    F(private_nonserialized, float, sinceChange, )                                                                     \
    F(private_nonserialized, bool, clearedOnLoad, )                                                                    \
    F(private_nonserialized, TarvoEngine::Vector3, labelStart, )                                                       \
    F(private_nonserialized, TarvoEngine::Vector3, labelEnd, )                                                         \
    F(private_nonserialized, qv::Ref<Goggles>, m_Goggles, )                                                            \
    F(private_nonserialized, qv::Ref<Goggles::EventHandler>, m_OnTurnedOn, )                                           \
    F(private_nonserialized, qv::Ref<Goggles::EventHandler>, m_OnTurnedOff, )
class PrintedTextDisplay final : public SaveableBehaviour
{
    QV_CLASS(PrintedTextDisplay, SaveableBehaviour)
    QV_FIELDS(PrintedTextDisplay, GAME_PRINTED_TEXT_DISPLAY_FIELDS)
  public:
    // A missing platen, key or label is asserted and warned about; the part carries on without it.
    void Start();
    void Update();
    // Unsubscribes from the eyepiece, so a destroyed paper never ends its raise.
    void OnDestroy();

    void AppendChar(char16_t c, bool toSecond);
    void NewLine();
    void Clear();
    // The first text after its last line separator.
    qv::Ref<System::String> GetLastLine();
    void ShowTexts();
    // From now on a load empties both texts instead of taking the record's (the record still holds them).
    void ClearOnLoad() { clearedOnLoad = true; }
    void OnGogglesTurnedOn(qv::Ref<System::Object> sender, qv::Ref<GogglesEventArgs> args);
    void OnGogglesTurnedOff(qv::Ref<System::Object> sender, qv::Ref<GogglesEventArgs> args);
    // The marked fields carry the whole record.
    void SaveState(qv::Ref<SavedState> state) override;
    // A missing text loads as empty (asserted once, naming the save key); then shown. Cleared when
    // ClearOnLoad was asked.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

    // The rise still to come: 1 right after the platen was advanced, 0 once it arrived (and without
    // a platen or with a platen step of 0).
    float GetRiseFactor();
    float get_SinceChange() const { return sinceChange; }
};
#undef GAME_PRINTED_TEXT_DISPLAY_FIELDS
} // namespace Game
