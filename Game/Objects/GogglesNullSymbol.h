#pragma once
// Least form until its owner completes it.
// The HUD's symbol shown while the eyepiece lens shows no symbol: shown and hidden by the eyepiece,
// and given its wide-screen pose once.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_GOGGLES_NULL_SYMBOL_FIELDS(F)                                                                             \
    F(public, qv::Ref<TarvoEngine::Transform>, FollowTarget, )                                                         \
    F(public, bool, Running, )                                                                                         \
    F(public, float, Elapsed, )                                                                                        \
    F(private_nonserialized, bool, m_WidePose, )
class GogglesNullSymbol final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GogglesNullSymbol, TarvoEngine::GameBehaviour)
    QV_FIELDS(GogglesNullSymbol, GAME_GOGGLES_NULL_SYMBOL_FIELDS)
  public:
    void Show();
    void Hide();
    // Copies the follow target's local pose (when set) and remembers that it was asked.
    void ApplyWidePose();
    bool get_HasWidePose() const { return m_WidePose; }
};
#undef GAME_GOGGLES_NULL_SYMBOL_FIELDS
} // namespace Game
