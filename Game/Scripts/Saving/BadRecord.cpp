/*
 * Joins the saver's class name, its key and the caller's reason into one line and logs it; the
 * saver itself is not changed.
 */
#include "Game/Scripts/Saving/BadRecord.h"

#include "Managed/TarvoEngine/Debug.h"

namespace Game
{
void ReportBadRecord(const qv::Ref<SaveableBehaviour>& saver, qv::Ref<System::String> what)
{
    std::string text = ClassNameOf(saver)->ToUtf8();
    text += ": the saved record of ";
    text += saver->GetKey()->ToUtf8();
    text += " ";
    text += what->ToUtf8();
    TarvoEngine::Debug::LogError(System::String::FromUtf8(text), saver);
}
} // namespace Game
