#pragma once
// Value nodes that read scene objects: a game object's parent, root and transform, a transform's
// positions, rotations, scales, direction vectors and world-to-local matrix, an object's siblings
// by name or tag, an element of an object list, a light's intensity, a renderer's shadow mode, a
// 2D texture's properties and the nine layout values of a rectangle transform. "Live" is the
// engine's comparison (a destroyed object is missing). A null target of Get Parent, Get Root, Get
// Shadow Casting Mode or a transform-typed node, a sibling search on an object without a parent,
// and a rectangle node on an object without a RectTransform raise NullReferenceException; the
// other missing targets give neutral outputs, with the warnings below (GraphRuntime::Log level 1)
// where the node reports them.
#include "Game/VisualScripting/Nodes/GameObjectNodes.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/String.h"

#include <cstdint>

namespace Game
{
using ObjectList = qv::Array<qv::Ref<System::Object>>;

// The stateless nodes: X(Class, the In parameters).
// clang-format off
#define GAME_TRANSFORM_GET_NODES(X) \
    X(GetParentNode, qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TarvoEngine::GameObject>& parent) \
    X(GetPositionAndRotationNode, qv::Ref<TarvoEngine::GameObject> target, bool getLocal, \
      TarvoEngine::Vector3& position, TarvoEngine::Quaternion& rotation, TarvoEngine::Vector3& eulerAngles, \
      TarvoEngine::Vector3& forward, TarvoEngine::Vector3& up, TarvoEngine::Vector3& right) \
    X(GetPositionFromTransformNode, qv::Ref<TarvoEngine::Transform> target, bool getLocal, \
      TarvoEngine::Vector3& position, TarvoEngine::Vector3& forward, TarvoEngine::Vector3& right, \
      TarvoEngine::Vector3& up, TarvoEngine::Matrix4x4& worldMatrix) \
    X(GetRootNode, qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TarvoEngine::GameObject>& root) \
    X(GetRootTransformNode, qv::Ref<TarvoEngine::Transform> target, qv::Ref<TarvoEngine::Transform>& root, \
      qv::Ref<TarvoEngine::GameObject>& rootGameObject) \
    X(GetRotationFromTransformNode, qv::Ref<TarvoEngine::Transform> target, bool getLocal, \
      TarvoEngine::Quaternion& rotation, TarvoEngine::Vector3& eulerAngles) \
    X(GetScaleFromTransformNode, qv::Ref<TarvoEngine::Transform> target, bool getLossy, TarvoEngine::Vector3& scale, \
      float& x, float& y, float& z) \
    X(GetTransformNode, qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TarvoEngine::Transform>& transform) \
    X(GetObjectFromListNode, qv::Ref<ObjectList> list, int32_t index, qv::Ref<System::Object>& object) \
    X(GetLightIntensityNode, qv::Ref<TarvoEngine::GameObject> target, float& intensity) \
    X(GetShadowCastingModeNode, qv::Ref<TarvoEngine::GameObject> target, \
      TarvoEngine::Rendering::ShadowCastingMode& mode) \
    X(GetTexture2DInfoNode, qv::Ref<TarvoEngine::Texture2D> target, int32_t& width, int32_t& height, \
      TarvoEngine::Vector2& size, TarvoEngine::FilterMode& filterMode, int32_t& anisotropicLevel, \
      TarvoEngine::TextureWrapMode& wrapMode, float& mipMapBias, qv::Ref<System::String>& textureName)
// clang-format on
GAME_TRANSFORM_GET_NODES(GAME_OUT_NODE)

// The family's fixed texts: the warnings (a name follows kNoLightOn) and Get Texture2D Info's
// Texture Name for a missing texture.
inline constexpr char kRootMissingWarning[] = "Get Root: the root is missing";
inline constexpr char kTransformTargetMissingWarning[] = "Get Transform: the target is missing";
inline constexpr char kPositionAndRotationTargetMissingWarning[] = "Get Position and Rotation: the target is missing";
inline constexpr char kSiblingsByNameTargetMissingWarning[] = "Get Siblings By Name: the target is missing";
inline constexpr char kSiblingsByTagTargetMissingWarning[] = "Get Siblings By Tag: the target is missing";
inline constexpr char kLightIntensityTargetMissingWarning[] = "Get Light Intensity: the target is missing";
inline constexpr char kLightIntensityNoLightOn[] = "Get Light Intensity: no light on ";
inline constexpr char kMissingTextureName[] = "No Texture";

// The sibling searches: the other children of the target's parent whose name (or tag) passes
// Search Type (SearchTextMatches), in the parent's order; the target itself is never listed.
// "Siblings Found" is whether the last call found one, "Siblings Not Found" its negation.
class SiblingSearchNode : public FoundFlagsNode
{
    QV_CLASS(SiblingSearchNode, FoundFlagsNode)
  public:
    SiblingSearchNode() = default;
    bool get_SiblingsFound() const { return m_Found; }
    bool get_SiblingsNotFound() const { return !m_Found; }

