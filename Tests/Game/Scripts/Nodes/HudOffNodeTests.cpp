// "Clear Flash HUD": the back and goggles buttons' flashes go off; without a HUD the node fails.
#include "Game/Objects/HUD.h"
#include "Game/Scripts/Nodes/HudOffNode.h"
#include "Tests/Game/GameTestWorld.h"

namespace GameTest::HudOff
{
// Turns both flashes on through the HUD's own calls, so that the node has something to switch off.
class HudOffNodeTest : public GameFixture
{
};

TEST_F(HudOffNodeTest, TheFlashingPartsGoOffAndOutIsTrue)
{
    qv::Ref<Game::HudOffNode> node = qv::New<Game::HudOffNode>();
    // This call has to come before the HUD is added below, as the node would then find one.
    EXPECT_FALSE(qv::Catch([&] { node->In(); }).IsNull()) << "no HUD: NullReferenceException";
    qv::Ref<Game::HUD> hud = Add<Game::HUD>(Make("HUD"));
    hud->BackFlashTarget = Make("Back Flash");
    hud->GogglesFlashTarget = Make("Goggles Flash");
    qv::Ref<Game::HUDFlash> back = Add<Game::HUDFlash>(hud->BackFlashTarget);
    qv::Ref<Game::HUDFlash> goggles = Add<Game::HUDFlash>(hud->GogglesFlashTarget);
    hud->FlashInventoryBackButton(true);
    hud->FlashGogglesButton(true);
    // Shows the back flash was really on, so the false after In is the node's doing.
    ASSERT_TRUE(back->get_enabled());
    node->In();
    EXPECT_FALSE(back->get_enabled());
    EXPECT_FALSE(goggles->get_enabled());
    EXPECT_TRUE(node->get_Out());
}
} // namespace GameTest::HudOff
