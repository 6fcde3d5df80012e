// The random value nodes on the engine's seeded generator: ranges and their edge bounds, the draw
// order each node keeps (a seeded sequence stays aligned, also when a value is discarded or a bound
// is not finite), the pick-one nodes' null and empty lists, the scattering nodes on scene objects,
// and a generated graph of all of them giving the same values after the same seed.
#include "Game/VisualScripting/Nodes/RandomValueNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/Graphs/RandomValuesGraph.graph.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using Game::GameObjectArray;
using TarvoEngine::Random;
using TarvoEngine::Vector3;

// Tests that check draw order start from this one seed. The graph test at the end sets kSeed + 1
// on the graph to get another sequence.
constexpr int32_t kSeed = 42;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The generator is shared engine state and not part of a node, so a test must call Seed() right
// before the draws it wants to compare. Sequence() records the reference values and NextDraw()
// then shows how far a node has advanced the generator.
class RandomValueNodesTest : public GameFixture
{
  protected:
    // Seeding goes through the seed node itself, so the tests that compare with a seeded sequence
    // depend on that node as well.
    static void Seed() { qv::New<Game::SetRandomSeedNode>()->In(kSeed); }
    // The first n float draws from 0 to 1 of the seeded sequence.
    static std::vector<float> Sequence(int n)
    {
        // Restarts the generator and leaves it n draws further on. A caller must seed again before
        // running a node, or the node would start at draw n instead of draw 0.
        Seed();
        std::vector<float> v;
        for (int i = 0; i < n; ++i)
            v.push_back(Random::Range(0.0f, 1.0f));
        return v;
    }
    // Takes one draw itself. If the result equals s[n] after a seed, the code in between took
    // exactly n draws; a second call would compare with s[n + 1].
    static float NextDraw() { return Random::Range(0.0f, 1.0f); }
    // Keeps the list's order and allows null elements, which the tests use to see where a node
    // skips or fails.
    static qv::Ref<GameObjectArray> Targets(std::initializer_list<qv::Ref<TarvoEngine::GameObject>> list)
    {
        qv::Ref<GameObjectArray> a = GameObjectArray::New(int32_t(list.size()));
        int32_t i = 0;
        for (const auto& go : list)
            a->Data()[i++] = go;
        return a;
    }
    // The warnings logged since the last clear that hold the text.
    static size_t Warnings(const char* text)
    {
        size_t n = 0;
        // The comparison adds 0 or 1, so a line that holds the text twice still counts once.
        for (const std::string& line : WarningLines())
            n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(RandomValueNodesTest, NumbersAndColoursStayInTheirBoundsAndReachThem)
{
    // The fixed seed makes every run draw the same values, so the checks below that each value
    // turns up cannot pass once and fail the next time.
    Seed();
    qv::Ref<Game::SetRandomIntNode> ints = qv::New<Game::SetRandomIntNode>();
    std::set<int32_t> seen;
    for (int i = 0; i < 1000; ++i)
    {
        int32_t v = 0;
        // With equal bounds a single result is possible. Starting v at 0 makes an output that was
        // not written show up as a failure.
        ints->In(5, 5, v);
        EXPECT_EQ(v, 5);
        ints->In(1, 3, v);
        seen.insert(v);
    }
    // Comparing the whole set checks both directions: 1, 2 and 3 all occur, and nothing outside
    // them does.
    EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3})) << "Max is a possible result";

    qv::Ref<Game::SetRandomColorNode> colors = qv::New<Game::SetRandomColorNode>();
    std::set<bool> bools;
    for (int i = 0; i < 200; ++i)
    {
        TarvoEngine::Color c{};
        // Red has its bounds reversed, 0.8 and 0.2, and must come out as 0.2 on every pass. Green
        // asks for -5 to 3 and must still stay within 0 to 1. Alpha has equal bounds, so its value
        // is exact.
        colors->In(0.8f, 0.2f, -5.0f, 3.0f, 0.0f, 1.0f, 0.5f, 0.5f, c);
        EXPECT_FLOAT_EQ(c.r, 0.2f) << "a lower bound above the upper one becomes it";
        EXPECT_TRUE(c.g >= 0.0f && c.g <= 1.0f) << c.g;
        EXPECT_FLOAT_EQ(c.a, 0.5f);
        bool b = false;
        // A new node on each pass still gives varied results, because the sequence continues in
        // the generator and not in the node.
        qv::New<Game::SetRandomBoolNode>()->In(b);
        bools.insert(b);
    }
    EXPECT_EQ(bools.size(), 2u);
}

