#pragma once
// The application domain's unhandled-exception event: what hears of an exception that nothing
// caught, in the process's last moments.
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Runtime.h"
#include "Platform/Qorvex/Statics.h"

namespace System
{
#define SYSTEM_UNHANDLED_EXCEPTION_EVENT_ARGS_FIELDS(F)                                                                \
    F(private, qv::Ref<Object>, m_ExceptionObject, )                                                                   \
    F(private, bool, m_IsTerminating, )
class UnhandledExceptionEventArgs final : public Object
{
    QV_CLASS(UnhandledExceptionEventArgs, Object)
    QV_FIELDS(UnhandledExceptionEventArgs, SYSTEM_UNHANDLED_EXCEPTION_EVENT_ARGS_FIELDS)
  public:
    UnhandledExceptionEventArgs(qv::Ref<Object> exception, bool isTerminating) : UnhandledExceptionEventArgs()
    {
        m_ExceptionObject = exception;
        m_IsTerminating = isTerminating;
    }
    qv::Ref<Object> get_ExceptionObject() const { return m_ExceptionObject; }
    bool get_IsTerminating() const { return m_IsTerminating; }
};
#undef SYSTEM_UNHANDLED_EXCEPTION_EVENT_ARGS_FIELDS

class UnhandledExceptionEventHandler final
    : public qv::DelegateOf<void(qv::Ref<Object>, qv::Ref<UnhandledExceptionEventArgs>)>
{
    QV_DELEGATE(UnhandledExceptionEventHandler, void(qv::Ref<Object>, qv::Ref<UnhandledExceptionEventArgs>))
};

class AppDomain;
#define SYSTEM_APP_DOMAIN_FIELDS(F) F(private, qv::Ref<UnhandledExceptionEventHandler>, m_UnhandledException, )
#define SYSTEM_APP_DOMAIN_STATICS(F) F(private, qv::Ref<AppDomain>, s_CurrentDomain, )
class AppDomain final : public Object
{
    QV_CLASS(AppDomain, Object)
    QV_FIELDS(AppDomain, SYSTEM_APP_DOMAIN_FIELDS)
    QV_STATICS(AppDomain, SYSTEM_APP_DOMAIN_STATICS)
  public:
    static void StaticConstructorBody(Statics& s);
    static qv::Ref<AppDomain> get_CurrentDomain() { return S().s_CurrentDomain; }
    void add_UnhandledException(qv::Ref<UnhandledExceptionEventHandler> handler);
    void remove_UnhandledException(qv::Ref<UnhandledExceptionEventHandler> handler);

    // The runtime's report of an exception that ended a managed thread's body uncaught (null when
    // the thread ended without an exception object): every handler hears it, with the domain as
    // sender and "terminating" set; an exception a handler raises is dropped, so the others still
    // hear it. Any thread.
    static void ReportUnhandledException(qv::Ref<Object> exception);
};
#undef SYSTEM_APP_DOMAIN_FIELDS
#undef SYSTEM_APP_DOMAIN_STATICS
} // namespace System
