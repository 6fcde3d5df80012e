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

class Application;
class TextAsset;
} // namespace TarvoEngine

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
