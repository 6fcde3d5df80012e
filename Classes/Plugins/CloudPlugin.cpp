/*
 * Keeps save files in step between the local Documents folder and a cloud container, and offers
 * this to scripts through C functions. Shell notifications start it: initialisation finds the
 * container and starts a metadata query, whose observer runs a sync pass over the results. Each
 * pass rebuilds the download lists, notes changed names and, the first time, pushes local saves to
 * the cloud. File operations called by scripts update the same lists, so one recursive lock guards
 * the shared state. Safety copies and set-aside local files are marked by name suffixes, and are
 * put back when the cloud is unavailable or lost.
 */
#include "Classes/Plugins/CloudPlugin.h"

#include "Classes/Shell/DeviceInfo.h"
#include "Classes/Shell/LifecycleListeners.h"
#include "Platform/Ubiquity/Ubiquity.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
const char* const kSaveSuffixPattern = "*.save";
// Safety copy made before a save goes to the cloud: "slot1.save" is copied to
// "slot1.save_cloudBackup" beside it.
const char* const kBackupSuffix = "_cloudBackup";
// Marks a local save whose name the cloud already had: "slot1.save" becomes "slot1.save_local" and
// then counts as one more version in a conflict.
const char* const kLocalSuffix = "_local";

// Guarded by PluginMutex. The download lists hold full cloud paths, while the updated names and
// the known dates are keyed by bare file name; mixing the two makes lookups fail silently.
struct PluginState
{
    std::string cloudDocumentsURL; // empty: unavailable
    // Null while the cloud is unavailable, which turns a sync pass into a no-op.
    std::unique_ptr<ubiquity::MetadataQuery> metadataQuery;
    std::string localDocumentsPath; // empty: unknown
    std::vector<std::string> downloadedFiles;
    std::vector<std::string> downloadingFiles;
    // Survives from pass to pass; a name leaves when HasFileBeenUpdated reports it, the file is
    // deleted or the plugin initialises again with a cloud.
    std::vector<std::string> updatedFileNames;
    // Last seen modification time in nanoseconds; a pass compares it with the query's time to
    // detect a change.
    std::map<std::string, int64_t> knownContentDates;
    // Set at the end of the first pass. Until then no file counts as downloaded and all count as
    // downloading.
    bool localFilesPushed = false;
    // Once set, passes start no further downloads until CloudPluginResetDownloadPass or a new
    // initialisation clears it.
    bool downloadPassDone = false;
    bool saveChangedAlertShowing = false;
    bool alertsByControlLines = false;
};

// Recursive because locked functions call each other: AnswerAlert, for one, calls
// alertViewClickedButtonAtIndex, which locks again. As a function-local static it is constructed
// on first use, whatever the order of static initialisation.
std::recursive_mutex& PluginMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}
// Never freed, so it stays usable while other statics are destroyed at exit. Callers hold
// PluginMutex.
PluginState& State()
{
    static PluginState* state = new PluginState();
    return *state;
}
// Separate from the plugin lock and not recursive; it is also taken by code that already holds the
// plugin lock.
std::mutex g_EnvironmentMutex;
CloudPluginEnvironment* g_Environment = nullptr;

// The attribute lets the compiler check the arguments against the format string.
void PluginLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PluginLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string FileNameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

// Looks at the entry itself without following a link, so a dangling link still counts as existing.
// An empty path or a failed query gives false.
bool Exists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(fs::symlink_status(path, ec));
}

void RemoveQuietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

bool CopyReplacing(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // copy_file without options fails on an existing target, so the old one goes first. If it
    // cannot be removed, the copy fails and the result is false.
    fs::remove(to, ec);
    return fs::copy_file(from, to, ec) && !ec;
}

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

void AddOnce(std::vector<std::string>& list, const std::string& value)
{
    if (!Contains(list, value))
        list.push_back(value);
}

