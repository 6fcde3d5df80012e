#pragma once
// The animation binding interface and the table the animation module keeps of them: one binding
// per binding kind, each for one class (the script behaviour's enabled flag uses kind 24).
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

class Object;
struct TypeRecord;

class IAnimationBinding
{
  public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(Object* target, int propertyIndex) const = 0;
    virtual void SetFloatValue(Object* target, int propertyIndex, float value) const = 0;
    virtual void SetObjectReferenceValue(Object* target, int propertyIndex, int32_t instanceID) const = 0;
    virtual int32_t GetObjectReferenceValue(Object* target, int propertyIndex) const = 0;
    // True when the attribute can be animated by a curve of that kind; fills the binding's attribute.
    virtual bool GenerateBinding(const char* attributeName, bool isObjectReference, uint32_t& outAttribute) const = 0;
    // The value type a bound attribute produces (a type record), or null.
    virtual const void* GetValueType(uint32_t attribute, bool isObjectReference, int& outPropertyIndex) const = 0;
    // The value type on a given target; bindings whose properties depend on the target (a mesh's
    // channels) override it.
    virtual const void* BindValue(Object* target, uint32_t attribute, bool isObjectReference,
                                  int& outPropertyIndex) const
    {
        (void)target;
        return GetValueType(attribute, isObjectReference, outPropertyIndex);
    }
    // A serialized property path as a curve attribute, and back; empty when not this binding's.
    virtual core::string PropertyPathToAttribute(Object* target, const char* propertyPath) const
    {
        (void)target;
        (void)propertyPath;
        return core::string();
    }
    virtual core::string AttributeToPropertyPath(uint32_t attribute) const
    {
        (void)attribute;
        return core::string();
    }
};

constexpr int kAnimationBindingKindCount = 32;

// Start-up, main thread. False (with an error) for a kind out of range, a null binding or a kind
// already taken by another binding.
bool RegisterAnimationBinding(const TypeRecord* type, int kind, IAnimationBinding* binding);
// Clean-up: frees the kind when it still holds this binding.
void UnregisterAnimationBinding(int kind, const IAnimationBinding* binding);
// Null for a free or out-of-range kind.
IAnimationBinding* GetAnimationBinding(int kind);
const TypeRecord* GetAnimationBindingType(int kind);
