#pragma once
// The HUD's text line: the one instance (set by its Awake) puts a text key, with an optional second
// line, into the HUD's text box, fades it in over fadeTime, holds it at full opacity for the
// request's duration (0: until the next request) and fades it out. A request after the first one
// waits for the line on screen to fade to 0, then rises in its place. The HUD owns the widgets and
// the localisation; the display owns only the timing and sets the HUD's alpha every frame. Without
// a HUD the first request and every Update raise NullReferenceException.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_SCREEN_TEXT_DISPLAY_FIELDS(F)                                                                             \
    F(public, float, fadeTime, 0.2f)                                                                                   \
    F(private_nonserialized, qv::Ref<System::String>, current, )                                                       \
    F(private_nonserialized, qv::Ref<System::String>, pendingText, )                                                   \
    F(private_nonserialized, qv::Ref<System::String>, pendingSubtitle, )                                               \
    F(private_nonserialized, float, alpha, )                                                                           \
    F(private_nonserialized, float, holdTime, )                                                                        \
    F(private_nonserialized, bool, holdForever, )
#define GAME_SCREEN_TEXT_DISPLAY_STATICS(F) F(private, qv::Ref<ScreenTextDisplay>, s_Instance, )
class ScreenTextDisplay final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ScreenTextDisplay, TarvoEngine::GameBehaviour)
    QV_FIELDS(ScreenTextDisplay, GAME_SCREEN_TEXT_DISPLAY_FIELDS)
    QV_STATICS(ScreenTextDisplay, GAME_SCREEN_TEXT_DISPLAY_STATICS)
  public:
    static qv::Ref<ScreenTextDisplay> get_Instance() { return S().s_Instance; }
    void Awake();
    void OnDestroy();
    void Update();
    // A null key drops any waiting line and lets the one on screen fade out. Otherwise the key shows
    // at once when no line was ever shown, else it waits for the current line to fade out; either
    // way the duration replaces the hold time (0 holds until the next request).
    void Show(qv::Ref<System::String> text, qv::Ref<System::String> subtitle, float duration);
    // Show without a second line; the monologue flag selects the same text area.
    void ShowLine(qv::Ref<System::String> text, bool monologue, float duration);
    void ShowMessage(qv::Ref<System::String> text, qv::Ref<System::String> subtitle, float duration);
    // The text key on screen: null before the first request, empty once a line has faded out.
    qv::Ref<System::String> get_Current() const { return current; }
    qv::Ref<System::String> get_PendingText() const { return pendingText; }
    float get_Alpha() const { return alpha; }
};
#undef GAME_SCREEN_TEXT_DISPLAY_FIELDS
#undef GAME_SCREEN_TEXT_DISPLAY_STATICS
} // namespace Game
