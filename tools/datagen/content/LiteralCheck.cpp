#include "tools/datagen/content/LiteralCheck.h"

#include <algorithm>
#include <cstring>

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
} // namespace LiteralCheck
