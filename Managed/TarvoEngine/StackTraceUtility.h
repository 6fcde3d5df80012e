#pragma once
// Texts of managed exceptions and stack traces for the engine's log, and the hook-up of the
// unhandled-exception report. The engine calls these by name.
#include "Platform/ClassLibrary/System/AppDomain.h"
#include "Platform/Qorvex/Runtime.h"

// The members of UnhandledExceptionHandler, from StackTraceUtility.api.
#include "Managed/TarvoEngine/StackTraceUtility.api.h"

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

// Hears the application domain's unhandled-exception event: logs the exception with its inner
// ones, then hands its texts to the engine, which ends the process on the main thread.
class UnhandledExceptionHandler : public System::Object
{
    QV_CLASS(UnhandledExceptionHandler, System::Object)
  public:
    // Subscribes OnUnhandledException to the current domain's event (once per call; the engine
    // calls it once at start-up).
    static void RegisterUECatcher();
    // How often RegisterUECatcher ran (tests).
    static int32_t RegistrationCount();
    static void OnUnhandledException(qv::Ref<System::Object> sender, qv::Ref<System::UnhandledExceptionEventArgs> e);
    // Debug.LogException of the exception, then of each inner exception in turn.
    static void LogExceptionChain(qv::Ref<System::Exception> exception);

    QV_API_TarvoEngine_UnhandledExceptionHandler
};
} // namespace TarvoEngine
