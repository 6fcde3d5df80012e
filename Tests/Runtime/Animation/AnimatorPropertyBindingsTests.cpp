/*
 * Binds curve attributes to component fields, to the GameObject's active flag and to a registered
 * custom binding, then writes floats through the bound properties and checks the stored values and
 * the notifications. The test component appends a note to one shared list whenever it is told of a
 * load or change, so a test that inspects notes clears the list just before the write it is about.
 * The fixture's helper turns a path, type and attribute into a generic binding and resolves it
 * against the Transform of the object that owns the field. Teardown empties the list and releases
 * the field tables, so neither carries over to the next test.
 */
#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Tests/Runtime/Animation/AnimationComponentTestSupport.h"
#include "Tests/Runtime/Animation/CustomCurveBindingTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// A component with animatable fields that records its change notifications.
class PropertyBindingTarget : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(PropertyBindingTarget, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit PropertyBindingTarget(MemLabel label) : Component(label) {}
    // A property write reports a changed target through this call, and the tests expect it with
    // mode 16.
    void OnAfterLoad(uint32_t mode) override { Notified().push_back({this, mode}); }
    // The meta flags here decide what can be bound. Of the four fields, only m_Speed and m_Flag
    // are open to curves.
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(speed, "m_Speed");
        t.Transfer(flag, "m_Flag", kBoolMetaFlag);
        t.Transfer(count, "m_Count");
        t.Transfer(locked, "m_Locked", kNotAnimatableMetaFlag);
    }
    struct Note
    {
        Object* target;
        uint32_t mode;
    };
    // One list for all instances, created on first use. It holds plain pointers, so a note must
    // not be dereferenced once its target may have been destroyed.
    static std::vector<Note>& Notified()
    {
        static std::vector<Note> notes;
        return notes;
    }

    float speed = 0.0f;
    uint8_t flag = 0;
    uint8_t count = 0;
    float locked = 0.0f;
};
TARVO_IMPLEMENT_TRANSFERS(PropertyBindingTarget)

namespace
{
void RegisterPropertyBindingClasses()
{
    RegisterNativeClass({&TypeContainer<PropertyBindingTarget>::rtti, TypeOf<Component>(), "PropertyBindingTarget", "",
                         990311, sizeof(PropertyBindingTarget), &ProduceObjectOfClass<PropertyBindingTarget>, false,
                         false, nullptr, nullptr, nullptr});
}
// The bool exists only to run the call during static initialisation, which puts the class on the
// suite's list before a test needs it.
const bool s_PropertyBindingClasses = AddSuiteClassList(&RegisterPropertyBindingClasses);

class AnimatorPropertyBindingsTest : public AnimationComponentTest
{
  protected:
    // Runs before the base fixture's destructor. The list outlives the test, so without the clear
    // its pointers would reach the next one.
    ~AnimatorPropertyBindingsTest() override
    {
        PropertyBindingTarget::Notified().clear();
        ReleasePropertyFieldTables();
    }
    PropertyBindingTarget* Target(const char* name)
    {
        GameObject* go = Child(name);
        return AddComponent<PropertyBindingTarget>(go);
    }
    // The transform is that of the object holding the field, not the root from which the path
    // starts. Script ID 0 and the false flag make it a float binding on a native class. Pass
    // valueType only where the resolved type matters.
    static BoundProperty Bind(const char* path, const TypeRecord* type, const char* attribute, Transform& transform,
                              const void** valueType = nullptr)
    {
        BoundProperty bound;
        const void* type_ =
            BindFloatProperty(GenerateGenericBinding(path, type, 0, attribute, false), transform, bound);
        if (valueType != nullptr)
            *valueType = type_;
        return bound;
    }
};
} // namespace

