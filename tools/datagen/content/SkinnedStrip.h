#pragma once
// The skinned strip: a camera clearing to the smoke room's colour and an unlit strip (x -0.5..0.5,
// y -1.5..1.5) on two bones at the origin, the upper half weighted to the second bone. A legacy
// clip turns that bone 90 degrees about z over the first half second and rests there, so the upper
// half lies along -x (x -1.5..0, y -0.5..0.5). Tests/Classes/PlayerEndToEnd.py (case
// skinned_strip) checks pixels of the bent strip.
#include <cstdint>
#include <vector>

class Object;

namespace SkinnedStrip
{
constexpr uint8_t kStripColor[3] = {230, 120, 20};

struct Content
{
    std::vector<Object*> scene;  // game objects and components, in writing order
    std::vector<Object*> assets; // mesh, material, clip
    Object* shader = nullptr;    // written from shaderBytes
    std::vector<uint8_t> shaderBytes;
};

// False (with a message on stderr) when an object cannot be made.
bool Build(Content& out);
} // namespace SkinnedStrip
