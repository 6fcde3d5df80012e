#pragma once
// The small attribute classes of the API (markers, component menus, tooltips, former field names,
// documented defaults, native names), the two bases scripts derive from beside them: tracked
// references (managed stand-ins of native records that are not engine objects) and custom yield
// instructions, and the small value types read through getters only.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Iterator.h"
#include "Platform/Qorvex/Runtime.h"

#include <type_traits>

// The attributes without fields, by namespace: X(class name). Tools and the engine read them by class.
#define TARVO_MARKER_ATTRIBUTES(X)                                                                                     \
    X(InternalCallMethodAttribute)                                                                                     \
    X(AssemblyIsEditorAssembly)                                                                                        \
    X(SingleComponentAttribute)                                                                                        \
    X(EditModeAttribute)                                                                                               \
    X(GeneratedBindingAttribute)                                                                                       \
    X(UsedByEngineAttribute)                                                                                           \
    X(RequiredByEngineAttribute)                                                                                       \
    X(ThreadSafeAttribute)                                                                                             \
    X(ExcludeFromDocsAttribute)                                                                                        \
    X(WritableAttribute)                                                                                               \
    X(NotRenamedAttribute)                                                                                             \
    X(ImageEffectOpaque)                                                                                               \
    X(ImageEffectTransformsToLDR)
#define TARVO_COLLECTIONS_MARKER_ATTRIBUTES(X)                                                                         \
    X(DeallocateOnJobCompletionAttribute)                                                                              \
    X(NativeContainerAttribute)                                                                                        \
    X(NativeContainerSupportsAtomicWriteAttribute)                                                                     \
    X(NativeContainerSupportsMinMaxWriteRestrictionAttribute)                                                          \
    X(ReadOnlyAttribute)                                                                                               \
    X(ReadWriteAttribute)                                                                                              \
    X(WriteOnlyAttribute)
#define TARVO_DECLARE_MARKER_ATTRIBUTE(Name)                                                                           \
    class Name final : public System::Attribute                                                                        \
    {                                                                                                                  \
        QV_CLASS(Name, System::Attribute)                                                                              \
      public:                                                                                                          \
        Name() = default;                                                                                              \
    };
namespace TarvoEngine
{
TARVO_MARKER_ATTRIBUTES(TARVO_DECLARE_MARKER_ATTRIBUTE)
}
namespace TarvoEngine::Collections
{
TARVO_COLLECTIONS_MARKER_ATTRIBUTES(TARVO_DECLARE_MARKER_ATTRIBUTE)
}
#undef TARVO_DECLARE_MARKER_ATTRIBUTE