TEST_F(AnimatorPropertyBindingsTest, FieldsBindByKindAndValueType)
{
    PropertyBindingTarget* target = Target("T");
    Transform& t = *target->GetGameObject().QueryTransform();
    struct Case
    {
        const char* attribute;
        int32_t kind;
        const void* valueType;
    };
    // A UInt8 is a bool only with the boolean meta flag; a field marked not animatable never binds.
    for (const Case& c : {Case{"m_Speed", kBindFloat, TypeOf<float>()}, Case{"m_Flag", kBindBool, TypeOf<bool>()},
                          Case{"m_Count", kBindNone, nullptr}, Case{"m_Locked", kBindNone, nullptr},
                          Case{"m_Missing", kBindNone, nullptr}})
    {
        const void* valueType = nullptr;
        const BoundProperty bound = Bind("T", TypeOf<PropertyBindingTarget>(), c.attribute, t, &valueType);
        EXPECT_EQ(bound.kind, c.kind) << c.attribute;
        EXPECT_EQ(valueType, c.valueType) << c.attribute;
        // The bound pointer must be the field's address inside this very instance. A refused
        // attribute has to leave it null.
        const void* field = c.kind == kBindFloat  ? static_cast<void*>(&target->speed)
                            : c.kind == kBindBool ? static_cast<void*>(&target->flag)
                                                  : nullptr;
        EXPECT_EQ(bound.data, field) << c.attribute;
    }
}

TEST_F(AnimatorPropertyBindingsTest, TheActiveFlagBindsOnlyBelowTheAnimatorsOwnObject)
{
    GameObject* child = Child("C");
    // The empty path stands for the root itself, so the same type and attribute that bind for "C"
    // are refused here.
    const BoundProperty own = Bind("", TypeOf<GameObject>(), "m_IsActive", *m_Root->QueryTransform());
    EXPECT_EQ(own.kind, kBindNone);
    const BoundProperty below = Bind("C", TypeOf<GameObject>(), "m_IsActive", *child->QueryTransform());
    ASSERT_EQ(below.kind, kBindActive);
    EXPECT_EQ(ReadFloat(below), 1.0f);
    // Not zero, yet too small to count as true, so the write switches the child off.
    const float off = 0.0005f;
    WriteFloats(&below, &off, 1);
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_EQ(ReadFloat(below), 0.0f);
    EXPECT_TRUE(PropertyBindingTarget::Notified().empty());
}

TEST_F(AnimatorPropertyBindingsTest, BoolsTakeASmallThresholdAndChangesNotifyOncePerRun)
{
    PropertyBindingTarget* a = Target("A");
    PropertyBindingTarget* b = Target("B");
    Transform& ta = *a->GetGameObject().QueryTransform();
    Transform& tb = *b->GetGameObject().QueryTransform();
    const BoundProperty flag = Bind("A", TypeOf<PropertyBindingTarget>(), "m_Flag", ta);
    const BoundProperty speedA = Bind("A", TypeOf<PropertyBindingTarget>(), "m_Speed", ta);
    const BoundProperty speedB = Bind("B", TypeOf<PropertyBindingTarget>(), "m_Speed", tb);

    struct Case
    {
        const char* what;
        std::vector<BoundProperty> bindings;
        std::vector<float> values;
        // The targets expected in order of notification, one for each run of changes, so the same
        // target can appear twice.
        std::vector<Object*> notified;
        uint8_t flag;
    };
    // The cases share both targets and run in order, each starting from the values the last one
    // left. After the second, A has speed 2 and flag 1. The third writes 3 to A, 1 to B and 0 to
    // A's flag, three changes on alternating targets and so three notes. The fourth writes the
    // same values again and must stay silent.
    const Case cases[] = {
        // 0.0005 stays false; B unchanged (still 0) does not break A's run.
        {"one run on A", {flag, speedB, speedA, speedA}, {0.0005f, 0.0f, 1.0f, 2.0f}, {a}, 0},
        {"-0.002 is true", {flag}, {-0.002f}, {a}, 1},
        {"A, B, A", {speedA, speedB, flag}, {3.0f, 1.0f, 0.0f}, {a, b, a}, 0},
        {"nothing changed", {speedA, speedB, flag}, {3.0f, 1.0f, 0.0f}, {}, 0},
    };
    for (const Case& c : cases)
    {
        PropertyBindingTarget::Notified().clear();
        WriteFloats(c.bindings.data(), c.values.data(), c.bindings.size());
        std::vector<Object*> notified;
        for (const PropertyBindingTarget::Note& n : PropertyBindingTarget::Notified())
        {
            notified.push_back(n.target);
            EXPECT_EQ(n.mode, 16u) << c.what;
        }
        EXPECT_EQ(notified, c.notified) << c.what;
        EXPECT_EQ(a->flag, c.flag) << c.what;
    }
    // Set by the third case and left alone by the fourth.
    EXPECT_EQ(ReadFloat(speedA), 3.0f);
}

