// The clamp nodes as a table: the Min test first when Min is above Max, the rounded Int Result,
// Clamp Color's bounds limited to 0..1 and only the switched components clamped.
#include "Game/VisualScripting/Nodes/ClampNodes.h"
#include "Tests/Game/GameTestWorld.h"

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

// Runs the clamp nodes on fixed inputs and compares their outputs as text. Each table row holds a
// function that makes a fresh node, calls it once and turns the results into numbers separated by
// spaces, and one loop compares that text with the expected one. The number format keeps six
// significant digits, so a float such as 0.6 prints as 0.6 and the rows need no tolerance.
std::string ClampText(std::initializer_list<double> values)
{
    std::string text;
    for (double v : values)
    {
        // The longest text for a double in this format, with sign, exponent and separator, is well
        // under 32 characters.
        char one[32];
        std::snprintf(one, sizeof one, "%s%g", text.empty() ? "" : " ", v);
        text += one;
    }
    return text;
}
std::string ClampRectText(const Rect& r)
{
    return ClampText({r.get_x(), r.get_y(), r.get_width(), r.get_height()});
}

struct ClampCase
{
    const char* name;
    std::function<std::string()> run;
    const char* expected;
};

class ClampNodesTest : public GameFixture
{
};

TEST_F(ClampNodesTest, ValuesAndComponentsClampAsTheTablesSay)
{
    // Returns the clamped value followed by the rounded one: 7.5 within 0 to 5 gives 5 and 5,
    // while 2.5 stays 2.5 and rounds to 2, the even neighbour.
    auto clampFloat = [](float target, float min, float max)
    {
        float r = 0;
        int32_t i = 0;
        qv::New<Game::ClampFloatNode>()->In(target, min, max, r, i);
        return ClampText({r, double(i)});
    };
    auto clampInt = [](int32_t target)
    {
        int32_t r = 0;
        float f = 0;
        // Min is 10 and Max is 0. For -5 and 5 the Min test applies first and gives 10, and the
        // result is not then cut to Max. 20 is not below Min, so the Max test gives 0.
        qv::New<Game::ClampIntNode>()->In(target, 10, 0, r, f);
        return ClampText({double(r), f});
    };
    const ClampCase cases[] = {
        {"float above Max", [&] { return clampFloat(7.5f, 0, 5); }, "5 5"},
        {"float within, a tie to even", [&] { return clampFloat(2.5f, 0, 5); }, "2.5 2"},
        {"int Min above Max, below both", [&] { return clampInt(-5); }, "10 10"},
        {"int Min above Max, between", [&] { return clampInt(5); }, "10 10"},
        {"int Min above Max, above both", [&] { return clampInt(20); }, "0 0"},
        {"colour bounds limited to 0..1",
         []
         {
             TarvoEngine::Color c{};
             // Red 1.5 has bounds -1 to 2, which are limited to 0 to 1, so it becomes 1. Green is
             // switched off and keeps -0.5. Blue 0.5 is raised to its Min of 0.6, and alpha 3
             // meets a Max of 5 limited to 1.
             qv::New<Game::ClampColorNode>()->In(TarvoEngine::Color{1.5f, -0.5f, 0.5f, 3.0f}, true, -1.0f, 2.0f, false,
                                                 0.2f, 0.3f, true, 0.6f, 0.9f, true, 0.0f, 5.0f, c);
             return ClampText({c.r, c.g, c.b, c.a});
         },
         "1 -0.5 0.6 1"},
        {"vector3 with only Clamp Y",
         []
         {
             Vector3 v{};
             qv::New<Game::ClampVector3Node>()->In(Vector3{-9, 9, 9}, false, 0, 1, true, 0, 1, false, 0, 1, v);
             return ClampText({v.x, v.y, v.z});
         },
         "-9 1 9"},
        {"vector2 and vector4 clamp without limits",
         []
         {
             TarvoEngine::Vector2 a{};
             // Unlike the colour bounds, these are used as given: -5 becomes -2, 50 becomes 20 and
             // the w of 40 becomes 30.
             qv::New<Game::ClampVector2Node>()->In({-5, 50}, true, -2, 2, true, 10, 20, a);
             TarvoEngine::Vector4 b{};
             qv::New<Game::ClampVector4Node>()->In({1, 2, 3, 40}, false, 0, 0, false, 0, 0, false, 0, 0, true, 5, 30,
                                                   b);
             return ClampText({a.x, a.y, b.x, b.w});
         },
         "-2 20 1 30"},
        {"rect width keeps the place",
         []
         {
             Rect r{};
             qv::New<Game::ClampRectNode>()->In(Rect{5, 5, 20, 20}, false, 0, 0, false, 0, 0, false, 0, 0, true, 0, 10,
                                                r);
             return ClampRectText(r);
         },
         "5 5 10 20"},
        {"rect x moves it, height keeps the place",
         []
         {
             Rect r{};
             // Clamping x from 50 to 10 keeps the width at 20, so the rect moves instead of being
             // cut. The height goes from 20 to 4 while y stays 5.
             qv::New<Game::ClampRectNode>()->In(Rect{50, 5, 20, 20}, true, 0, 10, false, 0, 0, true, 0, 4, false, 0, 0,
                                                r);
             return ClampRectText(r);
         },
         "10 5 20 4"},
    };
    for (const ClampCase& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

} // namespace
} // namespace GameTest
