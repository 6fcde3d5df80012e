#pragma once
// Animation curves on a skinned renderer's blend-shape weights (binding kind 20): the attribute
// "blendShape." plus a channel name, hashed with CRC-32, binds to the mesh's channel of that name;
// in the renderer's stored form the same weight is "m_BlendShapeWeights.Array.data[i]". Registered
// by the skinned renderer's class start-up when the animation module runs.
#include "Runtime/Modules/AnimationBinding.h"

constexpr int kBlendShapeBindingKind = 20;

class BlendShapePropertyBinding : public IAnimationBinding
{
  public:
    float GetFloatValue(Object* target, int channel) const override;
    void SetFloatValue(Object* target, int channel, float value) const override;
    void SetObjectReferenceValue(Object*, int, int32_t) const override {}
    int32_t GetObjectReferenceValue(Object*, int) const override { return 0; }
    // False for reference curves and names without the exact prefix "blendShape.".
    bool GenerateBinding(const char* attributeName, bool isObjectReference, uint32_t& outAttribute) const override;
    // Channels belong to a mesh: only the target-aware form binds.
    const void* GetValueType(uint32_t, bool, int&) const override { return nullptr; }
    const void* BindValue(Object* target, uint32_t attribute, bool isObjectReference, int& outChannel) const override;
    // The channel index after the prefix is parsed with overflow checks: anything but a decimal
    // index below the channel count gives the empty string.
    core::string PropertyPathToAttribute(Object* target, const char* propertyPath) const override;
    core::string AttributeToPropertyPath(uint32_t attribute) const override;
};

void RegisterBlendShapeBinding();
void UnregisterBlendShapeBinding();
