/*
 * Forwards cloud-save requests to the plugin when IsAvailable says yes, and otherwise gives a
 * fixed answer or does nothing. Paths and texts go out as System::String and results come back as
 * UTF-8. The availability answer and the Documents path are fetched on first need and used until
 * Reset drops them. IsCloudPath, and through it DeleteFile, rests on that stored path.
 */
#include "Game/Core/Cloud/CloudSave.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/TextManager.h"

#include <atomic>
#include <filesystem>
#include <mutex>

QV_DEFINE_TYPE(Game::CloudSave, "", "CloudSave") {}

namespace Game
{
namespace
{
// Cleared by Reset, so that the next GetCloudDocumentsPath asks the plugin again; the old string
// stays in place until then.
std::atomic<bool> g_PathFetched{false};
std::mutex g_PathMutex;
std::string g_DocumentsPath;

qv::Ref<System::String> CloudText(const std::string& s)
{
    return System::String::FromUtf8(s);
}

// Gives the form IsCloudPath compares: "/a/./b/../c/" becomes "/a/c". The work is on the text
// alone and never looks at the disk. An empty or relative path gives an empty string.
std::string NormalisedCloudPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return std::string();
    std::string out = std::filesystem::path(path).lexically_normal().string();
    // The size test keeps a bare "/" from being emptied.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string CloudUtf8Of16(const std::u16string& text)
{
    return System::String::FromUtf16(text)->ToUtf8();
}
} // namespace

bool CloudSave::AskAvailability()
{
    // The answer is stored before the asked flag, so a thread that sees the flag set in
    // IsAvailable reads a filled answer.
    s_AvailableAnswer.store(Plugin_IsAvailable());
    s_AvailabilityAsked.store(true);
    return s_AvailableAnswer.load();
}

void CloudSave::Reset()
{
    s_AvailabilityAsked.store(false);
    g_PathFetched.store(false);
}

std::string CloudSave::GetCloudDocumentsPath()
{
    if (!IsAvailable())
        return std::string();
    // Held across the plugin call, so a second thread waits and then takes the stored string.
    std::lock_guard<std::mutex> lock(g_PathMutex);
    if (!g_PathFetched.load())
    {
        g_DocumentsPath = System::Utf8OrEmpty(Plugin_GetDocumentsPath());
        g_PathFetched.store(true);
    }
    return g_DocumentsPath;
}

bool CloudSave::IsCloudPath(const std::string& path)
{
    const std::string root = NormalisedCloudPath(GetCloudDocumentsPath());
    const std::string p = NormalisedCloudPath(path);
    // The path must be longer than the root, so the Documents folder itself does not count and
    // DeleteFile leaves it alone. It also keeps the index below in range.
    if (root.empty() || p.size() <= root.size() || p.compare(0, root.size(), root) != 0)
        return false;
    // With root "/a/docs", "/a/docs/x" passes while "/a/docs2/x" fails, since '2' follows the
    // shared prefix.
    return p[root.size()] == '/';
}

bool CloudSave::IsFileDownloaded(const std::string& path)
{
    return IsAvailable() && Plugin_IsFileDownloaded(CloudText(path));
}

bool CloudSave::IsFileDownloading(const std::string& path)
{
    return IsAvailable() && Plugin_IsFileDownloading(CloudText(path));
}

bool CloudSave::HasFileBeenUpdated(const std::string& path)
{
    return IsAvailable() && Plugin_HasFileBeenUpdated(CloudText(path));
}

int32_t CloudSave::GetUpdatedFileCount()
{
    return IsAvailable() ? Plugin_GetUpdatedFileCount() : 0;
}

bool CloudSave::HasConflict(const std::string& path)
{
    return IsAvailable() && Plugin_HasConflict(CloudText(path));
}

bool CloudSave::ReadField(std::u16string_view& text, std::u16string& field)
{
    const size_t bar = text.find(u'|');
    // Nine digits at most, so the sum below cannot overflow.
    if (bar == std::u16string_view::npos || bar == 0 || bar > 9)
        return false;
    size_t count = 0;
    for (size_t i = 0; i < bar; ++i)
    {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        count = count * 10 + static_cast<size_t>(text[i] - u'0');
    }
    // Compared with what is left after the bar; the bar lies inside the text, so the subtraction
    // cannot wrap.
    if (count > text.size() - bar - 1)
        return false;
    // Reached only after every check. "3|abc2|de" gives "abc" and leaves "2|de".
    field.assign(text.substr(bar + 1, count));
    text.remove_prefix(bar + 1 + count);
    return true;
}

std::optional<std::vector<CloudSaveVersion>> CloudSave::GetConflictVersions(const std::string& path)
{
    if (!IsAvailable())
        return std::nullopt;
    std::vector<CloudSaveVersion> versions;
    qv::Ref<System::String> text = Plugin_GetConflictVersions(CloudText(path));
    if (text.IsNull())
        return versions;
    std::u16string_view rest = text->View();
    while (!rest.empty())
    {
        std::u16string fields[4];
        bool ok = true;
        // After one failure the && skips the remaining reads, so a record is taken whole or not at
        // all.
        for (std::u16string& field : fields)
            ok = ok && ReadField(rest, field);
        if (!ok)
        {
            GameDebug::Warn(
                CloudText("CloudSave: malformed version text; " + std::to_string(versions.size()) + " records read"),
                nullptr);
            break;
        }
        // The fields fill CloudSaveVersion in its declaration order, so the struct and the
        // plugin's text must change together.
        versions.push_back(
            {CloudUtf8Of16(fields[0]), CloudUtf8Of16(fields[1]), CloudUtf8Of16(fields[2]), CloudUtf8Of16(fields[3])});
    }
    return versions;
}

void CloudSave::ResolveConflict(const CloudSaveVersion& version)
{
    if (IsAvailable())
        Plugin_ResolveConflict(CloudText(version.filePath), CloudText(version.versionPath));
}

void CloudSave::MoveFileToCloud(const std::string& localPath)
{
    if (IsAvailable())
        Plugin_MoveFileToCloud(CloudText(localPath));
}

std::string CloudSave::MoveFileToTempDirectory(const std::string& cloudPath)
{
    return IsAvailable() ? System::Utf8OrEmpty(Plugin_MoveFileToTempDirectory(CloudText(cloudPath))) : std::string();
}

void CloudSave::DeleteFile(const std::string& path)
{
    if (IsAvailable() && IsCloudPath(path))
        Plugin_DeleteFile(CloudText(path));
}

bool CloudSave::ShowSaveChangedAlert(const std::string& titleKey, const std::string& messageKey,
                                     const std::string& buttonKey)
{
    if (!IsAvailable())
        return false;
    qv::Ref<System::String> title = TextManager::Localize(CloudText(titleKey));
    qv::Ref<System::String> message = TextManager::Localize(CloudText(messageKey));
    qv::Ref<System::String> button = TextManager::Localize(CloudText(buttonKey));
    Plugin_ShowSaveChangedAlert(title, message, button);
    return true;
}

bool CloudSave::IsSaveChangedAlertDismissed()
{
    // Unavailable counts as dismissed: ShowSaveChangedAlert showed nothing then, and a caller that
    // waits must not hang.
    return !IsAvailable() || Plugin_IsSaveChangedAlertDismissed();
}

void CloudSave::ResetDownloadPass()
{
    if (IsAvailable())
        Plugin_ResetDownloadPass();
}
} // namespace Game

#include "Game/Core/Cloud/CloudSave.api.inc"
