#pragma once
// What animation curves can drive on a renderer: its material slots (object-reference curves on
// "m_Materials.Array.data[n]", kind 21), single material properties seen through the renderer
// ("material._Color.r", "material._Glossiness"; kind 22, written into the renderer's own custom
// properties so shared materials stay unchanged) and its receive-shadows switch (kind 26). Made and
// registered by the renderer's class start-up when the animation module runs. Main thread only.
#include "Runtime/Modules/AnimationBinding.h"

#include <cstdint>

enum
{
    kRendererMaterialSlotBindingKind = 21,
    kRendererMaterialPropertyBindingKind = 22,
    kRendererReceiveShadowsBindingKind = 26,
};

// Bits of a material property word (kind 22): the property (the name's 28-bit hash while
// generating, its property ID once bound), the component, whether it was named as a colour
// component, whether the property is a float.
enum : uint32_t
{
    kMaterialBindingPropertyMask = 0x0FFFFFFFu,
    kMaterialBindingComponentShift = 28,
    kMaterialBindingComponentMask = 0x30000000u,
    kMaterialBindingColorFlag = 0x40000000u,
    kMaterialBindingFloatFlag = 0x80000000u,
};

class RendererAnimationBinding : public IAnimationBinding
{
  public:
    float GetFloatValue(Object* target, int slot) const override;
    void SetFloatValue(Object* target, int slot, float value) const override;
    void SetObjectReferenceValue(Object* target, int slot, int32_t instanceID) const override;
    int32_t GetObjectReferenceValue(Object* target, int slot) const override;
    bool GenerateBinding(const char* attribute, bool isObjectReference, uint32_t& outAttribute) const override;
    const void* GetValueType(uint32_t attribute, bool isObjectReference, int& outSlot) const override;
};

class RendererMaterialAnimationBinding : public IAnimationBinding
{
  public:
    float GetFloatValue(Object* target, int word) const override;
    void SetFloatValue(Object* target, int word, float value) const override;
    void SetObjectReferenceValue(Object* target, int word, int32_t instanceID) const override;
    int32_t GetObjectReferenceValue(Object* target, int word) const override;
    bool GenerateBinding(const char* attribute, bool isObjectReference, uint32_t& outAttribute) const override;
    // The bound word: the property ID of the hash with the attribute's component and flag bits.
    const void* GetValueType(uint32_t attribute, bool isObjectReference, int& outWord) const override;
};

// The digits of a material slot "[n]": decimal only, fitting 31 bits; false otherwise (so "-2" and
// overlong numbers never bind).
bool ParseMaterialSlot(const char* digits, uint32_t& slot);

// Class start-up (when the animation module runs) and clean-up.
void RegisterRendererAnimationBindings();
void CleanupRendererAnimationBindings();
