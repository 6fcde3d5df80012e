#pragma once
// The animation module as the rest of the engine reaches it: the runtime interface held in the
// module slot (GetAnimationModule), the skinning hook, and the network view's access to legacy
// states (GetAnimationStateNetworkProvider). The Animator's runtime fills the operations in; until
// it lands the module answers "not available".
#include <cstdint>

class Object;
class GenericPropertyBinding;
struct TypeRecord;
struct JobFence;
// An animator's skeleton pose as the Animator's runtime keeps it (skinning reads it).
struct AnimatorSkeletonPose;

class IAnimation
{
  public:
    IAnimation() = default;
    IAnimation(const IAnimation&) = delete;
    IAnimation& operator=(const IAnimation&) = delete;
    virtual ~IAnimation() = default;

    // One skeleton node index per bone identifier; false when the animator has no usable avatar or
    // a bone is not in its skeleton.
    virtual bool MapBonesToSkeleton(Object& animator, const int32_t* boneIDs, int count, int16_t* outIndices) = 0;
    // Makes the binding the handler of that binding kind for curves on objects of the class.
    virtual void RegisterGenericPropertyBinding(const TypeRecord* type, int kind, GenericPropertyBinding* binding) = 0;
    // The fence of the animator's evaluation jobs (skinning waits on it); null when none runs.
    virtual JobFence* GetJobFence(Object& animator) = 0;
    // The animator's skeleton pose buffer; null when it has none.
    virtual const AnimatorSkeletonPose* GetSkeletonPose(Object& animator) = 0;
};

// The skin matrices of an animator's pose, called by the skinning jobs; null while the animation
// module is not started.
using AnimatorSkinningFunction = bool (*)(Object& animator, void* skinningData);
AnimatorSkinningFunction GetAnimatorSkinningHook();
void SetAnimatorSkinningHook(AnimatorSkinningFunction hook);

class Behaviour;

// One legacy state as the network view sends it.
struct AnimationStateNetworkRecord
{
    bool enabled;
    float weight;
    float time;
};

// The network view's access to an Animation component's states (count and order of its list).
class IAnimationStateNetworkProvider
{
  public:
    virtual ~IAnimationStateNetworkProvider() = default;
    virtual int GetNetworkStateCount(Behaviour& animation) = 0;
    virtual void GetNetworkStates(Behaviour& animation, AnimationStateNetworkRecord* records, int count) = 0;
    virtual void SetNetworkStates(Behaviour& animation, const AnimationStateNetworkRecord* records, int count) = 0;
};