TEST_F(RandomValueNodesTest, EachNodeDrawsInItsOrder)
{
    // Four values for the components and a fifth for the draw that follows. The vector serves as
    // the reference for several nodes below, with a new seed before each of them.
    const std::vector<float> s = Sequence(5);
    // A component drawn from 0 to 1 is the sequence's own value.
    Seed();
    TarvoEngine::Vector4 v4{};
    qv::New<Game::SetRandomVector4Node>()->In(0, 1, 0, 1, 0, 1, 0, 1, v4);
    EXPECT_TRUE(v4.x == s[0] && v4.y == s[1] && v4.z == s[2] && v4.w == s[3]) << "X, Y, Z, W";
    // The fifth value comes next, so the node took four draws and no extra one.
    EXPECT_EQ(NextDraw(), s[4]);
    Seed();
    TarvoEngine::Color c{};
    qv::New<Game::SetRandomColorNode>()->In(0, 1, 0, 1, 0, 1, 0, 1, c);
    EXPECT_TRUE(c.r == s[0] && c.g == s[1] && c.b == s[2] && c.a == s[3]) << "red, green, blue, alpha";
    Seed();
    float f = 0;
    qv::New<Game::SetRandomFloatNode>()->In(0, 1, f);
    EXPECT_EQ(f, s[0]);

    // Uniform scale: X for all three, Y and Z still drawn.
    qv::Ref<TarvoEngine::GameObject> go = Make("box");
    Seed();
    // X has equal bounds and gives 2 on every axis. Y and Z would give values from 0 to 1, so a
    // scale of 2 on them shows that they follow X.
    qv::New<Game::SetRandomScaleNode>()->In(Targets({go}), 2, 2, 0, 1, 0, 1, false, false, false, true);
    const Vector3 scale = go->get_transform()->get_localScale();
    EXPECT_TRUE(scale.x == 2 && scale.y == 2 && scale.z == 2);
    // Had the node skipped the unused Y and Z, the next draw would be s[1], and whatever draws
    // after it would shift by two.
    EXPECT_EQ(NextDraw(), s[3]) << "three draws taken";

    // Rotation: lower 400 (the smaller bound, above 0), upper 360 (Max lowered); Y and Z kept.
    Seed();
    // The node draws X first, so one engine call with the bounds it ends up with gives the
    // expected angle. The bounds are passed in falling order, as in the node, because swapping
    // them could give a different value from the same draw.
    const float expected = Random::Range(400.0f, 360.0f);
    Seed();
    qv::New<Game::SetRandomRotationNode>()->In(Targets({go}), 400, 500, 0, 0, 0, 0, false, true, true);
    const Vector3 angles = go->get_transform()->get_eulerAngles();
    // The drawn angle lies between 360 and 400, while Euler angles read back below 360. A draw of
    // 380, for example, reads back as 20.
    EXPECT_NEAR(angles.x, std::fmod(expected, 360.0f), 1e-3f);
    EXPECT_NEAR(angles.y, 0.0f, 1e-3f);
}

