#pragma once
// Nodes that reach one engine service each: a 2D line cast with its first hit, a line drawn by a line
// object of the node's own, a material's float property, the pointer's lock, and log lines.
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Renderer.h"

namespace Game
{
inline constexpr const char kLinecast2DStartWrongType[] =
    "Linecast (2D): Start must be a GameObject, a Transform, a Vector2 or a Vector3";
inline constexpr const char kLinecast2DEndWrongType[] =
    "Linecast (2D): End must be a GameObject, a Transform, a Vector2 or a Vector3";
inline constexpr const char kLineRendererObjectName[] = "Line Renderer Node Line";
// A vertex-colour shader: the line's start and end colours are its vertices' colours.
inline constexpr const char kLineRendererShader[] = "Particles/VertexColor";
inline constexpr const char kLogNodeNullElement[] = "null";
inline constexpr const char kLogNodeSuffix[] = "";

// Start and End keep their last resolved points; Hit and NoHit are the last call's.
#define GAME_LINECAST_2D_FIELDS(F)                                                                                     \
    F(private, TarvoEngine::Vector3, startPoint, )                                                                     \
    F(private, TarvoEngine::Vector3, endPoint, )                                                                       \
    F(private, bool, hit, )                                                                                            \
    F(private, bool, noHit, )
class Linecast2DNode final : public LogicNode
{
    QV_CLASS(Linecast2DNode, LogicNode)
    QV_FIELDS(Linecast2DNode, GAME_LINECAST_2D_FIELDS)
  public:
    void In(qv::Ref<System::Object> start, qv::Ref<System::Object> end, TarvoEngine::LayerMask layerMask,
            bool includeMaskedLayers, bool showLine, qv::Ref<TarvoEngine::GameObject>& hitGameObject,
            TarvoEngine::Vector3& hitLocation, TarvoEngine::Vector3& hitNormal);
    bool get_Hit() const { return hit; }
    bool get_NoHit() const { return noHit; }
};
#undef GAME_LINECAST_2D_FIELDS

// The line object is made by In, driven by Update and destroyed by Disable. Every call gives the
// line a new material and destroys the one it made before (else a line driven every frame would
// pile up one a frame); Disable destroys the last with the object.
#define GAME_LINE_RENDERER_SOCKETS                                                                                     \
    qv::Ref<qv::Array<TarvoEngine::Vector3>> positions, float startWidth, float endWidth,                              \
        TarvoEngine::Color startColor, TarvoEngine::Color endColor,                                                    \
        TarvoEngine::Rendering::ShadowCastingMode castShadows, bool receiveShadows, bool useWorldSpace
#define GAME_LINE_RENDERER_FIELDS(F)                                                                                   \
    F(private, qv::Ref<TarvoEngine::LineRenderer>, line, )                                                             \
    F(private, qv::Ref<TarvoEngine::Material>, m_Material, )
class LineRendererNode final : public OutNode
{
    QV_CLASS(LineRendererNode, OutNode)
    QV_FIELDS(LineRendererNode, GAME_LINE_RENDERER_FIELDS)
  public:
    void In(GAME_LINE_RENDERER_SOCKETS);
    void Update(GAME_LINE_RENDERER_SOCKETS);
    void Disable();
    qv::Ref<TarvoEngine::LineRenderer> GetLine() const { return line; }
};
#undef GAME_LINE_RENDERER_FIELDS
#undef GAME_LINE_RENDERER_SOCKETS

class MaterialSetFloatNode final : public OutNode
{
    QV_CLASS(MaterialSetFloatNode, OutNode)
  public:
    MaterialSetFloatNode() = default;
    void In(qv::Ref<TarvoEngine::Material> material, qv::Ref<System::String> property, float value);
};

class LockMouseCursorNode final : public OutNode
{
    QV_CLASS(LockMouseCursorNode, OutNode)
  public:
    LockMouseCursorNode() = default;
    void In(bool lock);
};

class LogNode final : public OutNode
{
    QV_CLASS(LogNode, OutNode)
  public:
    LogNode() = default;
    void In(qv::Ref<System::Object> prefix, qv::Ref<qv::Array<qv::Ref<System::Object>>> target,
            qv::Ref<System::Object> postfix);
};

#define GAME_LINE_CAST_RENDERER_NODE_CLASSES(X)                                                                        \
    X(Linecast2DNode) X(LineRendererNode) X(MaterialSetFloatNode) X(LockMouseCursorNode) X(LogNode)
} // namespace Game
