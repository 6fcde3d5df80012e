/*
 * Turns a loosely typed name into the text of one object in a literal table. Candidates are
 * gathered in tiers of falling strictness, and the first tier that has any decides alone, so a
 * weaker match can neither replace nor confuse a stronger one. The outcome is either the text or
 * an error, and the other output is left as it was.
 */
#include "tools/datagen/content/ObjectRename.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ObjectRename
{
namespace
{
std::string Lower(const std::string& s)
{
    std::string out = s;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Stem(const std::string& id)
{
    constexpr const char* kEnding = "Object";
    const size_t n = std::strlen(kEnding);
    // The ending is matched with its case. An id that is just "Object" stays whole, since an empty
    // stem would count as the ending of other names.
    return id.size() > n && id.compare(id.size() - n, n, kEnding) == 0 ? id.substr(0, id.size() - n) : id;
}
} // namespace

bool Resolve(const std::vector<Literal>& table, const std::string& name, std::string& text, std::string& error)
{
    const std::string wanted = Lower(name);
    std::vector<const Literal*> exact, ending;
    for (const Literal& l : table)
    {
        if (std::strcmp(l.role, "object") != 0)
            continue;
        const std::string stem = Stem(l.id);
        // The ending is compared in lower case, but its first letter must be a capital in the name
        // as typed. "benchSpringSound" has 16 characters and the stem 11, so the letter tested is
        // at index 5, 'S'; "benchspringsound" fails there.
        if (wanted == Lower(l.id) || wanted == Lower(stem))
            exact.push_back(&l);
        else if (name.size() > stem.size() &&
                 wanted.compare(name.size() - stem.size(), stem.size(), Lower(stem)) == 0 &&
                 std::isupper(static_cast<unsigned char>(name[name.size() - stem.size()])))
            ending.push_back(&l);
    }
    // Neither: the scene name's last dotted part ("roundTable" for "Ship.table.roundTable").
    std::vector<const Literal*> last;
    for (const Literal& l : table)
        if (exact.empty() && ending.empty() && std::strcmp(l.role, "object") == 0)
        {
            const std::string text = l.text;
            // Without a dot, rfind gives npos and adding 1 wraps to 0, so the whole text would be
            // compared; the second test keeps such texts out.
            if (wanted == Lower(text.substr(text.rfind('.') + 1)) && text.find('.') != std::string::npos)
                last.push_back(&l);
        }
    const std::vector<const Literal*>& found = !exact.empty() ? exact : !ending.empty() ? ending : last;
    // A whole level's table lists a name several graphs share once per graph: one text is one object.
    const bool oneText =
        !found.empty() && std::all_of(found.begin(), found.end(),
                                      [&](const Literal* l) { return std::strcmp(l->text, found.front()->text) == 0; });
    // Several entries are still one answer when their texts are equal, even if their ids differ.
    if (found.size() == 1 || oneText)
    {
        text = found.front()->text;
        return true;
    }
    if (found.empty())
        error = "no object of the graph is named '" + name + "'";
    else
    {
        error = "'" + name + "' names " + std::to_string(found.size()) + " objects of the graph:";
        for (const Literal* l : found)
            error += std::string(" ") + l->id;
    }
    return false;
}

std::string RenamedText(const std::string& text)
{
    return text + " Renamed";
}
} // namespace ObjectRename
