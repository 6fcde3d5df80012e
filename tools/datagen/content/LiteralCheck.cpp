/*
 * Checks the names that generated data carries: literals against lists of objects and clips,
 * checkpoint texts against each other by hash, and layers against those already merged. These
 * checks share no state; each stops at its first conflict, puts the reason in `error` and returns
 * false, and on success leaves `error` as it was. SameHashName works the other way round and makes
 * a second name that collides, so the checkpoint check can be seen to fail.
 */
#include "tools/datagen/content/LiteralCheck.h"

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
        // A clip may be listed more than once, so two clips of one name pass where two objects of
        // one name fail.
        if (count == 1 || (!object && count > 1))
            continue;
        error = count == 0 ? std::string("no ") + (object ? "object" : "clip") + " is named " + l.text
                           : std::string("two objects are named ") + l.text;
        return false;
    }
    return true;
}

bool DistinctCheckpoints(const std::vector<ObjectRename::Literal>& table, int32_t (*hash)(const std::string& name),
                         std::string& error)
{
    // A checkpoint as the message names it: its text and, where known, its graph.
    auto named = [](const ObjectRename::Literal& l)
    { return std::string(l.text) + (l.graph != nullptr ? std::string(" (") + l.graph + ")" : std::string()); };
    std::map<int32_t, const ObjectRename::Literal*> seen;
    for (const ObjectRename::Literal& l : table)
    {
        if (std::strcmp(l.role, "checkpoint") != 0)
            continue;
        const int32_t id = hash(l.text);
        // The first literal under a hash stays in the map and later ones are compared with it. The
        // same text met again is the same checkpoint, even in another graph, and passes.
        auto [at, added] = seen.emplace(id, &l);
        if (added || std::strcmp(at->second->text, l.text) == 0)
            continue;
        error = "the checkpoints " + named(*at->second) + " and " + named(l) + " have one hash (" + std::to_string(id) +
                ")";
        return false;
    }
    return true;
}

bool MergeLayers(const std::vector<NamedLayer>& layers, std::vector<NamedLayer>& merged, std::string& error)
{
    // After a conflict `merged` still holds the layers accepted before it.
    merged.clear();
    for (const NamedLayer& l : layers)
    {
        bool known = false;
        for (const NamedLayer& m : merged)
        {
            // Half a match is a conflict. Pairs equal in both halves or different in both reach
            // the last branch.
            if (m.index == l.index && m.name != l.name)
                error = "the layer " + std::to_string(l.index) + " is named both " + m.name + " (" + m.owner +
                        ") and " + l.name + " (" + l.owner + ")";
            else if (m.index != l.index && m.name == l.name)
                error = "the layer name " + l.name + " is given to the layers " + std::to_string(m.index) + " (" +
                        m.owner + ") and " + std::to_string(l.index) + " (" + l.owner + ")";
            else
            {
                known = known || m.index == l.index;
                continue;
            }
            return false;
        }
        // A repeated pair is dropped, so the first owner is the one later messages name.
        if (!known)
            merged.push_back(l);
    }
    return true;
}

std::string SameHashName(const std::string& name)
{
    // h * 31 + u over the units: one more in the last but one and 31 fewer in the last keep h; a
    // name ending in a low unit (a digit) takes one fewer and 31 more instead.
    std::string twin = name;
    if (twin.size() < 2)
        return twin;
    const auto last = static_cast<unsigned char>(twin.back());
    const auto before = static_cast<unsigned char>(twin[twin.size() - 2]);
    // The bound keeps the new last character at 32 or above. "ab" becomes "bC": 97 * 31 + 98 and
    // 98 * 31 + 67 are both 3105.
    if (last >= 31 + 32)
    {
        twin[twin.size() - 2] = static_cast<char>(before + 1);
        twin.back() = static_cast<char>(last - 31);
    }
    else if (last + 31 < 127 && before > 33)
    {
        // "a5" becomes "`T": 97 * 31 + 53 and 96 * 31 + 84 are both 3060. When neither branch
        // fits, the name comes back unchanged.
        twin[twin.size() - 2] = static_cast<char>(before - 1);
        twin.back() = static_cast<char>(last + 31);
    }
    return twin;
}
} // namespace LiteralCheck
