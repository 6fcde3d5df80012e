// The relative rectangle nodes as a table: sizes, anchors (an anchor outside 0..8 the centre),
// offsets wrapping in 32 bits, the screen's sides and the mouse's y counted from the top.
#include "Game/VisualScripting/Nodes/RelativeRectNodes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

namespace GameTest
{
namespace
{
using TarvoEngine::Rect;
using TarvoEngine::Vector3;

// Formats x, y, width and height with %g, which keeps six significant digits. A case can therefore
// state a huge coordinate in short form, and small rounding in the floats does not show.
std::string RectNumbers(const Rect& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", double(r.get_x()), double(r.get_y()), double(r.get_width()),
                  double(r.get_height()));
    return text;
}

// One row of the table: `run` calls a node and returns its rectangle as RectNumbers text, which
// must equal `expected` character for character.
struct RectCase
{
    const char* name;
    std::function<std::string()> run;
    const char* expected;
};

class RelativeRectNodesTest : public GameFixture
{
};

// The screen and the mouse the nodes read.
int32_t g_RectScreenWidth = 1024, g_RectScreenHeight = 768;
// The y of 700 counts from the bottom of the screen, so against a height of 768 the mouse lies 68
// from the top.
Vector3 g_RectMouse{100, 700, 0};
int32_t RectScreenWidth()
{
    return g_RectScreenWidth;
}
int32_t RectScreenHeight()
{
    return g_RectScreenHeight;
}
void RectMousePosition(Vector3& p)
{
    p = g_RectMouse;
}

TEST_F(RelativeRectNodesTest, RelativeRectanglesAnchorInsideTheTargetTheScreenOrAtTheMouse)
{
    // The three engine calls are redirected to the functions above before a node runs, so the
    // screen and mouse cases rest on 1024 x 768 and (100, 700) and not on the machine's display.
    ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)> width{TarvoEngine::icall::Screen_get_width,
                                                                             &RectScreenWidth};
    ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)> height{TarvoEngine::icall::Screen_get_height,
                                                                               &RectScreenHeight};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_INTERNAL_get_mousePosition)> mouse{
        TarvoEngine::icall::Input_INTERNAL_get_mousePosition, &RectMousePosition};
    // The target is the same in each call: x 10..110 and y 20..70. The anchors the cases use count
    // row by row, with 0 top left, 1 top centre, 2 top right, 4 centre and 8 bottom right.
    auto relative = [](int32_t w, int32_t h, int32_t position, int32_t dx, int32_t dy)
    {
        Rect r{};
        qv::New<Game::CreateRelativeRectNode>()->In(Rect{10, 20, 100, 50}, w, h, position, dx, dy, r);
        return RectNumbers(r);
    };
    // Centre: 10 + 50 - 10 = 50 and 20 + 25 - 5 = 40. Bottom right: 110 - 20 + 5 = 95 and 70 - 10
    // = 60. A width of 21 is halved to 10 before it is taken from the middle, so x is 60 - 10 = 50
    // and not 49.5. In the last row 90 + 2147483647 passes the 32-bit limit and comes out as
    // -2147483559.
    const RectCase cases[] = {
        {"no side below 2", [&] { return relative(1, 0, 0, 0, 0); }, "10 20 2 2"},
        {"centre", [&] { return relative(20, 10, 4, 0, 0); }, "50 40 20 10"},
        {"bottom right with an offset", [&] { return relative(20, 10, 8, 5, 0); }, "95 60 20 10"},
        {"an anchor outside 0..8 is the centre", [&] { return relative(20, 10, 12, 0, 0); }, "50 40 20 10"},
        {"a negative anchor too", [&] { return relative(20, 10, -1, 0, 0); }, "50 40 20 10"},
        {"top centre halves toward zero", [&] { return relative(21, 10, 1, 0, 0); }, "50 20 21 10"},
        {"screen: a side past the edge becomes the screen's",
         []
         {
             // 100 + 1000 passes the right edge at 1024, so the width becomes the whole 1024 while
             // x keeps its offset of 100. The height of 32 fits and stays.
             Rect r{};
             qv::New<Game::CreateRelativeRectScreenNode>()->In(1000, 32, 0, 100, 0, r);
             return RectNumbers(r);
         },
         "100 0 1024 32"},
        {"screen: bottom right",
         []
         {
             // 1024 - 100 = 924 and 768 - 50 = 718.
             Rect r{};
             qv::New<Game::CreateRelativeRectScreenNode>()->In(100, 50, 8, 0, 0, r);
             return RectNumbers(r);
         },
         "924 718 100 50"},
        {"mouse: y from the top",
         []
         {
             Rect r{};
             qv::New<Game::CreateRelativeRectMouseNode>()->In(32, 32, 0, 0, r);
             return RectNumbers(r);
         },
         "100 68 32 32"},
        {"offsets wrap in 32 bits", [&] { return relative(20, 10, 2, 2147483647, 0); }, "-2.14748e+09 20 20 10"},
    };
    for (const RectCase& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}
} // namespace
} // namespace GameTest
