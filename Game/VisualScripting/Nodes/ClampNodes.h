#pragma once
// The clamp nodes: below Min gives Min, otherwise above Max gives Max (so with Min above Max the
// Min test comes first). The compound nodes clamp each component whose switch is on, in socket
// order, and pass the others through; Clamp Color first limits its bounds to 0..1. "Int Result" is
// Result rounded half to even (OverflowException beyond the 32-bit range).
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
class ClampFloatNode final : public OutNode
{
    QV_CLASS(ClampFloatNode, OutNode)
  public:
    ClampFloatNode() = default;
    void In(float target, float min, float max, float& result, int32_t& intResult);
};

class ClampIntNode final : public OutNode
{
    QV_CLASS(ClampIntNode, OutNode)
  public:
    ClampIntNode() = default;
    void In(int32_t target, int32_t min, int32_t max, int32_t& result, float& floatResult);
};

class ClampColorNode final : public OutNode
{
    QV_CLASS(ClampColorNode, OutNode)
  public:
    ClampColorNode() = default;
    void In(TarvoEngine::Color target, bool clampRed, float redMin, float redMax, bool clampGreen, float greenMin,
            float greenMax, bool clampBlue, float blueMin, float blueMax, bool clampAlpha, float alphaMin,
            float alphaMax, TarvoEngine::Color& result);
};

// X and Y move the rectangle (its size kept), Height and Width keep its place; in that order.
class ClampRectNode final : public OutNode
{
    QV_CLASS(ClampRectNode, OutNode)
  public:
    ClampRectNode() = default;
    void In(TarvoEngine::Rect target, bool clampX, float xMin, float xMax, bool clampY, float yMin, float yMax,
            bool clampHeight, float heightMin, float heightMax, bool clampWidth, float widthMin, float widthMax,
            TarvoEngine::Rect& result);
};

class ClampVector2Node final : public OutNode
{
    QV_CLASS(ClampVector2Node, OutNode)
  public:
    ClampVector2Node() = default;
    void In(TarvoEngine::Vector2 target, bool clampX, float xMin, float xMax, bool clampY, float yMin, float yMax,
            TarvoEngine::Vector2& result);
};

class ClampVector3Node final : public OutNode
{
    QV_CLASS(ClampVector3Node, OutNode)
  public:
    ClampVector3Node() = default;
    void In(TarvoEngine::Vector3 target, bool clampX, float xMin, float xMax, bool clampY, float yMin, float yMax,
            bool clampZ, float zMin, float zMax, TarvoEngine::Vector3& result);
};

class ClampVector4Node final : public OutNode
{
    QV_CLASS(ClampVector4Node, OutNode)
  public:
    ClampVector4Node() = default;
    void In(TarvoEngine::Vector4 target, bool clampX, float xMin, float xMax, bool clampY, float yMin, float yMax,
            bool clampZ, float zMin, float zMax, bool clampW, float wMin, float wMax, TarvoEngine::Vector4& result);
};
} // namespace Game

// Every class of this family, for the assembly's registration.
#define GAME_CLAMP_NODE_CLASSES(X)                                                                                     \
    X(ClampFloatNode)                                                                                                  \
    X(ClampIntNode)                                                                                                    \
    X(ClampColorNode)                                                                                                  \
    X(ClampRectNode)                                                                                                   \
    X(ClampVector2Node)                                                                                                \
    X(ClampVector3Node)                                                                                                \
    X(ClampVector4Node)