  protected:
    // The name or tag of a child: text(transform).
    template <class Text>
    void Collect(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> wanted, int32_t searchType, Text text,
                 qv::Ref<TarvoEngine::GameObject>& firstSibling, qv::Ref<GameObjectArray>& siblings,
                 int32_t& siblingCount, const char* targetMissing);
};

class GetSiblingsByNameNode final : public SiblingSearchNode
{
    QV_CLASS(GetSiblingsByNameNode, SiblingSearchNode)
  public:
    GetSiblingsByNameNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> name, int32_t searchType,
            qv::Ref<TarvoEngine::GameObject>& firstSibling, qv::Ref<GameObjectArray>& siblings, int32_t& siblingCount);
};

class GetSiblingsByTagNode final : public SiblingSearchNode
{
    QV_CLASS(GetSiblingsByTagNode, SiblingSearchNode)
  public:
    GetSiblingsByTagNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> tag, int32_t searchType,
            qv::Ref<TarvoEngine::GameObject>& firstSibling, qv::Ref<GameObjectArray>& siblings, int32_t& siblingCount);
};

// The rectangle-transform readers: X(Class, friendly name, output type, RectTransform getter).
// clang-format off
#define GAME_RECT_TRANSFORM_GETTERS(X) \
    X(GetRectTransformAnchorMaxNode, "Get RectTransform Anchor Max", TarvoEngine::Vector2, get_anchorMax) \
    X(GetRectTransformAnchorMinNode, "Get RectTransform Anchor Min", TarvoEngine::Vector2, get_anchorMin) \
    X(GetRectTransformOffsetMaxNode, "Get RectTransform Offset Max", TarvoEngine::Vector2, get_offsetMax) \
    X(GetRectTransformOffsetMinNode, "Get RectTransform Offset Min", TarvoEngine::Vector2, get_offsetMin) \
    X(GetRectTransformPivotNode, "Get RectTransform Pivot", TarvoEngine::Vector2, get_pivot) \
    X(GetRectTransformPosition2DNode, "Get RectTransform Position (2D)", TarvoEngine::Vector2, get_anchoredPosition) \
    X(GetRectTransformPosition3DNode, "Get RectTransform Position (3D)", TarvoEngine::Vector3, get_anchoredPosition3D) \
    X(GetRectTransformRectNode, "Get RectTransform Rect", TarvoEngine::Rect, get_rect) \
    X(GetRectTransformSizeDeltaNode, "Get RectTransform Size Delta", TarvoEngine::Vector2, get_sizeDelta)
// clang-format on
#define GAME_DECLARE_RECT_TRANSFORM_GETTER_(Class, Friendly, Type, Getter)                                             \
    class Class final : public OutNode                                                                                 \
    {                                                                                                                  \
        QV_CLASS(Class, OutNode)                                                                                       \
      public:                                                                                                          \
        Class() = default;                                                                                             \
        void In(qv::Ref<TarvoEngine::GameObject> target, Type& value);                                                 \
    };
GAME_RECT_TRANSFORM_GETTERS(GAME_DECLARE_RECT_TRANSFORM_GETTER_)
#undef GAME_DECLARE_RECT_TRANSFORM_GETTER_

// clang-format off
#define GAME_TRANSFORM_GET_NODE_CLASSES(X) \
    X(GetParentNode) X(GetPositionAndRotationNode) X(GetPositionFromTransformNode) X(GetRootNode) \
    X(GetRootTransformNode) X(GetRotationFromTransformNode) X(GetScaleFromTransformNode) X(GetTransformNode) \
    X(GetObjectFromListNode) X(GetLightIntensityNode) X(GetShadowCastingModeNode) X(GetTexture2DInfoNode) \
    X(SiblingSearchNode) X(GetSiblingsByNameNode) X(GetSiblingsByTagNode) \
    X(GetRectTransformAnchorMaxNode) X(GetRectTransformAnchorMinNode) X(GetRectTransformOffsetMaxNode) \
    X(GetRectTransformOffsetMinNode) X(GetRectTransformPivotNode) X(GetRectTransformPosition2DNode) \
    X(GetRectTransformPosition3DNode) X(GetRectTransformRectNode) X(GetRectTransformSizeDeltaNode)
// clang-format on
} // namespace Game
