#include "Game/Core/Cloud/CloudSave.h"

namespace Game
{
bool CloudSave::IsCloudPath(const std::string& path)
{
    const std::string root = GetCloudPath();
    return !root.empty() && path.compare(0, root.size(), root) == 0;
}
} // namespace Game
