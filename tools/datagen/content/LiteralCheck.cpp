#include "tools/datagen/content/LiteralCheck.h"

#include "Game/Scripts/GameProgress.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace LiteralCheck
{
bool EachNamedOnce(const std::vector<ObjectRename::Literal>& table, const std::vector<std::string>& objects,
                   const std::vector<std::string>& clips, std::string& error)
{
    for (const ObjectRename::Literal& l : table)
    {
        const bool object = std::strcmp(l.role, "object") == 0;
        if (!object && std::strcmp(l.role, "clip") != 0)
            continue;
        const std::vector<std::string>& named = object ? objects : clips;
        const auto count = std::count(named.begin(), named.end(), l.text);
        if (count == 1 || (!object && count > 1))
            continue;
        error = count == 0 ? std::string("no ") + (object ? "object" : "clip") + " is named " + l.text
                           : std::string("two objects are named ") + l.text;
        return false;
    }
    return true;
}

bool DistinctCheckpoints(const std::vector<ObjectRename::Literal>& table, std::string& error)
{
    std::map<int32_t, std::string> seen;
    for (const ObjectRename::Literal& l : table)
    {
        if (std::strcmp(l.role, "checkpoint") != 0)
            continue;
        const int32_t id = Game::GameProgress::CheckpointId(System::String::FromUtf8(l.text));
        auto [at, added] = seen.emplace(id, l.text);
        if (added || at->second == l.text)
            continue;
        error = "the checkpoints " + at->second + " and " + l.text + " have one hash (" + std::to_string(id) + ")";
        return false;
    }
    return true;
}

std::string SameHashName(const std::string& name)
{
    // h * 31 + u over the units: one more in the last but one and 31 fewer in the last keep h.
    std::string twin = name;
    if (twin.size() >= 2 && static_cast<unsigned char>(twin.back()) >= 31 + 32)
    {
        twin[twin.size() - 2] = static_cast<char>(twin[twin.size() - 2] + 1);
        twin.back() = static_cast<char>(twin.back() - 31);
    }
    return twin;
}
} // namespace LiteralCheck
