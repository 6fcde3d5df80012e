#pragma once
// System.Type: one object per class, made on first request and kept by the class descriptor.
#include "Platform/Qorvex/Object.h"

namespace qv
{
struct TypeObjectAccess;
}

namespace System
{
class Type final : public Object
{
    QV_CLASS(Type, Object)
  public:
    const qv::TypeInfo* Class() const { return m_Class; }
    qv::Ref<String> ToString() override;
    qv::Ref<String> get_Name();
    qv::Ref<String> get_FullName();
    qv::Ref<String> get_Namespace();
    qv::Ref<Type> get_BaseType();
    bool IsSubclassOf(qv::Ref<Type> other);
    bool IsAssignableFrom(qv::Ref<Type> other);
    bool get_IsValueType() const;

  private:
    friend struct qv::TypeObjectAccess;
    const qv::TypeInfo* m_Class;
};
} // namespace System
