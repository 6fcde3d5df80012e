#pragma once
// The cloud documents stand-in: the ubiquity container is a local folder (the cloud-folder setting,
// none by default: no container, the cloud is unavailable). A metadata query scans the container's
// "Documents" folder when the main loop polls it and posts gathering-finished once, then an update
// whenever the listing changed. Items are downloaded unless a test marks them otherwise. Coordinated
// reads and writes take one process lock. Conflict versions of "Documents/NAME" are the files of
// "Documents/.versions/NAME/" (each file's name is the saving computer's name), so tests can stage
// them. Paths are absolute; every name taken from outside is checked to stay one plain file name.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ubiquity
{
// The container folder in force: the override when set, else the setting's; empty: none.
std::string UbiquityContainerFolder();
// Replaces the container folder (the host at start-up, tests); an empty text means none, no value
// the setting's folder again.
void SetUbiquityContainerOverride(const std::optional<std::string>& folder);
std::optional<std::string> GetUbiquityContainerOverride();

// True for a plain file name: not empty, not "." or "..", no "/", no NUL, not a dot name
// (the stand-in's own ".versions" folder and hidden files are never documents).
bool IsPlainDocumentName(const std::string& name);
// The lexically normalised absolute form of `path`; empty when it is not absolute.
std::string NormalisePath(const std::string& path);
// True when `path`, normalised, lies strictly inside the folder `root` (normalised).
bool IsPathInside(const std::string& path, const std::string& root);
// Case-insensitive match of `name` against a pattern with "*" wildcards (LIKE[c]).
bool MatchesLikePattern(const std::string& name, const std::string& pattern);

struct MetadataItem
{
    std::string path; // the item's URL path
    std::string name; // its file name
    int64_t contentChangeNs = 0;
    bool downloaded = true;
    bool downloading = false;
};

// A query over the files of a folder whose names match a pattern.
class MetadataQuery
{
  public:
    enum Event
    {
        kGatheringFinished,
        kUpdate
    };
    using Observer = std::function<void(MetadataQuery& query, Event event)>;

    MetadataQuery(std::string folder, std::string pattern);
    ~MetadataQuery();
    void SetObserver(Observer observer) { m_Observer = std::move(observer); }
    // Start scans at once and posts gathering-finished; Stop ends the posts.
    void Start();
    void Stop();
    bool IsStarted() const { return m_Started; }
    // The main loop's tick: rescans and posts an update when the listing changed (also after
    // NoteLocalChange, which any thread may call). Nothing while stopped or while updates are disabled.
    void Poll();
    void NoteLocalChange() { m_Dirty = true; }
    void DisableUpdates() { m_UpdatesDisabled = true; }
    void EnableUpdates() { m_UpdatesDisabled = false; }
    // The results of the last scan, in name order.
    const std::vector<MetadataItem>& Results() const { return m_Results; }

  private:
    void Scan();

    std::string m_Folder;
    std::string m_Pattern;
    Observer m_Observer;
    std::vector<MetadataItem> m_Results;
    bool m_Started = false;
    bool m_UpdatesDisabled = false;
    // Noted from any thread (a save moved in from the writer thread).
    std::atomic<bool> m_Dirty{false};
};

// The queries that run (the main loop polls them all).
void PollMetadataQueries();

// Test switch: an item of that path reads as not downloaded (and not downloading) until a download
// is started for it.
void SetItemNotDownloaded(const std::string& path, bool notDownloaded);
void ClearItemDownloadMarks();
// Starts a download: the stand-in's files are local, so this clears the mark. False with `error`
// when no file exists at `path`.
bool StartDownloadingItem(const std::string& path, std::string& error);

// Moves the local file at `from` to `to` in the container (setUbiquitous). False with `error`.
bool SetUbiquitous(const std::string& from, const std::string& to, std::string& error);
// Replaces the item at `target` with the file at `with` (the file at `with` is moved). False with
// `error`.
bool ReplaceItem(const std::string& target, const std::string& with, std::string& error);

// Coordinated access: one process lock for every coordinated read and write.
std::recursive_mutex& FileCoordinationLock();

struct FileVersion
{
    std::string path;
    std::string savingComputerName;
    int64_t modificationNs = 0;
};
// The current version of the item at `path` (the file itself); false when there is none.
bool CurrentVersionOfItem(const std::string& path, const std::string& savingComputerName, FileVersion& out);
// Its unresolved conflict versions, in name order (none when the item's name is not plain).
std::vector<FileVersion> UnresolvedConflictVersions(const std::string& path);
// Removes every other version of the item (resolving them too). False with `error`.
bool RemoveOtherVersions(const std::string& path, std::string& error);
// Modification time of a file in ns; false when it cannot be read.
bool FileModificationNs(const std::string& path, int64_t& out);
} // namespace ubiquity
