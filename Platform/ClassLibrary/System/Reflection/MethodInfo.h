#pragma once
// System.Reflection.MethodInfo over the runtime's method descriptors, and the delegate operations
// that take one: Delegate.CreateDelegate and Delegate.Method.
#include "Platform/Qorvex/Delegate.h"

namespace System::Reflection
{
// One object per method descriptor, made on first request and kept for the run, so two requests
// for one method give the same object.
class MethodInfo final : public Object
{
    QV_CLASS(MethodInfo, Object)
  public:
    // Null for null.
    static qv::Ref<MethodInfo> For(const qv::MethodInfo* method);
    const qv::MethodInfo* Descriptor() const { return m_Method; }
    qv::Ref<String> get_Name();
    qv::Ref<Type> get_DeclaringType();
    bool get_IsStatic() const { return !m_Method->IsInstance(); }
    // "Name(ParamType,...)" with the parameters' full names.
    qv::Ref<String> ToString() override;

  private:
    const qv::MethodInfo* m_Method;
};
} // namespace System::Reflection

namespace System
{
// Delegate.CreateDelegate(Type, Object, MethodInfo): a delegate of `type` that calls `method` on
// `target` (an instance method) or alone (a static one, whose target must be null). Null
// arguments raise ArgumentNullException, a class that is not a delegate class or a method whose
// parameters and result do not fit the delegate's ArgumentException.
qv::Ref<Delegate> CreateDelegate(qv::Ref<Type> type, qv::Ref<Object> target, qv::Ref<Reflection::MethodInfo> method);
// Delegate.CreateDelegate(Type, MethodInfo): the same for a static method (an instance method
// raises ArgumentException).
qv::Ref<Delegate> CreateDelegate(qv::Ref<Type> type, qv::Ref<Reflection::MethodInfo> method);
// Delegate.Method: the method the delegate (the last of its list) calls; null for a delegate
// over a lambda, which has no named method.
qv::Ref<Reflection::MethodInfo> GetDelegateMethod(qv::Ref<Delegate> d);
} // namespace System
