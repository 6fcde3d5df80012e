/*
 * Presents a behaviour's enabled flag to the animation system as a float curve. A clip's attribute
 * name is first resolved to attribute 0, and sampled values then pass through the float getter and
 * setter, which both narrow the target to Behaviour. One heap-allocated binding, held in a
 * file-level pointer, serves every target and keeps no state of its own.
 */
#include "Runtime/Scripting/GameBehaviourPropertyBinding.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/Behaviour.h"

#include <cstring>

class GameBehaviour;

namespace
{
GameBehaviourPropertyBinding* g_GameBehaviourBinding = nullptr;

// Only behaviours carry the enabled flag; anything else bound by mistake reads as disabled.
Behaviour* AsAnimatedBehaviour(Object* target)
{
    return target != nullptr && target->IsDerivedFrom<Behaviour>() ? static_cast<Behaviour*>(target) : nullptr;
}
} // namespace

float GameBehaviourPropertyBinding::GetFloatValue(Object* target, int) const
{
    Behaviour* b = AsAnimatedBehaviour(target);
    return b != nullptr && b->GetEnabled() ? 1.0f : 0.0f;
}

void GameBehaviourPropertyBinding::SetFloatValue(Object* target, int, float value) const
{
    // A blended 0.5 enables and 0.0005 disables; NaN fails both comparisons and so disables.
    if (Behaviour* b = AsAnimatedBehaviour(target))
        b->SetEnabled(value > 0.001f || value < -0.001f);
}

bool GameBehaviourPropertyBinding::GenerateBinding(const char* attributeName, bool isObjectReference,
                                                   uint32_t& outAttribute) const
{
    if (isObjectReference || attributeName == nullptr || strcmp(attributeName, "m_Enabled") != 0)
        return false;
    // Written only on success, so a rejected name leaves the caller's value untouched.
    outAttribute = 0;
    return true;
}

const void* GameBehaviourPropertyBinding::GetValueType(uint32_t, bool isObjectReference, int& outPropertyIndex) const
{
    if (isObjectReference)
        return nullptr;
    outPropertyIndex = 0;
    // The declared type is bool although the values travel as floats.
    return TypeOf<bool>();
}

void InitializeGameBehaviourPropertyBinding()
{
    if (GetAnimationModule() == nullptr || g_GameBehaviourBinding != nullptr)
        return;
    // Stored before registering, because the clean-up on failure finds the binding through this
    // global.
    g_GameBehaviourBinding = TARVO_NEW(GameBehaviourPropertyBinding, kMemAnimation)();
    if (!RegisterAnimationBinding(TypeOf<GameBehaviour>(), kGameBehaviourBindingKind, g_GameBehaviourBinding))
        CleanupGameBehaviourPropertyBinding();
}

void CleanupGameBehaviourPropertyBinding()
{
    if (g_GameBehaviourBinding == nullptr)
        return;
    UnregisterAnimationBinding(kGameBehaviourBindingKind, g_GameBehaviourBinding);
    TARVO_DELETE(g_GameBehaviourBinding, kMemAnimation);
    // Clearing the pointer makes a second clean-up harmless and lets initialization run again.
    g_GameBehaviourBinding = nullptr;
}
