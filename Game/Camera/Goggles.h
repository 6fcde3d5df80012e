#pragma once
// The eyepiece controller, in least form so far: the one instance (set by its Awake) and whether
// the eyepiece is on.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_GOGGLES_FIELDS(F)                                                                                         \
    F(private_nonserialized, bool, m_On, )                                                                             \
    /* Least form until its owner completes it. */                                                                     \
    F(private_nonserialized, float, m_FaceValue, 1.0f)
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

    // Least form until its owner completes it: the current face's lens value, kept for the lens.
    void SetFaceValue(float value) { m_FaceValue = value; }
    float get_FaceValue() const { return m_FaceValue; }
};
#undef GAME_GOGGLES_FIELDS
#undef GAME_GOGGLES_STATICS
} // namespace Game