// Equal bounds take the randomness out of the arithmetic here, so results can be compared exactly.
TEST_F(RandomValueNodesTest, PositionsTurnsAndScalesOfSceneObjects)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    qv::Ref<TarvoEngine::GameObject> b = Make("b");
    a->get_transform()->set_position(Vector3{3, 1, 1});
    // The last flag makes the object's own position the base, so the origin of 50 has no effect: X
    // is 3 + 3, Y is 1 + 2 and Z is 1 - 1. The null element is passed over without an exception,
    // unlike in the rotation node below.
    qv::New<Game::SetRandomPositionNode>()->In(Targets({a, nullptr}), Vector3{50, 50, 50}, 0, 0, 2, 2, -1, -1, true,
                                               false, false, true);
    const Vector3 p = a->get_transform()->get_position();
    EXPECT_TRUE(p.x == 6 && p.y == 3 && p.z == 0) << "the preserved X doubles, Y and Z add their draw";
    // With the last flag off the base is the given origin: 10 + 1, 20 + 2 and 30 + 3.
    qv::New<Game::SetRandomPositionNode>()->In(Targets({b}), Vector3{10, 20, 30}, 1, 1, 2, 2, 3, 3, false, false, false,
                                               false);
    const Vector3 q = b->get_transform()->get_position();
    EXPECT_TRUE(q.x == 11 && q.y == 22 && q.z == 33) << "Origin plus the offset";

    b->get_transform()->set_localScale(Vector3{4, 5, 6});
    // The drawn scale replaces the old one and is not added to it, so X goes from 4 to 1. The
    // preserved Y and Z keep 5 and 6 despite their bounds of 9.
    qv::New<Game::SetRandomScaleNode>()->In(Targets({b}), 1, 1, 9, 9, 9, 9, false, true, true, false);
    const Vector3 s = b->get_transform()->get_localScale();
    EXPECT_TRUE(s.x == 1 && s.y == 5 && s.z == 6);

    // The first null element raises after the earlier ones turned.
    qv::Ref<TarvoEngine::GameObject> c = Make("c");
    EXPECT_EQ(FailureOf(
                  [&] {
                      qv::New<Game::SetRandomRotationNode>()->In(Targets({a, nullptr, c}), 30, 30, 0, 0, 0, 0, false,
                                                                 false, false);
                  }),
              "NullReferenceException");
    EXPECT_NEAR(a->get_transform()->get_eulerAngles().x, 30.0f, 1e-3f);
    // The object behind the null element keeps its rotation, so the exception ends the loop and
    // does not just skip one entry.
    EXPECT_NEAR(c->get_transform()->get_eulerAngles().x, 0.0f, 1e-3f);
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not share one braced list.
    for (auto act : {+[] { qv::New<Game::SetRandomPositionNode>()->In(nullptr, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
                     +[] { qv::New<Game::SetRandomRotationNode>()->In(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
                     +[] { qv::New<Game::SetRandomScaleNode>()->In(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }})
        EXPECT_EQ(FailureOf(act), "NullReferenceException") << "a null target array";
}

// Each case preserves Z, which takes no draw. That leaves X and Y for two objects, four draws, and
// s[4] must come next even though one bound is NaN or infinite.
TEST_F(RandomValueNodesTest, ABoundThatIsNotFiniteMovesNothingLogsOnceAndKeepsTheSequence)
{
    const std::vector<float> s = Sequence(7);
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    qv::Ref<TarvoEngine::GameObject> b = Make("b");
    // A position away from zero makes a write visible that would otherwise look like the starting
    // state.
    a->get_transform()->set_position(Vector3{1, 2, 3});
    struct Case
    {
        const char* name;
        // The lambdas hold the locals by reference, which works because they run inside this same
        // function.
        std::function<void()> run;
        const char* warning;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"position",
         [&] {
             // The bad bound sits in a different place in each case: the lower Y here, the upper Y
             // for the rotation and the lower X for the scale.
             qv::New<Game::SetRandomPositionNode>()->In(Targets({a, b}), {}, 0, 1, kNaN, 1, 0, 1, false, false, true,
                                                        false);
         },
         Game::kRandomPositionNotFinite},
        {"rotation",
         [&] {
             qv::New<Game::SetRandomRotationNode>()->In(Targets({a, b}), 0, 1, 0, inf, 0, 1, false, false, true);
         },
         Game::kRandomRotationNotFinite},
        {"scale",
         [&] {
             qv::New<Game::SetRandomScaleNode>()->In(Targets({a, b}), -inf, 1, 0, 1, 0, 1, false, false, true, false);
         },
         Game::kRandomScaleNotFinite},
    };
    for (const Case& c : cases)
    {
        // Clearing for each case lets the count below show one warning per call, not one per
        // object.
        LogLines().clear();
        Seed();
        c.run();
        EXPECT_EQ(NextDraw(), s[4]) << c.name << ": two draws for each of the two objects";
        EXPECT_EQ(Warnings(c.warning), 1u) << c.name;
        for (const auto& go : {a, b})
        {
            // The objects are carried over from case to case, and position, rotation and scale are
            // all read each time, so a write to the wrong property shows as well.
            const Vector3 p = go->get_transform()->get_position();
            const Vector3 e = go->get_transform()->get_eulerAngles();
            const Vector3 sc = go->get_transform()->get_localScale();
            EXPECT_TRUE(TarvoEngine::IsFinite(p) && TarvoEngine::IsFinite(e) && TarvoEngine::IsFinite(sc)) << c.name;
            EXPECT_TRUE(sc.x == 1 && sc.y == 1 && sc.z == 1 && e.x == 0) << c.name << ": nothing written";
        }
        // Checked outside the loop because b was never moved to x 1.
        EXPECT_TRUE(a->get_transform()->get_position().x == 1) << c.name;
    }
}

TEST_F(RandomValueNodesTest, PickOneListsNullEmptyAndWhole)
{
    const std::vector<float> s = Sequence(1);
    qv::Ref<qv::Array<TarvoEngine::Rect>> none;
    // Filled with ones so that the zero result proves the node wrote its output.
    TarvoEngine::Rect rect{1, 1, 1, 1};
    // One seed covers the three null lists below, so the closing draw shows that none of them took
    // a value.
    Seed();
    qv::New<Game::SetRandomRectNode>()->In(none, rect);
    EXPECT_TRUE(rect.get_x() == 0 && rect.get_width() == 0) << "a null list gives the zero value";
    qv::Ref<TarvoEngine::GameObject> picked = Make("kept");
    qv::New<Game::SetRandomGameObjectNode>()->In(nullptr, picked);
    EXPECT_TRUE(picked.IsNull());
    TarvoEngine::Quaternion q{1, 1, 1, 1};
    qv::New<Game::SetRandomQuaternionNode>()->In(nullptr, q);
    // The result is the all-zero quaternion, not the identity, whose w would be 1.
    EXPECT_TRUE(q.x == 0 && q.w == 0);
    EXPECT_EQ(NextDraw(), s[0]) << "no draw without a list";

    qv::Ref<System::String> text = Text("kept");
    // An empty list raises, unlike a null one, and it does so before the output is written: the
    // text below is still the old one.
    EXPECT_EQ(
        FailureOf([&] { qv::New<Game::SetRandomStringNode>()->In(qv::Array<qv::Ref<System::String>>::New(0), text); }),
        "IndexOutOfRangeException");
    EXPECT_EQ(text->ToUtf8(), "kept");

    qv::Ref<qv::Array<qv::Ref<System::String>>> words = qv::Array<qv::Ref<System::String>>::New(3);
    for (int i = 0; i < 3; ++i)
        words->Data()[i] = Text(std::string(1, char('a' + i)).c_str());
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        qv::New<Game::SetRandomStringNode>()->In(words, text);
        seen.insert(text->ToUtf8());
    }
    // The full set shows that the first and the last element can both be picked.
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(RandomValueNodesTest, AGraphOfEveryNodeRepeatsItselfAfterTheSameSeed)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    qv::Ref<TarvoEngine::GameObject> b = Make("b");
    qv::Ref<Game::RandomValuesGraphComponent> graph = Add<Game::RandomValuesGraphComponent>(Make("Room"));
    qv::Ref<Game::RandomValuesGraph> logic = graph->logic;
    logic->targets = Targets({a, b});
    logic->gameObjectList = Targets({a, b});
    logic->rectList = qv::Array<TarvoEngine::Rect>::New(3);
    // X equals the index, so the picked rectangle's X in the outcome text tells which element was
    // chosen.
    for (int i = 0; i < 3; ++i)
        logic->rectList->Data()[i] = TarvoEngine::Rect{float(i), 0, 1, 1};
    // Puts a selection of the graph's variables and the objects' transforms into one string, so
    // two runs can be compared at once. %g keeps six significant digits; smaller differences do
    // not count.
    auto outcome = [&]
    {
        char text[512];
        const Vector3 pa = a->get_transform()->get_position(), ea = a->get_transform()->get_eulerAngles();
        const Vector3 sb = b->get_transform()->get_localScale();
        std::snprintf(text, sizeof text, "%d %g %g %g %d %g %g %g %g %g %g %g %g %g %g %g %s %g", int(logic->boolValue),
                      double(logic->color.r), double(logic->color.a), double(logic->floatValue), logic->intValue,
                      double(logic->vector2.y), double(logic->vector3.z), double(logic->vector4.w), double(pa.x),
                      double(pa.y), double(pa.z), double(ea.x), double(ea.y), double(ea.z), double(sb.x), double(sb.z),
                      logic->gameObjectPick.IsNull() ? "null" : logic->gameObjectPick->get_name()->ToUtf8().c_str(),
                      double(logic->rectPick.get_x()));
        return std::string(text);
    };
    // The position node can build on an object's own position and preserved axes keep their old
    // value, so both runs must begin with the same transforms.
    auto place = [&]
    {
        for (const auto& go : {a, b})
        {
            go->get_transform()->set_position(Vector3{1, 2, 3});
            go->get_transform()->set_eulerAngles(Vector3{0, 0, 10});
            go->get_transform()->set_localScale(Vector3{1, 1, 1});
        }
    };
    place();
    logic->Draw();
    const std::string first = outcome();
    place();
    // Nothing here reseeds between the two runs. The equal outcome relies on Draw() starting the
    // generator again from the graph's seed variable.
    logic->Draw();
    EXPECT_EQ(outcome(), first);
    logic->seed = kSeed + 1;
    place();
    logic->Draw();
    EXPECT_NE(outcome(), first) << "another seed, other values";
}

TEST_F(RandomValueNodesTest, TheNodesCarryTheirNamesAndPaths)
{
    const struct
    {
        const qv::TypeInfo* type;
        const char* friendly;
        const char* path;
    } cases[] = {
        {&Game::SetRandomAudioClipNode::s_Type, "Set Random AudioClip", "Actions/Variables/AudioClip"},
        {&Game::SetRandomContactPointNode::s_Type, "Set Random ContactPoint", "Actions/Variables/ContactPoint"},
        {&Game::SetRandomTexture2DNode::s_Type, "Set Random Texture2D", "Actions/Variables/Texture2D"},
        {&Game::SetRandomBoolNode::s_Type, "Set Random Bool", "Actions/Variables/Bool"},
        {&Game::SetRandomVector4Node::s_Type, "Set Random Vector4", "Actions/Variables/Vector4"},
        {&Game::SetRandomSeedNode::s_Type, "Set Random Seed", "Actions/Variables"},
        {&Game::SetRandomPositionNode::s_Type, "Set Random Position", "Actions/GameObjects/Movement"},
        {&Game::SetRandomScaleNode::s_Type, "Set Random Scale", "Actions/GameObjects/Movement"},
    };
    for (const auto& c : cases)
    {
        // The attributes are read from the type's metadata, so no node has to be created.
        EXPECT_EQ(DescribedClassAttribute(*c.type, Game::MetaFriendlyName::s_Type), c.friendly);
        EXPECT_EQ(DescribedClassAttribute(*c.type, Game::MetaNodePath::s_Type), c.path) << c.friendly;
    }
}
} // namespace
} // namespace GameTest
