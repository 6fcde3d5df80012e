#include "Managed/UI/Core/PropertySetter.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <limits>

using namespace UITest;
using TarvoEngine::Color;

class PropertySetterTest : public UIFixture
{
};

TEST_F(PropertySetterTest, OnlyARealChangeWritesAndReportsTrue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Colours compare channel by channel with plain equality: NaN is always a change.
    Color c{1, 0, 0, 1};
    EXPECT_FALSE(PropertySetter::SetColor(c, Color{1, 0, 0, 1}));
    EXPECT_TRUE(PropertySetter::SetColor(c, Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(c.a, 0.5f);
    EXPECT_FALSE(PropertySetter::SetColor(c, Color{1, -0.0f, 0, 0.5f}));
    EXPECT_TRUE(PropertySetter::SetColor(c, Color{nan, 0, 0, 1}));
    EXPECT_TRUE(PropertySetter::SetColor(c, Color{nan, 0, 0, 1}));
    // Values by the default equality: NaN over NaN is no change.
    float f = nan;
    EXPECT_FALSE(PropertySetter::SetValue(f, nan));
    EXPECT_TRUE(PropertySetter::SetValue(f, 2.0f));
    EXPECT_FALSE(PropertySetter::SetValue(f, 2.0f));
    int32_t n = 3;
    EXPECT_FALSE(PropertySetter::SetValue(n, 3));
    EXPECT_TRUE(PropertySetter::SetValue(n, 4));
    EXPECT_EQ(n, 4);
    // References: null to null is none, a destroyed object equals null.
    qv::Ref<TarvoEngine::GameObject> field;
    EXPECT_FALSE(PropertySetter::SetReference(field, qv::Ref<TarvoEngine::GameObject>()));
    ObjectRef go = Make("target");
    EXPECT_TRUE(PropertySetter::SetReference(field, go));
    EXPECT_FALSE(PropertySetter::SetReference(field, go));
    TarvoEngine::Object::DestroyImmediate(go);
    EXPECT_FALSE(PropertySetter::SetReference(field, qv::Ref<TarvoEngine::GameObject>()));
    EXPECT_EQ(field.get(), go.get());
}
