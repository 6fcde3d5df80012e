#pragma once
// The eyepiece controller, in least form so far: the one instance (set by its Awake) and whether
// the eyepiece is on.
#include "Game/Objects/HUD.h"
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
// Least form until its owner completes it.
#define GAME_GOGGLES_EVENT_ARGS_FIELDS(F) F(public, qv::Ref<System::String>, Value, )
class GogglesEventArgs final : public System::EventArgs
{
    QV_CLASS(GogglesEventArgs, System::EventArgs)
    QV_FIELDS(GogglesEventArgs, GAME_GOGGLES_EVENT_ARGS_FIELDS)
};
#undef GAME_GOGGLES_EVENT_ARGS_FIELDS

#define GAME_GOGGLES_FIELDS(F)                                                                                         \
    F(private_nonserialized, bool, m_On, )                                                                             \
    F(private_nonserialized, qv::Ref<Handler>, TurnedOn, )                                                             \
    F(private_nonserialized, qv::Ref<Handler>, TurnedOff, )                                                            \
    F(private_nonserialized, qv::Ref<Handler>, SymbolShown, )                                                          \
    F(private_nonserialized, qv::Ref<Handler>, SymbolHidden, )                                                         \
    F(private_nonserialized, bool, m_Available, )                                                                      \
    F(private_nonserialized, qv::Ref<System::String>, m_LastUnlockedSymbol, )                                          \
    F(private_nonserialized, float, m_LensStrength, )
#define GAME_GOGGLES_STATICS(F) F(private, qv::Ref<Goggles>, s_Instance, )
class Goggles final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Goggles, TarvoEngine::GameBehaviour)
    // Least form until its owner completes it: the events' handler type.
    GAME_NODE_HANDLER
    QV_FIELDS(Goggles, GAME_GOGGLES_FIELDS)
    QV_STATICS(Goggles, GAME_GOGGLES_STATICS)
  public:
    static qv::Ref<Goggles> get_Instance() { return S().s_Instance; }
    void Awake();
    void OnDestroy();
    bool IsOn() const { return m_On; }
    void SetOn(bool on) { m_On = on; }

    // Least form until its owner completes it: the four eyepiece events (GogglesEventArgs, the
    // value empty for turning on and off), turning on and off without the lens effects, the
    // availability and symbol unlocks (recorded; callbacks never called), the lens strength and the
    // lens pass as a plain copy.
    GAME_NODE_EVENT(TurnedOn)
    GAME_NODE_EVENT(TurnedOff)
    GAME_NODE_EVENT(SymbolShown)
    GAME_NODE_EVENT(SymbolHidden)
  public:
    void TurnOn();
    void TurnOff();
    void MakeAvailable(qv::Ref<HUD::Callback> callback);
    void UnlockSymbol(qv::Ref<System::String> name, qv::Ref<HUD::Callback> callback);
    bool get_Available() const { return m_Available; }
    qv::Ref<System::String> get_LastUnlockedSymbol() const { return m_LastUnlockedSymbol; }
    void SetLensStrength(float value) { m_LensStrength = value; }
    float get_LensStrength() const { return m_LensStrength; }
    void RenderLens(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
};
#undef GAME_GOGGLES_FIELDS
#undef GAME_GOGGLES_STATICS
} // namespace Game
