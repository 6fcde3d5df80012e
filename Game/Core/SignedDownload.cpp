#include "Game/Core/SignedDownload.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::SignedDownloadCallback, "", "Callback", Game::SignedDownload)
QV_DEFINE_TYPE(Game::SignedDownload, "", "SignedDownload") {}

namespace Game
{
void SignedDownload::Start(qv::Ref<System::String> address, qv::Ref<System::String>, qv::Ref<Callback> done)
{
    ++S().s_RequestCount;
    const bool https = !address.IsNull() && address->ToUtf8().rfind("https://", 0) == 0;
    if (!https)
        TarvoEngine::Debug::LogError(System::String::Concat(GraphRuntimeLiterals::DownloadRefused(),
                                                            address.IsNull() ? System::String::Empty() : address));
    // No fetch yet: every request ends without a download.
    if (!done.IsNull())
        done->Invoke(nullptr);
}
} // namespace Game
