#pragma once
// The application and text assets as scripts see them: quitting, the play state, the platform,
// screenshots, folders, URLs, the frame rate, the language, the level-loading forms over the scene
// manager, and the two handlers the engine calls by name (low memory, log messages). Natives in
// Runtime/Bindings/ApplicationBindings.cpp.
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Managed/TarvoEngine/YieldInstructions.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine
{
// The device language; Unknown when the platform names none or none of these.
enum class SystemLanguage : int32_t
{
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};

class Application;
class TextAsset;
} // namespace TarvoEngine

QV_ENUM(TarvoEngine::SystemLanguage, "TarvoEngine", "SystemLanguage")

// The members of the classes below, from Application.api.
#include "Managed/TarvoEngine/Application.api.h"

namespace TarvoEngine
{
class Application : public System::Object
{
    QV_CLASS(Application, System::Object)
  public:
    class LowMemoryAction : public qv::DelegateOf<void()>
    {
        QV_DELEGATE(LowMemoryAction, void())
    };
    class LogMessageAction : public qv::DelegateOf<void(qv::Ref<System::String>, qv::Ref<System::String>, LogType)>
    {
        QV_DELEGATE(LogMessageAction, void(qv::Ref<System::String>, qv::Ref<System::String>, LogType))
    };
    QV_API_TarvoEngine_Application
        // Called by the engine by name, on the thread that logged: the main-thread handler only when
        // that is the main thread, then the threaded one.
        static void
        CallLogCallback(qv::Ref<System::String> logString, qv::Ref<System::String> stackTrace, LogType type,
                        bool invokedOnMainThread);
};

// A text or byte asset.
class TextAsset : public Object
{
    QV_CLASS(TextAsset, Object)
  public:
    TextAsset() = default;
    QV_API_TarvoEngine_TextAsset
};
} // namespace TarvoEngine
