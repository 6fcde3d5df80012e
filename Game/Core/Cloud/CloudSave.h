#pragma once
// Cloud saving as game code reaches it: caches whether the cloud is available and where its
// Documents folder is, guards every plugin call with that answer, and reads the plugin's
// length-prefixed version text into records. The plugin (Classes/Plugins/CloudPlugin.h) is reached
// through internal calls (CloudSave.api). The cache is atomic (and the path under a lock): the saver's
// write thread calls MoveFileToCloud while the main thread asks the rest.
#include "Platform/Qorvex/Object.h"
#include "Platform/Qorvex/String.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace Game
{
class CloudSave;
} // namespace Game
#include "Game/Core/Cloud/CloudSave.api.h"

namespace Game
{
struct CloudSaveVersion
{
    std::string savingComputerName;
    std::string modificationDate;
    std::string versionPath;
    std::string filePath;
};

class CloudSave final : public System::Object
{
    QV_CLASS(CloudSave, System::Object)
    QV_API_Game_CloudSave public :
        // The plugin is asked once, then again only after Reset. Inline: the game progress asks it
        // every frame.
        static bool
        IsAvailable()
    {
        return s_AvailabilityAsked.load() ? s_AvailableAnswer.load() : AskAvailability();
    }
    static void Reset();
    // Empty while unavailable.
    static std::string GetCloudDocumentsPath();
    // The save manager's name for the cloud folder.
    static std::string GetCloudPath() { return GetCloudDocumentsPath(); }
    // A prefix test on normalised paths: true for a path inside the cloud Documents folder.
    static bool IsCloudPath(const std::string& path);
    static bool IsFileDownloaded(const std::string& path);
    static bool IsFileDownloading(const std::string& path);
    static bool HasFileBeenUpdated(const std::string& path);
    static int32_t GetUpdatedFileCount();
    static bool HasConflict(const std::string& path);
    // Null (nullopt) while unavailable; otherwise the records (empty when there are none). Malformed
    // text logs a warning and answers the records read before it.
    static std::optional<std::vector<CloudSaveVersion>> GetConflictVersions(const std::string& path);
    static void ResolveConflict(const CloudSaveVersion& version);
    static void MoveFileToCloud(const std::string& localPath);
    // Empty while unavailable or when the plugin had no copy.
    static std::string MoveFileToTempDirectory(const std::string& cloudPath);
    // Only a cloud path is deleted.
    static void DeleteFile(const std::string& path);
    // Looks the keys up with the text manager; false while unavailable.
    static bool ShowSaveChangedAlert(const std::string& titleKey, const std::string& messageKey,
                                     const std::string& buttonKey);
    static bool IsSaveChangedAlertDismissed();
    static void ResetDownloadPass();
    // One "%i|" field (count in UTF-16 units) off the front of `text`; false (text untouched) when
    // the count is not a number, negative, or runs past the text.
    static bool ReadField(std::u16string_view& text, std::u16string& field);
    // The set-up the save manager touches at wake.
    static void Touch() {}

  private:
    static bool AskAvailability();
    // The cached answer (the saver's write thread asks too).
    static inline std::atomic<bool> s_AvailabilityAsked{false};
    static inline std::atomic<bool> s_AvailableAnswer{false};
};
} // namespace Game
