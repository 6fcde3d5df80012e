#include "Managed/TarvoEngine/Application.h"

QV_DEFINE_TYPE_FULL(TarvoEngine::Application, "TarvoEngine", "Application", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed | qv::kTypeAttrAbstract)
{
    t.Method<&TarvoEngine::Application::CallLogCallback>("CallLogCallback", qv::kMethodAttrPrivate);
}
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::Application::LowMemoryAction, "TarvoEngine", "LowMemoryCallback",
                          TarvoEngine::Application)
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::Application::LogMessageAction, "TarvoEngine", "LogCallback",
                          TarvoEngine::Application)
QV_DEFINE_TYPE(TarvoEngine::TextAsset, "TarvoEngine", "TextAsset") {}

QV_DEFINE_ENUM(TarvoEngine::SystemLanguage, "TarvoEngine", "SystemLanguage", qv::g_Int32Type,
               {{0, "Afrikaans"},
                {1, "Arabic"},
                {2, "Basque"},
                {3, "Belarusian"},
                {4, "Bulgarian"},
                {5, "Catalan"},
                {6, "Chinese"},
                {7, "Czech"},
                {8, "Danish"},
                {9, "Dutch"},
                {10, "English"},
                {11, "Estonian"},
                {12, "Faroese"},
                {13, "Finnish"},
                {14, "French"},
                {15, "German"},
                {16, "Greek"},
                {17, "Hebrew"},
                {18, "Hungarian"},
                {19, "Icelandic"},
                {20, "Indonesian"},
                {21, "Italian"},
                {22, "Japanese"},
                {23, "Korean"},
                {24, "Latvian"},
                {25, "Lithuanian"},
                {26, "Norwegian"},
                {27, "Polish"},
                {28, "Portuguese"},
                {29, "Romanian"},
                {30, "Russian"},
                {31, "SerboCroatian"},
                {32, "Slovak"},
                {33, "Slovenian"},
                {34, "Spanish"},
                {35, "Swedish"},
                {36, "Thai"},
                {37, "Turkish"},
                {38, "Ukrainian"},
                {39, "Vietnamese"},
                {40, "ChineseSimplified"},
                {41, "ChineseTraditional"},
                {42, "Unknown"}})

namespace TarvoEngine
{
void Application::CallLogCallback(qv::Ref<System::String> logString, qv::Ref<System::String> stackTrace, LogType type,
                                  bool invokedOnMainThread)
{
    // Each field is read once: a handler may change them.
    if (invokedOnMainThread)
        qv::InvokeIfAny(S().mainThreadLogHandler, logString, stackTrace, type);
    qv::InvokeIfAny(S().threadedLogHandler, logString, stackTrace, type);
}
} // namespace TarvoEngine

// The forwarding methods generated from Application.api.
#include "Managed/TarvoEngine/Application.api.inc"
