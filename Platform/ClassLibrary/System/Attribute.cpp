#include "Platform/ClassLibrary/System/Attribute.h"

QV_DEFINE_ABSTRACT_TYPE(System::Attribute, "System", "Attribute") {}
QV_DEFINE_TYPE_FULL(System::AttributeUsageAttribute, "System", "AttributeUsageAttribute", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed)
{
    t.Field("m_AttributeTarget", &System::AttributeUsageAttribute::m_AttributeTarget, qv::kFieldAttrPrivate);
    t.Field("m_AllowMultiple", &System::AttributeUsageAttribute::m_AllowMultiple, qv::kFieldAttrPrivate);
    t.Field("m_Inherited", &System::AttributeUsageAttribute::m_Inherited, qv::kFieldAttrPrivate);
}
QV_DEFINE_STRUCT(System::DateTime, "System", "DateTime", qv::kTypeAttrPublic | qv::kTypeAttrSerializable)
{
    t.Field("_dateData", &System::DateTime::_dateData, qv::kFieldAttrPrivate);
}