void RemoveValue(std::vector<std::string>& list, const std::string& value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Recording the time of a file the plugin has just written keeps the next pass from reporting it
// as changed if the query shows the same time. If the time cannot be read, the old entry stays.
void StoreModificationDate(PluginState& s, const std::string& path)
{
    int64_t ns = 0;
    if (ubiquity::FileModificationNs(path, ns))
        s.knownContentDates[FileNameOf(path)] = ns;
}

// The plain file `path` names directly inside `folder`, normalised; empty when it names anything
// else (another folder, "..", a dot name, a relative path).
std::string ConfinedPath(const std::string& path, const std::string& folder)
{
    // An unknown folder confines nothing, so while the cloud is unavailable each cloud path is
    // refused here.
    if (folder.empty())
        return std::string();
    const std::string p = ubiquity::NormalisePath(path);
    if (p.empty() || !ubiquity::IsPathInside(p, folder))
        return std::string();
    // Being inside is not enough, the parent must be the folder itself: for "/docs",
    // "/docs/sub/a.save" is inside but its parent is "/docs/sub", so it is refused.
    const fs::path fp(p);
    if (fp.parent_path().string() != ubiquity::NormalisePath(folder) ||
        !ubiquity::IsPlainDocumentName(fp.filename().string()))
        return std::string();
    return p;
}

// The local entries matching the pattern, in name order.
std::vector<std::string> LocalEntriesMatching(const std::string& folder, const std::string& pattern)
{
    // Names are gathered before the caller renames anything, so the directory does not change
    // under the iterator. A folder that cannot be opened gives an empty list.
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (ubiquity::IsPlainDocumentName(name) && ubiquity::MatchesLikePattern(name, pattern))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Empty means the cloud is unavailable: no container is configured or its folder does not exist.
// The "Documents" folder inside need not exist yet, as InitialiseLocked creates it.
std::string ContainerDocumentsURL()
{
    const std::string container = ubiquity::UbiquityContainerFolder();
    if (container.empty())
        return std::string();
    std::error_code ec;
    if (!fs::is_directory(container, ec))
        return std::string();
    const std::string normal = ubiquity::NormalisePath(fs::absolute(container, ec).string());
    return normal.empty() ? std::string() : normal + "/Documents";
}

// Cuts nanoseconds to whole seconds and prints UTC: 1500000000 gives "1970-01-01 00:00:01". Empty
// when the conversion fails.
std::string FormatDate(int64_t ns)
{
    const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
    std::tm tm{};
    char text[64] = {};
    if (gmtime_r(&seconds, &tm) == nullptr || std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &tm) == 0)
        return std::string();
    return text;
}

// The length prefix lets a field contain "|" itself: "abc" is written as "3|abc". The count is in
// UTF-16 units, not bytes, so a reader must not skip ahead by bytes.
void AppendField(std::string& out, const std::string& field)
{
    char count[24];
    std::snprintf(count, sizeof(count), "%zu|", Utf16Length(field));
    out += count;
    out += field;
}

void StopQuery(PluginState& s)
{
    if (s.metadataQuery)
        s.metadataQuery->Stop();
    s.metadataQuery.reset();
}

// Called with the plugin lock held.
void RunSyncPass(PluginState& s)
{
    ubiquity::MetadataQuery* query = s.metadataQuery.get();
    if (query == nullptr)
        return;
    // The results are held by reference through the whole pass, so updates stay off until
    // EnableUpdates at the end. An early return in between would leave the query disabled.
    query->DisableUpdates();
    const auto& results = query->Results();
    PluginLog("iCloudPlugin MetadataQueryDidUpdateNotification resultCount: %u", static_cast<unsigned>(results.size()));
    // Rebuilt from the results on each pass, so an entry added by a file operation lasts beyond
    // the next pass only if the query confirms it.
    s.downloadedFiles.clear();
    s.downloadingFiles.clear();

    // Known files missing from the results. They are collected first, because erasing from the map
    // inside its own range loop would invalidate the iterator.
    std::vector<std::string> vanished;
    for (const auto& [name, date] : s.knownContentDates)
    {
        (void)date;
        const bool present = std::any_of(results.begin(), results.end(),
                                         [&](const ubiquity::MetadataItem& item) { return item.name == name; });
        if (!present)
            vanished.push_back(name);
    }
    for (const std::string& name : vanished)
    {
        // A deletion in the cloud is reported as an update too; the date is then forgotten, so it
        // is reported once.
        AddOnce(s.updatedFileNames, name);
        s.knownContentDates.erase(name);
    }

    for (const ubiquity::MetadataItem& item : results)
    {
        // A new name or a different time is an update. With 100 stored, a result of 100 adds
        // nothing, while 200 adds the name once and becomes the stored time.
        auto known = s.knownContentDates.find(item.name);
        if ((known == s.knownContentDates.end() || known->second != item.contentChangeNs) &&
            !Contains(s.updatedFileNames, item.name))
        {
            PluginLog("File modified %s", item.name.c_str());
            s.updatedFileNames.push_back(item.name);
        }
        s.knownContentDates[item.name] = item.contentChangeNs;
        // An item lands in at most one list. One that is neither here nor on its way is requested
        // while the download pass is still open; a request that fails leaves it in neither list.
        if (item.downloaded)
            s.downloadedFiles.push_back(item.path);
        else if (item.downloading)
            s.downloadingFiles.push_back(item.path);
        else if (!s.downloadPassDone)
        {
            PluginLog("iCloudPlugin Start downloading: %s", item.name.c_str());
            std::string error;
            if (ubiquity::StartDownloadingItem(item.path, error))
                s.downloadingFiles.push_back(item.path);
            else
                PluginLog("iCloudPlugin Error occurred starting download of %s from iCloud: %s\n", item.name.c_str(),
                          error.c_str());
        }
    }

    // Runs once per initialisation, after the loop above has filled the lists that decide whether
    // the cloud already has a name.
    if (!s.localDocumentsPath.empty() && !s.localFilesPushed)
    {
        for (const std::string& name : LocalEntriesMatching(s.localDocumentsPath, kSaveSuffixPattern))
        {
            const std::string local = s.localDocumentsPath + "/" + name;
            const std::string cloud = s.cloudDocumentsURL + "/" + name;
            std::error_code ec;
            // The cloud has this name already, so the local save is set aside as "_local" rather
            // than overwriting it, and the player can choose between them later.
            if (Contains(s.downloadingFiles, cloud) || Contains(s.downloadedFiles, cloud))
            {
                fs::rename(local, local + kLocalSuffix, ec);
                continue;
            }
            int64_t ns = 0;
            if (ubiquity::FileModificationNs(local, ns))
                s.knownContentDates[name] = ns;
            s.downloadedFiles.push_back(cloud);
            s.updatedFileNames.push_back(name);
            // The copy has to come before SetUbiquitous, which takes the local file away.
            CopyReplacing(local, local + kBackupSuffix);
            std::string error;
            ubiquity::SetUbiquitous(local, cloud, error);
        }
    }
    // Set even when no local folder is known; otherwise IsFileDownloading would stay true for
    // every path.
    s.localFilesPushed = true;
    s.downloadPassDone = true;
    if (s.downloadingFiles.empty())
        PluginLog("iCloudPlugin All files downloaded");
    query->EnableUpdates();
}

// The caller holds the plugin lock. With a container it resets the sync state and starts a new
// query; without one it restores saves from their safety copies.
void InitialiseLocked(PluginState& s)
{
    const std::string local = GetCloudPluginEnvironment().localDocuments;
    if (!local.empty())
        s.localDocumentsPath = ubiquity::NormalisePath(local);
    PluginLog("iCloudPlugin localDocumentsDirectory is: %s", s.localDocumentsPath.c_str());
    const std::string url = ContainerDocumentsURL();
    if (!url.empty())
    {
        PluginLog("iCloudPlugin iCloudURL is: %s", url.c_str());
        std::error_code ec;
        fs::create_directories(url, ec);
        // The old query is stopped before the lists it feeds are cleared.
        StopQuery(s);
        s.cloudDocumentsURL = url;
        s.downloadedFiles.clear();
        s.downloadingFiles.clear();
        s.knownContentDates.clear();
        s.updatedFileNames.clear();
        // Clearing both flags makes the next pass push local saves and request downloads again.
        s.localFilesPushed = false;
        s.downloadPassDone = false;
        s.metadataQuery = std::make_unique<ubiquity::MetadataQuery>(url, kSaveSuffixPattern);
        // Set before Start, so results that arrive at once are not missed. The observer takes the
        // plugin lock itself, which works even on a thread that already holds it.
        s.metadataQuery->SetObserver([](ubiquity::MetadataQuery&, ubiquity::MetadataQuery::Event)
                                     { iCloudPlugin::MetadataQueryDidUpdateNotification(); });
        s.metadataQuery->Start();
        return;
    }
    PluginLog("iCloudPlugin iCloud is not available.\n");
    if (s.localDocumentsPath.empty())
        return;
    // Without the cloud, a save that was moved there may survive locally only as its safety copy,
    // "*.save_cloudBackup".
    const std::string pattern = std::string(kSaveSuffixPattern) + kBackupSuffix;
    for (const std::string& name : LocalEntriesMatching(s.localDocumentsPath, pattern))
    {
        const std::string backup = s.localDocumentsPath + "/" + name;
        PluginLog("Backup file found %s", backup.c_str());
        std::string target = backup;
        for (size_t at; (at = target.find(kBackupSuffix)) != std::string::npos;)
            target.erase(at, std::strlen(kBackupSuffix));
        // An existing save wins and its safety copy stays. Only a missing "slot1.save" is brought
        // back, by renaming "slot1.save_cloudBackup", which uses the copy up.
        if (!Exists(target))
        {
            PluginLog("Move backup file to %s", target.c_str());
            std::error_code ec;
            fs::rename(backup, target, ec);
        }
    }
}

// This and the two functions below adapt the notification centre's plain callback to the class;
// the context pointer is unused.
void LaunchObserver(void*, const ShellNotification& notification)
{
    iCloudPlugin::InitialiseiCloudAccess(notification);
}
void ForegroundObserver(void*, const ShellNotification& notification)
{
    iCloudPlugin::ApplicationWillEnterForeground(notification);
}
void ResignObserver(void*, const ShellNotification& notification)
{
    iCloudPlugin::ApplicationWillResignActive(notification);
}
// Only its address matters: it is the observer key in the notification centre.
int g_PluginObserver = 0;

// The class's load: runs once when the shell's code is loaded.
const bool g_PluginLoaded = (iCloudPlugin::load(), true);
} // namespace

