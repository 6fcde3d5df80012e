/*
 * Checks enum metadata, boxing and parsing, then the one-time creation of a class's static fields
 * and their role as collector roots. Registry keeps its statics in one block made on first use,
 * and s_InitRuns counts how often the initialiser ran. The liveness walk at the end reads those
 * same statics, so it needs Registry to have been initialised earlier in that test.
 */
#include "Platform/Qorvex/Liveness.h"
#include "Platform/Qorvex/Reflection.h"
#include "Tests/Platform/Qorvex/QorvexTestTypes.h"

#include <gtest/gtest.h>

namespace QvTest
{
// The gap between 1 and 7 leaves values such as 5 without a name, which the printing and parsing
// tests use.
enum class Mode : int16_t
{
    Off = 0,
    On = 1,
    Blink = 7,
};

// A managed class with a static constructor and static fields.
class Registry : public System::Object
{
    QV_CLASS(Registry, System::Object)
  public:
    Registry() = default;
    struct Statics
    {
        int32_t created;
        qv::Ref<Node> keep;
    };
    // `keep` is the node's one lasting reference, so the node survives a collection only if the
    // statics block is a root.
    static void InitStatics(Statics& s)
    {
        s_InitRuns++;
        s.created = 1;
        s.keep = qv::New<Node>().get();
    }
    // The function-local reference makes CreateStatics run once, even when threads race here.
    // StaticConstructor goes through S() too, so creating an object and touching a static share
    // one initialisation.
    static Statics& S()
    {
        static Statics& s = qv::CreateStatics<Statics>(&s_Type, &InitStatics);
        return s;
    }
    static void StaticConstructor() { S(); }
    static int s_InitRuns;
};
int Registry::s_InitRuns = 0;
} // namespace QvTest
QV_ENUM(QvTest::Mode, "QvTest", "Mode")
QV_DEFINE_ENUM(QvTest::Mode, "QvTest", "Mode", qv::g_Int16Type, {{0, "Off"}, {1, "On"}, {7, "Blink"}})
QV_DEFINE_TYPE(QvTest::Registry, "QvTest", "Registry") {}

namespace
{
class StaticsTypesEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { qv::RegisterType(qv::GetOrCreateAssembly("QvTest.dll"), QvTest::Registry::s_Type); }
};
[[maybe_unused]] ::testing::Environment* const s_StaticsTypesEnv =
    ::testing::AddGlobalTestEnvironment(new StaticsTypesEnvironment);
} // namespace

using namespace QvTest;

namespace
{
TEST(QorvexEnums, NamesUnderlyingSizeAndBoxing)
{
    const qv::TypeInfo* t = qv::TypeOf<Mode>();
    EXPECT_TRUE(t->IsEnum());
    EXPECT_TRUE(t->IsValueType());
    EXPECT_EQ(t->element, &qv::g_Int16Type);
    // Two bytes, following the int16_t underlying type.
    EXPECT_EQ(t->ArrayElementSize(), 2);
    EXPECT_EQ(qv::BoxOf(Mode::Blink)->ToString()->ToUtf8(), "Blink");
    EXPECT_EQ(qv::BoxOf(static_cast<Mode>(5))->ToString()->ToUtf8(), "5") << "an unnamed value prints as its number";
    EXPECT_EQ(qv::Unbox<Mode>(qv::BoxOf(Mode::On)), Mode::On);
    EXPECT_TRUE(qv::BoxOf(Mode::On)->Equals(qv::BoxOf(Mode::On)));
    EXPECT_FALSE(qv::BoxOf(Mode::On)->Equals(qv::BoxOf(Mode::Off)));
}

TEST(QorvexEnums, ParseTakesANameOptionallyIgnoringCaseOrANumber)
{
    const qv::TypeInfo* t = qv::TypeOf<Mode>();
    auto parse = [&](const char* text, bool ignoreCase)
    { return qv::ParseEnum(t, System::String::FromUtf8(text), ignoreCase); };
    EXPECT_EQ(parse("Blink", false), 7);
    // Blanks around the text are ignored in addition to case.
    EXPECT_EQ(parse(" blink ", true), 7);
    EXPECT_EQ(parse("5", false), 5) << "a number need not be named";
    // With case respected, "blink" fails; "7x" is neither a name nor a whole number.
    for (const char* bad : {"blink", "", "Blinky", "7x"})
    {
        SCOPED_TRACE(bad);
        qv::Ref<System::Exception> e = qv::Catch([&] { parse(bad, false); });
        ASSERT_FALSE(e.IsNull());
        EXPECT_EQ(e->GetClass(), &System::ArgumentException::s_Type);
    }
    // Null text has its own exception class, unlike the empty string above.
    qv::Ref<System::Exception> none = qv::Catch([&] { qv::ParseEnum(t, nullptr, true); });
    ASSERT_FALSE(none.IsNull());
    EXPECT_EQ(none->GetClass(), &System::ArgumentNullException::s_Type);
}

TEST(QorvexStatics, LazyOnceAndReachableFromTheStaticsWalk)
{
    // May already be 1 if something touched Registry earlier in the process, so the test does not
    // insist on 0.
    int before = Registry::s_InitRuns;
    EXPECT_LE(before, 1);
    qv::New<Registry>(); // runs the static constructor first
    qv::New<Registry>();
    EXPECT_EQ(Registry::s_InitRuns, 1);
    qv::Heap::Collect();
    EXPECT_EQ(Registry::S().keep->value, 7) << "statics are roots";

    // Static so that the captureless lambda, which must convert to a plain function pointer, can
    // reach it.
    static int found = 0;
    qv::LivenessState* st = qv::LivenessBegin(
        &Node::s_Type, 10, [](System::Object*, void*) { found++; }, nullptr);
    qv::LivenessFromStatics(st);
    qv::LivenessEnd(st);
    // A lower bound, since other statics may hold nodes as well.
    EXPECT_GE(found, 1);
}
} // namespace
