/*
 * Registers Application, its two nested delegates and TextAsset, and passes log messages from the
 * engine to the script handlers.
 */
#include "Managed/TarvoEngine/Application.h"

// Sealed and abstract together are how the CLI marks a static class.
QV_DEFINE_TYPE_FULL(TarvoEngine::Application, "TarvoEngine", "Application", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed | qv::kTypeAttrAbstract)
{
    // The engine finds this method by its name, so the string must stay as it is.
    t.Method<&TarvoEngine::Application::CallLogCallback>("CallLogCallback", qv::kMethodAttrPrivate);
}
// The managed name differs from the C++ one: scripts see LowMemoryCallback.
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::Application::LowMemoryAction, "TarvoEngine", "LowMemoryCallback",
                          TarvoEngine::Application)
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::Application::LogMessageAction, "TarvoEngine", "LogCallback",
                          TarvoEngine::Application)
QV_DEFINE_TYPE(TarvoEngine::TextAsset, "TarvoEngine", "TextAsset") {}

namespace TarvoEngine
{
void Application::CallLogCallback(qv::Ref<System::String> logString, qv::Ref<System::String> stackTrace, LogType type,
                                  bool invokedOnMainThread)
{
    // Each field is read once: a handler may change them.
    if (invokedOnMainThread)
        qv::InvokeIfAny(S().mainThreadLogHandler, logString, stackTrace, type);
    // Runs for both values of the flag, so a main-thread message reaches both handlers.
    qv::InvokeIfAny(S().threadedLogHandler, logString, stackTrace, type);
}
} // namespace TarvoEngine

// The forwarding methods generated from Application.api.
#include "Managed/TarvoEngine/Application.api.inc"
