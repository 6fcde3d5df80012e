#pragma once
// The animation module's registration (the only entry point the registration unit names): the
// module callbacks, the runtime interface object and the classes of this library.
#include "Runtime/Modules/AnimationInterfaces.h"

class Animation;

// The runtime interface; the Animator's runtime is not part of this program yet, so its operations
// answer "not available".
class KinetraAnimation final : public IAnimation
{
  public:
    bool MapBonesToSkeleton(Object& animator, const int32_t* boneIDs, int count, int16_t* outIndices) override;
    void RegisterGenericPropertyBinding(const TypeRecord* type, int kind, GenericPropertyBinding* binding) override;
    JobFence* GetJobFence(Object& animator) override;
    const AnimatorSkeletonPose* GetSkeletonPose(Object& animator) override;
};

// The network view's access to the legacy states.
class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
  public:
    int GetNetworkStateCount(Behaviour& animation) override;
    void GetNetworkStates(Behaviour& animation, AnimationStateNetworkRecord* records, int count) override;
    void SetNetworkStates(Behaviour& animation, const AnimationStateNetworkRecord* records, int count) override;
};

class ModuleRegistry;

void RegisterAnimationModule();
// The same callbacks into a given registry. Start-up installs the runtime interface, the network
// view's provider, the skinning hook (no skin matrices while the Animator's runtime is missing),
// the clip notification hook and the script-class callback that marks state-machine behaviours;
// shut-down removes each.
void RegisterAnimationModuleCallbacks(ModuleRegistry& registry);
// The skinning hook the module installs: false (no skin matrices) until the Animator's runtime.
bool ComputeAnimatorSkinMatrices(Object& animator, void* skinningData);
// Marks a script class's cache: derives from TarvoEngine.StateMachineBehaviour, and carries
// TarvoEngine.SharedBetweenAnimatorsAttribute.
void OnScriptClassCacheCreated(void* gameScriptCache);
