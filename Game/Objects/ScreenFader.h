#pragma once
// The screen fader in the least form the game's nodes need: a full-screen colour whose coverage
// moves to a target over a time, then the fade's callback. It draws nothing yet (its own issue adds
// the drawing and the audio fade).
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
struct FadeCompleteCallback final : qv::DelegateOf<void()>
{
    QV_DELEGATE(FadeCompleteCallback, void())
};

#define GAME_SCREEN_FADER_FIELDS(F)                                                                                    \
    F(private, TarvoEngine::Color, m_From, )                                                                           \
    F(private, TarvoEngine::Color, m_To, )                                                                             \
    F(private, TarvoEngine::Color, m_Current, )                                                                        \
    F(private, float, m_Duration, )                                                                                    \
    F(private, float, m_Elapsed, )                                                                                     \
    F(private, bool, m_Fading, )                                                                                       \
    F(private, bool, m_FadeAudio, )                                                                                    \
    F(private, qv::Ref<FadeCompleteCallback>, m_Callback, )
#define GAME_SCREEN_FADER_STATICS(F) F(private, qv::Ref<ScreenFader>, s_Instance, )
class ScreenFader final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ScreenFader, TarvoEngine::GameBehaviour)
    QV_FIELDS(ScreenFader, GAME_SCREEN_FADER_FIELDS)
    QV_STATICS(ScreenFader, GAME_SCREEN_FADER_STATICS)
  public:
    static qv::Ref<ScreenFader> get_Instance() { return S().s_Instance; }
    void Awake();
    void OnDestroy();
    void Update();
    // A new fade replaces one in progress (its callback is dropped) and starts from the colour shown
    // now. Zero seconds: the colour at once, then the callback.
    void FadeTo(TarvoEngine::Color colour, float seconds, bool fadeAudio, qv::Ref<FadeCompleteCallback> callback);
    TarvoEngine::Color get_CurrentColor() const { return m_Current; }
    bool IsFading() const { return m_Fading; }
    bool FadesAudio() const { return m_FadeAudio; }

    // Least form until its owner completes it.
    // A fader on an object of its own (kept across loads) when none exists.
    static void EnsureInstance();
};
#undef GAME_SCREEN_FADER_FIELDS
#undef GAME_SCREEN_FADER_STATICS
} // namespace Game
