#pragma once
// The checks a room makes of its graphs' literal tables before it is written: every object literal
// names exactly one of the room's objects and every clip literal one of its clips, so generated
// data never leaves a graph's look-up empty or ambiguous; and no two checkpoints share the hash the
// saves keep of them, so a slot never reads one checkpoint as another.
#include "tools/datagen/content/ObjectRename.h"

#include <string>
#include <vector>

namespace LiteralCheck
{
// False with the reason (the first literal that names no object or clip, or two objects).
bool EachNamedOnce(const std::vector<ObjectRename::Literal>& table, const std::vector<std::string>& objects,
                   const std::vector<std::string>& clips, std::string& error);
// False with the reason naming both, when two different checkpoint literals have one hash.
bool DistinctCheckpoints(const std::vector<ObjectRename::Literal>& table, std::string& error);
// Another name of the same hash (its last two characters changed), for the data that shows the check.
std::string SameHashName(const std::string& name);
} // namespace LiteralCheck
