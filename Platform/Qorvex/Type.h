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
    String* ToString() override;
    String* get_Name();
    String* get_FullName();
    String* get_Namespace();
    Type* get_BaseType();
    bool IsSubclassOf(Type* other);
    bool IsAssignableFrom(Type* other);
    bool get_IsValueType() const;

  private:
    friend struct qv::TypeObjectAccess;
    const qv::TypeInfo* m_Class;
};
} // namespace System
