#pragma once
// The cloud documents plugin's entry points over a plain folder, for the game suites: the folder is
// the cloud's Documents folder; a move to the cloud copies the local file in, reads go through a
// copy in a temporary folder, and the tests mark files not downloaded, downloading, updated or in
// conflict (versions are files of the test's choosing). Installed for the stand-in's lifetime.
#include "Game/Bindings/CloudBindings.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace GameTest
{
struct CloudFolderVersion
{
    std::string device;
    std::string path;
};

class CloudFolderStandIn
{
  public:
    // `folder` is made; `temporary` holds the read copies.
    CloudFolderStandIn(const std::string& folder, const std::string& temporary);
    ~CloudFolderStandIn();
    CloudFolderStandIn(const CloudFolderStandIn&) = delete;
    CloudFolderStandIn& operator=(const CloudFolderStandIn&) = delete;

    std::string PathOf(const std::string& name) const { return folder + "/" + name; }

    // What the tests set (main thread, before the code under test runs).
    bool available = true;
    std::set<std::string> notDownloaded, downloading, updated;
    std::map<std::string, std::vector<CloudFolderVersion>> versions;
    // A conflict that stays reported after it was resolved.
    bool conflictsStay = false;
    bool alertDismissed = false;

    // What the plugin saw (the move may come from the save manager's writer thread).
    int MoveCount() const;
    std::vector<std::pair<std::string, std::string>> resolved; // (file, version kept)
    int alertsShown = 0;

    std::string folder;
    std::string temporary;
    mutable std::mutex lock;
    int moves = 0;
    int copies = 0;

  private:
    CloudPluginEntryPoints m_Previous;
};
} // namespace GameTest
