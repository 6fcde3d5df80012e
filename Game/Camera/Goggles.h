#pragma once
// The eyepiece: whether the player has it, whether it is on, which of its (at most three) symbols
// is selected, and the lens the camera draws while it is on. Turning it on enables the lens
// effects, scales the ambient light, plays a sound, holds the depth of field off and raises the
// events the visibility components and graphs hear; its lens mapping filters touch positions. The
// state (available, on, symbol, unlocked symbols, the HUD button shown) is saved: a game resumed
// with the eyepiece on and its button taken away goes on as the saved one would.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
class DepthBlurEffect;
class GogglesFX;
class GogglesNullSymbol;

// The symbol name for SymbolShown and SymbolHidden, empty for TurnedOn and TurnedOff.
#define GAME_GOGGLES_EVENT_ARGS_FIELDS(F) F(public, qv::Ref<System::String>, Value, )
class GogglesEventArgs final : public System::EventArgs
{
    QV_CLASS(GogglesEventArgs, System::EventArgs)
    QV_FIELDS(GogglesEventArgs, GAME_GOGGLES_EVENT_ARGS_FIELDS)
};
#undef GAME_GOGGLES_EVENT_ARGS_FIELDS

// One lens: the key graphs and listeners name it by, its shader and its material (built at Start).
#define GAME_GOGGLES_SYMBOL_FIELDS(F)                                                                                  \
    F(public, qv::Ref<System::String>, name, )                                                                         \
    F(public, qv::Ref<TarvoEngine::Shader>, shader, )                                                                  \
    F(public, bool, unlocked, )                                                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_Material, )
class GogglesSymbol final : public System::Object
{
    QV_CLASS(GogglesSymbol, System::Object)
    QV_FIELDS(GogglesSymbol, GAME_GOGGLES_SYMBOL_FIELDS)
  public:
    qv::Ref<TarvoEngine::Material> get_Material() const { return m_Material; }
    void set_Material(qv::Ref<TarvoEngine::Material> m) { m_Material = m; }
};
#undef GAME_GOGGLES_SYMBOL_FIELDS

using GogglesSymbolList = System::Collections::Generic::List<qv::Ref<GogglesSymbol>>;
using GogglesNameList = System::Collections::Generic::List<qv::Ref<System::String>>;

#define GAME_GOGGLES_STATE_FIELDS(F)                                                                                   \
    F(public, bool, Available, )                                                                                       \
    F(public, int32_t, SymbolIndex, )                                                                                  \
    F(public, qv::Ref<GogglesNameList>, UnlockedSymbols, qv::New<GogglesNameList>())
class GogglesState final : public SavedState
{
    QV_CLASS(GogglesState, SavedState)
    QV_FIELDS(GogglesState, GAME_GOGGLES_STATE_FIELDS)
};
#undef GAME_GOGGLES_STATE_FIELDS

#define GAME_GOGGLES_FIELDS(F)                                                                                         \
    F(public, qv::Ref<System::String>, overlayPath4x3, )                                                               \
    F(public, qv::Ref<System::String>, overlayPath3x2, )                                                               \
    F(public, qv::Ref<TarvoEngine::Texture>, lensTexture, )                                                            \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Texture>>>, frameTextures, )                                      \
    F(public, qv::Ref<TarvoEngine::Shader>, lensShader, )                                                              \
    F(public, qv::Ref<TarvoEngine::AudioClip>, turnOnSound, )                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, turnOffSound, )                                                         \
    F(public, qv::Ref<TarvoEngine::AudioClip>, symbolSound, )                                                          \
    F(public, float, ambientFactor, 0.2f)                                                                              \
    F(public, qv::Ref<GogglesSymbolList>, symbols, qv::New<GogglesSymbolList>())                                       \
    F(public, float, frameDuration, 0.25f)                                                                             \
    F(private_nonserialized, qv::Ref<EventHandler>, TurnedOn, )                                                        \
    F(private_nonserialized, qv::Ref<EventHandler>, TurnedOff, )                                                       \
    F(private_nonserialized, qv::Ref<EventHandler>, SymbolShown, )                                                     \
    F(private_nonserialized, qv::Ref<EventHandler>, SymbolHidden, )                                                    \
    F(private_nonserialized, qv::Ref<Handler>, FramesFinished, )                                                       \
    F(private_nonserialized, bool, m_Available, )                                                                      \
    F(private_nonserialized, bool, m_On, )                                                                             \
    F(private_nonserialized, int32_t, m_SymbolIndex, -1)                                                               \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<GogglesFX>>>, m_LensEffects, )                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_MainMaterial, )                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture2D>, m_OverlayTexture, )                                      \
    F(private_nonserialized, float, m_OverlayAspect, 4.0f / 3.0f)                                                      \
    F(private_nonserialized, bool, m_OverlayMode, )                                                                    \
    F(private_nonserialized, bool, m_FramesPlaying, )                                                                  \
    F(private_nonserialized, float, m_FrameTimer, )                                                                    \
    F(private_nonserialized, int32_t, m_FrameIndex, )                                                                  \
    F(private_nonserialized, qv::Ref<DepthBlurEffect>, m_DepthOfField, )                                               \
    F(private_nonserialized, qv::Ref<GogglesNullSymbol>, m_NullSymbol, )
