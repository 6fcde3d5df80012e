#pragma once
// Attribute queries the engine makes about script classes, and the attributes it reads.
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Runtime.h"

namespace TarvoEngine
{
class AttributeHelperEngine : public System::Object
{
    QV_CLASS(AttributeHelperEngine, System::Object)
  public:
    // The most basic class below GameBehaviour that carries SingleComponentAttribute itself; null
    // when none does.
    static qv::Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(qv::Ref<System::Type> type);
    // The classes the RequiredComponentsAttribute of the class and its bases below GameBehaviour
    // name: for a direct child of GameBehaviour with one attribute its three slots as they are
    // (nulls included), else every named class once per naming, nulls left out; null when none.
    static qv::Ref<qv::Array<qv::Ref<System::Type>>> GetRequiredComponents(qv::Ref<System::Type> klass);
    // The order of the first DefaultExecutionOrder of the class or a base; 0 without one.
    static int32_t GetDefaultExecutionOrderFor(qv::Ref<System::Type> type);
    // Whether the class or one of its bases below GameBehaviour carries EditModeAttribute itself.
    static bool CheckIsEditorScript(qv::Ref<System::Type> klass);
};

// A class's required components, registered on the class with up to three assembly-qualified
// type names separated by ";" as the attribute's text (an empty or unknown name is a null slot):
//   t.Attr(&RequiredComponentsAttribute::s_Type, "TarvoEngine.Rigidbody, TarvoEngine");
#define TARVO_REQUIRED_COMPONENTS_FIELDS(F)                                                                            \
    F(public, qv::Ref<System::Type>, requiredType0, )                                                                  \
    F(public, qv::Ref<System::Type>, requiredType1, )                                                                  \
    F(public, qv::Ref<System::Type>, requiredType2, )
class RequiredComponentsAttribute final : public System::Attribute
{
    QV_CLASS(RequiredComponentsAttribute, System::Attribute)
    QV_FIELDS(RequiredComponentsAttribute, TARVO_REQUIRED_COMPONENTS_FIELDS)
  public:
    static qv::Ref<RequiredComponentsAttribute> FromText(const char* text);
};
#undef TARVO_REQUIRED_COMPONENTS_FIELDS

// A class's execution order, registered with the order in decimal as the attribute's text.
#define TARVO_DEFAULT_EXECUTION_ORDER_FIELDS(F) F(private, int32_t, m_Order, )
class DefaultExecutionOrder final : public System::Attribute
{
    QV_CLASS(DefaultExecutionOrder, System::Attribute)
    QV_FIELDS(DefaultExecutionOrder, TARVO_DEFAULT_EXECUTION_ORDER_FIELDS)
  public:
    int32_t get_order() const { return m_Order; }
    static qv::Ref<DefaultExecutionOrder> FromText(const char* text);
};
#undef TARVO_DEFAULT_EXECUTION_ORDER_FIELDS

// [SerializeField] and [SerializePrivateVariables].
class SerializeField : public System::Attribute
{
    QV_CLASS(SerializeField, System::Attribute)
  public:
    SerializeField() = default;
};
class SerializePrivateVariables : public System::Attribute
{
    QV_CLASS(SerializePrivateVariables, System::Attribute)
  public:
    SerializePrivateVariables() = default;
};
} // namespace TarvoEngine
