/*
 * Turns five animator state callbacks into messages, each under its own fixed name. The overrides
 * differ only in the name they pick and all end in Relay, which sends to the game object that
 * holds the animator, with the value field as argument. State info and layer index are dropped, so
 * a receiver cannot tell from the message which state or layer raised it.
 */
#include "Game/VisualScripting/Runtime/AnimatorStateRelay.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/GameObject.h"

QV_DEFINE_TYPE(Game::AnimatorStateRelay, "", "AnimatorStateRelay") {}

namespace Game
{
void AnimatorStateRelay::OnStateEnter(qv::Ref<TarvoEngine::Animator> animator, TarvoEngine::AnimatorStateInfo, int32_t)
{
    Relay(animator, GraphRuntimeLiterals::AnimatorStateEnterMessage());
}

void AnimatorStateRelay::OnStateExit(qv::Ref<TarvoEngine::Animator> animator, TarvoEngine::AnimatorStateInfo, int32_t)
{
    Relay(animator, GraphRuntimeLiterals::AnimatorStateExitMessage());
}

void AnimatorStateRelay::OnStateUpdate(qv::Ref<TarvoEngine::Animator> animator, TarvoEngine::AnimatorStateInfo, int32_t)
{
    Relay(animator, GraphRuntimeLiterals::AnimatorStateUpdateMessage());
}

void AnimatorStateRelay::OnStateMove(qv::Ref<TarvoEngine::Animator> animator, TarvoEngine::AnimatorStateInfo, int32_t)
{
    Relay(animator, GraphRuntimeLiterals::AnimatorStateMoveMessage());
}

void AnimatorStateRelay::OnStateIK(qv::Ref<TarvoEngine::Animator> animator, TarvoEngine::AnimatorStateInfo, int32_t)
{
    Relay(animator, GraphRuntimeLiterals::AnimatorStateIKMessage());
}

void AnimatorStateRelay::Relay(qv::Ref<TarvoEngine::Animator> animator, qv::Ref<System::String> message)
{
    // The field is read at the send, so a changed value reaches receivers with the next callback.
    animator->get_gameObject()->SendMessage(message, value, TarvoEngine::SendMessageOptions::RequireReceiver);
}
} // namespace Game