// Counts lead bytes and skips continuation bytes (10xxxxxx). A lead byte from 0xF0 up starts a
// character that needs a surrogate pair, hence two units: characters of one, two and four bytes
// make 1 + 1 + 2 = 4 units out of 7 bytes. The input is taken to be valid UTF-8.
size_t Utf16Length(const std::string& utf8)
{
    size_t units = 0;
    for (unsigned char c : utf8)
    {
        if ((c & 0xC0) == 0x80)
            continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Filled from the device on the first call. The object is never replaced, only assigned to, so the
// reference stays valid.
const CloudPluginEnvironment& GetCloudPluginEnvironment()
{
    std::lock_guard<std::mutex> lock(g_EnvironmentMutex);
    if (g_Environment == nullptr)
    {
        g_Environment = new CloudPluginEnvironment();
        g_Environment->localDocuments = TarvoDocumentsPath().c_str();
        std::error_code ec;
        g_Environment->temporaryFolder = fs::temp_directory_path(ec).string();
        g_Environment->deviceName = TarvoDeviceName();
    }
    return *g_Environment;
}

void SetCloudPluginEnvironment(const CloudPluginEnvironment& environment)
{
    // Makes sure the object exists before it is assigned to. It must finish before the lock below,
    // because that mutex is not recursive.
    GetCloudPluginEnvironment();
    std::lock_guard<std::mutex> lock(g_EnvironmentMutex);
    *g_Environment = environment;
}

// Runs during static initialisation, so it may use only what already works before main.
void iCloudPlugin::load()
{
    (void)g_PluginLoaded;
    NotificationCenter& center = GetDefaultNotificationCenter();
    center.AddObserver(&g_PluginObserver, kDidFinishLaunchingNotification, &LaunchObserver);
    center.AddObserver(&g_PluginObserver, kWillEnterForegroundNotification, &ForegroundObserver);
    center.AddObserver(&g_PluginObserver, kWillResignActiveNotification, &ResignObserver);
}

void iCloudPlugin::ApplicationWillResignActive(const ShellNotification&) {}

void iCloudPlugin::InitialiseiCloudAccess(const ShellNotification&)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    InitialiseLocked(State());
}

// Compares the container now with the one in use. Available both times, it restarts only if the
// folder changed; newly available, it initialises; lost, it goes on to the clean-up below;
// unavailable both times, it does nothing.
void iCloudPlugin::ApplicationWillEnterForeground(const ShellNotification&)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    PluginState& s = State();
    const std::string url = ContainerDocumentsURL();
    if (!url.empty() && !s.cloudDocumentsURL.empty())
    {
        if (url != s.cloudDocumentsURL)
        {
            StopQuery(s);
            InitialiseLocked(s);
        }
        return;
    }
    if (!url.empty())
    {
        InitialiseLocked(s);
        return;
    }
    if (s.cloudDocumentsURL.empty())
        return;
    // The cloud was lost. With the address empty, later cloud operations are refused, and without
    // a query no pass runs.
    s.cloudDocumentsURL.clear();
    StopQuery(s);
    if (!s.localDocumentsPath.empty())
    {
        // Saves set aside for a conflict get their own names back: "slot1.save_local" becomes
        // "slot1.save", unless a file of that name exists.
        const std::string pattern = std::string(kSaveSuffixPattern) + kLocalSuffix;
        for (const std::string& name : LocalEntriesMatching(s.localDocumentsPath, pattern))
        {
            const std::string from = s.localDocumentsPath + "/" + name;
            const std::string to = from.substr(0, from.size() - std::strlen(kLocalSuffix));
            std::error_code ec;
            if (!Exists(to))
                fs::rename(from, to, ec);
        }
    }
    // Files that were read from the cloud are marked as updated, so a script that asks
    // HasFileBeenUpdated learns to load them again.
    for (const std::string& path : s.downloadedFiles)
        AddOnce(s.updatedFileNames, FileNameOf(path));
}

