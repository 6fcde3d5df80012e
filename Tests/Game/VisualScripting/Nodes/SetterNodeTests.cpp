// The variable setters' edge cases: what the out parameter receives, and the failures.
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"

#include <functional>

namespace GameTest
{
namespace
{
using namespace Game;
using TarvoEngine::Color;

// Six significant digits are enough to tell the channels apart and hide float noise: 51 / 255
// prints as 0.2.
std::string ColorText(Color c)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%g %g %g %g", c.r, c.g, c.b, c.a);
    return buffer;
}

// A case makes its own nodes and targets inside `run`, so the rows don't depend on their order.
// The returned text packs several observations together, with bools as the digits 0 and 1.
struct SetterCase
{
    const char* name;
    std::function<std::string()> run;
    const char* expected;
};

class SetterNodeTest : public GameFixture
{
};

TEST_F(SetterNodeTest, EdgeCasesWriteWhatTheGraphsRelyOn)
{
    const SetterCase cases[] = {
        {"set true then set false",
         []
         {
             // The first three digits are the target, WasSetTrue and WasSetFalse after SetTrue.
             // The last four are the same after SetFalse, followed by Out. Using one node for both
             // calls shows that the second call clears the flag the first one set.
             auto n = qv::New<SetBoolNode>();
             bool target = false;
             n->SetTrue(target);
             std::string s =
                 std::to_string(target) + std::to_string(n->get_WasSetTrue()) + std::to_string(n->get_WasSetFalse());
             n->SetFalse(target);
             return s + " " + std::to_string(target) + std::to_string(n->get_WasSetTrue()) +
                    std::to_string(n->get_WasSetFalse()) + std::to_string(n->get_Out());
         },
         "110 0011"},
        {"color alpha 300 in 8-bit mode",
         []
         {
             // 300 / 255 is about 1.18 and is clamped to 1. The 8-bit mode applies to the new
             // alpha alone: red, green and blue pass through undivided, and the colour's own alpha
             // of 0.1 is dropped.
             Color target{};
             qv::New<SetColorAlphaNode>()->In(Color{0.25f, 0.5f, 0.75f, 0.1f}, 300.0f, true, target);
             return ColorText(target);
         },
         "0.25 0.5 0.75 1"},
        {"color alpha 0.5 and 127.5 of 255",
         []
         {
             // The same alpha by both routes: 0.5 taken as it is, and 127.5 / 255 = 0.5.
             Color target{};
             auto n = qv::New<SetColorAlphaNode>();
             n->In(Color{1, 1, 1, 1}, 0.5f, false, target);
             std::string s = ColorText(target);
             n->In(Color{1, 1, 1, 1}, 127.5f, true, target);
             return s + ", " + ColorText(target);
         },
         "1 1 1 0.5, 1 1 1 0.5"},
        {"color alpha -1",
         []
         {
             // The lower end is clamped too, so a negative alpha becomes 0.
             Color target{};
             qv::New<SetColorAlphaNode>()->In(Color{1, 1, 1, 1}, -1.0f, false, target);
             return ColorText(target);
         },
         "1 1 1 0"},
        {"components of a colour, red 2, channels clamped apart",
         []
         {
             // Red 2 becomes 1, green -3 becomes 0 and alpha 1.5 becomes 1, while blue keeps 0.25.
             // An excess in one channel does not scale the others down.
             Color target{};
             qv::New<SetComponentsColorNode>()->In(2.0f, -3.0f, 0.25f, 1.5f, false, target);
             return ColorText(target);
         },
         "1 0 0.25 1"},
        {"components of a colour in 8-bit mode",
         []
         {
             // Here the mode divides every channel: 510 / 255 = 2, clamped to 1, and 51 / 255 =
             // 0.2.
             Color target{};
             qv::New<SetComponentsColorNode>()->In(510.0f, 51.0f, 0.0f, 255.0f, true, target);
             return ColorText(target);
         },
         "1 0.2 0 1"},
        {"components of a rect and of a quaternion, unchanged",
         []
         {
             // The width of -3 is not turned into a positive one, and the quaternion of length 2
             // is not normalised. Both come out exactly as they went in.
             TarvoEngine::Rect rect{};
             qv::New<SetComponentsRectNode>()->In(1, 2, -3, 4, rect);
             TarvoEngine::Quaternion q{};
             qv::New<SetComponentsQuaternionNode>()->In(0, 0, 2, 0, q);
             char buffer[160];
             std::snprintf(buffer, sizeof buffer, "%g %g %g %g, %g %g %g %g", rect.get_x(), rect.get_y(),
                           rect.get_width(), rect.get_height(), q.x, q.y, q.z, q.w);
             return std::string(buffer);
         },
         "1 2 -3 4, 0 0 2 0"},
        {"empty constraint list, then two flags",
         []
         {
             // Starting from 99 shows that an empty list writes 0 and does not leave the target
             // alone. The flags 2 and 16 then combine to 18.
             auto n = qv::New<SetConstraintNode>();
             int32_t target = 99;
             n->In(qv::Array<int32_t>::New(0), target);
             std::string s = std::to_string(target);
             auto flags = qv::Array<int32_t>::New(2);
             flags->Data()[0] = 2;
             flags->Data()[1] = 16;
             n->In(flags, target);
             return s + " " + std::to_string(target);
         },
         "0 18"},
        {"set string: both case flags, upper, trim, none",
         []
         {
             // The three flags are upper case, lower case and trim. With both case flags set the
             // lower case wins, and without trim the spaces stay. A null text with no flag set is
             // passed on as null.
             auto n = qv::New<SetStringNode>();
             qv::Ref<System::String> target;
             std::string s;
             n->In(QV_STR(u" Door "), true, true, false, target);
             s += "[" + target->ToUtf8() + "]";
             n->In(QV_STR(u" Door "), true, false, true, target);
             s += "[" + target->ToUtf8() + "]";
             n->In(nullptr, false, false, false, target);
             return s + (target.IsNull() ? "[null]" : "[?]");
         },
         "[ door ][DOOR][null]"},
        {"toggle bool",
         []
         {
             // The result is the opposite of the value passed in, not of what `result` held
             // before: false gives 1 and true gives 0.
             bool result = false;
             auto n = qv::New<ToggleBoolNode>();
             n->Toggle(false, result);
             std::string s = std::to_string(result);
             n->Toggle(true, result);
             return s + std::to_string(result);
         },
         "10"},
        {"plain copies keep the reference and the value",
         []
         {
             // The pointers are compared before the object is destroyed, and the result is kept in
             // `same`. The destruction keeps "Copied" from outliving its case.
             qv::Ref<TarvoEngine::GameObject> target = nullptr;
             auto go = TarvoEngine::GameObject::Create(QV_STR(u"Copied"));
             qv::New<SetGameObjectNode>()->In(go, target);
             const bool same = target.get() == go.get();
             TarvoEngine::Object::DestroyImmediate(go);
             int32_t i = 0;
             qv::New<SetIntNode>()->In(-7, i);
             return std::to_string(same) + " " + std::to_string(i);
         },
         "1 -7"},
        {"a sprite is copied by reference, null as null",
         []
         {
             // The target holds the sprite when null is passed, so the second digit group proves
             // that null overwrites it and that Out is set all the same.
             qv::Ref<AtlasSprite> sprite = qv::New<AtlasSprite>();
             qv::Ref<AtlasSprite> target;
             auto n = qv::New<SetSpriteNode>();
             n->In(sprite, target);
             const bool same = target.get() == sprite.get();
             n->In(nullptr, target);
             return std::to_string(same) + " " + std::to_string(target.IsNull()) + std::to_string(n->get_Out());
         },
         "1 11"},
    };
    // The name is printed on failure because the rows share one assertion. The log is not cleared
    // between the rows, so the check after the loop covers the whole table.
    for (const SetterCase& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
    EXPECT_TRUE(LogLines().empty());
}

// The node takes its input as an object, so the value arrives boxed and its type can be wrong.
// Three outcomes are told apart: the right type is copied, another type logs and zeroes the
// target, and null throws.
TEST_F(SetterNodeTest, AContactPointIsCopiedOnlyFromItsOwnTypeAndAWrongTypeLogsAndWritesZero)
{
    qv::Ref<SetContactPointNode> n = qv::New<SetContactPointNode>();
    TarvoEngine::ContactPoint contact{};
    contact.m_Point = TarvoEngine::Vector3{1, 2, 3};
    contact.m_Separation = -0.5f;
    TarvoEngine::ContactPoint target{};
    n->In(qv::BoxOf(contact), target);
    EXPECT_EQ(target.m_Point.y, 2.0f);
    EXPECT_EQ(target.m_Separation, -0.5f);
    EXPECT_TRUE(LogLines().empty());

    // The target still holds the contact from the call above, so the zeros prove that it was
    // overwritten and not just left as it was. Out is set even on this path, so a graph goes on
    // after the error.
    n->In(qv::BoxOf(TarvoEngine::Vector3{1, 2, 3}), target);
    EXPECT_EQ(target.m_Point.x, 0.0f);
    EXPECT_EQ(target.m_Point.y, 0.0f);
    EXPECT_EQ(target.m_Separation, 0.0f);
    EXPECT_TRUE(n->get_Out());
    ASSERT_EQ(LogLines().size(), 1u);
    // A log line starts with its type digit and a space. Searching backwards from position 0 can
    // match at the start alone, so a "0 " later in the line does not count.
    EXPECT_EQ(LogLines()[0].rfind("0 ", 0), 0u) << LogLines()[0]; // an error

    struct Failure
    {
        const char* name;
        std::function<void()> run;
    };
    // Nulls that fail outright. The null text is refused here because trimming has to touch it;
    // the table above passes the same null through when no flag is set.
    const Failure failures[] = {
        {"contact point from null",
         []
         {
             TarvoEngine::ContactPoint t{};
             qv::New<SetContactPointNode>()->In(nullptr, t);
         }},
        {"constraint from a null list",
         []
         {
             int32_t t = 0;
             qv::New<SetConstraintNode>()->In(nullptr, t);
         }},
        {"null string with trimming",
         []
         {
             qv::Ref<System::String> t;
             qv::New<SetStringNode>()->In(nullptr, false, false, true, t);
         }},
    };
    for (const Failure& f : failures)
    {
        // The exception is taken as a value, so one loop can check them all, and the null test
        // comes before its class name is read.
        qv::Ref<System::Exception> failure = qv::Catch(f.run);
        ASSERT_FALSE(failure.IsNull()) << f.name;
        EXPECT_STREQ(failure->GetClass()->name, "NullReferenceException") << f.name;
    }
}
} // namespace
} // namespace GameTest
