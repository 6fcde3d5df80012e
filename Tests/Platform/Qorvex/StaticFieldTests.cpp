// Static fields registered for reflection: found by name with the static flag, read and written
// through the class's statics block after its lazy initialisation, ignored by instance-field walks.
#include "Platform/Qorvex/Liveness.h"
#include "Tests/Platform/Qorvex/QorvexTestTypes.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace QvTest
{
#define QVTEST_STATIC_COUNTER_FIELDS(F) F(public, int32_t, ticks, 3) F(private, qv::Ref<Node>, owner, )
#define QVTEST_STATIC_COUNTER_STATICS(F)                                                                               \
    F(public, int32_t, total, 5)                                                                                       \
    F(public, qv::Ref<System::String>, label, QV_STR(u"start"))                                                        \
    F(private, qv::Ref<Node>, keep, qv::New<Node>())                                                                   \
    F(public, double, rate, 0.5)
// Instance and static fields side by side; the static constructor body runs after the initial values.
class StaticCounter : public System::Object
{
    QV_CLASS(StaticCounter, System::Object)
    QV_FIELDS(StaticCounter, QVTEST_STATIC_COUNTER_FIELDS)
    QV_STATICS(StaticCounter, QVTEST_STATIC_COUNTER_STATICS)
  public:
    static void StaticConstructorBody(Statics& s)
    {
        s_BodyRuns++;
        s.total += 10;
    }
    static int s_BodyRuns;
};
int StaticCounter::s_BodyRuns = 0;

#define QVTEST_FLAKY_STATICS(F) F(public, int32_t, value, 1)
// A static constructor that fails on its first run.
class FlakyStatics : public System::Object
{
    QV_CLASS(FlakyStatics, System::Object)
    QV_STATICS(FlakyStatics, QVTEST_FLAKY_STATICS)
  public:
    FlakyStatics() = default;
    static void StaticConstructorBody(Statics& s)
    {
        if (s_Runs++ == 0)
            qv::ThrowInvalidOperation("not yet");
        s.value = 2;
    }
    static int s_Runs;
};
int FlakyStatics::s_Runs = 0;

#define QVTEST_SELF_MAKING_STATICS(F) F(public, qv::Ref<SelfMaking>, first, )
// A static constructor body that makes an object of its own class.
class SelfMaking : public System::Object
{
    QV_CLASS(SelfMaking, System::Object)
    QV_STATICS(SelfMaking, QVTEST_SELF_MAKING_STATICS)
  public:
    SelfMaking() = default;
    static void StaticConstructorBody(Statics& s) { s.first = qv::New<SelfMaking>(); }
};
} // namespace QvTest
QV_DEFINE_TYPE(QvTest::SelfMaking, "QvTest", "SelfMaking") {}
QV_DEFINE_TYPE(QvTest::StaticCounter, "QvTest", "StaticCounter") {}
QV_DEFINE_TYPE(QvTest::FlakyStatics, "QvTest", "FlakyStatics") {}

namespace
{
class StaticFieldTypesEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        qv::Assembly* a = qv::GetOrCreateAssembly("QvTest.dll");
        qv::RegisterType(a, QvTest::StaticCounter::s_Type);
        qv::RegisterType(a, QvTest::FlakyStatics::s_Type);
        qv::RegisterType(a, QvTest::SelfMaking::s_Type);
    }
};
[[maybe_unused]] ::testing::Environment* const s_StaticFieldTypesEnv =
    ::testing::AddGlobalTestEnvironment(new StaticFieldTypesEnvironment);

using namespace QvTest;

template <class F> const qv::TypeInfo* ThrownClass(F&& f)
{
    qv::Ref<System::Exception> e = qv::Catch(f);
    return e.IsNull() ? nullptr : e->GetClass();
}

