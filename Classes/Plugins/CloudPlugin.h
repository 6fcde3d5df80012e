#pragma once
// The native half of cloud saving: mirrors the "*.save" files between the local Documents folder
// and the cloud container's Documents folder (Platform/Ubiquity), keeps the "_cloudBackup" safety
// copies and the "_local" set-aside copies, reports downloads and changes, lists and resolves
// conflicting versions and shows the save-changed alert. Class methods only, plus the C entry points
// the managed CloudSave reaches through the engine's cloud seam. One lock guards all of its state:
// the saver's write thread calls MoveFileToCloud while the main loop runs sync passes. Every path
// from outside is confined: a cloud path must name a plain file directly in the cloud Documents
// folder, a local one a plain file directly in the local Documents folder.
#include <cstdint>
#include <string>
#include <vector>

struct ShellNotification;

// Where the plugin looks (tests replace them); empty local Documents means unknown.
struct CloudPluginEnvironment
{
    std::string localDocuments;
    std::string temporaryFolder;
    std::string deviceName;
};
const CloudPluginEnvironment& GetCloudPluginEnvironment();
void SetCloudPluginEnvironment(const CloudPluginEnvironment& environment);

struct CloudFileVersion
{
    std::string path;
    std::string savingComputerName;
    int64_t modificationNs = 0;
};

class iCloudPlugin
{
  public:
    // Subscribes the launch, foreground and resign-active handlers to the shell's notification
    // centre (a static initialiser of the shell runs it).
    static void load();
    static void ApplicationWillResignActive(const ShellNotification& notification);
    static void ApplicationWillEnterForeground(const ShellNotification& notification);
    static void InitialiseiCloudAccess(const ShellNotification& notification);
    static void MetadataQueryDidUpdateNotification();

    static void MoveFileToCloud(const std::string& localPath);
    // Path of a readable temporary copy; empty when the file is missing or the copy failed.
    static std::string MoveFileToTempDirectory(const std::string& cloudPath);
    static void DeleteFile(const std::string& cloudPath);
    static std::string GetCloudDocumentsPath();
    static bool IsFileDownloaded(const std::string& cloudPath);
    static bool IsFileDownloading(const std::string& cloudPath);
    // The current version followed by the unresolved conflict versions; false for none.
    static bool GetFileConflictingVersions(const std::string& cloudPath, std::vector<CloudFileVersion>& out);
    static bool HasFileBeenUpdated(const std::string& path);
    static void DisplaySaveChangedAlert(const std::string& title, const std::string& message,
                                        const std::string& buttonText);
    static void alertViewClickedButtonAtIndex(int32_t buttonIndex);
    static bool SaveChangedAlertDismissed();
    // Local Documents / (name + "_local") when it exists; empty otherwise.
    static std::string GetLocalVersionOfFile(const std::string& path);

    // The shell's hooks: the main loop's tick (runs the metadata queries and, when alerts are not
    // answered by control lines, answers a showing alert with button 0) and the "alert N" line.
    static void MainLoopTick();
    static void SetAlertsAnsweredByControlLines(bool byControlLines);
    static bool AnswerAlert(int32_t buttonIndex);
    // Tests: forgets every state (stops the query) as at process start.
    static void ResetForTests();
};

class PluginUtils
{
  public:
    static std::string CharToNSString(const char* text);
    static char* NSStringToCharCopy(const std::string* text);
    static char* MakeStringCopy(const char* text);
};

// UTF-16 code units of UTF-8 text (the version records' counts).
size_t Utf16Length(const std::string& utf8);

extern "C"
{
    uint8_t CloudPluginIsAvailable();
    char* CloudPluginGetDocumentsPath();
    void CloudPluginMoveFileToCloud(const char* path);
    char* CloudPluginMoveFileToTempDirectory(const char* path);
    void CloudPluginDeleteFile(const char* path);
    uint8_t CloudPluginIsFileDownloaded(const char* path);
    uint8_t CloudPluginIsFileDownloading(const char* path);
    uint8_t CloudPluginHasFileBeenUpdated(const char* path);
    int32_t CloudPluginGetUpdatedFileCount();
    uint8_t CloudPluginHasConflict(const char* path);
    char* CloudPluginGetConflictVersions(const char* path);
    void CloudPluginResolveConflict(const char* filePath, const char* versionPath);
    void CloudPluginShowSaveChangedAlert(const char* title, const char* message, const char* buttonText);
    uint8_t CloudPluginIsSaveChangedAlertDismissed();
    void CloudPluginResetDownloadPass();
}
