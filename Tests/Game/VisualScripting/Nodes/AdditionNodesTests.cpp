// The addition, layer-mask and cross-product nodes as one table: list sums in order, the rounded
// and converted secondary results, 32-bit wrapping, the rectangle's edge sums, the old one-value
// forms against the list forms on one element, and a null list raising before any output.
#include "Game/VisualScripting/Nodes/AdditionNodes.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

namespace GameTest
{
namespace
{
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// Builds the managed array a node's list input takes, in the order written. Order matters to the
// float sums, and an empty list gives an array of length 0, not null.
template <class T> qv::Ref<qv::Array<T>> AddendList(std::initializer_list<T> values)
{
    qv::Ref<qv::Array<T>> a = qv::Array<T>::New(int32_t(values.size()));
    int32_t i = 0;
    for (const T& v : values)
        a->Data()[i++] = v;
    return a;
}

// Joins the numbers with single blanks. %g keeps six significant digits, so large results are
// shown rounded: -2147483648 held in a float reads as "-2.14748e+09".
std::string SumText(std::initializer_list<double> values)
{
    std::string text;
    for (double v : values)
    {
        char one[32];
        std::snprintf(one, sizeof one, "%s%g", text.empty() ? "" : " ", v);
        text += one;
    }
    return text;
}

class AdditionNodesTest : public GameFixture
{
  protected:
};

TEST_F(AdditionNodesTest, SumsWrapRoundAndCombineAsTheGraphsExpect)
{
    struct Case
    {
        const char* name;
        // Each row returns its results as text, so nodes with different inputs and outputs can
        // share one table and one comparison.
        std::function<std::string()> run;
        const char* expected;
    };
    auto addFloat = [](std::initializer_list<float> a, std::initializer_list<float> b)
    {
        // Both outputs start at -1, so the "0 0" expected for empty lists shows that the node
        // wrote them and did not just leave them alone.
        float r = -1;
        int32_t i = -1;
        qv::New<Game::AddFloatNode>()->In(AddendList(a), AddendList(b), r, i);
        return SumText({r, double(i)});
    };
    // Ties round to the even neighbour: 2.5 gives 2 while 3.5 gives 4. In the ordered row, floats
    // near 1e8 are 8 apart, so adding 1 changes nothing, -1e8 brings the sum back to 0 and 0.25
    // remains. Summing in double, or in another order, could give 1.25.
    const Case cases[] = {
        {"float, empty lists", [&] { return addFloat({}, {}); }, "0 0"},
        {"float, a tie to even", [&] { return addFloat({1.5f}, {1.0f}); }, "2.5 2"},
        {"float, a tie up to even", [&] { return addFloat({1.5f}, {2.0f}); }, "3.5 4"},
        {"float, elements in order",
         [&] {
             return addFloat({1e8f, 1.0f, -1e8f}, {0.25f});
         },
         "0.25 0"},
        {"int wraps",
         []
         {
             int32_t r = 0;
             float f = 0;
             // 2147483647 + 1 wraps to the lowest int, and the float output is made from that
             // wrapped sum, hence its minus sign.
             qv::New<Game::AddIntNode>()->In(AddendList<int32_t>({2147483647}), AddendList<int32_t>({1}), r, f);
             return std::to_string(r) + " " + SumText({f});
         },
         "-2147483648 -2.14748e+09"},
        {"int old form",
         []
         {
             int32_t r = 0;
             float f = 0;
             // The lowest int is written as a subtraction because 2147483648 alone does not fit in
             // an int. Adding -1 to it wraps to the highest one.
             qv::New<Game::AddIntOLDNode>()->In(-2147483647 - 1, -1, r, f);
             return std::to_string(r);
         },
         "2147483647"},
        {"rect edge sums",
         []
         {
             Rect r{};
             // By edges, the left sides give 1 + 10 = 11 and the right sides 4 + 40 = 44, so the
             // width is 44 - 11 = 33, the same as 3 + 30.
             qv::New<Game::AddRectNode>()->In(AddendList({Rect{1, 2, 3, 4}}), AddendList({Rect{10, 20, 30, 40}}), r);
             return SumText({r.get_x(), r.get_y(), r.get_width(), r.get_height()});
         },
         "11 22 33 44"},
        {"rect old form",
         []
         {
             Rect r{};
             qv::New<Game::AddRectOLDNode>()->In(Rect{1, 2, 3, 4}, Rect{10, 20, 30, 40}, r);
             return SumText({r.get_x(), r.get_y(), r.get_width(), r.get_height()});
         },
         "11 22 33 44"},
        {"vector3 lists per component",
         []
         {
             Vector3 r{};
             // The lists may differ in length, as every element of both goes into one sum: z is 3
             // + 1 - 10 = -6.
             qv::New<Game::AddVector3Node>()->In(AddendList({Vector3{1, 2, 3}, Vector3{1, 1, 1}}),
                                                 AddendList({Vector3{0, 0, -10}}), r);
             return SumText({r.x, r.y, r.z});
         },
         "2 3 -6"},
        {"vector2 and vector4 old forms match the lists on one element",
         []
         {
             Vector2 a{}, b{};
             qv::New<Game::AddVector2Node>()->In(AddendList({Vector2{1, 2}}), AddendList({Vector2{3, 4}}), a);
             qv::New<Game::AddVector2OLDNode>()->In(Vector2{1, 2}, Vector2{3, 4}, b);
             Vector4 c{}, d{};
             qv::New<Game::AddVector4Node>()->In(AddendList({Vector4{1, 2, 3, 4}}), AddendList({Vector4{1, 1, 1, 1}}),
                                                 c);
             qv::New<Game::AddVector4OLDNode>()->In(Vector4{1, 2, 3, 4}, Vector4{1, 1, 1, 1}, d);
             // For the four-component vectors only w is compared, 4 + 1 = 5 in both forms.
             return SumText({a.x, a.y, b.x, b.y, c.w, d.w});
         },
         "4 6 4 6 5 5"},
        {"layer masks",
         []
         {
             TarvoEngine::LayerMask r{};
             qv::New<Game::CombineLayerMasksNode>()->In({1}, {4}, r);
             // Kept aside because the second call writes to the same r. That call combines the top
             // bit with bit 0, giving -2147483647, so the sign bit has to survive.
             const int32_t first = r.m_Mask;
             qv::New<Game::CombineLayerMasksNode>()->In({-2147483647 - 1}, {1}, r);
             return std::to_string(first) + " " + std::to_string(r.m_Mask);
         },
         "5 -2147483647"},
        {"cross x by y",
         []
         {
             Vector3 r{};
             // The order of the inputs matters: y by x would give z = -1.
             qv::New<Game::CrossVector3Node>()->In(Vector3{1, 0, 0}, Vector3{0, 1, 0}, r);
             return SumText({r.x, r.y, r.z});
         },
         "0 0 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST_F(AdditionNodesTest, ANullListRaisesBeforeAnyOutputAndAnOverflowAfterResult)
{
    // Outputs start at a value the calls would not produce, so the checks can tell an untouched
    // output from a written one.
    float r = 5;
    int32_t i = 5;
    EXPECT_EQ(FailureOf([&] { qv::New<Game::AddFloatNode>()->In(nullptr, AddendList({1.0f}), r, i); }),
              "NullReferenceException");
    EXPECT_TRUE(r == 5 && i == 5);
    Vector3 v{7, 7, 7};
    EXPECT_EQ(FailureOf([&] { qv::New<Game::AddVector3Node>()->In(AddendList({Vector3{}}), nullptr, v); }),
              "NullReferenceException");
    EXPECT_EQ(v.x, 7);
    // 3e9 is above the int limit of 2147483647, so the rounded output cannot be made. The added 1
    // is lost, as floats of this size are 256 apart, which is why r can be compared with exactly
    // 3e9f.
    EXPECT_EQ(FailureOf([&] { qv::New<Game::AddFloatNode>()->In(AddendList({3e9f}), AddendList({1.0f}), r, i); }),
              "OverflowException");
    EXPECT_EQ(r, 3e9f) << "Result is written before the rounding fails";
    // The exception comes before the integer is stored, so i still has its starting value although
    // r has already changed.
    EXPECT_EQ(i, 5);
}
} // namespace
} // namespace GameTest