#define GAME_GOGGLES_STATICS(F) F(private, qv::Ref<Goggles>, s_Instance, )
class Goggles final : public SaveableBehaviour
{
    QV_CLASS(Goggles, SaveableBehaviour)
    GAME_NODE_HANDLER
  public:
    struct EventHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<GogglesEventArgs>)>
    {
        QV_DELEGATE(EventHandler, void(qv::Ref<System::Object>, qv::Ref<GogglesEventArgs>))
    };
    struct CompletionCallback final : qv::DelegateOf<void()>
    {
        QV_DELEGATE(CompletionCallback, void())
    };
    QV_FIELDS(Goggles, GAME_GOGGLES_FIELDS)
    QV_STATICS(Goggles, GAME_GOGGLES_STATICS)
  public:
    QV_EVENT_ACCESSORS(TurnedOn, EventHandler)
    QV_EVENT_ACCESSORS(TurnedOff, EventHandler)
    QV_EVENT_ACCESSORS(SymbolShown, EventHandler)
    QV_EVENT_ACCESSORS(SymbolHidden, EventHandler)
    GAME_NODE_EVENT(FramesFinished)

  public:
    static constexpr int32_t kMaxSymbols = 4;
    static qv::Ref<Goggles> get_Instance() { return S().s_Instance; }

    // The overlay for the main camera's aspect (3:2 from 1.49 up, else 4:3).
    void Awake();
    // The lens effects, the materials, the touch filter, the depth of field and the null symbol. An
    // ambient factor of 0 or less is logged and 1 is used, so turning off never divides by 0.
    void Start();
    void Update();
    void OnDestroy();

    void TurnOn();
    void TurnOff();
    void Toggle() { m_On ? TurnOff() : TurnOn(); }
    void SetSymbol(int32_t index);
    void ToggleFirstSymbol() { SetSymbol(m_SymbolIndex == 0 ? -1 : 0); }
    bool IsOn() const { return m_On; }
    // Least form kept for earlier callers.
    void SetOn(bool on) { on ? TurnOn() : TurnOff(); }
    int32_t SymbolIndex() const { return m_SymbolIndex; }
    bool TryGetSymbolName(qv::Ref<System::String>& name);
    bool get_IsAvailable() const { return m_Available; }
    void MakeAvailable(qv::Ref<CompletionCallback> done);
    void UnlockSymbol(qv::Ref<System::String> name, qv::Ref<CompletionCallback> done);
    void LockSymbol(qv::Ref<System::String> name);
    void SetButtonHidden(bool hidden);
    void SetOverlayShown(bool shown);
    void PlayLastFrames(int32_t count);
    bool get_FramesPlaying() const { return m_FramesPlaying; }
    int32_t get_FrameIndex() const { return m_FrameIndex; }
    void RenderLens(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    void SetLensStrength(float value);
    void SetFaceValue(float value);
    // The lens's distortion of a pixel position (identity while off).
    TarvoEngine::Vector2 MapScreenPoint(TarvoEngine::Vector2 pixel);
    // The touch interface's filter: normalised positions through MapScreenPoint.
    TarvoEngine::Vector2 MapNormalisedPoint(TarvoEngine::Vector2 normalised);
    float get_OverlayAspect() const { return m_OverlayAspect; }
    qv::Ref<TarvoEngine::Texture2D> get_OverlayTexture() const { return m_OverlayTexture; }
    qv::Ref<TarvoEngine::Material> get_MainMaterial() const { return m_MainMaterial; }

    qv::Ref<SavedState> CreateState() override { return qv::New<GogglesState>(); }
    void SaveState(qv::Ref<SavedState> state) override;
    // No events, no sound, the on state untouched (off in a resumed game); the button shown by
    // availability. Records of older saves also hold the on state and the button: ignored.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    int32_t FindSymbol(qv::Ref<System::String> name);
    qv::Ref<System::String> SymbolName(int32_t index);
    void Raise(qv::Ref<EventHandler>& list, qv::Ref<System::String> value);
    void Play(qv::Ref<TarvoEngine::AudioClip> clip);
    void ShowHudButton(bool shown);
    // Puts the eyepiece on or off with its events and sound.
    void Switch(bool on);
    // The lens effects, the depth of field and the null symbol for the on state.
    void ApplyLens();
};
#undef GAME_GOGGLES_FIELDS
#undef GAME_GOGGLES_STATICS
} // namespace Game
