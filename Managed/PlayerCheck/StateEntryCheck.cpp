/*
 * Keeps a running count of entries, while each call overwrites the path and layer of the last.
 */
#include "Managed/PlayerCheck/StateEntryCheck.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(PlayerCheck::StateEntryCheck, "PlayerCheck", "StateEntryCheck")
{
    // Registered under a name that differs from the C++ method's.
    t.Method<&StateEntryCheck::Entered>("OnStateEnter");
}

namespace PlayerCheck
{
void StateEntryCheck::Entered(qv::Ref<TarvoEngine::Animator>, TarvoEngine::AnimatorStateInfo stateInfo, int32_t layer)
{
    ++entries;
    lastFullPath = stateInfo.m_FullPath;
    lastLayer = layer;
}
} // namespace PlayerCheck