// The query's observer ends here; the lock makes a pass exclude file operations called from
// scripts.
void iCloudPlugin::MetadataQueryDidUpdateNotification()
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    RunSyncPass(State());
}

// Moves a save into the cloud, replacing a file of the same name. It first makes a safety copy,
// then updates the lists and dates, and last decides what happens to a local file that is still
// there.
void iCloudPlugin::MoveFileToCloud(const std::string& localPath)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    PluginState& s = State();
    PluginLog("iCloudPlugin MoveFileToCloud from: %s", localPath.c_str());
    if (s.cloudDocumentsURL.empty())
    {
        PluginLog("iCloudPlugin MoveFileToCloud: the cloud is not available, the file stays");
        return;
    }
    // Only a plain file directly in the local Documents folder may be moved; the path comes from
    // the caller.
    const std::string p = ConfinedPath(localPath, s.localDocumentsPath);
    if (p.empty())
    {
        PluginLog("iCloudPlugin MoveFileToCloud: refused, not a file of the local Documents folder: %s",
                  localPath.c_str());
        return;
    }
    const std::string d = s.cloudDocumentsURL + "/" + FileNameOf(p);
    PluginLog("iCloudPlugin MoveFileToCloud to: %s", d.c_str());
    if (!Exists(p))
    {
        PluginLog("Source file does not exist: %s", p.c_str());
        return;
    }
    const std::string backup = p + kBackupSuffix;
    // The result is not checked here; the size comparison at the end decides whether the copy can
    // stand in for the file.
    CopyReplacing(p, backup);
    std::string error;
    if (Exists(d))
    {
        PluginLog("iCloudPlugin Replacing existing file");
        // Taken after the plugin lock, as in the other functions that use both; the reverse order
        // could deadlock.
        std::lock_guard<std::recursive_mutex> coordinated(ubiquity::FileCoordinationLock());
        if (ubiquity::ReplaceItem(d, p, error))
        {
            // Keeps the path in one list only, so it does not count as downloaded and downloading
            // at once.
            AddOnce(s.downloadedFiles, d);
            RemoveValue(s.downloadingFiles, d);
        }
        else
            PluginLog("iCloudPlugin replaceItemAtURL error: %s", error.c_str());
    }
    else if (ubiquity::SetUbiquitous(p, d, error))
    {
        AddOnce(s.downloadedFiles, d);
        RemoveValue(s.downloadingFiles, d);
    }
    else
        PluginLog("iCloudPlugin setUbiqitous error: %s", error.c_str());
    StoreModificationDate(s, d);
    if (s.metadataQuery)
        s.metadataQuery->NoteLocalChange();
    // A file that is gone was moved, and nothing is left to do.
    if (!Exists(p))
        return;
    // The move failed: the local file goes only when its safety copy is verified.
    std::error_code sizeError, backupError;
    // Each size has its own error code because file_size returns the same value for any failure:
    // two failed calls would otherwise compare as equal. Contents are not compared.
    const auto size = fs::file_size(p, sizeError);
    const auto backupSize = fs::file_size(backup, backupError);
    if (!sizeError && !backupError && size == backupSize)
        RemoveQuietly(p);
    else
        PluginLog("iCloudPlugin MoveFileToCloud: no verified safety copy, the local file stays: %s", p.c_str());
}

