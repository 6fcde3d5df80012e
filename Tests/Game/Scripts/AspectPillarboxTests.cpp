// The pillarbox camera: the full viewport on screens no wider than the target (and for sizes that are
// not positive), a centred band on wider ones; an aspect of 0 or below is warned about on start.
#include "Game/Scripts/AspectPillarbox.h"
#include "Tests/Game/GameTestWorld.h"

#include <algorithm>
#include <cmath>

namespace GameTest
{
namespace
{
using Game::AspectPillarbox;
using TarvoEngine::Rect;

class AspectPillarboxTest : public GameFixture
{
};

TEST_F(AspectPillarboxTest, WiderScreensGetACentredBand)
{
    const Rect full{0, 0, 1, 1};
    struct Case
    {
        float w, h, aw, ah;
        Rect expected;
    };
    // Band width is target aspect over screen aspect: 720 x 360 is 2, so 1.778 / 2 = 0.889,
    // leaving (1 - 0.889) / 2 = 0.056 on each side.
    const float band = (16.0f / 9.0f) / 2.0f;
    // 640 x 480 is narrower than 16:9 and 1920 x 1080 exactly equal, the boundary that still gets
    // the full viewport. The NaN aspect matters because every ordered comparison with it is false,
    // so it can slip past a plain "not positive" check.
    for (const Case& c : {Case{640, 480, 16, 9, full}, Case{1920, 1080, 16, 9, full}, Case{100, 200, 16, 9, full},
                          Case{720, 360, 16, 9, Rect{(1.0f - band) * 0.5f, 0, band, 1}}, Case{0, 360, 16, 9, full},
                          Case{720, -1, 16, 9, full}, Case{720, 360, 0, 9, full}, Case{720, 360, 16, -9, full},
                          Case{720, 360, NAN, 9, full}})
    {
        const Rect r = AspectPillarbox::ViewportFor(c.w, c.h, c.aw, c.ah);
        EXPECT_NEAR(r.get_x(), c.expected.get_x(), 1e-6f) << c.w << "x" << c.h << " at " << c.aw << ":" << c.ah;
        EXPECT_NEAR(r.get_width(), c.expected.get_width(), 1e-6f) << c.w << "x" << c.h << " at " << c.aw << ":" << c.ah;
        EXPECT_EQ(r.get_y(), 0.0f);
        EXPECT_EQ(r.get_height(), 1.0f);
    }
    EXPECT_NEAR(band, 0.889f, 1e-3f);
}

TEST_F(AspectPillarboxTest, AnAspectOfZeroWarnsAndKeepsTheFullViewport)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Camera");
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
    // Starts from a partial viewport, so the full one seen later must have been written by Start.
    camera->set_rect(Rect{0.25f, 0, 0.5f, 1});
    qv::Ref<AspectPillarbox> pillarbox = Add<AspectPillarbox>(go);
    pillarbox->aspectWidth = 0.0f;
    // Drops lines logged during setup, so a match below comes from Start.
    LogLines().clear();
    pillarbox->Start();
    EXPECT_EQ(camera->get_rect(), (Rect{0, 0, 1, 1}));
    // A line counts when it begins with '2' and names the component; an empty line reads as a null
    // character and does not match.
    EXPECT_TRUE(std::any_of(LogLines().begin(), LogLines().end(),
                            [](const std::string& l) { return l[0] == '2' && l.find("AspectPillarbox") != l.npos; }))
        << "a warning names the component";
}
} // namespace
} // namespace GameTest
