#pragma once
// The sprite widget's drawing modes as plain functions over rectangles: one quad, a nine-slice frame,
// tiles and the partial fills (horizontal, vertical, radial). They add positions in the widget's unit
// square (x 0..1 to the right, y 0..-1 downwards) and texture coordinates, four per quad; the widget
// adds one colour per vertex.
#include "Game/UI/Widgets/Widget.h"
#include "Managed/TarvoEngine/MathTypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Game
{
// How a filled sprite is cut.
enum class FillDirection : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4,
};
} // namespace Game
QV_ENUM(Game::FillDirection, "", "FillDirection")

namespace Game::SpriteGeometry
{
using Pivot = WidgetPivot;

struct Quads
{
    std::vector<TarvoEngine::Vector3> positions;
    std::vector<TarvoEngine::Vector2> uvs;

    void Clear()
    {
        positions.clear();
        uvs.clear();
    }
    void Add(float x, float y, TarvoEngine::Vector2 uv)
    {
        positions.push_back(TarvoEngine::Vector3{x, y, 0.0f});
        uvs.push_back(uv);
    }
};

using Corners = std::array<TarvoEngine::Vector2, 4>;

// Each row maps the unit square onto one quadrant (x-from, x-to, y-from, y-to). In sweep order: a
// fill grows clockwise from twelve o'clock through the top-right, bottom-right, bottom-left and
// top-left quadrants (inverted: anticlockwise from twelve).
extern const float kRadial360Quadrants[4][4];

// a + (b - a) * t with t clamped to [0, 1].
float ClampedLerp(float a, float b, float t);

// Cuts a quad's quarter turn in place (positions and texture coordinates alike); false when nothing
// of it shows.
bool ClipRadially(Corners& xy, Corners& uv, float fill, bool invert);
// Each step: corner k takes corner k - 1 (corner 0 takes corner 3) with x and y exchanged.
void RotateQuadCorners(Corners& v, int32_t steps);

// One quad over the outer texture rectangle; a rotated atlas entry turns the coordinates a quarter.
void AddSimple(Quads& out, TarvoEngine::Rect outerUV, bool rotated);

struct SlicedFrame
{
    TarvoEngine::Rect outerUV{};
    TarvoEngine::Rect innerUV{};
    // Without a texture the cells keep their starting stops and texture coordinates 0.
    bool haveTexture = false;
    float textureWidth = 0.0f, textureHeight = 0.0f;
    // The transform's local scale (the widget's size in pixels) and the atlas's pixel scale.
    float scaleX = 1.0f, scaleY = 1.0f;
    float pixelScale = 1.0f;
    Pivot pivot = Pivot::Center;
    bool fillCenter = true;
    bool rotated = false;
};
// Nine cells whose borders keep their pixel size (eight without the centre); equal inner and outer
// rectangles draw one simple quad.
void AddSliced(Quads& out, const SlicedFrame& frame);

// The tile's size in the unit square: pixelScale * |inner size / local scale|. A tile below 0.01 (or
// not a number) in either direction becomes 0.01 in both, which bounds a row and a column at about
// 100 tiles; `tooSmall` says so.
TarvoEngine::Vector2 TileSize(TarvoEngine::Rect innerPixels, float scaleX, float scaleY, float pixelScale,
                              bool& tooSmall);
// Rows and columns of the inner rectangle (in texels) over the unit square; the last row and column
// are cut at the edge with their texture coordinates cut alike.
void AddTiled(Quads& out, TarvoEngine::Rect innerPixels, float textureWidth, float textureHeight,
              TarvoEngine::Vector2 tile);

// The visible part of the sprite for a fill amount in [0, 1] (a value outside is clamped, not a
// number counts as 0).
void AddPartial(Quads& out, TarvoEngine::Rect outerUV, FillDirection direction, float fill, bool invert);

// The fill amount as the widget stores it.
float ClampFill(float fill);
} // namespace Game::SpriteGeometry
