// The natives of Debug and DebugLogHandler (Debug.api): script messages and exceptions into the
// engine's log; and of UnhandledExceptionHandler (StackTraceUtility.api), the end of a script's
// unhandled exception. None of them raises.
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/StackTraceUtility.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Script messages name this file and a fixed line (the same on every machine) as their origin;
// kLogModeNoLocationLine keeps that suffix out of the script's stack text.
constexpr int kScriptLogLine = 51;

uint32_t ModeOf(TarvoEngine::LogType logType)
{
    switch (logType)
    {
    case TarvoEngine::LogType::Error:
        return 0x100;
    case TarvoEngine::LogType::Warning:
        return kLogModeWarning;
    case TarvoEngine::LogType::Log:
        return 0x400;
    case TarvoEngine::LogType::Exception:
        return kLogModeException;
    default:
        return 0x200000; // Assert, and any value out of range
    }
}

// The context's instance ID; 0 for null or destroyed, and off the main thread, where the native
// object must not be read.
int32_t ContextInstanceID(const qv::Ref<TarvoEngine::Object>& context)
{
    if (context.IsNull() || !IsMainThread())
        return 0;
    Object* native = GetCachedNativePointer(context.get());
    return native != nullptr ? native->GetInstanceID() : 0;
}
} // namespace

void DebugLogHandler_Internal_Log(TarvoEngine::LogType level, qv::Ref<System::String> msg,
                                  qv::Ref<TarvoEngine::Object> obj)
{
    const core::string text = ScriptingStringObjectToCoreString(msg.get());
    LogMessage(text.c_str(), 0, __FILE_NAME__, kScriptLogLine, ModeOf(level) | kLogModeNoLocationLine,
               ContextInstanceID(obj));
}

void DebugLogHandler_Internal_LogException(qv::Ref<System::Exception> exception, qv::Ref<TarvoEngine::Object> obj)
{
    LogScriptingException(exception.get(), ContextInstanceID(obj), nullptr);
}

void Debug_INTERNAL_CALL_DrawLine(TarvoEngine::Vector3&, TarvoEngine::Vector3&, TarvoEngine::Color&, float, bool) {}

void Debug_Break() {}

void UnhandledExceptionHandler_NativeUnhandledExceptionHandler(qv::Ref<System::String> typeName,
                                                               qv::Ref<System::String> message,
                                                               qv::Ref<System::String> stackTrace)
{
    if (!IsMainThread())
        return;
    // Copies that outlive this call: the crash report reads them after the process is gone.
    const core::string type = ScriptingStringObjectToCoreString(typeName.get());
    const core::string text = ScriptingStringObjectToCoreString(message.get());
    const core::string trace = ScriptingStringObjectToCoreString(stackTrace.get());
    if (auto record = GetScriptingShellQueries().recordUnhandledException)
        record(type.c_str(), text.c_str(), trace.c_str());
    // The log's file must hold what was logged before the process ends.
    std::fflush(nullptr);
    std::abort();
}

// The tables generated from Debug.api and StackTraceUtility.api.
#include "Managed/TarvoEngine/Debug.natives.inc"
#include "Managed/TarvoEngine/StackTraceUtility.natives.inc"
