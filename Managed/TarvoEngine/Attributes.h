#pragma once
// The small attribute classes of the API that carry data (component menus, tooltips, former field
// names, documented defaults), and the two bases scripts derive from beside them: tracked
// references (managed stand-ins of native records that are not engine objects) and custom yield
// instructions.
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Iterator.h"
#include "Platform/Qorvex/Runtime.h"

namespace TarvoEngine
{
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
