// The attribute questions the engine asks about script classes: the class that forbids a second
// component, the required components and the execution order.
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Light.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

namespace ManagedAttributeTest
{
using TarvoEngine::GameBehaviour;

// The generated classes have identical bodies. What sets them apart is the base given here and the
// attributes added later in their QV_DEFINE_TYPE blocks.
#define TARVO_ATTRIBUTE_TEST_CLASS(Name, Base)                                                                         \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
        QV_CLASS(Name, Base)                                                                                           \
      public:                                                                                                          \
        Name() = default;                                                                                              \
    };
// Three shapes matter below: classes directly under GameBehaviour, DeepRequires one level further
// down through Plain, and the chain SingleC, SingleB, SingleA, whose middle link carries no
// attribute of its own.
TARVO_ATTRIBUTE_TEST_CLASS(DirectRequires, GameBehaviour)
TARVO_ATTRIBUTE_TEST_CLASS(Plain, GameBehaviour)
TARVO_ATTRIBUTE_TEST_CLASS(DeepRequires, Plain)
TARVO_ATTRIBUTE_TEST_CLASS(TwiceRequires, GameBehaviour)
TARVO_ATTRIBUTE_TEST_CLASS(SingleA, GameBehaviour)
TARVO_ATTRIBUTE_TEST_CLASS(SingleB, SingleA)
TARVO_ATTRIBUTE_TEST_CLASS(SingleC, SingleB)
TARVO_ATTRIBUTE_TEST_CLASS(Ordered, GameBehaviour)
TARVO_ATTRIBUTE_TEST_CLASS(OrderedChild, Ordered)
#undef TARVO_ATTRIBUTE_TEST_CLASS
} // namespace ManagedAttributeTest

namespace ManagedAttributeTest
{
// A class name, a comma and the assembly name. The attribute stores its classes as text, so a name
// is resolved only when the engine asks.
constexpr const char* kLight = "TarvoEngine.Light, TarvoEngine";
inline const qv::TypeInfo* Required()
{
    return &TarvoEngine::RequiredComponentsAttribute::s_Type;
}
} // namespace ManagedAttributeTest

QV_DEFINE_TYPE(ManagedAttributeTest::DirectRequires, "AttributeTest", "DirectRequires")
{
    t.Attr(ManagedAttributeTest::Required(), ManagedAttributeTest::kLight);
}
QV_DEFINE_TYPE(ManagedAttributeTest::Plain, "AttributeTest", "Plain") {}
QV_DEFINE_TYPE(ManagedAttributeTest::DeepRequires, "AttributeTest", "DeepRequires")
{
    // The same attribute text as on DirectRequires, so the different answers in the test come from
    // the base class alone: this one derives from Plain instead of GameBehaviour.
    t.Attr(ManagedAttributeTest::Required(), ManagedAttributeTest::kLight);
}
QV_DEFINE_TYPE(ManagedAttributeTest::TwiceRequires, "AttributeTest", "TwiceRequires")
{
    // Semicolons separate the slots, so this text has an empty middle slot between Light and
    // Camera. The second attribute starts with a class that does not exist. Together they must
    // give Light, Camera, Light: the empty and the unknown names drop out, while the repeated
    // Light stays.
    t.Attr(ManagedAttributeTest::Required(), "TarvoEngine.Light, TarvoEngine;;TarvoEngine.Camera, TarvoEngine");
    t.Attr(ManagedAttributeTest::Required(), "No.Such, TarvoEngine;TarvoEngine.Light, TarvoEngine");
}
QV_DEFINE_TYPE(ManagedAttributeTest::SingleA, "AttributeTest", "SingleA")
{
    t.Attr(&TarvoEngine::SingleComponentAttribute::s_Type);
}
// Left without the attribute so that a search up from SingleC has to pass an unmarked class before
// it reaches SingleA.
QV_DEFINE_TYPE(ManagedAttributeTest::SingleB, "AttributeTest", "SingleB") {}
QV_DEFINE_TYPE(ManagedAttributeTest::SingleC, "AttributeTest", "SingleC")
{
    // SingleC is marked itself, so a search that stopped at the first marked class would answer
    // SingleC and fail the test.
    t.Attr(&TarvoEngine::SingleComponentAttribute::s_Type);
}
QV_DEFINE_TYPE(ManagedAttributeTest::Ordered, "AttributeTest", "Ordered")
{
    // The order is given as text and read back as the integer -5.
    t.Attr(&TarvoEngine::DefaultExecutionOrder::s_Type, "-5");
}
// Empty on purpose: the -5 expected for this class can only come from Ordered.
QV_DEFINE_TYPE(ManagedAttributeTest::OrderedChild, "AttributeTest", "OrderedChild") {}

