#pragma once
// The relative rectangle nodes under "Actions/Variables/Rect": a GUI rectangle (pixels, y down) of
// Width x Height (no side below 2) placed at one of nine anchors (0 top left ... 8 bottom right;
// any other value the centre) inside another rectangle or the screen, shifted by the offsets, or at
// the mouse. The arithmetic is on wrapping 32-bit integers, halves rounded toward zero.
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
class CreateRelativeRectNode final : public OutNode
{
    QV_CLASS(CreateRelativeRectNode, OutNode)
  public:
    CreateRelativeRectNode() = default;
    void In(TarvoEngine::Rect target, int32_t width, int32_t height, int32_t position, int32_t xOffset, int32_t yOffset,
            TarvoEngine::Rect& outputRect);
};

// At the mouse: its screen position (from the bottom) turned into GUI coordinates.
class CreateRelativeRectMouseNode final : public OutNode
{
    QV_CLASS(CreateRelativeRectMouseNode, OutNode)
  public:
    CreateRelativeRectMouseNode() = default;
    void In(int32_t width, int32_t height, int32_t xOffset, int32_t yOffset, TarvoEngine::Rect& outputRect);
};

// On the screen; a side that would reach past the screen from its offset becomes the screen's.
class CreateRelativeRectScreenNode final : public OutNode
{
    QV_CLASS(CreateRelativeRectScreenNode, OutNode)
  public:
    CreateRelativeRectScreenNode() = default;
    void In(int32_t width, int32_t height, int32_t position, int32_t xOffset, int32_t yOffset,
            TarvoEngine::Rect& outputRect);
};
} // namespace Game

// Every class of this family, for the assembly's registration.
#define GAME_RELATIVE_RECT_NODE_CLASSES(X)                                                                             \
    X(CreateRelativeRectNode)                                                                                          \
    X(CreateRelativeRectMouseNode)                                                                                     \
    X(CreateRelativeRectScreenNode)
