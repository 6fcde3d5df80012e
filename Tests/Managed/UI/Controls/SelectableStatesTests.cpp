#include "Managed/UI/Controls/SelectableStates.h"
#include "Managed/UI/Core/PropertySetter.h"
#include "Platform/Qorvex/Box.h"
#include "Tests/Managed/UI/UITestWorld.h"

using namespace UITest;
using TarvoEngine::Color;

class SelectableStatesTest : public UIFixture
{
};

TEST_F(SelectableStatesTest, DefaultsOnlyFromDefaultsAndEqualityWithinTheColourTolerance)
{
    const StateColors zero{};
    EXPECT_EQ(zero.GetNormalColor().a, 0.0f);
    EXPECT_EQ(zero.GetColorMultiplier(), 0.0f);
    const StateColors d = StateColors::Defaults();
    EXPECT_EQ(d.GetNormalColor().r, 1.0f);
    EXPECT_FLOAT_EQ(d.GetHighlightedColor().g, 245.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.GetPressedColor().b, 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.GetDisabledColor().a, 128.0f / 255.0f);
    EXPECT_EQ(d.GetColorMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(d.GetFadeDuration(), 0.1f);

    StateColors near = d;
    near.m_PressedColor.r += 1e-6f;
    EXPECT_TRUE(d.Equals(near));
    StateColors multiplied = d;
    multiplied.SetColorMultiplier(1.0001f);
    StateColors faded = d;
    faded.SetFadeDuration(0.2f);
    EXPECT_FALSE(d.Equals(multiplied));
    EXPECT_FALSE(d.Equals(faded));
    EXPECT_TRUE(d.Equals(qv::Ref<System::Object>(qv::BoxOf(near))));
    EXPECT_FALSE(d.Equals(qv::Ref<System::Object>(qv::BoxOf(1.0f))));
    // The setters' set-if-changed uses the record's equality.
    StateColors field = d;
    EXPECT_FALSE(PropertySetter::SetValue(field, near));
    EXPECT_TRUE(PropertySetter::SetValue(field, faded));

    qv::Ref<StateTriggers> triggers = qv::New<StateTriggers>();
    EXPECT_EQ(triggers->GetHighlightedTrigger()->ToUtf8(), "Highlighted");
    EXPECT_EQ(triggers->GetDisabledTrigger()->ToUtf8(), "Disabled");
}
