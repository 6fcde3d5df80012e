#include "Managed/TarvoEngine/Attributes.h"

QV_DEFINE_TYPE(TarvoEngine::ComponentMenuAttribute, "TarvoEngine", "ComponentMenuAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::PropertyAttribute, "TarvoEngine", "PropertyAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::TooltipAttribute, "TarvoEngine", "TooltipAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::DefaultValueAttribute, "TarvoEngine", "DefaultValueAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::TrackedReference, "TarvoEngine", "TrackedReference") {}
QV_DEFINE_ABSTRACT_TYPE(TarvoEngine::CustomYieldInstruction, "TarvoEngine", "CustomYieldInstruction")
{
    t.Interface<System::Collections::IEnumerator>();
}
QV_DEFINE_TYPE(TarvoEngine::Serialization::FormerlySerializedAsAttribute, "TarvoEngine.Serialization",
               "FormerlySerializedAsAttribute")
{
}

namespace TarvoEngine
{
qv::Ref<ComponentMenuAttribute> ComponentMenuAttribute::Create(qv::Ref<System::String> menuName, int32_t order)
{
    qv::Ref<ComponentMenuAttribute> a = qv::New<ComponentMenuAttribute>();
    a->m_AddComponentMenu = menuName;
    a->m_Ordering = order;
    return a;
}

qv::Ref<TooltipAttribute> TooltipAttribute::Create(qv::Ref<System::String> text)
{
    qv::Ref<TooltipAttribute> a = qv::New<TooltipAttribute>();
    a->tooltip = text;
    return a;
}

qv::Ref<DefaultValueAttribute> DefaultValueAttribute::Create(qv::Ref<System::String> value)
{
    qv::Ref<DefaultValueAttribute> a = qv::New<DefaultValueAttribute>();
    a->DefaultValue = value;
    return a;
}

bool DefaultValueAttribute::Equals(qv::Ref<System::Object> other)
{
    qv::Ref<DefaultValueAttribute> attribute = qv::As<DefaultValueAttribute>(other);
    if (attribute.IsNull())
        return false;
    if (DefaultValue.IsNull())
        return attribute->DefaultValue.IsNull();
    return DefaultValue->Equals(attribute->DefaultValue);
}

int32_t DefaultValueAttribute::GetHashCode()
{
    return DefaultValue.IsNull() ? System::Attribute::GetHashCode() : DefaultValue->GetHashCode();
}

bool TrackedReference::op_Equality(qv::Ref<TrackedReference> x, qv::Ref<TrackedReference> y)
{
    if (x.IsNull() && y.IsNull())
        return true;
    if (x.IsNull())
        return y->m_Ptr == 0;
    if (y.IsNull())
        return x->m_Ptr == 0;
    return x->m_Ptr == y->m_Ptr;
}

bool TrackedReference::Equals(qv::Ref<System::Object> other)
{
    return op_Equality(qv::As<TrackedReference>(other), this);
}
} // namespace TarvoEngine

namespace TarvoEngine::Serialization
{
qv::Ref<FormerlySerializedAsAttribute> FormerlySerializedAsAttribute::Create(qv::Ref<System::String> oldName)
{
    qv::Ref<FormerlySerializedAsAttribute> a = qv::New<FormerlySerializedAsAttribute>();
    a->m_oldName = oldName;
    return a;
}
} // namespace TarvoEngine::Serialization
