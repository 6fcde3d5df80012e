#pragma once
// The generator's --rename-object NAME: bad scene data made from a room's graph literal table. NAME
// is a reference or literal name as a room's graph names it; it is matched, ignoring case, against
// the table's object literals: their id ("FerroFluidObject"), the id without its "Object" ending
// ("FerroFluid"), or a name ending in that stem at a word start ("benchSpringSound" for
// "SpringSoundObject"), or, when neither matches, the part of a dotted scene name after its last
// dot ("roundTable" for "Ship.table.roundTable"). An exact match wins over an ending; two of the
// same kind are ambiguous.
#include <string>
#include <vector>

namespace ObjectRename
{
struct Literal
{
    const char* id;
    const char* text;
    const char* role;
    const char* graph = nullptr; // the graph whose table lists it (for the generator's messages)
};

// The object text NAME resolves to; false with the reason (no object literal matches, or more than one).
bool Resolve(const std::vector<Literal>& table, const std::string& name, std::string& text, std::string& error);

// The name the renamed object gets: the graph's look-up of the old one finds nothing.
std::string RenamedText(const std::string& text);
} // namespace ObjectRename
