// Curves bound through a registered animation binding of the target's class: the binding decides
// on the target (a mesh's blend-shape channels are such properties) and the bound index reaches it.
#include "Runtime/Animation/CurveBinding.h"
#include "Tests/Runtime/Animation/CustomCurveBindingTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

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
