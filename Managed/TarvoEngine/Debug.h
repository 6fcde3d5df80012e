#pragma once
// Script logging. Debug hands every message to its default Logger, which filters by type and
// passes text to a DebugLogHandler; the handler writes into the engine's log through two internal
// calls (Runtime/Bindings/DebugBindings.cpp).
#include "Managed/TarvoEngine/Debug.enums.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

// The engine log's LogFormat macro would take the managed method of that name.
#pragma push_macro("LogFormat")
#undef LogFormat

namespace TarvoEngine
{
class ILogHandler
{
    QV_INTERFACE(ILogHandler)
  public:
    virtual void LogFormat(LogType logType, qv::Ref<TarvoEngine::Object> context, qv::Ref<System::String> format,
                           qv::Ref<qv::Array<qv::Ref<System::Object>>> args) = 0;
    virtual void LogException(qv::Ref<System::Exception> exception, qv::Ref<TarvoEngine::Object> context) = 0;

  protected:
    ~ILogHandler() = default;
};

class ILogger : public ILogHandler
{
    QV_INTERFACE(ILogger)
  public:
    virtual void Log(LogType logType, qv::Ref<System::Object> message) = 0;
    virtual void Log(LogType logType, qv::Ref<System::Object> message, qv::Ref<TarvoEngine::Object> context) = 0;
    using ILogHandler::LogException;
    using ILogHandler::LogFormat;

  protected:
    ~ILogger() = default;
};
} // namespace TarvoEngine

// The members of the classes below, from Debug.api.
#include "Managed/TarvoEngine/Debug.api.h"

namespace TarvoEngine
{
// Writes formatted text and exceptions into the engine's log.
class DebugLogHandler final : public System::Object, public ILogHandler
{
    QV_CLASS(DebugLogHandler, System::Object)
    QV_API_TarvoEngine_DebugLogHandler DebugLogHandler() = default;
    void LogFormat(LogType logType, qv::Ref<TarvoEngine::Object> context, qv::Ref<System::String> format,
                   qv::Ref<qv::Array<qv::Ref<System::Object>>> args) override;
    void LogException(qv::Ref<System::Exception> exception, qv::Ref<TarvoEngine::Object> context) override;
};

// Filters by type and turns a message object into text for its handler ("Null" for null).
#define TARVO_LOGGER_FIELDS(F)                                                                                         \
    F(private, qv::Ref<ILogHandler>, logHandler, )                                                                     \
    F(private, bool, logEnabled, true)                                                                                 \
    F(private, LogType, filterLogType, LogType::Log)
class Logger final : public System::Object, public ILogger
{
    QV_CLASS(Logger, System::Object)
    QV_FIELDS(Logger, TARVO_LOGGER_FIELDS)
  public:
    explicit Logger(qv::Ref<ILogHandler> handler) : Logger() { logHandler = handler; }
    qv::Ref<ILogHandler> get_logHandler() const { return logHandler; }
    void set_logHandler(qv::Ref<ILogHandler> value) { logHandler = value; }
    bool get_logEnabled() const { return logEnabled; }
    void set_logEnabled(bool value) { logEnabled = value; }
    LogType get_filterLogType() const { return filterLogType; }
    void set_filterLogType(LogType value) { filterLogType = value; }
    // Enabled, and an exception or a type at or below the filter.
    bool IsLogTypeAllowed(LogType logType) const;

    void Log(LogType logType, qv::Ref<System::Object> message) override;
    void Log(LogType logType, qv::Ref<System::Object> message, qv::Ref<TarvoEngine::Object> context) override;
    void LogFormat(LogType logType, qv::Ref<TarvoEngine::Object> context, qv::Ref<System::String> format,
                   qv::Ref<qv::Array<qv::Ref<System::Object>>> args) override;
    void LogException(qv::Ref<System::Exception> exception, qv::Ref<TarvoEngine::Object> context) override;

  private:
    static qv::Ref<System::String> GetString(qv::Ref<System::Object> message);
};
#undef TARVO_LOGGER_FIELDS

// The facade scripts log through; its logger is made on first use and never replaced.
class Debug final : public System::Object
{
    QV_CLASS(Debug, System::Object)
    QV_API_TarvoEngine_Debug static void StaticConstructorBody(Statics& s);
};
} // namespace TarvoEngine

#pragma pop_macro("LogFormat")
