#pragma once
// The one screen fader of the game: made on demand, kept across scene loads, it covers the picture
// (a centred 16:9 strip on wider screens) with a colour and uncovers it again on scaled time,
// optionally taking the listener's volume with it, and calls back when a fade ends. It draws with
// the immediate-mode GUI, in its colour alone through the fader's shader (the GUI's white texture
// where the data lacks it); inactive while clear.
//
// A fade started while another runs tells the replaced fade's dropped-callback (if it gave one), so
// a holder of an input block gives it back even though its completion never comes. A fade of 0 or
// fewer seconds shows its end values at once but calls back from the next Update, never from inside
// the call that started it (a caller that blocks input after starting it still gets its release).
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_SCREEN_FADER_FIELDS(F)                                                                                    \
    F(public, int32_t, GuiDepth, -10)                                                                                  \
    F(public, qv::Ref<TarvoEngine::Texture2D>, FadeTexture, )                                                          \
    F(public, float, ReferenceWidth, 16.0f)                                                                            \
    F(public, float, ReferenceHeight, 9.0f)                                                                            \
    F(private_nonserialized, qv::Ref<Callback>, OnComplete, )                                                          \
    F(private_nonserialized, qv::Ref<Callback>, OnDropped, )                                                           \
    F(private_nonserialized, int32_t, State, 3)                                                                        \
    F(private_nonserialized, float, TimeLeft, )                                                                        \
    F(private_nonserialized, TarvoEngine::Color, CurrentColour, )                                                      \
    F(private_nonserialized, TarvoEngine::Color, TargetColour, )                                                       \
    F(private_nonserialized, float, Progress, )                                                                        \
    F(private_nonserialized, bool, FadeAudio, )                                                                        \
    F(private_nonserialized, float, SavedVolume, 1.0f)                                                                 \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture>, OverlayTexture, )                                          \
    F(private_nonserialized, float, OverlayWidth, )                                                                    \
    F(private_nonserialized, float, OverlayHeight, )                                                                   \
    F(private_nonserialized, int32_t, ReplacedFades, )                                                                 \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, FadeMaterial, )
#define GAME_SCREEN_FADER_STATICS(F) F(private, qv::Ref<ScreenFader>, s_Instance, )
class ScreenFader final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ScreenFader, TarvoEngine::GameBehaviour)
  public:
    struct Callback final : qv::DelegateOf<void()>
    {
        QV_DELEGATE(Callback, void())
    };

  private:
    QV_FIELDS(ScreenFader, GAME_SCREEN_FADER_FIELDS)
    QV_STATICS(ScreenFader, GAME_SCREEN_FADER_STATICS)
  public:
    static constexpr int32_t kFadingToColour = 0;
    static constexpr int32_t kCovered = 1;
    static constexpr int32_t kFadingClear = 2;
    static constexpr int32_t kClear = 3;

    static qv::Ref<ScreenFader> get_Instance() { return S().s_Instance; }
    // A material of the data's fader shader (null when the data lacks it), made at run time: never
    // saved, kept when unreferenced assets are unloaded. Its owner destroys it.
    static qv::Ref<TarvoEngine::Material> MakeCoverMaterial();
    // A cover of `colour` over `area`, drawn from OnGUI on repaint: through `material` when live
    // (nothing at alpha 0, the opaque pass at 1), else the GUI's `texture` tinted (GUI::color is
    // left at `colour`).
    static void DrawCover(TarvoEngine::Rect area, qv::Ref<TarvoEngine::Texture> texture, TarvoEngine::Color colour,
                          qv::Ref<TarvoEngine::Material> material);
    // Makes the fader's object when there is no fader.
    static void EnsureInstance();
    void Awake();
    void OnDestroy();
    void Update();
    void OnGUI();

    // onDropped runs instead of onComplete when another fade (or SetCovered) replaces this one first.
    void FadeTo(qv::Ref<Callback> onComplete, bool fadeAudio, TarvoEngine::Color colour, float seconds,
                qv::Ref<Callback> onDropped = nullptr);
    void FadeClear(qv::Ref<Callback> onComplete, bool fadeAudio, float seconds, qv::Ref<Callback> onDropped = nullptr);
    void SetCovered(TarvoEngine::Color colour);
    void SetOverlay(qv::Ref<TarvoEngine::Texture> texture, TarvoEngine::Vector2 size);
    bool IsFading() const { return State == kFadingToColour || State == kFadingClear; }
    bool IsFadingClear() const { return State == kFadingClear; }
    bool IsFadingToColour() const { return State == kFadingToColour; }

    int32_t get_State() const { return State; }
    float get_Progress() const { return Progress; }
    float get_TimeLeft() const { return TimeLeft; }
    TarvoEngine::Color get_CurrentColour() const { return CurrentColour; }
    bool get_FadeAudio() const { return FadeAudio; }
    float get_SavedVolume() const { return SavedVolume; }
    // How many running fades another fade (or SetCovered) replaced since the fader was made.
    int32_t get_ReplacedFades() const { return ReplacedFades; }

  private:
    // Tells a pending fade's holder that its completion will not come.
    void DropPending();
    void Begin(qv::Ref<Callback> onComplete, qv::Ref<Callback> onDropped, int32_t state, float seconds);
    void Finish();
};
#undef GAME_SCREEN_FADER_FIELDS
#undef GAME_SCREEN_FADER_STATICS
} // namespace Game
