#pragma once
// Texts of managed exceptions and stack traces for the engine's log, and the hook-up of the
// unhandled-exception report. The engine calls these by name.
#include "Platform/Qorvex/Runtime.h"

namespace TarvoEngine
{
#define STACKTRACEUTILITY_STATICS(F) F(private, qv::Ref<System::String>, projectFolder, )
class StackTraceUtility : public System::Object
{
    QV_CLASS(StackTraceUtility, System::Object)
    QV_STATICS(StackTraceUtility, STACKTRACEUTILITY_STATICS)
  public:
    // The calling thread's stack, one frame a line (best effort: frames without file names).
    static qv::Ref<System::String> ExtractStackTrace();
    // "<full class name>: <message>" and the exception's own trace (its inner exceptions' after it).
    static void ExtractStringFromExceptionInternal(qv::Ref<System::Object> exception, qv::Ref<System::String>& message,
                                                   qv::Ref<System::String>& stackTrace);
    // Drops the project folder from the frames' paths; `stripEngineInternalInformation` also drops
    // the frames of this class.
    static qv::Ref<System::String> PostprocessStacktrace(qv::Ref<System::String> stackTrace,
                                                         bool stripEngineInternalInformation);
    static void SetProjectFolder(qv::Ref<System::String> folder);
};

class UnhandledExceptionHandler : public System::Object
{
    QV_CLASS(UnhandledExceptionHandler, System::Object)
  public:
    // Routes exceptions that end managed threads into the engine's log (the thread wrapper reports
    // them; nothing more to install here yet).
    static void RegisterUECatcher();
    // How often RegisterUECatcher ran (tests).
    static int32_t RegistrationCount();
};
} // namespace TarvoEngine
