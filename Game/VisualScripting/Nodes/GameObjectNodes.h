#pragma once
// GameObject nodes: destroy objects and components, detach children, keep objects across loads,
// flip, find children (all, by name, by tag: every match below a child before the child), look
// objects up by name and tag, read distances, facing angles, materials, scales, cameras and light
// colours, find shaders. A "missing" object is null or destroyed under the engine's comparison.
#include "Game/VisualScripting/Nodes/HierarchyWalk.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Material.h"

namespace Game
{
using EngineObjectArray = qv::Array<qv::Ref<TarvoEngine::Object>>;

// "Destroy": the objects go after Delay seconds (at the end of the frame for none); the driven
// update answers true until ObjectsDestroyed has been set, on the second update after the delay.
#define GAME_DESTROY_NODE_FIELDS(F)                                                                                    \
    F(private, bool, m_Out, )                                                                                          \
    F(private, bool, m_DeadlinePassed, )                                                                               \
    F(private, bool, m_ObjectsDestroyed, )                                                                             \
    F(private, float, m_DestroyTime, )
class DestroyNode final : public LogicNode
{
    QV_CLASS(DestroyNode, LogicNode)
    QV_FIELDS(DestroyNode, GAME_DESTROY_NODE_FIELDS)
  public:
    void In(qv::Ref<GameObjectArray> target, float delay);
    bool Update();
    bool get_Out() const { return m_Out; }
    bool get_ObjectsDestroyed() const { return m_ObjectsDestroyed; }
};
#undef GAME_DESTROY_NODE_FIELDS

// "Destroy Component": by type name on each live target; a missing one is warned about.
class DestroyComponentNode final : public OutNode
{
    QV_CLASS(DestroyComponentNode, OutNode)
  public:
    DestroyComponentNode() = default;
    void In(qv::Ref<GameObjectArray> target, qv::Ref<qv::Array<qv::Ref<System::String>>> componentName, float delay);
};

// "Detach Children".
class DetachChildrenNode final : public OutNode
{
    QV_CLASS(DetachChildrenNode, OutNode)
  public:
    DetachChildrenNode() = default;
    void In(qv::Ref<GameObjectArray> target);
};

// "Don't Destroy On Load".
class DontDestroyOnLoadNode final : public OutNode
{
    QV_CLASS(DontDestroyOnLoadNode, OutNode)
  public:
    DontDestroyOnLoadNode() = default;
    void In(qv::Ref<EngineObjectArray> target);
};

// "Find Child Transform": Name may be a path below the target.
#define GAME_FOUND_FLAGS_FIELDS(F)                                                                                     \
    F(protected, bool, m_Out, )                                                                                        \
    F(protected, bool, m_Found, )
class FoundFlagsNode : public LogicNode
{
    QV_CLASS(FoundFlagsNode, LogicNode)
    QV_FIELDS(FoundFlagsNode, GAME_FOUND_FLAGS_FIELDS)
  public:
    bool get_Out() const { return m_Out; }
};
#undef GAME_FOUND_FLAGS_FIELDS

class FindChildTransformNode final : public FoundFlagsNode
{
    QV_CLASS(FindChildTransformNode, FoundFlagsNode)
  public:
    FindChildTransformNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> name,
            qv::Ref<TarvoEngine::GameObject>& child);
    bool get_ChildFound() const { return m_Found; }
    bool get_ChildNotFound() const { return m_Out && !m_Found; }
};

// "Find Shader": a name no shader has is warned about.
class FindShaderNode final : public OutNode
{
    QV_CLASS(FindShaderNode, OutNode)
  public:
    FindShaderNode() = default;
    void In(qv::Ref<System::String> name, qv::Ref<TarvoEngine::Shader>& shaderAsset);
};

// "Flip": half a turn about the axis the text names ("X" or "x", "Y" or "y", "Z" or "z").
class FlipNode final : public OutNode
{
    QV_CLASS(FlipNode, OutNode)
  public:
    FlipNode() = default;
    void In(qv::Ref<GameObjectArray> target, qv::Ref<System::String> axis, int32_t space);
};

