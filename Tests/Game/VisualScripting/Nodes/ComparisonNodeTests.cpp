// The comparison conditions' edge cases, a table of inputs against the outputs the graph reads.
#include "Game/VisualScripting/Nodes/ComparisonNodes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"

#include <cmath>
#include <functional>

namespace GameTest
{
namespace
{
using namespace Game;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using Objects = qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>>;
using Texts = qv::Ref<qv::Array<qv::Ref<System::String>>>;

// Output flags as a string of 0 and 1, in the order given.
std::string Bits(std::initializer_list<bool> flags)
{
    std::string s;
    for (bool f : flags)
        s += f ? '1' : '0';
    return s;
}

// Gives the table rows access to the test world, so that their functions can make objects in it.
// The helper is public because those functions are not members of the fixture.
class ComparisonNodeTest : public GameFixture
{
  public:
    // Makes a new object in each call, even for a name already used, which the rows rely on when
    // they need two objects with the same name.
    qv::Ref<TarvoEngine::GameObject> At(const char* name, Vector3 position)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(position);
        return go;
    }
};

// One row: the function drives a node and returns its flags as text, which is compared with the
// expected text. Rows without scene objects ignore the fixture they are given.
struct ConditionCase
{
    const char* name;
    std::function<std::string(ComparisonNodeTest&)> run;
    const char* expected;
};

TEST_F(ComparisonNodeTest, EdgeCasesGiveTheOutputsTheGraphsRelyOn)
{
    const ConditionCase cases[] = {
        {"between ints, min = max = target",
         [](auto&)
         {
             auto n = qv::New<BetweenIntsNode>();
             // A range with Min equal to Max contains nothing, not even the bound itself, although
             // both bounds of a proper range are inside, as the next row shows with 1 and 3.
             n->In(2, 2, 2);
             return Bits({n->get_InRange(), n->get_OutOfRange()});
         },
         "01"},
        {"between ints 1..3 at both bounds and outside",
         [](auto&)
         {
             auto n = qv::New<BetweenIntsNode>();
             std::string s;
             for (int32_t target : {1, 3, 0, 4})
             {
                 n->In(target, 1, 3);
                 s += Bits({n->get_InRange()});
             }
             return s;
         },
         "1100"},
        {"between floats with min above max",
         [](auto&)
         {
             auto n = qv::New<BetweenFloatsNode>();
             // With Min above Max no target is in range, and the bounds are not swapped: 2 lies
             // between 1 and 3 and is still outside.
             n->In(2.0f, 3.0f, 1.0f);
             return Bits({n->get_InRange(), n->get_OutOfRange()});
         },
         "01"},
        {"check distance: same place, distance 0",
         [](ComparisonNodeTest& t)
         {
             auto n = qv::New<CompareDistanceNode>();
             n->In(t.At("A", {1, 2, 3}), t.At("B", {1, 2, 3}), 0.0f);
             return Bits({n->get_Closer(), n->get_Farther(), n->get_Equal()});
         },
         "001"},
        {"check distance: -2 behaves as 2 (closer, equal, farther)",
         [](ComparisonNodeTest& t)
         {
             auto n = qv::New<CompareDistanceNode>();
             auto a = t.At("A", {0, 0, 0});
             std::string s;
             for (float x : {1.0f, 2.0f, 3.0f})
             {
                 // The distances 1, 2 and 3 are compared with 2, the size of the negative input,
                 // and give closer, equal and farther in turn.
                 n->In(a, t.At("B", {x, 0, 0}), -2.0f);
                 s += Bits({n->get_Closer(), n->get_Farther(), n->get_Equal()});
             }
             return s;
         },
         "100001010"},
        {"check distance with a null object clears all",
         [](ComparisonNodeTest& t)
         {
             auto n = qv::New<CompareDistanceNode>();
             // Sets Farther first, as 5 is more than 1, so that the following call with a null
             // object has a flag to clear.
             n->In(t.At("A", {0, 0, 0}), t.At("B", {5, 0, 0}), 1.0f);
             n->In(t.At("A", {0, 0, 0}), nullptr, 1.0f);
             return Bits({n->get_Closer(), n->get_Farther(), n->get_Equal()});
         },
         "000"},
        {"compare bool state twice with true from false",
         [](auto&)
         {
             auto n = qv::New<CompareBoolStateNode>();
             // The caller keeps this value between calls. The node compares the new state with it
             // and then stores the new state in it.
             bool previous = false;
             n->In(true, previous);
             std::string s =
                 Bits({n->get_Out(), n->get_IsTrue(), n->get_IsFalse(), n->get_WasTrue(), n->get_WasFalse(), previous});
             // The state did not change this time, so neither of the two Was flags is set,
             // although the previous value was true. Those flags report a change, not the old
             // value.
             n->In(true, previous);
             return s + " " +
                    Bits({n->get_Out(), n->get_IsTrue(), n->get_IsFalse(), n->get_WasTrue(), n->get_WasFalse(),
                          previous});
         },
         "110011 110001"},
        {"compare game objects: two nulls, by identity then by tag",
         [](auto&)
         {
             auto n = qv::New<CompareGameObjectsNode>();
             // Two nulls are the same by identity, but by tag they differ, since there is no tag
             // to compare.
             n->In(nullptr, nullptr, false, false, false);
             std::string s = Bits({n->get_Same(), n->get_Different()});
             n->In(nullptr, nullptr, true, false, false);
             return s + Bits({n->get_Same(), n->get_Different()});
         },
         "1001"},
        {"compare game objects: by name, by tag and name, by identity",
         [](ComparisonNodeTest& t)
         {
             auto n = qv::New<CompareGameObjectsNode>();
             auto a = t.At("Twin", {0, 0, 0});
             auto b = t.At("Twin", {0, 0, 0});
             // The twins now share a name but not a tag: they match by name alone, and fail as
             // soon as the tag is asked for too.
             b->set_tag(QV_STR(u"Player"));
             std::string s;
             n->In(a, b, false, true, false);
             s += Bits({n->get_Same()});
             n->In(a, b, true, true, false);
             s += Bits({n->get_Same()});
             n->In(a, b, false, false, false);
             s += Bits({n->get_Same()});
             n->In(a, a, false, false, false);
             return s + Bits({n->get_Same()});
         },
         "1001"},
        {"compare vector3 1e-6 and 1e-4 apart",
         [](auto&)
         {
             auto n = qv::New<CompareVector3Node>();
             // The comparison has a tolerance: a gap of 0.000001 still counts as the same, one of
             // 0.0001 does not.
             n->In(Vector3{0, 0, 0}, Vector3{0.000001f, 0, 0});
             std::string s = Bits({n->get_Same(), n->get_Different()});
             n->In(Vector3{0, 0, 0}, Vector3{0.0001f, 0, 0});
             return s + Bits({n->get_Same(), n->get_Different()});
         },
         "1001"},
        {"game object has tag before any In, then with an empty list",
         [](ComparisonNodeTest& t)
         {
             auto n = qv::New<GameObjectHasTagNode>();
             std::string s = Bits({n->get_HasAllTags(), n->get_HasAtLeastOneTag(), n->get_DoesNotHaveTags()});
             // An empty list satisfies the test for all tags and at the same time the one for no
             // tags, so these two outputs do not exclude each other.
             n->In(t.At("A", {0, 0, 0}), Texts::Element::New(0));
             return s + " " + Bits({n->get_HasAllTags(), n->get_HasAtLeastOneTag(), n->get_DoesNotHaveTags()});
         },
         "001 101"},
        {"game object has tag: one of two tags",
         [](ComparisonNodeTest& t)
         {
             auto n = qv::New<GameObjectHasTagNode>();
             auto a = t.At("A", {0, 0, 0});
             a->set_tag(QV_STR(u"Player"));
             Texts tags = Texts::Element::New(2);
             tags->Data()[0] = QV_STR(u"Untagged");
             tags->Data()[1] = QV_STR(u"Player");
             // One match out of two is enough for the middle output, and it also clears the output
             // for having none of the tags.
             n->In(a, tags);
             return Bits({n->get_HasAllTags(), n->get_HasAtLeastOneTag(), n->get_DoesNotHaveTags()});
         },
         "010"},
        {"is child, then a null parent keeps the answer",
         [](ComparisonNodeTest& t)
         {
             auto n = qv::New<IsChildNode>();
             auto parent = t.At("Parent", {0, 0, 0});
             auto child = t.At("Child", {0, 0, 0});
             child->get_transform()->SetParent(parent->get_transform());
             n->In(child, parent);
             std::string s = Bits({n->get_IsChild(), n->get_IsNotChild()});
             // A null parent leaves both outputs as the previous call set them. The swapped call
             // after it shows that they do change for a real answer.
             n->In(child, nullptr);
             s += Bits({n->get_IsChild(), n->get_IsNotChild()});
             n->In(parent, child);
             return s + Bits({n->get_IsChild(), n->get_IsNotChild()});
         },
         "101001"},
        {"point in rect: left edge, right edge, bottom edge, negative width",
         [](auto&)
         {
             auto n = qv::New<PointInRectNode>();
             std::string s;
             // The left edge is inside, while x = 1 + 2 = 3 and y = 1 + 2 = 3 are outside, so a
             // rect includes its lower edges and excludes its upper ones. A negative width
             // contains nothing, even at x = 0.5 between -1 and 1.
             n->In(Vector2{1, 1.5f}, Rect{1, 1, 2, 2});
             s += Bits({n->get_Inside()});
             n->In(Vector2{3, 1.5f}, Rect{1, 1, 2, 2});
             s += Bits({n->get_Inside()});
             n->In(Vector2{2, 3}, Rect{1, 1, 2, 2});
             s += Bits({n->get_Inside()});
             n->In(Vector2{0.5f, 1.5f}, Rect{1, 1, -2, 2});
             return s + Bits({n->get_Inside(), n->get_Outside()});
         },
         "10001"},
        {"compare float with NaN",
         [](auto&)
         {
             auto n = qv::New<CompareFloatNode>();
             // Comparisons with NaN are false except for inequality, so exactly one of the six
             // outputs is set.
             n->In(std::nanf(""), 1.0f);
             return Bits({n->get_GreaterThan(), n->get_GreaterThanOrEqualTo(), n->get_EqualTo(), n->get_NotEqualTo(),
                          n->get_LessThanOrEqualTo(), n->get_LessThan()});
         },
         "000100"},
        {"compare int at equality",
         [](auto&)
         {
             auto n = qv::New<CompareIntNode>();
             n->In(-3, -3);
             return Bits({n->get_GreaterThan(), n->get_GreaterThanOrEqualTo(), n->get_EqualTo(), n->get_NotEqualTo(),
                          n->get_LessThanOrEqualTo(), n->get_LessThan()});
         },
         "011010"},
        {"compare string: two nulls, null and empty",
         [](auto&)
         {
             auto n = qv::New<CompareStringNode>();
             n->In(nullptr, nullptr);
             std::string s = Bits({n->get_Same()});
             // Null and the empty string are different texts here, whereas two nulls are the same.
             n->In(nullptr, QV_STR(u""));
             return s + Bits({n->get_Same()});
         },
         "10"},
        {"is game object null: a destroyed element, an empty array",
         [](ComparisonNodeTest& t)
         {
             auto n = qv::New<IsGameObjectNullNode>();
             Objects objects = Objects::Element::New(2);
             objects->Data()[0] = t.At("A", {0, 0, 0});
             objects->Data()[1] = t.At("B", {0, 0, 0});
             n->In(objects);
             std::string s = Bits({n->get_IsNull()});
             // The array still holds the reference, but a destroyed object counts as null, and one
             // such element is enough while the other is alive. The empty array below has no null
             // element and is reported as not null.
             TarvoEngine::Object::DestroyImmediate(objects->Data()[1]);
             n->In(objects);
             s += Bits({n->get_IsNull()});
             n->In(Objects::Element::New(0));
             return s + Bits({n->get_IsNull(), n->get_IsNotNull()});
         },
         "0101"},
        {"is platform: 8 here",
         [](auto&)
         {
             auto n = qv::New<IsPlatformNode>();
             auto platforms = qv::Array<int32_t>::New(2);
             platforms->Data()[0] = 11;
             platforms->Data()[1] = 8;
             n->In(platforms);
             std::string s = Bits({n->get_IsPlatform()});
             // Replaces the matching entry, so neither number fits any more. Before that, the
             // second entry alone was enough for a match.
             platforms->Data()[1] = 2;
             n->In(platforms);
             return s + Bits({n->get_IsPlatform(), n->get_IsNotPlatform()});
         },
         "101"},
        // The engine's test: 0 counts (no bit but one is set).
        {"is power of two: 1, 64, 0, 6",
         [](auto&)
         {
             auto n = qv::New<IsPowerOfTwoNode>();
             std::string s;
             for (int32_t v : {1, 64, 0, 6})
             {
                 n->In(v);
                 s += Bits({n->get_True()});
             }
             return s;
         },
         "1110"},
        {"string contains: empty value, absent value",
         [](auto&)
         {
             auto n = qv::New<StringContainsNode>();
             // An empty value is contained in the text. The next call looks for Do in door and
             // fails, because the search respects case.
             n->In(QV_STR(u"door"), QV_STR(u""));
             std::string s = Bits({n->get_True()});
             n->In(QV_STR(u"door"), QV_STR(u"Do"));
             return s + Bits({n->get_True(), n->get_False()});
         },
         "101"},
    };
    for (const ConditionCase& c : cases)
        EXPECT_EQ(c.run(*this), c.expected) << c.name;
    // No row may log anything, including those that pass null objects, because reporting is
    // switched off there.
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ComparisonNodeTest, ReportNullWarnsOncePerNullInputAndNullListsFail)
{
    qv::Ref<CompareGameObjectsNode> compare = qv::New<CompareGameObjectsNode>();
    // The last argument turns the reporting on. It does not alter the answer, two nulls are still
    // the same, but adds one warning per null input, and the two texts differ.
    compare->In(nullptr, nullptr, false, false, true);
    EXPECT_TRUE(compare->get_Same());
    ASSERT_EQ(LogLines().size(), 2u);
    EXPECT_NE(LogLines()[0], LogLines()[1]);
    // A reverse search from position 0 can match only at the very start, so this is a test for the
    // prefix.
    EXPECT_EQ(LogLines()[0].rfind("2 ", 0), 0u) << LogLines()[0]; // warnings

    struct Failure
    {
        const char* name;
        std::function<void()> run;
        const char* exception;
    };
    // The exception type depends on how the input is used: a null that is dereferenced gives one
    // kind, a null rejected as an argument gives the other. The string contains node shows both,
    // one for its target and one for its value.
    const Failure failures[] = {
        {"string contains, null target", [] { qv::New<StringContainsNode>()->In(nullptr, QV_STR(u"a")); },
         "NullReferenceException"},
        {"string contains, null value", [] { qv::New<StringContainsNode>()->In(QV_STR(u"a"), nullptr); },
         "ArgumentNullException"},
        {"is game object null, null array", [] { qv::New<IsGameObjectNullNode>()->In(nullptr); },
         "NullReferenceException"},
        {"game object has tag, null array", [] { qv::New<GameObjectHasTagNode>()->In(nullptr, nullptr); },
         "NullReferenceException"},
        {"is platform, null array", [] { qv::New<IsPlatformNode>()->In(nullptr); }, "ArgumentNullException"},
    };
    for (const Failure& f : failures)
    {
        qv::Ref<System::Exception> failure = qv::Catch(f.run);
        // Has to end the test on failure, because the next line dereferences the exception.
        ASSERT_FALSE(failure.IsNull()) << f.name;
        EXPECT_STREQ(failure->GetClass()->name, f.exception) << f.name;
    }
}
} // namespace
} // namespace GameTest
