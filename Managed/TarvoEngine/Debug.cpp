/*
 * Carries script log messages from the Logger's filter to the engine's log. A call that passes the
 * filter goes on to logHandler, by default a DebugLogHandler, which formats the text and hands it
 * to an internal call. Exceptions take a parallel path with no formatting. The enabled flag, the
 * filter and the handler belong to the Logger, so changing them affects its later calls.
 */
#include "Managed/TarvoEngine/Debug.h"

QV_DEFINE_INTERFACE(TarvoEngine::ILogHandler, "TarvoEngine", "ILogHandler")
{
    constexpr uint32_t kAbstract = qv::kMethodAttrPublic | qv::kMethodAttrVirtual | qv::kMethodAttrAbstract;
    t.Method<&ILogHandler::LogFormat>("LogFormat", kAbstract);
    t.Method<&ILogHandler::LogException>("LogException", kAbstract);
}
QV_DEFINE_INTERFACE(TarvoEngine::ILogger, "TarvoEngine", "ILogger")
{
    t.Interface<TarvoEngine::ILogHandler>();
}
QV_DEFINE_TYPE(TarvoEngine::DebugLogHandler, "TarvoEngine", "DebugLogHandler")
{
    t.Interface<TarvoEngine::ILogHandler>();
}
QV_DEFINE_TYPE(TarvoEngine::Logger, "TarvoEngine", "Logger")
{
    // Both interfaces are listed, although ILogger already extends ILogHandler in C++.
    t.Interface<TarvoEngine::ILogger>();
    t.Interface<TarvoEngine::ILogHandler>();
}
QV_DEFINE_TYPE(TarvoEngine::Debug, "TarvoEngine", "Debug") {}

namespace TarvoEngine
{
void DebugLogHandler::LogFormat(LogType logType, qv::Ref<TarvoEngine::Object> context, qv::Ref<System::String> format,
                                qv::Ref<qv::Array<qv::Ref<System::Object>>> args)
{
    Internal_Log(logType, System::String::Format(format, args), context);
}

void DebugLogHandler::LogException(qv::Ref<System::Exception> exception, qv::Ref<TarvoEngine::Object> context)
{
    Internal_LogException(exception, context);
}

bool Logger::IsLogTypeAllowed(LogType logType) const
{
    // The filter compares enum values, so the numeric order of LogType decides what passes.
    // Exceptions skip that comparison but still need logEnabled.
    return logEnabled && (logType == LogType::Exception || logType <= filterLogType);
}

qv::Ref<System::String> Logger::GetString(qv::Ref<System::Object> message)
{
    return message.IsNull() ? QV_STR(u"Null") : message->ToString();
}

void Logger::Log(LogType logType, qv::Ref<System::Object> message)
{
    Log(logType, message, nullptr);
}

void Logger::Log(LogType logType, qv::Ref<System::Object> message, qv::Ref<TarvoEngine::Object> context)
{
    if (!IsLogTypeAllowed(logType))
        return;
    // Reached only once the type is allowed, so a filtered message costs no array and no ToString
    // call.
    qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(1);
    (*args)[0] = GetString(message);
    // The message travels as an argument, not as the format, so braces in its text are not taken
    // for placeholders.
    logHandler->LogFormat(logType, context, QV_STR(u"{0}"), args);
}

void Logger::LogFormat(LogType logType, qv::Ref<TarvoEngine::Object> context, qv::Ref<System::String> format,
                       qv::Ref<qv::Array<qv::Ref<System::Object>>> args)
{
    if (IsLogTypeAllowed(logType))
        logHandler->LogFormat(logType, context, format, args);
}

void Logger::LogException(qv::Ref<System::Exception> exception, qv::Ref<TarvoEngine::Object> context)
{
    // The same outcome as IsLogTypeAllowed for an exception: filterLogType plays no part.
    if (logEnabled)
        logHandler->LogException(exception, context);
}

void Debug::StaticConstructorBody(Statics& s)
{
    s.s_Logger = qv::New<Logger>(qv::Ref<ILogHandler>(qv::New<DebugLogHandler>()));
}
} // namespace TarvoEngine

// The forwarding methods generated from Debug.api.
#include "Managed/TarvoEngine/Debug.api.inc"
