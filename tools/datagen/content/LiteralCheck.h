#pragma once
// The check a room makes of its graph's literal table before it is written: every object literal
// names exactly one of the room's objects and every clip literal one of its clips, so generated
// data never leaves a graph's look-up empty or ambiguous.
#include "tools/datagen/content/ObjectRename.h"

#include <string>
#include <vector>

namespace LiteralCheck
{
// False with the reason (the first literal that names no object or clip, or two objects).
bool EachNamedOnce(const std::vector<ObjectRename::Literal>& table, const std::vector<std::string>& objects,
                   const std::vector<std::string>& clips, std::string& error);
} // namespace LiteralCheck