// Copies rather than moves: the cloud file stays. Returns the path of the copy, or an empty string
// on any failure.
std::string iCloudPlugin::MoveFileToTempDirectory(const std::string& cloudPath)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    PluginState& s = State();
    PluginLog("iCloudPlugin MoveFileToTempDirectory from: %s", cloudPath.c_str());
    const std::string p = ConfinedPath(cloudPath, s.cloudDocumentsURL);
    if (p.empty() || !Exists(p))
    {
        PluginLog("iCloudPlugin MoveFileToTempDirectory: File does not exist");
        return std::string();
    }
    const std::string temporary = GetCloudPluginEnvironment().temporaryFolder;
    if (temporary.empty())
        return std::string();
    const std::string t = temporary + "/" + FileNameOf(p);
    std::lock_guard<std::recursive_mutex> coordinated(ubiquity::FileCoordinationLock());
    std::error_code ec;
    // Removing a file that does not exist sets no error, so an error here means a real obstacle.
    // Stopping then keeps an old copy from being taken for the new one.
    fs::remove(t, ec);
    if (ec || Exists(t))
    {
        PluginLog("iCloudPlugin MoveFileToTempDirectory error: a stale copy stays at %s", t.c_str());
        return std::string();
    }
    if (!fs::copy_file(p, t, ec) || ec)
    {
        PluginLog("iCloudPlugin MoveFileToTempDirectory error: %s", ec ? ec.message().c_str() : "copy failed");
        return std::string();
    }
    return t;
}

