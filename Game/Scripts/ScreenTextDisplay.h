#pragma once
// The HUD's text line, in the least form the first-hint text needs: the one instance (set by its
// Awake) puts a request into the HUD's text box at once. The fades and the hold time come with the
// display's own issue.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_SCREEN_TEXT_DISPLAY_FIELDS(F) F(private_nonserialized, qv::Ref<System::String>, current, )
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
    // The text key (and its second line) goes to the HUD's text box now; a null key does nothing.
    // The duration waits for the fades.
    void Show(qv::Ref<System::String> text, qv::Ref<System::String> subtitle, float duration);
    // The text key on screen; null before the first request.
    qv::Ref<System::String> get_Current() const { return current; }
};
#undef GAME_SCREEN_TEXT_DISPLAY_FIELDS
#undef GAME_SCREEN_TEXT_DISPLAY_STATICS
} // namespace Game
