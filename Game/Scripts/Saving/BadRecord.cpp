#include "Game/Scripts/Saving/BadRecord.h"

#include "Managed/TarvoEngine/Debug.h"

namespace Game
{
void ReportBadRecord(SaveableBehaviour* saver, qv::Ref<System::String> what)
{
    std::string text = ClassNameOf(qv::Ref<System::Object>(saver))->ToUtf8();
    text += ": the saved record of ";
    text += saver->GetKey()->ToUtf8();
    text += " ";
    text += what->ToUtf8();
    TarvoEngine::Debug::LogError(System::String::FromUtf8(text), qv::Ref<TarvoEngine::Object>(saver));
}
} // namespace Game
