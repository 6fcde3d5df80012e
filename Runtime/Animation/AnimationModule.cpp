/*
 * Installs the animation library into the engine's module callbacks and takes it out again.
 * Registration hands three functions to a module registry: start-up publishes the runtime
 * interface, the network provider and a set of hooks, and shut-down withdraws them before it frees
 * the two objects allocated here. The interface's operations answer false or null, while the
 * network provider copies the legacy component's states to and from flat records by index. A
 * script-class callback flags the classes that derive from the state-machine behaviour base.
 */
#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/Playables/Director.h"
#include "Runtime/Animation/StateMachineBehaviourMessenger.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Owned by this unit: created at start-up, deleted and reset to null at shut-down, so a shut-down
// without a start-up skips it.
AnimationStateNetworkProvider* g_NetworkProvider = nullptr;

void AnimationModuleStartup(ModuleRegistry&)
{
    // States hear about their clips' changes; the clip library cannot name them.
    AnimationClip::SetClipChangedHook(&NotifyClipStates);
    // Allocation and construction are separate steps to get 16-byte alignment; shut-down mirrors
    // them with an explicit destructor call and a free under the same label.
    void* memory = TARVO_MALLOC_ALIGNED(kMemAnimation, sizeof(KinetraAnimation), 16);
    SetAnimationModule(new (memory) KinetraAnimation());
    g_NetworkProvider = TARVO_NEW(AnimationStateNetworkProvider, kMemAnimation)();
    SetAnimationStateNetworkProvider(g_NetworkProvider);
    SetAnimatorSkinningHook(&ComputeAnimatorSkinMatrices);
    GetGlobalCallbacks().scriptClassMethodsResolved.Register(&OnScriptClassCacheCreated);
    RegisterStateMachineBehaviourMessages(true);
    CreateDirectorRuntime();
}

void AnimationModuleSecondary(ModuleRegistry&) {}

void AnimationModuleShutdown(ModuleRegistry&)
{
    GetGlobalCallbacks().scriptClassMethodsResolved.Unregister(&OnScriptClassCacheCreated);
    RegisterStateMachineBehaviourMessages(false);
    DestroyDirectorRuntime();
    AnimationClip::SetClipChangedHook(nullptr);
    SetAnimatorSkinningHook(nullptr);
    if (g_NetworkProvider != nullptr)
    {
        // The published pointer goes first, so that nobody can fetch a provider that is already
        // deleted.
        SetAnimationStateNetworkProvider(nullptr);
        TARVO_DELETE(g_NetworkProvider, kMemAnimation);
        g_NetworkProvider = nullptr;
    }
    ReleasePropertyTypeTreeCache();
    ReleasePropertyFieldTables();
    // Read before the slot is cleared, because this unit keeps no other pointer to the object.
    IAnimation* module = GetAnimationModule();
    SetAnimationModule(nullptr);
    if (module == nullptr)
        return;
    module->~IAnimation();
    TARVO_FREE(kMemAnimation, module);
}
} // namespace

// False means no mapping was made, and outIndices is left unwritten.
bool KinetraAnimation::MapBonesToSkeleton(Object&, const int32_t*, int, int16_t*)
{
    return false;
}

void KinetraAnimation::RegisterGenericPropertyBinding(const TypeRecord*, int, GenericPropertyBinding*) {}

JobFence* KinetraAnimation::GetJobFence(Object&)
{
    return nullptr;
}

const AnimatorSkeletonPose* KinetraAnimation::GetSkeletonPose(Object&)
{
    return nullptr;
}

bool ComputeAnimatorSkinMatrices(Object&, void*)
{
    return false;
}

void OnScriptClassCacheCreated(void* c)
{
    GameScriptCache& cache = *static_cast<GameScriptCache*>(c);
    // Found by name: the engine's class library is whichever assembly the base class is in.
    ScriptingClassPtr stateMachine = nullptr;
    // The walk starts at the parent, so the base class itself is not marked. With A deriving from
    // B and B from StateMachineBehaviour, the second step finds it.
    for (ScriptingClassPtr k = ScriptingClassGetParent(cache.klass); k != nullptr && stateMachine == nullptr;
         k = ScriptingClassGetParent(k))
        if (std::strcmp(ScriptingClassGetName(k), "StateMachineBehaviour") == 0 &&
            std::strcmp(ScriptingClassGetNamespace(k), "TarvoEngine") == 0)
            stateMachine = k;
    cache.isStateMachineBehaviour = stateMachine != nullptr;
    // For any other class sharedBetweenAnimators keeps the value it had.
    if (stateMachine == nullptr)
        return;
    // The attribute is looked up in the image the base class was found in; if that image lacks it,
    // the flag becomes false.
    const ScriptingClassPtr shared =
        ScriptingClassFromName(ScriptingClassGetImage(stateMachine), "TarvoEngine", "SharedBetweenAnimatorsAttribute");
    cache.sharedBetweenAnimators = shared != nullptr && ScriptingClassHasAttribute(cache.klass, shared);
}

int AnimationStateNetworkProvider::GetNetworkStateCount(Behaviour& animation)
{
    return static_cast<Animation&>(animation).GetStateCount();
}

void AnimationStateNetworkProvider::GetNetworkStates(Behaviour& behaviour, AnimationStateNetworkRecord* records,
                                                     int count)
{
    Animation& animation = static_cast<Animation&>(behaviour);
    // The smaller count wins: 5 records for 3 states fill records 0 to 2 and leave the last two
    // untouched.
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
    // Surplus records are ignored and surplus states keep their values. Matching is by index
    // alone, so sender and receiver need their states in the same order.
    const int n = std::min(count, animation.GetStateCount());
    for (int i = 0; i < n; ++i)
    {
        AnimationState* s = animation.GetStateAtIndex(i);
        s->SetEnabled(records[i].enabled);
        s->SetWeight(records[i].weight);
        // SetTime also rewraps the time and restarts the event search, so events between the old
        // and the new time do not fire.
        s->SetTime(records[i].time);
    }
}

void RegisterAnimationModule()
{
    RegisterAnimationModuleCallbacks(GetModuleRegistry());
}

void RegisterAnimationModuleCallbacks(ModuleRegistry& registry)
{
    registry.moduleStartup.Register(&AnimationModuleStartup);
    registry.moduleSecondary.Register(&AnimationModuleSecondary);
    registry.moduleShutdown.Register(&AnimationModuleShutdown);
}
