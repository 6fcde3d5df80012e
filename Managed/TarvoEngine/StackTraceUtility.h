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
    // The calling thread's stack as FormatStackFrames writes it, this method's frame left out.
    static qv::Ref<System::String> ExtractStackTrace();
    // One line a frame: "Namespace.Class:Method(ParamType, ...)", then " (at File:Line)" when the
    // frame knows its file (its path shortened by the project folder) and is not one of the
    // logging calls. Frames without a method or a declaring type are left out. The frames are
    // return addresses (best effort: what the symbol tables name).
    static qv::Ref<System::String> FormatStackFrames(void* const* frames, int count);
    // Whether a line names a frame of the class library, the runtime or the C++ library; the line
    // must be a string (InvalidCastException otherwise).
    static bool IsSystemFrameLine(qv::Ref<System::Object> line);
    // The innermost exception's "Type: message" (just the type for a blank message), and a stack
    // text with the innermost trace first, each outer exception behind "Rethrow as ", then the
    // frames of the code that asked. Null or a non-exception raises ArgumentException.
    static void ExtractStringFromExceptionInternal(qv::Ref<System::Object> exceptionObject,
                                                   qv::Ref<System::String>& message,
                                                   qv::Ref<System::String>& stackTrace);
    // Tidies a stack text for the log: empty and dropped lines go; with `strip`, runs of system
    // frames shrink to their last frame (without its file position), bracketed lines and the
    // logging internals go, and everything from the stop marker on. Null gives "".
    static qv::Ref<System::String> PostprocessStacktrace(qv::Ref<System::String> text, bool strip);
    // Once, before the first post-processing: the prefix cut from file names ("\\" read as "/").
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
