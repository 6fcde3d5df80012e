/*
 * Tells the handlers of one process-wide domain object about exceptions that nothing caught.
 * Handlers sit combined in a single delegate field, which adding and removing replace by
 * compare-and-swap, so no lock is held. A report loads that field once and works from the loaded
 * value, so the handlers present at that moment are the ones that hear it.
 */
#include "Platform/ClassLibrary/System/AppDomain.h"

#include <atomic>

QV_DEFINE_TYPE(System::UnhandledExceptionEventArgs, "System", "UnhandledExceptionEventArgs") {}
QV_DEFINE_DELEGATE(System::UnhandledExceptionEventHandler, "System", "UnhandledExceptionEventHandler")
QV_DEFINE_TYPE_FULL(System::AppDomain, "System", "AppDomain", nullptr, 0u, qv::kTypeAttrPublic | qv::kTypeAttrSealed) {}

namespace System
{
void AppDomain::StaticConstructorBody(Statics& s)
{
    s.s_CurrentDomain = qv::New<AppDomain>();
}

void AppDomain::add_UnhandledException(qv::Ref<UnhandledExceptionEventHandler> handler)
{
    // The lambda builds its result from the value it is handed, not from the field. It can then
    // run again with a newer value if another thread changes the field first.
    qv::CasUpdate(m_UnhandledException, [&](qv::Ref<UnhandledExceptionEventHandler> current)
                  { return qv::Combine<UnhandledExceptionEventHandler>(current, handler); });
}

void AppDomain::remove_UnhandledException(qv::Ref<UnhandledExceptionEventHandler> handler)
{
    qv::CasUpdate(m_UnhandledException, [&](qv::Ref<UnhandledExceptionEventHandler> current)
                  { return qv::Remove<UnhandledExceptionEventHandler>(current, handler); });
}

void AppDomain::ReportUnhandledException(qv::Ref<Object> exception)
{
    qv::Ref<AppDomain> domain = get_CurrentDomain();
    // Read once, atomically: handlers come and go by CAS loops on other threads.
    qv::Ref<UnhandledExceptionEventHandler> handlers =
        std::atomic_ref<qv::Ref<UnhandledExceptionEventHandler>>(domain->m_UnhandledException)
            .load(std::memory_order_acquire);
    // With no handler there is nobody to tell, so the event arguments are not even allocated.
    if (handlers.IsNull())
        return;
    qv::Ref<UnhandledExceptionEventArgs> args = qv::New<UnhandledExceptionEventArgs>(exception, true);
    // The list is walked by hand because invoking the combined delegate would stop at the first
    // handler that throws. All handlers share the one args object.
    qv::Ref<qv::Array<qv::Ref<Delegate>>> list = handlers->GetInvocationList();
    for (int32_t i = 0; i < list->Length(); ++i)
    {
        qv::Ref<UnhandledExceptionEventHandler> one = qv::Cast<UnhandledExceptionEventHandler>((*list)[i]);
        qv::Catch([&] { one->Invoke(qv::Ref<Object>(domain.get()), args); });
    }
}
} // namespace System
