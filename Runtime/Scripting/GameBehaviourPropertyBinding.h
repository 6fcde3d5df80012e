#pragma once
// Lets animation clips animate the enabled state of script behaviours ("m_Enabled").
#include "Runtime/Modules/AnimationBinding.h"

constexpr int kGameBehaviourBindingKind = 24;

class GameBehaviourPropertyBinding : public IAnimationBinding
{
  public:
    float GetFloatValue(Object* target, int propertyIndex) const override;
    // Values within [-0.001, 0.001] disable, anything else enables.
    void SetFloatValue(Object* target, int propertyIndex, float value) const override;
    void SetObjectReferenceValue(Object*, int, int32_t) const override {}
    int32_t GetObjectReferenceValue(Object*, int) const override { return 0; }
    bool GenerateBinding(const char* attributeName, bool isObjectReference, uint32_t& outAttribute) const override;
    const void* GetValueType(uint32_t attribute, bool isObjectReference, int& outPropertyIndex) const override;
};

// The script behaviour class's start-up and clean-up steps: with an animation module present the
// binding is created and registered for the script behaviour class under its kind; clean-up frees it.
void InitializeGameBehaviourPropertyBinding();
void CleanupGameBehaviourPropertyBinding();