// The child collections: the matches among the target's children in the engine's order, with
// Search In Children every match below a child before the child.
class ChildCollectionNode : public FoundFlagsNode
{
    QV_CLASS(ChildCollectionNode, FoundFlagsNode)
  public:
    ChildCollectionNode() = default;
    bool get_ChildrenFound() const { return m_Found; }
    bool get_ChildrenNotFound() const { return m_Out && !m_Found; }

  protected:
    template <class Test>
    void Collect(qv::Ref<TarvoEngine::GameObject> target, bool searchInChildren, Test test,
                 qv::Ref<TarvoEngine::GameObject>& firstChild, qv::Ref<GameObjectArray>& children,
                 int32_t& childrenCount, const char16_t* node);
};

// "Get All Children".
class GetAllChildrenNode final : public ChildCollectionNode
{
    QV_CLASS(GetAllChildrenNode, ChildCollectionNode)
  public:
    GetAllChildrenNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, bool searchInChildren,
            qv::Ref<TarvoEngine::GameObject>& firstChild, qv::Ref<GameObjectArray>& children, int32_t& childrenCount);
};

// Search Type: 1 Inclusive (contains the text), 2 Exclusive (does not), anything else Matches.
bool SearchTextMatches(qv::Ref<System::String> text, qv::Ref<System::String> wanted, int32_t searchType);

// "Get Children By Name".
class GetChildrenByNameNode final : public ChildCollectionNode
{
    QV_CLASS(GetChildrenByNameNode, ChildCollectionNode)
  public:
    GetChildrenByNameNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> name, int32_t searchType,
            bool searchInChildren, qv::Ref<TarvoEngine::GameObject>& firstChild, qv::Ref<GameObjectArray>& children,
            int32_t& childrenCount);
};

// "Get Children By Tag".
class GetChildrenByTagNode final : public ChildCollectionNode
{
    QV_CLASS(GetChildrenByTagNode, ChildCollectionNode)
  public:
    GetChildrenByTagNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> tag, int32_t searchType,
            bool searchInChildren, qv::Ref<TarvoEngine::GameObject>& firstChild, qv::Ref<GameObjectArray>& children,
            int32_t& childrenCount);
};

// "Get Distance": 0 unless both exist.
class GetDistanceNode final : public OutNode
{
    QV_CLASS(GetDistanceNode, OutNode)
  public:
    GetDistanceNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> a, qv::Ref<TarvoEngine::GameObject> b, float& distance);
};

// "Get Facing Angle": degrees from A's forward to B, positive to A's right; 0 unless both exist.
class GetFacingAngleNode final : public OutNode
{
    QV_CLASS(GetFacingAngleNode, OutNode)
  public:
    GetFacingAngleNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> a, qv::Ref<TarvoEngine::GameObject> b, float& angle);
};

// "Get GameObject By Name".
class GetGameObjectByNameNode final : public FoundFlagsNode
{
    QV_CLASS(GetGameObjectByNameNode, FoundFlagsNode)
  public:
    GetGameObjectByNameNode() = default;
    void In(qv::Ref<System::String> name, qv::Ref<TarvoEngine::GameObject>& gameObject);
    bool get_Found() const { return m_Found; }
    bool get_NotFound() const { return m_Out && !m_Found; }
};

// "Get GameObject From Transform".
class GetGameObjectFromTransformNode final : public OutNode
{
    QV_CLASS(GetGameObjectFromTransformNode, OutNode)
  public:
    GetGameObjectFromTransformNode() = default;
    void In(qv::Ref<TarvoEngine::Transform> inputTransform, qv::Ref<TarvoEngine::GameObject>& gameObject);
};

// "Get Material": a missing target or a channel past the last material warns and answers
// magenta, none and "".
class GetMaterialNode final : public OutNode
{
    QV_CLASS(GetMaterialNode, OutNode)
  public:
    GetMaterialNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, int32_t materialChannel, qv::Ref<TarvoEngine::Material>& material,
            TarvoEngine::Color& color, qv::Ref<System::String>& name);
};