namespace ManagedAttributeTest
{
using TarvoEngine::AttributeHelperEngine;

namespace
{
qv::Ref<System::Type> TypeObjectOf(const qv::TypeInfo& t)
{
    return qv::GetTypeObject(&t);
}

// Turns the answer into plain type pointers and keeps an empty slot as nullptr, so positions can
// be compared too. The array itself must not be null; the tests check a null answer with IsNull
// instead.
std::vector<const qv::TypeInfo*> Classes(const qv::Ref<qv::Array<qv::Ref<System::Type>>>& types)
{
    std::vector<const qv::TypeInfo*> out;
    for (int32_t i = 0; i < types->Length(); ++i)
        out.push_back((*types)[i].IsNull() ? nullptr : (*types)[i]->Class());
    return out;
}

using ManagedAttributes = QueryFixture;
} // namespace

TEST_F(ManagedAttributes, RequiredComponentsOfADirectChildKeepTheirSlotsAndDeeperOnesOnlyTheNamedClasses)
{
    const qv::TypeInfo* light = &TarvoEngine::Light::s_Type;
    const qv::TypeInfo* camera = &TarvoEngine::Camera::s_Type;
    using List = std::vector<const qv::TypeInfo*>;
    // A single attribute on a direct child of GameBehaviour comes back with its three slots, the
    // unused two as null. DeepRequires gets a list of one, and TwiceRequires, also a direct child
    // but with two attributes, gets a list without gaps.
    EXPECT_EQ(Classes(AttributeHelperEngine::GetRequiredComponents(TypeObjectOf(DirectRequires::s_Type))),
              (List{light, nullptr, nullptr}));
    EXPECT_EQ(Classes(AttributeHelperEngine::GetRequiredComponents(TypeObjectOf(DeepRequires::s_Type))), (List{light}));
    EXPECT_EQ(Classes(AttributeHelperEngine::GetRequiredComponents(TypeObjectOf(TwiceRequires::s_Type))),
              (List{light, camera, light}));
    // A class with no requirement answers null rather than an empty array, and so does a null
    // type.
    EXPECT_TRUE(AttributeHelperEngine::GetRequiredComponents(TypeObjectOf(Plain::s_Type)).IsNull());
    EXPECT_TRUE(AttributeHelperEngine::GetRequiredComponents(nullptr).IsNull());
}

TEST_F(ManagedAttributes, TheMostBasicSingleComponentClassAndTheInheritedExecutionOrder)
{
    // The search runs from SingleC past SingleB and answers the marked class nearest the root,
    // SingleA.
    EXPECT_EQ(qv::ClassFromTypeObject(
                  AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeObjectOf(SingleC::s_Type))),
              &SingleA::s_Type);
    EXPECT_TRUE(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeObjectOf(Plain::s_Type)).IsNull());
    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeObjectOf(OrderedChild::s_Type)), -5);
    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeObjectOf(Ordered::s_Type)), -5);
    // With no attribute on the class or its bases the order is 0.
    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeObjectOf(Plain::s_Type)), 0);
}
} // namespace ManagedAttributeTest
