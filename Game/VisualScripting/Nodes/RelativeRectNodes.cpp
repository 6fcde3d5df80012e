/*
 * Computes GUI rectangles from whole-pixel sizes and offsets. The target and screen nodes settle
 * both sides first and then ask one shared helper for the corner, because centred, right and
 * bottom anchors depend on the final size. The mouse node uses no anchor and adds its offsets in
 * floats.
 */
#include "Game/VisualScripting/Nodes/RelativeRectNodes.h"

#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::CreateRelativeRectNode, "", "CreateRelativeRectNode")
{
    DescribeNode(t, "Create Relative Rect", "Actions/Variables/Rect");
}
QV_DEFINE_TYPE(Game::CreateRelativeRectMouseNode, "", "CreateRelativeRectMouseNode")
{
    DescribeNode(t, "Create Relative Rect (Mouse)", "Actions/Variables/Rect");
}
QV_DEFINE_TYPE(Game::CreateRelativeRectScreenNode, "", "CreateRelativeRectScreenNode")
{
    DescribeNode(t, "Create Relative Rect (Screen)", "Actions/Variables/Rect");
}

namespace Game
{
namespace
{
using NodeMath::WrapAdd;
using NodeMath::WrapSub;

int32_t Side(int32_t requested)
{
    return requested < 3 ? 2 : requested;
}

struct Placed
{
    int32_t x, y;
};

// The anchored corner inside an area of areaW x areaH for a w x h rectangle, from the offsets.
Placed Anchor(int32_t position, int32_t areaW, int32_t areaH, int32_t w, int32_t h, int32_t xOffset, int32_t yOffset)
{
    if (position < 0 || position > 8)
        position = 4;
    // Positions run row by row in threes: 5 gives column 2 and row 1, the middle of the right
    // edge.
    const int32_t column = position % 3, row = position / 3;
    int32_t x = xOffset, y = yOffset;
    // Area and side are halved separately: an area of 4 and a side of 3 give 2 - 1 = 1, where
    // halving the difference would give 0. Column 0 keeps the bare offset.
    if (column == 1)
        x = WrapSub(WrapAdd(x, areaW / 2), w / 2);
    else if (column == 2)
        x = WrapSub(WrapAdd(x, areaW), w);
    if (row == 1)
        y = WrapSub(WrapAdd(y, areaH / 2), h / 2);
    else if (row == 2)
        y = WrapSub(WrapAdd(y, areaH), h);
    return {x, y};
}

TarvoEngine::Rect RectOf(int32_t x, int32_t y, int32_t w, int32_t h)
{
    return TarvoEngine::Rect{float(x), float(y), float(w), float(h)};
}
} // namespace

void CreateRelativeRectNode::In(TarvoEngine::Rect target, int32_t width, int32_t height, int32_t position,
                                int32_t xOffset, int32_t yOffset, TarvoEngine::Rect& outputRect)
{
    const int32_t w = Side(width), h = Side(height);
    const int32_t areaW = NodeMath::RoundToInt(target.get_width());
    const int32_t areaH = NodeMath::RoundToInt(target.get_height());
    const Placed p = Anchor(position, areaW, areaH, w, h, xOffset, yOffset);
    // The anchored corner is relative to the target, so its origin is added last: a corner at 150
    // in a target at x 100 ends at 250.
    const int32_t x = WrapAdd(p.x, NodeMath::RoundToInt(target.get_x()));
    const int32_t y = WrapAdd(p.y, NodeMath::RoundToInt(target.get_y()));
    outputRect = RectOf(x, y, w, h);
}

void CreateRelativeRectMouseNode::In(int32_t width, int32_t height, int32_t xOffset, int32_t yOffset,
                                     TarvoEngine::Rect& outputRect)
{
    const TarvoEngine::Vector3 mouse = TarvoEngine::Input::get_mousePosition();
    const float screenHeight = float(TarvoEngine::Screen::get_height());
    // On a screen 600 high, a mouse y of 450 with an offset of 10 gives a top edge of 160.
    outputRect = TarvoEngine::Rect{mouse.x + float(xOffset), (screenHeight - mouse.y) + float(yOffset),
                                   float(Side(width)), float(Side(height))};
}

void CreateRelativeRectScreenNode::In(int32_t width, int32_t height, int32_t position, int32_t xOffset, int32_t yOffset,
                                      TarvoEngine::Rect& outputRect)
{
    const int32_t areaW = TarvoEngine::Screen::get_width(), areaH = TarvoEngine::Screen::get_height();
    int32_t w = Side(width), h = Side(height);
    // Only the offset counts here, not the anchor: 20 + 790 exceeds a width of 800, so the side
    // becomes 800. This must precede Anchor, which subtracts the side.
    if (WrapAdd(xOffset, w) > areaW)
        w = areaW;
    if (WrapAdd(yOffset, h) > areaH)
        h = areaH;
    const Placed p = Anchor(position, areaW, areaH, w, h, xOffset, yOffset);
    outputRect = RectOf(p.x, p.y, w, h);
}
} // namespace Game
