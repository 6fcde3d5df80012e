/*
 * Treats a local folder as a cloud document container: queries list its matching files and report
 * changes, and helpers move, replace and version documents by plain file operations. A query's
 * Start scans the folder and signals that gathering finished; later changes reach its observer
 * only through PollMetadataQueries, which has to be called repeatedly. Whether an item counts as
 * downloaded is just a mark held in memory, which scans read and StartDownloadingItem clears. One
 * mutex guards the override, the marks and the list of running queries, while a separate recursive
 * lock covers moves and replacements.
 */
#include "Platform/Ubiquity/Ubiquity.h"

#include "Platform/Settings/PlatformSettings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace ubiquity
{
namespace
{
// Not recursive, so it must not be held while calling an observer, Scan or any function here that
// takes it.
std::mutex& StateMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::optional<std::string> g_Override;
std::set<std::string>& NotDownloaded()
{
    static std::set<std::string> paths;
    return paths;
}
std::vector<MetadataQuery*>& RunningQueries()
{
    static std::vector<MetadataQuery*> queries;
    return queries;
}

// Counts from the file clock's own epoch, so the values serve for comparing with each other, not
// as calendar dates.
int64_t ToNs(fs::file_time_type time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// Matches the whole name, ignoring case. A '*' tries every tail of the name, the empty one
// included, against the rest of the pattern: for "save1.dat" and "*.DAT" the tail moves on to
// ".dat", which then matches letter by letter. The loop for '*' always returns, so the comparison
// below sees ordinary characters only.
bool LikeFrom(const char* n, const char* p)
{
    for (; *p != '\0'; ++p, ++n)
    {
        if (*p == '*')
        {
            for (const char* rest = n;; ++rest)
            {
                if (LikeFrom(rest, p + 1))
                    return true;
                if (*rest == '\0')
                    return false;
            }
        }
        if (*n == '\0' || std::tolower(static_cast<unsigned char>(*n)) != std::tolower(static_cast<unsigned char>(*p)))
            return false;
    }
    return *n == '\0';
}

// Conflict copies lie beside the document: "/c/a.dat" gives "/c/.versions/a.dat". The leading dot
// keeps that folder out of query results.
std::string VersionsFolderOf(const std::string& path)
{
    const fs::path p(path);
    return (p.parent_path() / ".versions" / p.filename()).string();
}
} // namespace

// An override holding an empty string still counts as set and is returned as it is; only nullopt
// falls back to the settings.
std::string UbiquityContainerFolder()
{
    std::lock_guard<std::mutex> lock(StateMutex());
    return g_Override ? *g_Override : GetPlatformSettings().cloudFolder;
}

void SetUbiquityContainerOverride(const std::optional<std::string>& folder)
{
    std::lock_guard<std::mutex> lock(StateMutex());
    g_Override = folder;
}

std::optional<std::string> GetUbiquityContainerOverride()
{
    std::lock_guard<std::mutex> lock(StateMutex());
    return g_Override;
}

// Refusing a leading dot also rules out "." and "..", so an accepted name cannot lead out of the
// folder it is joined to.
bool IsPlainDocumentName(const std::string& name)
{
    if (name.empty() || name[0] == '.')
        return false;
    for (char c : name)
        if (c == '/' || c == '\0' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// Works on the text alone, without resolving symbolic links: "/a/./b/../c/" becomes "/a/c". A
// relative path, or one with an embedded null, gives an empty string, which callers must take as
// refusal.
std::string NormalisePath(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return std::string();
    std::string out = fs::path(path).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool IsPathInside(const std::string& path, const std::string& root)
{
    const std::string p = NormalisePath(path);
    const std::string r = NormalisePath(root);
    if (p.empty() || r.empty() || p.size() <= r.size() || p.compare(0, r.size(), r) != 0)
        return false;
    // A shared prefix is not enough: "/a/bc" begins with "/a/b", but the character after the
    // prefix is 'c', not '/'. The root "/" already ends in the separator, so it needs its own
    // case. A path equal to the root was refused above.
    return r == "/" || p[r.size()] == '/';
}

bool MatchesLikePattern(const std::string& name, const std::string& pattern)
{
    return LikeFrom(name.c_str(), pattern.c_str());
}

MetadataQuery::MetadataQuery(std::string folder, std::string pattern)
    : m_Folder(std::move(folder)), m_Pattern(std::move(pattern))
{
}

MetadataQuery::~MetadataQuery()
{
    Stop();
}

void MetadataQuery::Start()
{
    if (m_Started)
        return;
    m_Started = true;
    {
        std::lock_guard<std::mutex> lock(StateMutex());
        RunningQueries().push_back(this);
    }
    Scan();
    // The first scan differs from the empty results before it and so sets the mark; left set, the
    // next Poll would report the same items again as an update.
    m_Dirty = false;
    if (m_Observer)
        m_Observer(*this, kGatheringFinished);
}

void MetadataQuery::Stop()
{
    if (!m_Started)
        return;
    m_Started = false;
    std::lock_guard<std::mutex> lock(StateMutex());
    auto& list = RunningQueries();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void MetadataQuery::Scan()
{
    std::vector<MetadataItem> items;
    std::error_code ec;
    // A folder that is missing or cannot be read ends the loop at once and gives no items instead
    // of throwing.
    for (fs::directory_iterator it(m_Folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (!IsPlainDocumentName(name) || !MatchesLikePattern(name, m_Pattern))
            continue;
        std::error_code fileError;
        if (!it->is_regular_file(fileError))
            continue;
        MetadataItem item;
        item.path = it->path().string();
        item.name = name;
        const auto time = fs::last_write_time(it->path(), fileError);
        item.contentChangeNs = fileError ? 0 : ToNs(time);
        {
            std::lock_guard<std::mutex> lock(StateMutex());
            // Marks are matched by exact path text, so a mark has to be spelt as the folder joined
            // with the file name.
            item.downloaded = NotDownloaded().count(item.path) == 0;
        }
        items.push_back(std::move(item));
    }
    // Directory order is unspecified; without sorting, the pairwise comparison below could see a
    // change where there is none.
    std::sort(items.begin(), items.end(), [](const MetadataItem& a, const MetadataItem& b) { return a.name < b.name; });
    // Sizes are compared first because std::equal would otherwise read past the end of a shorter
    // m_Results.
    const bool changed = items.size() != m_Results.size() ||
                         !std::equal(items.begin(), items.end(), m_Results.begin(),
                                     [](const MetadataItem& a, const MetadataItem& b) {
                                         return a.path == b.path && a.contentChangeNs == b.contentChangeNs &&
                                                a.downloaded == b.downloaded;
                                     });
    if (changed)
        m_Dirty = true;
    m_Results = std::move(items);
}

// While updates are disabled nothing is scanned and the old results stay, so changes made
// meanwhile show up in the first poll after enabling.
void MetadataQuery::Poll()
{
    if (!m_Started || m_UpdatesDisabled)
        return;
    Scan();
    if (!m_Dirty.exchange(false))
        return;
    if (m_Observer)
        m_Observer(*this, kUpdate);
}

void PollMetadataQueries()
{
    // Works on a copy so that the lock is free while observers run: one that calls Stop takes the
    // same lock and alters the list. A query started during this pass waits for the next.
    std::vector<MetadataQuery*> queries;
    {
        std::lock_guard<std::mutex> lock(StateMutex());
        queries = RunningQueries();
    }
    for (MetadataQuery* query : queries)
    {
        bool running;
        {
            std::lock_guard<std::mutex> lock(StateMutex());
            const auto& list = RunningQueries();
            running = std::find(list.begin(), list.end(), query) != list.end();
        }
        // An observer may stop another query; a stopped one is not touched.
        if (running)
            query->Poll();
    }
}

void SetItemNotDownloaded(const std::string& path, bool notDownloaded)
{
    std::lock_guard<std::mutex> lock(StateMutex());
    if (notDownloaded)
        NotDownloaded().insert(path);
    else
        NotDownloaded().erase(path);
}

void ClearItemDownloadMarks()
{
    std::lock_guard<std::mutex> lock(StateMutex());
    NotDownloaded().clear();
}

// Nothing is transferred: the file must already be on disk, and clearing its mark makes the next
// poll of a query listing it report an update.
bool StartDownloadingItem(const std::string& path, std::string& error)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
    {
        error = "no item at " + path;
        return false;
    }
    SetItemNotDownloaded(path, false);
    return true;
}

bool SetUbiquitous(const std::string& from, const std::string& to, std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(FileCoordinationLock());
    std::error_code ec;
    // Checked beforehand because a POSIX rename would silently replace an existing file.
    if (fs::exists(to, ec))
    {
        error = "an item exists at " + to;
        return false;
    }
    // Any failure of the rename leads to the copy, so with a missing source the error text comes
    // from the copy.
    fs::rename(from, to, ec);
    if (ec)
    {
        // Another file system: copy, then remove the source.
        std::error_code copyError;
        fs::copy_file(from, to, copyError);
        if (copyError)
        {
            error = copyError.message();
            return false;
        }
        fs::remove(from, copyError);
    }
    return true;
}

// Unlike SetUbiquitous, an existing target is expected and overwritten, and a missing one is
// simply created.
bool ReplaceItem(const std::string& target, const std::string& with, std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(FileCoordinationLock());
    std::error_code ec;
    fs::rename(with, target, ec);
    if (!ec)
        return true;
    fs::copy_file(with, target, fs::copy_options::overwrite_existing, ec);
    if (ec)
    {
        error = ec.message();
        return false;
    }
    fs::remove(with, ec);
    return true;
}

// Recursive so that a caller can hold it over several steps and still call SetUbiquitous or
// ReplaceItem on the same thread.
std::recursive_mutex& FileCoordinationLock()
{
    static std::recursive_mutex mutex;
    return mutex;
}

bool FileModificationNs(const std::string& path, int64_t& out)
{
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (ec)
        return false;
    out = ToNs(time);
    return true;
}

bool CurrentVersionOfItem(const std::string& path, const std::string& savingComputerName, FileVersion& out)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    out.path = path;
    out.savingComputerName = savingComputerName;
    // Set first because FileModificationNs leaves its output untouched on failure; an unreadable
    // time thus reads as 0.
    out.modificationNs = 0;
    FileModificationNs(path, out.modificationNs);
    return true;
}

// Each plain file in the document's versions folder is one conflict, and its file name is taken as
// the saving computer's name. Without such a folder the list is empty.
std::vector<FileVersion> UnresolvedConflictVersions(const std::string& path)
{
    std::vector<FileVersion> versions;
    if (!IsPlainDocumentName(fs::path(path).filename().string()))
        return versions;
    std::error_code ec;
    for (fs::directory_iterator it(VersionsFolderOf(path), ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        std::error_code fileError;
        if (!IsPlainDocumentName(name) || !it->is_regular_file(fileError))
            continue;
        FileVersion version;
        version.path = it->path().string();
        version.savingComputerName = name;
        FileModificationNs(version.path, version.modificationNs);
        versions.push_back(std::move(version));
    }
    std::sort(versions.begin(), versions.end(),
              [](const FileVersion& a, const FileVersion& b) { return a.path < b.path; });
    return versions;
}

bool RemoveOtherVersions(const std::string& path, std::string& error)
{
    // Needed before the recursive delete: "/c/" has an empty file name and would select the
    // versions of every document in the folder, and a name of ".." would lead to "/c" itself.
    if (!IsPlainDocumentName(fs::path(path).filename().string()))
    {
        error = "not a document: " + path;
        return false;
    }
    std::error_code ec;
    // Removing a folder that does not exist is no error, so a document without conflicts also
    // succeeds.
    fs::remove_all(VersionsFolderOf(path), ec);
    if (ec)
    {
        error = ec.message();
        return false;
    }
    return true;
}
} // namespace ubiquity
