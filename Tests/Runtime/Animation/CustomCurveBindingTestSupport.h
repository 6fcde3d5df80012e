/*
 * Supplies a binding that records the last float written through it, and a scope object that keeps
 * it registered. GenerateBinding turns a curve name into an attribute number, BindValue accepts or
 * refuses the target and hands that number on as the index, and SetFloatValue receives the
 * outcome. The interface's methods are const, so the record sits in mutable fields.
 */
#pragma once
// A registered animation binding for tests: "custom.<digit>" on renderers named "Bindable".
#include "Runtime/Modules/AnimationBinding.h"
#include "Tests/Runtime/Animation/AnimationComponentTestSupport.h"

#include <cstring>

// Binds "custom.<digit>" to property index <digit> on renderers whose name is "Bindable".
class TargetAwareBinding : public IAnimationBinding
{
  public:
    float GetFloatValue(Object*, int) const override { return 0.0f; }
    void SetFloatValue(Object* target, int index, float value) const override
    {
        lastTarget = target;
        lastIndex = index;
        lastValue = value;
    }
    void SetObjectReferenceValue(Object*, int, int32_t) const override {}
    int32_t GetObjectReferenceValue(Object*, int) const override { return 0; }
    bool GenerateBinding(const char* name, bool isObjectReference, uint32_t& out) const override
    {
        // Once the seven-character prefix matches, name[7] is at worst the terminator, which is
        // below '0' and so refused.
        if (isObjectReference || std::strncmp(name, "custom.", 7) != 0 || name[7] < '0' || name[7] > '9')
            return false;
        out = static_cast<uint32_t>(name[7] - '0');
        return true;
    }
    const void* GetValueType(uint32_t, bool, int&) const override { return nullptr; }
    const void* BindValue(Object* target, uint32_t attribute, bool, int& outIndex) const override
    {
        GameObject* go = static_cast<Component*>(target)->GetGameObjectPtr();
        if (go == nullptr || std::strcmp(go->GetName(), "Bindable") != 0)
            return nullptr;
        outIndex = static_cast<int>(attribute);
        return TypeOf<float>();
    }
    mutable Object* lastTarget = nullptr;
    mutable int lastIndex = -1;
    mutable float lastValue = 0.0f;
};

inline constexpr int kTestBindingKind = 31;

struct RegisteredBinding
{
    // Only a reference is held: the binding must be declared before this object so that it is
    // still alive when the destructor unregisters it.
    explicit RegisteredBinding(TargetAwareBinding& b) : binding(b)
    {
        RegisterAnimationBinding(TypeOf<AnimationTestRenderer>(), kTestBindingKind, &binding);
    }
    ~RegisteredBinding() { UnregisterAnimationBinding(kTestBindingKind, &binding); }
    TargetAwareBinding& binding;
};
