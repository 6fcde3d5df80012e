#pragma once
// Animator (class 95) in least form: the outputs bound to it, its update mode and the evaluation
// constant its playables read. Its graph, avatar, controller, bindings and frame passes come with
// the Animator's runtime. Main thread.
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/Behaviour.h"

#include <cstdint>

class Playable;

// A persistent class ID; bindings name the Animator's own properties by it.
constexpr int32_t kAnimatorClassID = 95;

class Animator : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(Animator, Behaviour)
  public:
    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };

    explicit Animator(MemLabel label);
    ~Animator() override;
    static const char* GetTypeString() { return "Animator"; }

    // Every bound output hears that the target goes.
    void ReleaseBeforeDestroy() override;
    // Not in a behaviour list until its runtime's frame passes come.
    void AddToManager() override;
    void RemoveFromManager() override;

    // An output is bound once, however often it is added.
    void AddBoundOutput(AnimationPlayableOutput* output);
    void RemoveBoundOutput(AnimationPlayableOutput* output);
    const dynamic_array<AnimationPlayableOutput*>& GetBoundOutputs() const { return m_BoundOutputs; }

    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    AnimationEvalConstant& GetEvalConstant() { return m_EvalConstant; }
    // The binding form its preparation builds: transforms (set), or the optimised form's exposed
    // transforms and skeleton nodes (AnimatorBindings.h).
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }

    // An output's source tree changed: its bindings are made again before the next evaluation.
    void CheckSourceTree(Playable* source, int32_t sourceInputPort);
    uint32_t GetSourceTreeChecks() const { return m_SourceTreeChecks; }

  private:
    void ReleaseBoundOutputs();

    dynamic_array<AnimationPlayableOutput*> m_BoundOutputs;
    int32_t m_UpdateMode = kUpdateNormal;
    AnimationEvalConstant m_EvalConstant;
    uint32_t m_SourceTreeChecks = 0;
    bool m_HasTransformHierarchy = true;
};

void RegisterAnimatorClass();
