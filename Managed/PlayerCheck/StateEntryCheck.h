#pragma once
// StateEntryCheck, a StateMachineBehaviour on a controller's state: counts the state's entries and
// keeps the full path ID and layer of the last, so that a run shows a behaviour stored with its
// controller heard its state begin.
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Object.h"

namespace PlayerCheck
{
#define PLAYERCHECK_STATE_ENTRY_CHECK_FIELDS(F)                                                                        \
    F(public, int32_t, entries, 0)                                                                                     \
    F(public, int32_t, lastFullPath, 0)                                                                                \
    F(public, int32_t, lastLayer, -1)
class StateEntryCheck : public TarvoEngine::StateMachineBehaviour
{
    QV_CLASS(StateEntryCheck, TarvoEngine::StateMachineBehaviour)
    QV_FIELDS(StateEntryCheck, PLAYERCHECK_STATE_ENTRY_CHECK_FIELDS)
  public:
    void Entered(qv::Ref<TarvoEngine::Animator> animator, TarvoEngine::AnimatorStateInfo stateInfo, int32_t layer);
};
#undef PLAYERCHECK_STATE_ENTRY_CHECK_FIELDS
} // namespace PlayerCheck
