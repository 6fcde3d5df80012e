#pragma once
// The eyepiece controller, in least form so far: the one instance (set by its Awake) and whether
// the eyepiece is on.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_GOGGLES_FIELDS(F)                                                                                         \
    F(private_nonserialized, bool, m_On, )                                                                             \
    F(private_nonserialized, bool, m_Available, )                                                                      \
    F(private_nonserialized, int32_t, m_SymbolIndex, -1)
#define GAME_GOGGLES_STATICS(F) F(private, qv::Ref<Goggles>, s_Instance, )
class Goggles final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Goggles, TarvoEngine::GameBehaviour)
    QV_FIELDS(Goggles, GAME_GOGGLES_FIELDS)
    QV_STATICS(Goggles, GAME_GOGGLES_STATICS)
  public:
    static qv::Ref<Goggles> get_Instance() { return S().s_Instance; }
    void Awake();
    void OnDestroy();
    bool IsOn() const { return m_On; }
    void SetOn(bool on) { m_On = on; }

    // Least form until its owner completes it: the available flag, the symbol index (-1: none)
    // and the HUD's goggles button; turning on and off only set the flag.
    bool get_IsAvailable() const { return m_Available; }
    int32_t get_SymbolIndex() const { return m_SymbolIndex; }
    void MakeAvailable();
    void SetSymbol(int32_t index) { m_SymbolIndex = index; }
    void ToggleFirstSymbol() { m_SymbolIndex = m_SymbolIndex == 0 ? -1 : 0; }
    void Toggle() { m_On = !m_On; }
    void TurnOff() { m_On = false; }
    // Hidden: the HUD hides the goggles button; shown again only when available.
    void SetButtonHidden(bool hidden);
};
#undef GAME_GOGGLES_FIELDS
#undef GAME_GOGGLES_STATICS
} // namespace Game
