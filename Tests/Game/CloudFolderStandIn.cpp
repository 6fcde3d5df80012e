/*
 * Answers the cloud plugin's calls from two local folders and from the lists a CloudFolderStandIn
 * holds, so tests can set up downloads, updates and conflicts by filling those lists. The
 * constructor puts its own entry points in place of the current ones and resets CloudSave, and the
 * destructor undoes both. The entry points reach the object through one global pointer, so only
 * one can be in use at a time.
 */
#include "Tests/Game/CloudFolderStandIn.h"

#include "Game/Core/Cloud/CloudSave.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace GameTest
{
namespace
{
// Not owned. The entry points are lambdas without captures and use this pointer unchecked, so it
// must be set for as long as they are installed.
CloudFolderStandIn* g_Folder = nullptr;

// The result comes from malloc, so whoever receives it has to release it with free. The extra byte
// carries the terminator.
char* CopyText(const std::string& s)
{
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// Puts the length in front, so "phone" becomes "5|phone" and records can follow each other without
// a separator.
std::string Field(const std::string& s)
{
    // The records count UTF-16 units; the tests' texts are ASCII.
    return std::to_string(s.size()) + "|" + s;
}

// Uses the error code overload, so a missing source gives false and not an exception. An existing
// target is overwritten.
bool CopyFile(const std::string& from, const std::string& to)
{
    std::error_code e;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, e);
    return !e;
}

std::string NameOf(const char* path)
{
    return std::filesystem::path(path).filename().string();
}

CloudPluginEntryPoints FolderEntryPoints()
{
    CloudPluginEntryPoints e{};
    e.isAvailable = []() -> uint8_t { return g_Folder->available; };
    e.getDocumentsPath = []() { return CopyText(g_Folder->folder); };
    // The source file stays where it is, and the move is counted even if the copy fails.
    e.moveFileToCloud = [](const char* path)
    {
        std::lock_guard<std::mutex> hold(g_Folder->lock);
        ++g_Folder->moves;
        CopyFile(path, g_Folder->PathOf(NameOf(path)));
    };
    e.moveFileToTempDirectory = [](const char* path) -> char*
    {
        std::lock_guard<std::mutex> hold(g_Folder->lock);
        // The running number keeps copies of the same file apart: 1-save.dat, then 2-save.dat.
        const std::string copy = g_Folder->temporary + "/" + std::to_string(++g_Folder->copies) + "-" + NameOf(path);
        return CopyFile(path, copy) ? CopyText(copy) : nullptr;
    };
    e.deleteFile = [](const char* path) { std::filesystem::remove(path); };
    e.isFileDownloaded = [](const char* path) -> uint8_t
    { return std::filesystem::exists(path) && g_Folder->notDownloaded.count(path) == 0; };
    e.isFileDownloading = [](const char* path) -> uint8_t { return g_Folder->downloading.count(path) != 0; };
    e.hasFileBeenUpdated = [](const char* path) -> uint8_t { return g_Folder->updated.count(path) != 0; };
    e.getUpdatedFileCount = []() -> int32_t { return int32_t(g_Folder->updated.size()); };
    e.hasConflict = [](const char* path) -> uint8_t
    {
        auto it = g_Folder->versions.find(path);
        return it != g_Folder->versions.end() && !it->second.empty();
    };
    e.getConflictVersions = [](const char* path) -> char*
    {
        // No entry gives null, while an entry with no versions gives an empty text. Otherwise each
        // version adds four fields.
        auto it = g_Folder->versions.find(path);
        if (it == g_Folder->versions.end())
            return nullptr;
        std::string text;
        for (const CloudFolderVersion& v : it->second)
            text += Field(v.device) + Field("2026-12-20 00:00:00") + Field(v.path) + Field(path);
        return CopyText(text);
    };
    e.resolveConflict = [](const char* filePath, const char* versionPath)
    {
        // Recorded before the early return, so a test sees the attempt even when the conflict is
        // set to stay.
        g_Folder->resolved.emplace_back(filePath, versionPath);
        if (g_Folder->conflictsStay)
            return;
        // Equal paths mean the current file wins, so nothing is copied and only the versions are
        // dropped.
        if (std::strcmp(filePath, versionPath) != 0)
            CopyFile(versionPath, filePath);
        g_Folder->versions.erase(filePath);
    };
    e.showSaveChangedAlert = [](const char*, const char*, const char*) { ++g_Folder->alertsShown; };
    e.isSaveChangedAlertDismissed = []() -> uint8_t { return g_Folder->alertDismissed; };
    e.resetDownloadPass = []() {};
    return e;
}
} // namespace

CloudFolderStandIn::CloudFolderStandIn(const std::string& cloudFolder, const std::string& temporaryFolder)
    : folder(cloudFolder), temporary(temporaryFolder), m_Previous(GetCloudPluginEntryPoints())
{
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(temporary);
    // Set before the entry points are installed and before Reset, as either could lead to a call
    // that uses it.
    g_Folder = this;
    SetCloudPluginEntryPoints(FolderEntryPoints());
    Game::CloudSave::Reset();
}

CloudFolderStandIn::~CloudFolderStandIn()
{
    // The earlier entry points return first and the pointer is cleared last, so none of these
    // functions is still installed when it becomes null.
    SetCloudPluginEntryPoints(m_Previous);
    Game::CloudSave::Reset();
    g_Folder = nullptr;
}

int CloudFolderStandIn::MoveCount() const
{
    // Takes the same lock as the move itself, so the count can be read while another thread is
    // saving.
    std::lock_guard<std::mutex> hold(lock);
    return moves;
}
} // namespace GameTest