// Deletes the cloud file together with its local safety copy, and does the second even when the
// cloud file is already gone.
void iCloudPlugin::DeleteFile(const std::string& cloudPath)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    PluginState& s = State();
    PluginLog("iCloudPlugin DeleteFile from: %s", cloudPath.c_str());
    const std::string p = ConfinedPath(cloudPath, s.cloudDocumentsURL);
    if (p.empty())
        return;
    const std::string name = FileNameOf(p);
    if (Exists(p))
    {
        std::lock_guard<std::recursive_mutex> coordinated(ubiquity::FileCoordinationLock());
        RemoveQuietly(p);
        // With its date forgotten, the next pass does not see the name as vanished and so does not
        // report this deletion as an update.
        s.knownContentDates.erase(name);
        RemoveValue(s.updatedFileNames, name);
        RemoveValue(s.downloadedFiles, p);
    }
    if (!s.localDocumentsPath.empty())
    {
        // A safety copy left behind would bring the deleted save back at the next initialisation
        // without a cloud.
        const std::string backup = s.localDocumentsPath + "/" + name + kBackupSuffix;
        PluginLog("iCloudPlugin Create cloud backup %s", backup.c_str());
        RemoveQuietly(backup);
    }
}

std::string iCloudPlugin::GetCloudDocumentsPath()
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    return State().cloudDocumentsURL;
}

// Compares whole strings, so the path must be spelt as the query or MoveFileToCloud wrote it.
bool iCloudPlugin::IsFileDownloaded(const std::string& cloudPath)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    const PluginState& s = State();
    return s.localFilesPushed && Contains(s.downloadedFiles, cloudPath);
}

// True for any path until the first pass has finished, so a script that waits for downloads does
// not stop too early. Afterwards a file may be neither downloading nor downloaded.
bool iCloudPlugin::IsFileDownloading(const std::string& cloudPath)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    const PluginState& s = State();
    return !s.localFilesPushed || Contains(s.downloadingFiles, cloudPath);
}

// Puts the current version first and the unresolved conflicts after it. On false the list is
// empty, as it is cleared before the checks.
bool iCloudPlugin::GetFileConflictingVersions(const std::string& cloudPath, std::vector<CloudFileVersion>& out)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    const PluginState& s = State();
    out.clear();
    if (s.downloadedFiles.empty() || !Contains(s.downloadedFiles, cloudPath))
        return false;
    ubiquity::FileVersion current;
    if (!ubiquity::CurrentVersionOfItem(cloudPath, GetCloudPluginEnvironment().deviceName, current))
        return false;
    out.push_back({current.path, current.savingComputerName, current.modificationNs});
    for (const ubiquity::FileVersion& v : ubiquity::UnresolvedConflictVersions(cloudPath))
        out.push_back({v.path, v.savingComputerName, v.modificationNs});
    return true;
}

// Reading clears the mark, so each update is reported once. Only the file name counts, so a local
// and a cloud path to the same name share one mark.
bool iCloudPlugin::HasFileBeenUpdated(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    PluginState& s = State();
    const std::string name = FileNameOf(path);
    if (!Contains(s.updatedFileNames, name))
        return false;
    RemoveValue(s.updatedFileNames, name);
    return true;
}

// Shows no window: it logs the text and raises a flag, which MainLoopTick or AnswerAlert later
// clears.
void iCloudPlugin::DisplaySaveChangedAlert(const std::string& title, const std::string& message,
                                           const std::string& buttonText)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    PluginLog("Alert: %s | %s | [%s]", title.c_str(), message.c_str(), buttonText.c_str());
    State().saveChangedAlertShowing = true;
}

// The index is only logged; any button dismisses the alert.
void iCloudPlugin::alertViewClickedButtonAtIndex(int32_t buttonIndex)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    PluginLog("Alert answered with button %d", buttonIndex);
    State().saveChangedAlertShowing = false;
}

bool iCloudPlugin::SaveChangedAlertDismissed()
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    return !State().saveChangedAlertShowing;
}

// Finds the set-aside copy for a file by its name alone, so a cloud path works as well:
// ".../slot1.save" looks for "slot1.save_local" in the local folder. Empty when there is none.
std::string iCloudPlugin::GetLocalVersionOfFile(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    const PluginState& s = State();
    if (s.localDocumentsPath.empty())
        return std::string();
    const std::string name = FileNameOf(path);
    if (!ubiquity::IsPlainDocumentName(name))
        return std::string();
    const std::string local = s.localDocumentsPath + "/" + name + kLocalSuffix;
    return Exists(local) ? local : std::string();
}

