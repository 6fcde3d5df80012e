/*
 * Keeps the list of playable outputs that target an animator and breaks those ties when the
 * animator goes. Teardown may run twice, from ReleaseBeforeDestroy and again from the destructor;
 * the second pass finds the list empty. A changed source tree only flags its root animation
 * playable here, and the rebinding itself happens later.
 */
#include "Runtime/Animation/Animator.h"

#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"

#include <algorithm>

Animator::Animator(MemLabel label) : Behaviour(label), m_BoundOutputs(kMemAnimation) {}

Animator::~Animator()
{
    ReleaseBoundOutputs();
}

void Animator::ReleaseBeforeDestroy()
{
    ReleaseBoundOutputs();
    Behaviour::ReleaseBeforeDestroy();
}

void Animator::ReleaseBoundOutputs()
{
    // Each output unbinds itself, changing the list: walk a copy.
    dynamic_array<AnimationPlayableOutput*> outputs(kMemTempAlloc);
    // The swap empties the member first, so a RemoveBoundOutput arriving from inside the loop
    // finds nothing and cannot disturb the walk.
    outputs.swap(m_BoundOutputs);
    for (AnimationPlayableOutput* output : outputs)
        output->OnTargetDestroyed(this);
    m_BoundOutputs.clear();
}

void Animator::AddBoundOutput(AnimationPlayableOutput* output)
{
    if (output == nullptr || std::find(m_BoundOutputs.begin(), m_BoundOutputs.end(), output) != m_BoundOutputs.end())
        return;
    m_BoundOutputs.push_back(output);
}

void Animator::RemoveBoundOutput(AnimationPlayableOutput* output)
{
    AnimationPlayableOutput** found = std::find(m_BoundOutputs.begin(), m_BoundOutputs.end(), output);
    if (found != m_BoundOutputs.end())
        m_BoundOutputs.erase(found);
}

void Animator::CheckSourceTree(Playable* source, int32_t)
{
    ++m_SourceTreeChecks;
    if (AnimationPlayable* root = AnimationPlayable::ResolveAnimation(source))
        root->m_RebindRequested = true;
}

void Animator::AddToManager() {}

void Animator::RemoveFromManager() {}

void RegisterAnimatorClass()
{
    CompleteNativeClass({&TypeContainer<Animator>::rtti, TypeOf<Behaviour>(), "Animator", "", 95, sizeof(Animator),
                         &ProduceObjectOfClass<Animator>, false, false, nullptr, nullptr, nullptr});
}
