/*
 * Describes the shared test classes to the runtime and starts it for the whole test program. Each
 * definition block lists a class's fields and methods for reflection, while RegisterTestAssembly
 * makes the classes findable by name. A global gtest environment runs the start-up steps in order
 * before any test body.
 */
#include "Tests/Platform/Qorvex/QorvexTestTypes.h"

#include "Platform/Qorvex/Corlib.h"

#include <gtest/gtest.h>

using namespace QvTest;

QV_DEFINE_INTERFACE(QvTest::IShape, "QvTest", "IShape")
{
    t.Method<&IShape::Sides>("Sides", qv::kMethodAttrPublic | qv::kMethodAttrVirtual | qv::kMethodAttrAbstract);
}
QV_DEFINE_TYPE(QvTest::Node, "QvTest", "Node")
{
    // Fields must be listed in declaration order, so that their offsets rise: the field validator
    // is run over every registered class.
    t.Field("value", &Node::value);
    t.Field("next", &Node::next);
    // The attribute is just a marker; the reflection tests expect it on this field and not on
    // `value`.
    t.Field("name", &Node::name, qv::kFieldAttrPrivate).Attr(&System::Object::s_Type);
    t.Field("flag", &Node::flag);
    t.Method<&Node::Describe>("Describe", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&Node::Add>("Add");
    t.Method<&Node::Fail>("Fail");
    t.Method<&Node::Fault>("Fault");
    t.Method<&Node::SetOut>("SetOut");
    t.Method<&Node::Half>("Half");
}
QV_DEFINE_TYPE(QvTest::Square, "QvTest", "Square")
{
    t.Field("side", &Square::side);
    t.Interface<IShape>();
    t.Method<&Square::Describe>("Describe", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&Square::Sides>("Sides", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
}
QV_DEFINE_TYPE(QvTest::Faulty, "QvTest", "Faulty") {}
QV_DEFINE_STRUCT(QvTest::Plain, "QvTest", "Plain", qv::kTypeAttrPublic)
{
    t.Field("x", &Plain::x);
    t.Field("n", &Plain::n);
}
QV_DEFINE_STRUCT(QvTest::Pair, "QvTest", "Pair", qv::kTypeAttrPublic)
{
    t.Field("a", &Pair::a);
    t.Field("b", &Pair::b);
    t.Field("c", &Pair::c);
    t.Field("d", &Pair::d);
}
QV_DEFINE_TYPE(QvTest::Finalized, "QvTest", "Finalized") {}
QV_DEFINE_TYPE(QvTest::Engineish, "QvTest", "Engineish")
{
    t.Field("extra", &Engineish::extra);
}
QV_DEFINE_TYPE(QvTest::Outer, "QvTest", "Outer") {}
QV_DEFINE_NESTED_TYPE(QvTest::Outer::Inner, QvTest::Outer, "Inner") {}

int Faulty::s_Attempts = 0;
int Finalized::s_Finalized = 0;

void Faulty::StaticConstructor()
{
    // Counted before the throw, so failed attempts show in the total.
    s_Attempts++;
    qv::ThrowInvalidOperation("static constructor fails");
}

// A class missing from this list is neither found by name nor visited by the walk over registered
// classes.
qv::Assembly* QvTest::RegisterTestAssembly()
{
    qv::Assembly* a = qv::GetOrCreateAssembly("QvTest.dll");
    qv::TypeInfo* types[] = {&IShape::s_Type, &Node::s_Type,         &Square::s_Type,    &Faulty::s_Type,
                             &Pair::s_Type,   &Plain::s_Type,        &Finalized::s_Type, &Engineish::s_Type,
                             &Outer::s_Type,  &Outer::Inner::s_Type, &Player::s_Type};
    for (qv::TypeInfo* t : types)
        qv::RegisterType(a, *t);
    return a;
}

namespace
{
class RuntimeEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // The runtime starts first, then corlib is registered, then the test classes, whose bases
        // and field types come from corlib.
        qv::Start();
        qv::RegisterCorlib();
        QvTest::RegisterTestAssembly();
    }
};
[[maybe_unused]] ::testing::Environment* const s_Env = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
} // namespace