TEST_F(AnimatorPropertyBindingsTest, AWriteSkipsADestroyedTarget)
{
    GameObject* gone = MakeGameObject("A", true);
    PropertyBindingTarget* a = AddComponent<PropertyBindingTarget>(gone);
    PropertyBindingTarget* b = Target("B");
    // Both are bound while their objects live. The write after the destruction has to notice by
    // itself that the first target is gone.
    const BoundProperty bindings[] = {
        Bind("A", TypeOf<PropertyBindingTarget>(), "m_Speed", *a->GetGameObject().QueryTransform()),
        Bind("B", TypeOf<PropertyBindingTarget>(), "m_Speed", *b->GetGameObject().QueryTransform()),
    };
    // Without this the write could skip the entry merely because it was never bound.
    ASSERT_EQ(bindings[0].kind, kBindFloat);
    DestroyGameObjectTree(gone);
    // Cleared after the destruction, so the one note counted below can only come from the write.
    PropertyBindingTarget::Notified().clear();
    const float values[] = {5.0f, 6.0f};
    WriteFloats(bindings, values, 2);
    EXPECT_EQ(b->speed, 6.0f);
    ASSERT_EQ(PropertyBindingTarget::Notified().size(), 1u);
    EXPECT_EQ(PropertyBindingTarget::Notified()[0].target, b);
}

TEST_F(AnimatorPropertyBindingsTest, GeneratedBindingsHashPathAndAttribute)
{
    // The 7 here is the script's instance ID. The 7 in the attribute hash below is the length of
    // "m_Speed" without its terminator.
    const GenericBinding binding = GenerateGenericBinding("A/B", TypeOf<PropertyBindingTarget>(), 7, "m_Speed", false);
    EXPECT_EQ(binding.path, ComputeCRC32("A/B", 3));
    EXPECT_EQ(binding.attribute, ComputeCRC32("m_Speed", 7));
    EXPECT_EQ(binding.script.GetInstanceID(), 7);
    EXPECT_EQ(binding.customType, 0);
    EXPECT_FALSE(IsHumanCurveBinding(binding));
    // The table holds the class's animatable fields once, sorted for the binary search.
    PropertyFieldTable const* table = GetNativePropertyFieldTable(*Target("T"));
    ASSERT_NE(table, nullptr);
    // m_Speed and m_Flag. m_Count lacks the boolean flag and m_Locked is marked not animatable, so
    // neither gets an entry.
    EXPECT_EQ(table->count, 2u);
    EXPECT_LT(table->Entries()[0].hash, table->Entries()[1].hash);
    // A second object of the class gets the same table, not an equal copy.
    EXPECT_EQ(GetNativePropertyFieldTable(*Target("U")), table);
}

TEST_F(AnimatorPropertyBindingsTest, ARegisteredBindingClaimsItsAttributesAndWritesThroughItsIndex)
{
    TargetAwareBinding binding;
    // Declared after the binding and therefore destroyed before it, so the registration never
    // outlasts what it refers to.
    RegisteredBinding registered(binding);
    GameObject* bindable = Child("Bindable");
    auto* renderer = AddComponent<AnimationTestRenderer>(bindable);
    // The registered binding claims "custom.4", so the attribute becomes the index 4 instead of a
    // name hash, and the custom type says who handles it.
    const GenericBinding generated =
        GenerateGenericBinding("Bindable", TypeOf<AnimationTestRenderer>(), 0, "custom.4", false);
    EXPECT_EQ(generated.customType, kTestBindingKind);
    EXPECT_EQ(generated.attribute, 4u);
    BoundProperty bound;
    ASSERT_EQ(BindFloatProperty(generated, *bindable->QueryTransform(), bound), TypeOf<float>());
    EXPECT_EQ(bound.target, renderer);
    const float value = 0.75f;
    WriteFloats(&bound, &value, 1);
    EXPECT_EQ(binding.lastTarget, renderer);
    EXPECT_EQ(binding.lastIndex, 4);
    EXPECT_EQ(binding.lastValue, 0.75f);
    // The binding refuses another object of its class: nothing bound.
    GameObject* other = Child("Other");
    AddComponent<AnimationTestRenderer>(other);
    // The record still holds the renderer from the first bind, so the refusal must also reset its
    // kind.
    EXPECT_EQ(BindFloatProperty(generated, *other->QueryTransform(), bound), nullptr);
    EXPECT_EQ(bound.kind, kBindNone);
}
