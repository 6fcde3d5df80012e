// The Ship's small scripts: the rail slider's defaults and its strict rail-length check (a context
// assertion, silent on the player's platform, and one warning the player's log shows), its move
// under the nearer end's parent, and the flag on from construction.
#include "Game/Scripts/Ship/ShipScripts.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <string>

namespace ShipScriptsTests
{
using Game::ShipRailSlider;
using TarvoEngine::Vector3;

class ShipRailSliderTest : public GameTest::PuzzleFixture
{
  protected:
    // A slider at `at` between ends at x = 0 and x = `length`, each under its own parent.
    qv::Ref<ShipRailSlider> Slider(float length, Vector3 at)
    {
        parentA = Make("Rail Parent A");
        parentB = Make("Rail Parent B");
        qv::Ref<TarvoEngine::GameObject> a = Make("Rail End A"), b = Make("Rail End B");
        a->get_transform()->set_parent(parentA->get_transform());
        b->get_transform()->set_parent(parentB->get_transform());
        b->get_transform()->set_position(Vector3{length, 0.0f, 0.0f});
        qv::Ref<ShipRailSlider> s = Add<ShipRailSlider>(Make("Rail Slider"));
        s->get_transform()->set_position(at);
        s->railEndA = a->get_transform();
        s->railEndB = b->get_transform();
        return s;
    }
    qv::Ref<TarvoEngine::GameObject> parentA, parentB;
};

TEST_F(ShipRailSliderTest, ARailNoLongerThanTheRadiusFailsTheCheckWithOneWarning)
{
    const struct
    {
        float length;
        size_t reports;
    } cases[] = {{0.4f, 1}, {0.41f, 0}};
    for (const auto& c : cases)
    {
        qv::Ref<ShipRailSlider> s = Slider(c.length, Vector3{});
        EXPECT_EQ(s->maxSpeed, 100.0f);
        EXPECT_EQ(s->radius, 0.4f);
        EXPECT_EQ(s->contactAllowance, 0.033f);
        EXPECT_EQ(s->contactAlignment, 0.95f);
        GameTest::FailedAsserts asserts;
        GameTest::LogLines().clear();
        s->Start();
        EXPECT_EQ(asserts.size(), c.reports) << c.length;
        size_t warned = 0;
        for (const std::string& line : GameTest::LogLines())
            warned += line.find("ShipRailSlider: the rail is not longer than the slider's radius, on Rail Slider") !=
                              std::string::npos
                          ? 1
                          : 0;
        EXPECT_EQ(warned, c.reports) << c.length;
        EXPECT_EQ(s->get_EndA(), s->railEndA) << "set up first";
    }
}

TEST_F(ShipRailSliderTest, TheSliderGoesUnderTheNearerEndsParentAndEndAOnATie)
{
    const struct
    {
        float x;
        bool underB;
    } cases[] = {{0.5f, false}, {0.2f, false}, {0.8f, true}};
    for (const auto& c : cases)
    {
        qv::Ref<ShipRailSlider> s = Slider(1.0f, Vector3{c.x, 0.0f, 0.0f});
        s->Start();
        s->AttachToNearerEnd();
        EXPECT_EQ(s->get_transform()->get_parent(), (c.underB ? parentB : parentA)->get_transform()) << c.x;
        EXPECT_NEAR(s->get_transform()->get_position().x, c.x, 1e-5f) << "the world pose kept";
    }
}

TEST_F(ShipRailSliderTest, TheShipFlagIsOnFromConstruction)
{
    EXPECT_TRUE(Add<Game::ShipFlag>(Make("Flag"))->flagged);
}
} // namespace ShipScriptsTests