void iCloudPlugin::MainLoopTick()
{
    // Called before the plugin lock is taken; a sync pass started from here locks for itself.
    ubiquity::PollMetadataQueries();
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    // An open alert is answered with button 0 on the next tick, unless control lines are to answer
    // it through AnswerAlert.
    if (State().saveChangedAlertShowing && !State().alertsByControlLines)
        alertViewClickedButtonAtIndex(0);
}

void iCloudPlugin::SetAlertsAnsweredByControlLines(bool byControlLines)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    State().alertsByControlLines = byControlLines;
}

// False when no alert is open, so the sender can tell that the answer had no effect.
bool iCloudPlugin::AnswerAlert(int32_t buttonIndex)
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    if (!State().saveChangedAlertShowing)
        return false;
    alertViewClickedButtonAtIndex(buttonIndex);
    return true;
}

void iCloudPlugin::ResetForTests()
{
    std::lock_guard<std::recursive_mutex> lock(PluginMutex());
    // The query is stopped before its state is replaced. The observers and the environment stay as
    // they are.
    StopQuery(State());
    State() = PluginState();
}

std::string PluginUtils::CharToNSString(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

char* PluginUtils::NSStringToCharCopy(const std::string* text)
{
    return text != nullptr ? MakeStringCopy(text->c_str()) : nullptr;
}

// Allocated with malloc, so the receiver must release it with free. Null for null text or when
// memory runs out.
char* PluginUtils::MakeStringCopy(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

namespace
{
// Turns an empty result into null, so a caller has one test for "nothing" and no empty string to
// release.
char* CopyOrNull(const std::string& text)
{
    return text.empty() ? nullptr : PluginUtils::NSStringToCharCopy(&text);
}
} // namespace

// The script-facing entry points. A null argument becomes an empty string, and returned text is a
// malloc copy that the receiver owns.
extern "C"
{
    uint8_t CloudPluginIsAvailable()
    {
        return !iCloudPlugin::GetCloudDocumentsPath().empty();
    }

    char* CloudPluginGetDocumentsPath()
    {
        return CopyOrNull(iCloudPlugin::GetCloudDocumentsPath());
    }

    void CloudPluginMoveFileToCloud(const char* path)
    {
        iCloudPlugin::MoveFileToCloud(PluginUtils::CharToNSString(path));
    }

    char* CloudPluginMoveFileToTempDirectory(const char* path)
    {
        return CopyOrNull(iCloudPlugin::MoveFileToTempDirectory(PluginUtils::CharToNSString(path)));
    }

    void CloudPluginDeleteFile(const char* path)
    {
        iCloudPlugin::DeleteFile(PluginUtils::CharToNSString(path));
    }

    uint8_t CloudPluginIsFileDownloaded(const char* path)
    {
        return iCloudPlugin::IsFileDownloaded(PluginUtils::CharToNSString(path));
    }

    uint8_t CloudPluginIsFileDownloading(const char* path)
    {
        return iCloudPlugin::IsFileDownloading(PluginUtils::CharToNSString(path));
    }

    uint8_t CloudPluginHasFileBeenUpdated(const char* path)
    {
        return iCloudPlugin::HasFileBeenUpdated(PluginUtils::CharToNSString(path));
    }

    // Falls as CloudPluginHasFileBeenUpdated consumes names.
    int32_t CloudPluginGetUpdatedFileCount()
    {
        std::lock_guard<std::recursive_mutex> lock(PluginMutex());
        return static_cast<int32_t>(State().updatedFileNames.size());
    }

    uint8_t CloudPluginHasConflict(const char* path)
    {
        const std::string p = PluginUtils::CharToNSString(path);
        std::vector<CloudFileVersion> versions;
        if (!iCloudPlugin::GetFileConflictingVersions(p, versions))
            return 0;
        // The list includes the current version, so a conflict needs at least two entries, or one
        // entry plus a set-aside local copy.
        if (versions.size() > 1)
            return 1;
        return versions.size() == 1 && !iCloudPlugin::GetLocalVersionOfFile(p).empty();
    }

    // Writes four length-prefixed fields per version: device name, date, version path, and the
    // path asked for. A version saved on "Pad" one second into 1970 starts with
    // "3|Pad19|1970-01-01 00:00:01". Null when the file has no readable current version.
    char* CloudPluginGetConflictVersions(const char* path)
    {
        const std::string p = PluginUtils::CharToNSString(path);
        std::vector<CloudFileVersion> versions;
        if (!iCloudPlugin::GetFileConflictingVersions(p, versions))
            return nullptr;
        std::string text;
        for (const CloudFileVersion& v : versions)
        {
            AppendField(text, v.savingComputerName);
            AppendField(text, FormatDate(v.modificationNs));
            AppendField(text, v.path);
            AppendField(text, p);
        }
        const std::string local = iCloudPlugin::GetLocalVersionOfFile(p);
        if (!local.empty())
        {
            int64_t ns = 0;
            // An unreadable time is replaced by the present one, scaled from seconds to
            // nanoseconds.
            if (!ubiquity::FileModificationNs(local, ns))
                ns = static_cast<int64_t>(std::time(nullptr)) * 1000000000;
            AppendField(text, GetCloudPluginEnvironment().deviceName);
            AppendField(text, FormatDate(ns));
            AppendField(text, local);
            AppendField(text, p);
        }
        return PluginUtils::NSStringToCharCopy(&text);
    }

    // Makes the chosen version the only one: checks the choice, puts it in place, removes the
    // other versions and the set-aside copy, then refreshes the safety copy and the stored date.
    void CloudPluginResolveConflict(const char* filePath, const char* versionPath)
    {
        std::lock_guard<std::recursive_mutex> lock(PluginMutex());
        PluginState& s = State();
        const std::string fu = ConfinedPath(PluginUtils::CharToNSString(filePath), s.cloudDocumentsURL);
        std::string cu = PluginUtils::CharToNSString(versionPath);
        std::vector<CloudFileVersion> versions;
        if (fu.empty() || !iCloudPlugin::GetFileConflictingVersions(fu, versions))
        {
            PluginLog("iCloudPlugin ResolveConflict: refused, not a cloud file with versions: %s",
                      PluginUtils::CharToNSString(filePath).c_str());
            return;
        }
        const std::string local = iCloudPlugin::GetLocalVersionOfFile(fu);
        // The choice must be exactly one of the listed versions or the set-aside copy, so no other
        // file can be copied into the cloud. On refusal no file has been touched.
        const bool chosenIsVersion =
            std::any_of(versions.begin(), versions.end(), [&](const CloudFileVersion& v) { return v.path == cu; });
        if (!chosenIsVersion && (local.empty() || cu != local))
        {
            PluginLog("iCloudPlugin ResolveConflict: refused, not a version of %s: %s", fu.c_str(), cu.c_str());
            return;
        }
        std::lock_guard<std::recursive_mutex> coordinated(ubiquity::FileCoordinationLock());
        std::string error;
        if (!local.empty() && cu == local)
        {
            if (!ubiquity::ReplaceItem(fu, cu, error))
                PluginLog("iCloudPlugin replaceItemAtURL error: %s", error.c_str());
            // The choice now counts as the current file, so the copy step below is skipped.
            cu = fu;
        }
        // Choosing the current version needs no copy, and copying a file onto itself would be an
        // error.
        if (cu != fu)
        {
            std::error_code ec;
            fs::copy_file(cu, fu, fs::copy_options::overwrite_existing, ec);
            if (ec)
                PluginLog("iCloudPlugin replaceItemAtURL error: %s", ec.message().c_str());
        }
        // Has to follow the copy, since the chosen version may be among those removed here.
        if (!ubiquity::RemoveOtherVersions(fu, error))
            PluginLog("iCloudPlugin removeOtherVersionsOfItemAtURL error: %s", error.c_str());
        // Looked up again because the replacement may have used it up. One left behind would keep
        // CloudPluginHasConflict true.
        const std::string leftLocal = iCloudPlugin::GetLocalVersionOfFile(fu);
        if (!leftLocal.empty())
            RemoveQuietly(leftLocal);
        if (!s.localDocumentsPath.empty())
        {
            const std::string backup = s.localDocumentsPath + "/" + FileNameOf(fu) + kBackupSuffix;
            PluginLog("iCloudPlugin Create cloud backup %s", backup.c_str());
            // Without this the safety copy would still hold the save from before the choice.
            CopyReplacing(fu, backup);
        }
        StoreModificationDate(s, fu);
    }

    void CloudPluginShowSaveChangedAlert(const char* title, const char* message, const char* buttonText)
    {
        iCloudPlugin::DisplaySaveChangedAlert(PluginUtils::CharToNSString(title), PluginUtils::CharToNSString(message),
                                              PluginUtils::CharToNSString(buttonText));
    }

    uint8_t CloudPluginIsSaveChangedAlertDismissed()
    {
        return iCloudPlugin::SaveChangedAlertDismissed();
    }

    // Lets the next pass request items that are neither downloaded nor downloading, such as files
    // new in the cloud. Local saves are not pushed again, as their flag stays set.
    void CloudPluginResetDownloadPass()
    {
        std::lock_guard<std::recursive_mutex> lock(PluginMutex());
        State().downloadPassDone = false;
    }
}