namespace TarvoEngine
{
// A text with a flag, on a method: a condition the method promises.
#define TARVO_CONTRACT_TEXT_FIELDS(F)                                                                                  \
    F(public, qv::Ref<System::String>, text, )                                                                         \
    F(public, bool, flag, )
class ContractTextAttribute final : public System::Attribute
{
    QV_CLASS(ContractTextAttribute, System::Attribute)
    QV_FIELDS(ContractTextAttribute, TARVO_CONTRACT_TEXT_FIELDS)
  public:
    static qv::Ref<ContractTextAttribute> Create(qv::Ref<System::String> text, bool flag = false);
};
#undef TARVO_CONTRACT_TEXT_FIELDS

// The native class a managed class stands for ("UI::Canvas").
#define TARVO_NATIVE_CLASS_NAME_FIELDS(F) F(public, qv::Ref<System::String>, name, )
class NativeClassNameAttribute final : public System::Attribute
{
    QV_CLASS(NativeClassNameAttribute, System::Attribute)
    QV_FIELDS(NativeClassNameAttribute, TARVO_NATIVE_CLASS_NAME_FIELDS)
  public:
    static qv::Ref<NativeClassNameAttribute> Create(qv::Ref<System::String> className);
};
#undef TARVO_NATIVE_CLASS_NAME_FIELDS

// The native name of a member, and a second text beside it.
#define TARVO_NATIVE_NAME_FIELDS(F)                                                                                    \
    F(public, qv::Ref<System::String>, name, )                                                                         \
    F(public, qv::Ref<System::String>, condition, )
class NativeNameAttribute final : public System::Attribute
{
    QV_CLASS(NativeNameAttribute, System::Attribute)
    QV_FIELDS(NativeNameAttribute, TARVO_NATIVE_NAME_FIELDS)
  public:
    static qv::Ref<NativeNameAttribute> Create(qv::Ref<System::String> name);
};
#undef TARVO_NATIVE_NAME_FIELDS

// A rule of a type as text: the name of a rule value, or a text of its own.
#define TARVO_TYPE_RULE_FIELDS(F) F(private, qv::Ref<System::String>, m_Rule, )
class TypeRuleAttribute final : public System::Attribute
{
    QV_CLASS(TypeRuleAttribute, System::Attribute)
    QV_FIELDS(TypeRuleAttribute, TARVO_TYPE_RULE_FIELDS)
  public:
    static qv::Ref<TypeRuleAttribute> Create(qv::Ref<System::String> rule);
    // From a value of a managed enumeration: its name.
    template <class E> static qv::Ref<TypeRuleAttribute> Create(E rule)
    {
        static_assert(std::is_enum_v<E>, "a rule value is a managed enumeration value");
        return Create(qv::BoxOf(rule)->ToString());
    }
    qv::Ref<System::String> ToString() override { return m_Rule; }
};
#undef TARVO_TYPE_RULE_FIELDS

// A text with a number (0 unless given).
#define TARVO_HELP_TEXT_FIELDS(F)                                                                                      \
    F(public, qv::Ref<System::String>, text, )                                                                         \
    F(public, int32_t, number, )
class HelpTextAttribute final : public System::Attribute
{
    QV_CLASS(HelpTextAttribute, System::Attribute)
    QV_FIELDS(HelpTextAttribute, TARVO_HELP_TEXT_FIELDS)
  public:
    static qv::Ref<HelpTextAttribute> Create(qv::Ref<System::String> text, int32_t number = 0);
};
#undef TARVO_HELP_TEXT_FIELDS

// An order number on a member; 1 unless set.
#define TARVO_CALLBACK_ORDER_FIELDS(F) F(public, int32_t, order, 1)
class CallbackOrderAttribute final : public System::Attribute
{
    QV_CLASS(CallbackOrderAttribute, System::Attribute)
    QV_FIELDS(CallbackOrderAttribute, TARVO_CALLBACK_ORDER_FIELDS)
};
#undef TARVO_CALLBACK_ORDER_FIELDS

#define TARVO_COMPONENT_MENU_FIELDS(F)                                                                                 \
    F(private, qv::Ref<System::String>, m_AddComponentMenu, )                                                          \
    F(private, int32_t, m_Ordering, )
class ComponentMenuAttribute final : public System::Attribute
{
    QV_CLASS(ComponentMenuAttribute, System::Attribute)
    QV_FIELDS(ComponentMenuAttribute, TARVO_COMPONENT_MENU_FIELDS)
  public:
    static qv::Ref<ComponentMenuAttribute> Create(qv::Ref<System::String> menuName, int32_t order = 0);
    qv::Ref<System::String> get_componentMenu() const { return m_AddComponentMenu; }
    int32_t get_componentOrder() const { return m_Ordering; }
};
#undef TARVO_COMPONENT_MENU_FIELDS

class PropertyAttribute : public System::Attribute
{
    QV_CLASS(PropertyAttribute, System::Attribute)
  public:
    PropertyAttribute() = default;
};

#define TARVO_TOOLTIP_FIELDS(F) F(public, qv::Ref<System::String>, tooltip, )
class TooltipAttribute final : public PropertyAttribute
{
    QV_CLASS(TooltipAttribute, PropertyAttribute)
    QV_FIELDS(TooltipAttribute, TARVO_TOOLTIP_FIELDS)
  public:
    static qv::Ref<TooltipAttribute> Create(qv::Ref<System::String> text);
};
#undef TARVO_TOOLTIP_FIELDS

// The lines a text field shows: at least minLines, at most maxLines.
#define TARVO_TEXT_AREA_FIELDS(F)                                                                                      \
    F(public, int32_t, minLines, )                                                                                     \
    F(public, int32_t, maxLines, )
class TextAreaAttribute final : public PropertyAttribute
{
    QV_CLASS(TextAreaAttribute, PropertyAttribute)
    QV_FIELDS(TextAreaAttribute, TARVO_TEXT_AREA_FIELDS)
  public:
    static qv::Ref<TextAreaAttribute> Create(int32_t minLines, int32_t maxLines);
};
#undef TARVO_TEXT_AREA_FIELDS

// The documented default of an API parameter.
#define TARVO_DEFAULT_VALUE_FIELDS(F) F(private, qv::Ref<System::Object>, DefaultValue, )
class DefaultValueAttribute final : public System::Attribute
{
    QV_CLASS(DefaultValueAttribute, System::Attribute)
    QV_FIELDS(DefaultValueAttribute, TARVO_DEFAULT_VALUE_FIELDS)
  public:
    static qv::Ref<DefaultValueAttribute> Create(qv::Ref<System::String> value);
    qv::Ref<System::Object> get_Value() const { return DefaultValue; }
    // Equal values (both null, or the value's own Equals) of two of these.
    bool Equals(qv::Ref<System::Object> other) override;
    int32_t GetHashCode() override;
};
#undef TARVO_DEFAULT_VALUE_FIELDS

// A managed object standing for a native record: equal when both stand for the same record, and
// equal to null once the record is gone.
#define TARVO_TRACKED_REFERENCE_FIELDS(F) F(public, intptr_t, m_Ptr, )
class TrackedReference : public System::Object
{
    QV_CLASS(TrackedReference, System::Object)
    QV_FIELDS(TrackedReference, TARVO_TRACKED_REFERENCE_FIELDS)
  public:
    static bool op_Equality(qv::Ref<TrackedReference> x, qv::Ref<TrackedReference> y);
    static bool op_Implicit(qv::Ref<TrackedReference> x) { return !op_Equality(x, nullptr); }
    bool Equals(qv::Ref<System::Object> other) override;
    int32_t GetHashCode() override { return static_cast<int32_t>(m_Ptr); }
};
#undef TARVO_TRACKED_REFERENCE_FIELDS

// A wait a coroutine can yield: it keeps waiting while keepWaiting is true.
class CustomYieldInstruction : public System::Object, public System::Collections::IEnumerator
{
    QV_CLASS(CustomYieldInstruction, System::Object)
  public:
    CustomYieldInstruction() = default;
    virtual bool get_keepWaiting() = 0;
    qv::Ref<System::Object> get_Current() override { return nullptr; }
    bool MoveNext() override { return get_keepWaiting(); }
    void Reset() override {}
};

class Object;
class RectTransform;                            // UI.h
enum class DrivenTransformProperties : int32_t; // its values come with the UI's layout classes

// Where a driven layout would record which rect-transform properties a component drives. This
// player keeps no such record: Add and Clear do nothing.
struct RectTransformDriveTracker
{
    QV_STRUCT(RectTransformDriveTracker)
    void Add(qv::Ref<Object> driver, qv::Ref<RectTransform> rectTransform, DrivenTransformProperties drivenProperties)
    {
        (void)driver;
        (void)rectTransform;
        (void)drivenProperties;
    }
    void Clear() {}
};

// An acceleration sample of the input system.
struct AccelerationEvent
{
    QV_STRUCT(AccelerationEvent)
    float x, y, z;
    float m_TimeDelta;
    Vector3 get_acceleration() const { return Vector3{x, y, z}; }
    float get_deltaTime() const { return m_TimeDelta; }
};
static_assert(sizeof(AccelerationEvent) == 16);

// The answer of a navigation-mesh query.
struct NavMeshHit
{
    QV_STRUCT(NavMeshHit)
    Vector3 m_Position;
    Vector3 m_Normal;
    float m_Distance;
    int32_t m_Mask;
    bool m_Hit;
    Vector3 get_position() const { return m_Position; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    int32_t get_mask() const { return m_Mask; }
    bool get_hit() const { return m_Hit; }
};

// A bone of a humanoid description: its two names and plain data the API copies unchanged.
struct HumanBone
{
    QV_STRUCT(HumanBone)
    qv::Ref<System::String> m_BoneName;
    qv::Ref<System::String> m_HumanName;
    uint8_t m_Limit[48];
    qv::Ref<System::String> get_boneName() const { return m_BoneName; }
    void set_boneName(qv::Ref<System::String> value) { m_BoneName = value; }
    qv::Ref<System::String> get_humanName() const { return m_HumanName; }
    void set_humanName(qv::Ref<System::String> value) { m_HumanName = value; }
};
static_assert(sizeof(HumanBone) == 64);

// HumanBone in native form: the names as UTF-8 C strings (owned, freed by Release).
struct HumanBoneNative
{
    char* boneName = nullptr;
    char* humanName = nullptr;
    uint8_t limit[48] = {};

    static HumanBoneNative From(const HumanBone& bone);
    HumanBone ToManaged() const;
    void Release();
};
} // namespace TarvoEngine

namespace TarvoEngine::Serialization
{
// The names a serialized field had before: data written under them still reaches it.
#define TARVO_FORMERLY_SERIALIZED_AS_FIELDS(F) F(private, qv::Ref<System::String>, m_oldName, )
class FormerlySerializedAsAttribute final : public System::Attribute
{
    QV_CLASS(FormerlySerializedAsAttribute, System::Attribute)
    QV_FIELDS(FormerlySerializedAsAttribute, TARVO_FORMERLY_SERIALIZED_AS_FIELDS)
  public:
    static qv::Ref<FormerlySerializedAsAttribute> Create(qv::Ref<System::String> oldName);
    qv::Ref<System::String> get_oldName() const { return m_oldName; }
};
#undef TARVO_FORMERLY_SERIALIZED_AS_FIELDS
} // namespace TarvoEngine::Serialization
