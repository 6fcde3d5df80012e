// Layouts by device class: the small-screen flag picks the second profile; a profile sets the
// scale, the screen anchor's offset and side (the position is the anchor's) or, without an anchor,
// the local position, and the label's line width; a missing profile (null or out of range) and a
// label size of 0 change nothing.
#include "Game/Scripts/DeviceSettings.h"
#include "Game/UI/LayoutByDevice.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/WidgetAnchor.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/GameTestWorld.h"

namespace GameTest::LayoutByDeviceSuite
{
using Game::AnchorSide;
using Game::LayoutByDevice;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

class LayoutByDeviceTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // The flag of a run's settings, without detecting the device.
        Game::DeviceSettings::ForgetRun();
        settings = qv::New<Game::DeviceQualitySettings>();
        Game::DeviceSettings::S().s_Instance = settings;
    }
    void TearDown() override
    {
        Game::DeviceSettings::ForgetRun();
        GameFixture::TearDown();
    }
    // Profile 0 for normal screens, 1 for small ones, each a scale and place of its own.
    qv::Ref<LayoutByDevice> Layout(qv::Ref<TarvoEngine::GameObject> go)
    {
        qv::Ref<LayoutByDevice> layout = Add<LayoutByDevice>(go);
        for (int32_t i = 0; i < 2; ++i)
        {
            qv::Ref<LayoutByDevice::Profile> p = layout->GetProfile(i);
            p->localScale = Vector3{1.0f + float(i), 1.0f + float(i), 1.0f};
            p->localPosition = Vector3{10.0f * float(i + 1), 0.0f, 0.0f};
            p->anchorOffset = Vector2{0.1f * float(i + 1), 0.0f};
        }
        return layout;
    }
    qv::Ref<Game::DeviceQualitySettings> settings;
};

TEST_F(LayoutByDeviceTest, ASmallScreenAppliesTheSecondProfileAndEveryOtherScreenTheFirst)
{
    for (const bool small : {false, true})
    {
        settings->SmallScreen = small;
        qv::Ref<TarvoEngine::GameObject> go = Make("Hud Panel");
        Layout(go)->Start();
        const float k = small ? 2.0f : 1.0f;
        EXPECT_EQ(go->get_transform()->get_localScale().x, k) << small;
        EXPECT_EQ(go->get_transform()->get_localPosition().x, 10.0f * k) << "without an anchor the position is set";
    }
    EXPECT_EQ(Add<LayoutByDevice>(Make("Default"))->profiles->Length(), 2) << "made with both profiles";
}

TEST_F(LayoutByDeviceTest, WithAnAnchorOnlyItsOffsetAndADefinedSideChangeAndTheLabelSizeOnlyWhenAboveZero)
{
    const struct
    {
        int32_t side, labelSize;
        AnchorSide sideAfter;
        int32_t widthAfter;
    } cases[] = {
        {-1, 0, AnchorSide::TopLeft, 77},
        {int32_t(AnchorSide::BottomRight), 120, AnchorSide::BottomRight, 120},
        {-1, -5, AnchorSide::TopLeft, 77},
    };
    for (const auto& c : cases)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Anchored Label");
        go->get_transform()->set_localPosition(Vector3{3.0f, 4.0f, 5.0f});
        qv::Ref<Game::WidgetAnchor> anchor = Add<Game::WidgetAnchor>(go);
        anchor->side = AnchorSide::TopLeft;
        qv::Ref<Game::LabelWidget> label = Add<Game::LabelWidget>(go);
        label->SetLineWidth(77);
        qv::Ref<LayoutByDevice> layout = Layout(go);
        layout->GetProfile(0)->anchorSide = c.side;
        layout->GetProfile(0)->labelSize = c.labelSize;
        layout->Apply(0);
        EXPECT_EQ(anchor->relativeOffset.x, 0.1f) << c.side;
        EXPECT_EQ(anchor->side, c.sideAfter) << c.side;
        EXPECT_EQ(label->GetLineWidth(), c.widthAfter) << c.labelSize;
        EXPECT_EQ(go->get_transform()->get_localPosition().x, 3.0f) << "the anchor places the object";
        EXPECT_EQ(go->get_transform()->get_localScale().x, 1.0f);
    }
}

TEST_F(LayoutByDeviceTest, AMissingProfileOrAnIndexOutsideTheProfilesLeavesTheObject)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Panel");
    go->get_transform()->set_localScale(Vector3{4.0f, 4.0f, 4.0f});
    qv::Ref<LayoutByDevice> layout = Layout(go);
    (*layout->profiles)[1] = nullptr;
    for (const int32_t index : {1, 2, -1})
    {
        layout->Apply(index);
        EXPECT_EQ(go->get_transform()->get_localScale().x, 4.0f) << index;
    }
    settings->SmallScreen = true;
    layout->ApplyForDevice();
    EXPECT_EQ(go->get_transform()->get_localScale().x, 4.0f) << "a small screen's profile is missing";
}
} // namespace GameTest::LayoutByDeviceSuite
