// Curves bound through a registered animation binding of the target's class: the binding decides
// on the target (a mesh's blend-shape channels are such properties) and the bound index reaches it.
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Modules/AnimationBinding.h"
#include "Tests/Runtime/Animation/AnimationComponentTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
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

constexpr int kTestBindingKind = 31;

struct RegisteredBinding
{
    explicit RegisteredBinding(TargetAwareBinding& b) : binding(b)
    {
        RegisterAnimationBinding(TypeOf<AnimationTestRenderer>(), kTestBindingKind, &binding);
    }
    ~RegisteredBinding() { UnregisterAnimationBinding(kTestBindingKind, &binding); }
    TargetAwareBinding& binding;
};
} // namespace

TEST_F(AnimationComponentTest, ACurveAFieldCannotTakeBindsThroughTheTargetsRegisteredBinding)
{
    TargetAwareBinding binding;
    RegisteredBinding registered(binding);
    GameObject* bindable = Child("Bindable");
    auto* renderer = AddComponent<AnimationTestRenderer>(bindable);
    GameObject* other = Child("Other");
    AddComponent<AnimationTestRenderer>(other);

    CurveKey key;
    key.path = "Bindable";
    key.type = TypeOf<AnimationTestRenderer>();
    key.attribute = "custom.3";
    CurveTarget target;
    ASSERT_TRUE(BindCurveKey(key, *m_Root->QueryTransform(), target));
    EXPECT_EQ(target.customBinding, &binding);
    EXPECT_EQ(target.BaseKind(), kTestBindingKind);
    EXPECT_EQ(target.target, renderer);
    EXPECT_TRUE(target.SetFloatValue(2.5f));
    EXPECT_EQ(binding.lastTarget, renderer);
    EXPECT_EQ(binding.lastIndex, 3);
    EXPECT_EQ(binding.lastValue, 2.5f);

    struct Case
    {
        const char* path;
        const char* attribute;
    };
    // The binding refuses the name, or this target.
    for (const Case& c : {Case{"Bindable", "Custom.3"}, Case{"Bindable", "custom.x"}, Case{"Other", "custom.3"}})
    {
        key.path = c.path;
        key.attribute = c.attribute;
        CurveTarget refused;
        EXPECT_FALSE(BindCurveKey(key, *m_Root->QueryTransform(), refused)) << c.path << " " << c.attribute;
    }
}
