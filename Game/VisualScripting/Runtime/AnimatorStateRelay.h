#pragma once
// Hands an animator state machine's callbacks to the animator's own scene object as messages, so
// that graph event components there can react to state changes. Each message carries the relay's
// value and requires a receiver.
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Object.h"

namespace Game
{
#define GAME_ANIMATOR_STATE_RELAY_FIELDS(F) F(public, qv::Ref<System::Object>, value, )
class AnimatorStateRelay final : public TarvoEngine::StateMachineBehaviour
{
    QV_CLASS(AnimatorStateRelay, TarvoEngine::StateMachineBehaviour)
    QV_FIELDS(AnimatorStateRelay, GAME_ANIMATOR_STATE_RELAY_FIELDS)
  public:
    // The long forms (with the controller playable) stay the base's.
    using StateMachineBehaviour::OnStateEnter;
    using StateMachineBehaviour::OnStateExit;
    using StateMachineBehaviour::OnStateIK;
    using StateMachineBehaviour::OnStateMove;
    using StateMachineBehaviour::OnStateUpdate;
    void OnStateEnter(qv::Ref<TarvoEngine::Animator> animator, TarvoEngine::AnimatorStateInfo stateInfo,
                      int32_t layerIndex) override;
    void OnStateExit(qv::Ref<TarvoEngine::Animator> animator, TarvoEngine::AnimatorStateInfo stateInfo,
                     int32_t layerIndex) override;
    void OnStateUpdate(qv::Ref<TarvoEngine::Animator> animator, TarvoEngine::AnimatorStateInfo stateInfo,
                       int32_t layerIndex) override;
    void OnStateMove(qv::Ref<TarvoEngine::Animator> animator, TarvoEngine::AnimatorStateInfo stateInfo,
                     int32_t layerIndex) override;
    void OnStateIK(qv::Ref<TarvoEngine::Animator> animator, TarvoEngine::AnimatorStateInfo stateInfo,
                   int32_t layerIndex) override;

  private:
    // A null animator raises NullReferenceException.
    void Relay(qv::Ref<TarvoEngine::Animator> animator, qv::Ref<System::String> message);
};
#undef GAME_ANIMATOR_STATE_RELAY_FIELDS
} // namespace Game
