#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include <algorithm>
#include <new>

namespace
{
AnimationStateNetworkProvider* g_NetworkProvider = nullptr;

void AnimationModuleStartup(ModuleRegistry&)
{
    // States hear about their clips' changes; the clip library cannot name them.
    AnimationClip::SetClipChangedHook(&NotifyClipStates);
    void* memory = TARVO_MALLOC_ALIGNED(kMemAnimation, sizeof(KinetraAnimation), 16);
    SetAnimationModule(new (memory) KinetraAnimation());
    g_NetworkProvider = TARVO_NEW(AnimationStateNetworkProvider, kMemAnimation)();
    SetAnimationStateNetworkProvider(g_NetworkProvider);
}

void AnimationModuleSecondary(ModuleRegistry&) {}

void AnimationModuleShutdown(ModuleRegistry&)
{
    AnimationClip::SetClipChangedHook(nullptr);
    SetAnimatorSkinningHook(nullptr);
    if (g_NetworkProvider != nullptr)
    {
        SetAnimationStateNetworkProvider(nullptr);
        TARVO_DELETE(g_NetworkProvider, kMemAnimation);
        g_NetworkProvider = nullptr;
    }
    ReleasePropertyTypeTreeCache();
    IAnimation* module = GetAnimationModule();
    SetAnimationModule(nullptr);
    if (module == nullptr)
        return;
    module->~IAnimation();
    TARVO_FREE(kMemAnimation, module);
}
} // namespace

bool KinetraAnimation::MapBonesToSkeleton(Object&, const int32_t*, int, int16_t*)
{
    return false;
}

void KinetraAnimation::RegisterGenericPropertyBinding(const TypeRecord*, int, GenericPropertyBinding*) {}

JobFence* KinetraAnimation::GetJobFence(Object&)
{
    return nullptr;
}

int AnimationStateNetworkProvider::GetNetworkStateCount(Behaviour& animation)
{
    return static_cast<Animation&>(animation).GetStateCount();
}

void AnimationStateNetworkProvider::GetNetworkStates(Behaviour& behaviour, AnimationStateNetworkRecord* records,
                                                     int count)
{
    Animation& animation = static_cast<Animation&>(behaviour);
    const int n = std::min(count, animation.GetStateCount());
    for (int i = 0; i < n; ++i)
    {
        const AnimationState* s = animation.GetStateAtIndex(i);
        records[i] = AnimationStateNetworkRecord{s->IsEnabled(), s->GetWeight(), static_cast<float>(s->GetTime())};
    }
}

void AnimationStateNetworkProvider::SetNetworkStates(Behaviour& behaviour, const AnimationStateNetworkRecord* records,
                                                     int count)
{
    Animation& animation = static_cast<Animation&>(behaviour);
    const int n = std::min(count, animation.GetStateCount());
    for (int i = 0; i < n; ++i)
    {
        AnimationState* s = animation.GetStateAtIndex(i);
        s->SetEnabled(records[i].enabled);
        s->SetWeight(records[i].weight);
        s->SetTime(records[i].time);
    }
}

void RegisterAnimationModule()
{
    ModuleRegistry& registry = GetModuleRegistry();
    registry.moduleStartup.Register(&AnimationModuleStartup);
    registry.moduleSecondary.Register(&AnimationModuleSecondary);
    registry.moduleShutdown.Register(&AnimationModuleShutdown);
}
