#pragma once
// The checks a room makes of its graphs' literal tables before it is written: every object literal
// names exactly one of the room's objects and every clip literal one of its clips, so generated
// data never leaves a graph's look-up empty or ambiguous; no two checkpoints share the hash the
// saves keep of them, so a slot never reads one checkpoint as another; and no layer index or name
// means two things to two of its corners.
#include "tools/datagen/content/ObjectRename.h"

#include <cstdint>
#include <string>
#include <vector>

namespace LiteralCheck
{
// False with the reason (the first literal that names no object or clip, or two objects).
bool EachNamedOnce(const std::vector<ObjectRename::Literal>& table, const std::vector<std::string>& objects,
                   const std::vector<std::string>& clips, std::string& error);
// False with the reason naming both and their graphs, when two different checkpoint literals have
// one hash (the saves' hash of a checkpoint's name: h = h * 31 + unit over its UTF-16 units).
bool DistinctCheckpoints(const std::vector<ObjectRename::Literal>& table, int32_t (*hash)(const std::string& name),
                         std::string& error);
// A layer a room names: its index, its name and who names it (a corner's level, or "the tag manager").
struct NamedLayer
{
    int index;
    std::string name;
    std::string owner;
};
// The layers in order, each (index, name) once, into `merged`; false with the reason naming both
// when one index is given two names or one name two indices.
bool MergeLayers(const std::vector<NamedLayer>& layers, std::vector<NamedLayer>& merged, std::string& error);
// Another ASCII name of the same such hash (its last two characters changed), for the data that
// shows the check.
std::string SameHashName(const std::string& name);
} // namespace LiteralCheck