// Everything about StaticCounter's statics in one test: the block is created once per process, so the
// lazy initialisation can only be observed once.
TEST(QorvexStaticFields, RegisteredByNameReadAndWrittenAfterLazyInitialisation)
{
    const qv::TypeInfo* t = &StaticCounter::s_Type;
    qv::EnsureDescribed(t);
    struct Case
    {
        const char* name;
        bool isStatic;
        uint32_t access;
        const qv::TypeInfo* type;
    };
    const Case cases[] = {
        {"ticks", false, qv::kFieldAttrPublic, &qv::g_Int32Type},
        {"owner", false, qv::kFieldAttrPrivate, &Node::s_Type},
        {"total", true, qv::kFieldAttrPublic, &qv::g_Int32Type},
        {"label", true, qv::kFieldAttrPublic, &System::String::s_Type},
        {"keep", true, qv::kFieldAttrPrivate, &Node::s_Type},
        {"rate", true, qv::kFieldAttrPublic, &qv::g_DoubleType},
    };
    for (const Case& c : cases)
    {
        const qv::FieldInfo* f = t->FindField(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->IsStatic(), c.isStatic) << c.name;
        EXPECT_EQ(f->flags & qv::kFieldAttrAccessMask, c.access) << c.name;
        EXPECT_EQ(f->type, c.type) << c.name;
        EXPECT_EQ(f->declaring, t) << c.name;
    }
    std::string problems;
    EXPECT_TRUE(qv::ValidateFields(t, &problems)) << "static fields are not part of the instance\n" << problems;

    // Registration alone runs nothing; the first read runs the initial values and the body once.
    EXPECT_EQ(StaticCounter::s_BodyRuns, 0);
    const qv::FieldInfo* total = t->FindField("total");
    EXPECT_EQ(qv::GetStaticField<int32_t>(total), 15);
    EXPECT_EQ(StaticCounter::s_BodyRuns, 1);
    EXPECT_EQ(qv::GetStaticField<qv::Ref<System::String>>(t->FindField("label"))->ToUtf8(), "start");
    EXPECT_EQ(qv::GetStaticField<double>(t->FindField("rate")), 0.5);

    // Writes land in the block the class itself uses, and the reverse.
    qv::SetStaticField<int32_t>(total, 42);
    EXPECT_EQ(StaticCounter::S().total, 42);
    StaticCounter::S().rate = 2.25;
    EXPECT_EQ(qv::GetStaticField<double>(t->FindField("rate")), 2.25);
    qv::Ref<Node> fresh = qv::New<Node>();
    fresh->value = 11;
    qv::SetStaticField<qv::Ref<System::Object>>(t->FindField("keep"), fresh);
    EXPECT_EQ(StaticCounter::S().keep.get(), fresh.get());
    EXPECT_EQ(StaticCounter::s_BodyRuns, 1) << "the static constructor runs once";

    // Mismatched access is refused instead of reinterpreting memory.
    struct Misuse
    {
        const char* what;
        std::function<void()> op;
        const qv::TypeInfo* throws;
    };
    const Misuse misuses[] = {
        {"wrong value class", [&] { qv::GetStaticField<float>(total); }, &System::ArgumentException::s_Type},
        {"wrong reference class", [&] { qv::GetStaticField<qv::Ref<Node>>(t->FindField("label")); },
         &System::ArgumentException::s_Type},
        {"object of another class",
         [&] { qv::SetStaticField<qv::Ref<System::Object>>(t->FindField("keep"), QV_STR(u"x")); },
         &System::InvalidCastException::s_Type},
        {"object for a value field", [&] { qv::SetStaticField<qv::Ref<System::Object>>(total, nullptr); },
         &System::ArgumentException::s_Type},
        {"instance field", [&] { qv::StaticFieldAddress(t->FindField("ticks")); }, &System::ArgumentException::s_Type},
        {"no field", [&] { qv::StaticFieldAddress(nullptr); }, &System::ArgumentNullException::s_Type},
    };
    for (const Misuse& m : misuses)
        EXPECT_EQ(ThrownClass(m.op), m.throws) << m.what;
    EXPECT_EQ(StaticCounter::S().total, 42);

    // Statics are roots: what a static field holds survives collections and the statics walk finds it.
    qv::Heap::Collect();
    EXPECT_EQ(qv::GetStaticField<qv::Ref<Node>>(t->FindField("keep"))->value, 11);
    static bool found = false;
    qv::LivenessState* st = qv::LivenessBegin(
        &Node::s_Type, 1000,
        [](System::Object* o, void*)
        {
            if (static_cast<Node*>(o)->value == 11)
                found = true;
        },
        nullptr);
    qv::LivenessFromStatics(st);
    qv::LivenessEnd(st);
    EXPECT_TRUE(found);

    // Instances are unaffected: their fields and initial values are the instance list's.
    qv::Ref<StaticCounter> c = qv::New<StaticCounter>();
    EXPECT_EQ(c->ticks, 3);
    EXPECT_EQ(qv::Heap::BlockSize(c.get()) >= sizeof(StaticCounter), true);
}

TEST(QorvexStaticFields, AFailingStaticConstructorIsRetriedOnTheNextRead)
{
    const qv::FieldInfo* value = FlakyStatics::s_Type.FindField("value");
    ASSERT_NE(value, nullptr);
    qv::Ref<System::Exception> e = qv::Catch([&] { qv::GetStaticField<int32_t>(value); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_EQ(e->GetClass(), &System::InvalidOperationException::s_Type);
    EXPECT_EQ(qv::GetStaticField<int32_t>(value), 2);
    EXPECT_EQ(FlakyStatics::s_Runs, 2);
    EXPECT_FALSE(qv::New<FlakyStatics>().IsNull());
    EXPECT_EQ(FlakyStatics::s_Runs, 2);
}

// Read straight through S() before anything else touched the class: the initialisation runs once
// and its object of the class itself does not re-enter it.
TEST(QorvexStaticFields, ABodyThatMakesItsOwnClassInitialisesOnce)
{
    qv::Ref<SelfMaking> first = SelfMaking::S().first;
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(SelfMaking::S().first.get(), first.get());
    EXPECT_EQ(first->GetClass(), &SelfMaking::s_Type);
}
} // namespace
