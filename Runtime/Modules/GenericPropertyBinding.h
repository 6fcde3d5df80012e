#pragma once
// Lets the animation system drive named float properties of a class through registered getter
// and setter functions: up to 16 properties keyed by the CRC-32 of their names.
#include "Runtime/Modules/AnimationBinding.h"

#include <cstdint>

class Object;

// An animation binding of its own (registered for a binding kind like any other).
class GenericPropertyBinding : public IAnimationBinding
{
  public:
    typedef float (*Getter)(Object* target);
    typedef void (*Setter)(Object* target, float value);
    static constexpr int kMaxProperties = 16;

    struct Property
    {
        uint32_t nameCRC;
        Getter getter;
        Setter setter;
        const void* valueType;
    };

    ~GenericPropertyBinding() override = default;

    // Appends a property; a 17th is refused with an error (false).
    bool RegisterProperty(const char* name, const void* valueType, Getter getter, Setter setter);

    // The animation binding's operations, by property index.
    float GetFloatValue(Object* target, int propertyIndex) const override;
    void SetFloatValue(Object* target, int propertyIndex, float value) const override;
    void SetObjectReferenceValue(Object* target, int propertyIndex, int32_t instanceID) const override;
    int32_t GetObjectReferenceValue(Object* target, int propertyIndex) const override;
    // False for object-reference curves; else true when a registered property has the name's
    // CRC-32, which is stored as the binding's attribute.
    bool GenerateBinding(const char* attributeName, bool isObjectReference, uint32_t& outAttribute) const override;
    // The property's value type (and its index) for a binding attribute; null when none matches or
    // for an object-reference binding.
    const void* GetValueType(uint32_t attribute, bool isObjectReference, int& outPropertyIndex) const override;

    int GetPropertyCount() const { return m_Count; }
    const Property& GetProperty(int i) const { return m_Properties[i]; }

  private:
    Property m_Properties[kMaxProperties] = {};
    int m_Count = 0;
};
