#pragma once
// The cloud documents service in the least form: never available, so the save folder is the local
// folder and every cloud step is skipped. Its own issue adds the local-folder container.
#include <string>

namespace Game
{
class CloudSave
{
  public:
    static bool IsAvailable() { return false; }
    // The container folder; empty while unavailable.
    static std::string GetCloudPath() { return std::string(); }
    // True when `path` lies in the container.
    static bool IsCloudPath(const std::string& path);
    // The one-time set-up the save manager touches at wake.
    static void Touch() {}
};
} // namespace Game