// "Get GameObject Name".
class GetGameObjectNameNode final : public OutNode
{
    QV_CLASS(GetGameObjectNameNode, OutNode)
  public:
    GetGameObjectNameNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String>& name);
};

// "Get GameObjects By Name": the live active objects of that name, in the engine's order.
class GetGameObjectsByNameNode final : public FoundFlagsNode
{
    QV_CLASS(GetGameObjectsByNameNode, FoundFlagsNode)
  public:
    GetGameObjectsByNameNode() = default;
    void In(qv::Ref<System::String> name, qv::Ref<GameObjectArray>& gameObjects);
    bool get_Found() const { return m_Found; }
    bool get_NotFound() const { return m_Out && !m_Found; }
};

// "Get GameObjects By Tag".
class GetGameObjectsByTagNode final : public FoundFlagsNode
{
    QV_CLASS(GetGameObjectsByTagNode, FoundFlagsNode)
  public:
    GetGameObjectsByTagNode() = default;
    void In(qv::Ref<System::String> tag, qv::Ref<TarvoEngine::GameObject>& firstGameObject,
            qv::Ref<GameObjectArray>& gameObjects, int32_t& gameObjectCount);
    bool get_Found() const { return m_Found; }
    bool get_NotFound() const { return m_Out && !m_Found; }
};

// "Get Scale": the local scale; zero for a missing target.
class GetScaleNode final : public OutNode
{
    QV_CLASS(GetScaleNode, OutNode)
  public:
    GetScaleNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector3& scale, float& x, float& y, float& z);
};

// "Get Camera From GameObject": the target's camera, else (warned) the main camera.
class GetCameraFromGameObjectNode final : public OutNode
{
    QV_CLASS(GetCameraFromGameObjectNode, OutNode)
  public:
    GetCameraFromGameObjectNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TarvoEngine::Camera>& camera);
};

// "Get Camera Relative Rotation".
class GetCameraRelativeRotationNode final : public OutNode
{
    QV_CLASS(GetCameraRelativeRotationNode, OutNode)
  public:
    GetCameraRelativeRotationNode() = default;
    void In(qv::Ref<TarvoEngine::Camera> camera, float xAxisValue, float yAxisValue, bool constrainToXZPlane,
            TarvoEngine::Quaternion& worldRotation);
};

// "Get Light Color": black (warned) for a missing target or one without a light.
class GetLightColorNode final : public OutNode
{
    QV_CLASS(GetLightColorNode, OutNode)
  public:
    GetLightColorNode() = default;
    void In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Color& color);
};

#define GAME_GAME_OBJECT_NODE_CLASSES(X)                                                                               \
    X(DestroyNode)                                                                                                     \
    X(DestroyComponentNode)                                                                                            \
    X(DetachChildrenNode)                                                                                              \
    X(DontDestroyOnLoadNode)                                                                                           \
    X(FoundFlagsNode)                                                                                                  \
    X(FindChildTransformNode)                                                                                          \
    X(FindShaderNode)                                                                                                  \
    X(FlipNode)                                                                                                        \
    X(ChildCollectionNode)                                                                                             \
    X(GetAllChildrenNode)                                                                                              \
    X(GetChildrenByNameNode)                                                                                           \
    X(GetChildrenByTagNode)                                                                                            \
    X(GetDistanceNode)                                                                                                 \
    X(GetFacingAngleNode)                                                                                              \
    X(GetGameObjectByNameNode)                                                                                         \
    X(GetGameObjectFromTransformNode)                                                                                  \
    X(GetMaterialNode)                                                                                                 \
    X(GetGameObjectNameNode)                                                                                           \
    X(GetGameObjectsByNameNode)                                                                                        \
    X(GetGameObjectsByTagNode)                                                                                         \
    X(GetScaleNode)                                                                                                    \
    X(GetCameraFromGameObjectNode)                                                                                     \
    X(GetCameraRelativeRotationNode)                                                                                   \
    X(GetLightColorNode)
} // namespace Game
