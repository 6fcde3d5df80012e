#include "Managed/TarvoEngine/StackTraceUtility.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Runtime/Core/Diagnostics/StackFrames.h"

#include <atomic>
#include <execinfo.h>
#include <string>

namespace
{
std::atomic<int32_t> g_UECatcherRegistrations{0};
} // namespace

QV_DEFINE_TYPE(TarvoEngine::StackTraceUtility, "TarvoEngine", "StackTraceUtility")
{
    t.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    t.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal",
                                                                     qv::kMethodAttrPrivate);
    t.Method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace", qv::kMethodAttrPrivate);
    t.Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(TarvoEngine::UnhandledExceptionHandler, "TarvoEngine", "UnhandledExceptionHandler")
{
    t.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher", qv::kMethodAttrPrivate);
    t.Method<&UnhandledExceptionHandler::OnUnhandledException>("OnUnhandledException", qv::kMethodAttrPrivate);
    t.Method<&UnhandledExceptionHandler::LogExceptionChain>("LogExceptionChain", qv::kMethodAttrPrivate);
}

namespace TarvoEngine
{
qv::Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    void* frames[32];
    const int count = backtrace(frames, 32);
    return System::String::FromUtf8(DescribeStackFrames(frames, count, 1));
}

void StackTraceUtility::ExtractStringFromExceptionInternal(qv::Ref<System::Object> exception,
                                                           qv::Ref<System::String>& message,
                                                           qv::Ref<System::String>& stackTrace)
{
    if (exception.IsNull())
        qv::Raise(qv::New<System::ArgumentException>(
            System::String::FromUtf8("ExtractStringFromExceptionInternal called with null exception"),
            qv::Ref<System::String>()));
    qv::Ref<System::Exception> e = qv::Cast<System::Exception>(exception);
    std::string text;
    std::string trace;
    for (qv::Ref<System::Exception> at = e; !at.IsNull(); at = at->get_InnerException())
    {
        if (at.get() != e.get())
            text += " ---> ";
        text += qv::FullNameOf(at->GetClass());
        qv::Ref<System::String> m = at->get_Message();
        if (!m.IsNull() && m->Length() > 0)
            text += ": " + m->ToUtf8();
        trace += DescribeStackFrames(at->Trace(), at->TraceCount(), 0);
    }
    message = System::String::FromUtf8(text);
    stackTrace = System::String::FromUtf8(trace);
}

qv::Ref<System::String> StackTraceUtility::PostprocessStacktrace(qv::Ref<System::String> stackTrace,
                                                                 bool stripEngineInternalInformation)
{
    if (stackTrace.IsNull())
        return System::String::FromUtf8("");
    const std::string folder = S().projectFolder.IsNull() ? std::string() : S().projectFolder->ToUtf8();
    const std::string in = stackTrace->ToUtf8();
    std::string out;
    size_t start = 0;
    while (start < in.size())
    {
        size_t end = in.find('\n', start);
        if (end == std::string::npos)
            end = in.size();
        std::string line = in.substr(start, end - start);
        start = end + 1;
        if (stripEngineInternalInformation && line.find("StackTraceUtility") != std::string::npos)
            continue;
        if (!folder.empty())
            for (size_t at = line.find(folder); at != std::string::npos; at = line.find(folder, at))
                line.erase(at, folder.size());
        out += line;
        out += '\n';
    }
    return System::String::FromUtf8(out);
}

void StackTraceUtility::SetProjectFolder(qv::Ref<System::String> folder)
{
    S().projectFolder = folder;
}

void UnhandledExceptionHandler::RegisterUECatcher()
{
    if (S().s_Catcher.IsNull())
        S().s_Catcher = qv::MakeDelegate<System::UnhandledExceptionEventHandler, &OnUnhandledException>();
    System::AppDomain::get_CurrentDomain()->add_UnhandledException(S().s_Catcher);
    g_UECatcherRegistrations.fetch_add(1, std::memory_order_relaxed);
}

void UnhandledExceptionHandler::OnUnhandledException(qv::Ref<System::Object>,
                                                     qv::Ref<System::UnhandledExceptionEventArgs> e)
{
    qv::Ref<System::Exception> exception = qv::AsObject<System::Exception>(e->get_ExceptionObject().get());
    if (exception.IsNull())
    {
        NativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
        return;
    }
    LogExceptionChain(exception);
    NativeUnhandledExceptionHandler(
        System::String::FromUtf8(exception->GetClass()->name), exception->get_Message(),
        System::String::FromUtf8(DescribeStackFrames(exception->Trace(), exception->TraceCount(), 0)));
}

void UnhandledExceptionHandler::LogExceptionChain(qv::Ref<System::Exception> exception)
{
    for (qv::Ref<System::Exception> at = exception; !at.IsNull(); at = at->get_InnerException())
        Debug::LogException(at);
}

int32_t UnhandledExceptionHandler::RegistrationCount()
{
    return g_UECatcherRegistrations.load(std::memory_order_relaxed);
}
} // namespace TarvoEngine

// The forwarding methods generated from StackTraceUtility.api.
#include "Managed/TarvoEngine/StackTraceUtility.api.inc"
