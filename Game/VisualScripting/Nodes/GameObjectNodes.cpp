#include "Game/VisualScripting/Nodes/GameObjectNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

// The designer's names and menu paths; every class of GAME_GAME_OBJECT_NODE_CLASSES is defined here.
#define GAME_GAME_OBJECT_NODE_META_(X)                                                                                 \
    X(DestroyComponentNode, "Destroy Component", "Actions/GameObjects")                                                \
    X(DetachChildrenNode, "Detach Children", "Actions/GameObjects")                                                    \
    X(DontDestroyOnLoadNode, "Don't Destroy On Load", "Actions/Level")                                                 \
    X(FindChildTransformNode, "Find Child Transform", "Actions/GameObjects")                                           \
    X(FindShaderNode, "Find Shader", "Actions/Assets")                                                                 \
    X(FlipNode, "Flip", "Actions/GameObjects/Movement")                                                                \
    X(GetAllChildrenNode, "Get All Children", "Actions/GameObjects")                                                   \
    X(GetChildrenByNameNode, "Get Children By Name", "Actions/GameObjects")                                            \
    X(GetChildrenByTagNode, "Get Children By Tag", "Actions/GameObjects")                                              \
    X(GetDistanceNode, "Get Distance", "Actions/GameObjects")                                                          \
    X(GetFacingAngleNode, "Get Facing Angle", "Actions/Math/Angles")                                                   \
    X(GetGameObjectByNameNode, "Get GameObject By Name", "Actions/GameObjects")                                        \
    X(GetGameObjectFromTransformNode, "Get GameObject From Transform", "Actions/Variables/Transform")                  \
    X(GetMaterialNode, "Get Material", "Actions/GameObjects")                                                          \
    X(GetGameObjectNameNode, "Get GameObject Name", "Actions/GameObjects")                                             \
    X(GetGameObjectsByNameNode, "Get GameObjects By Name", "Actions/GameObjects")                                      \
    X(GetGameObjectsByTagNode, "Get GameObjects By Tag", "Actions/GameObjects")                                        \
    X(GetScaleNode, "Get Scale", "Actions/GameObjects")                                                                \
    X(GetCameraFromGameObjectNode, "Get Camera From GameObject", "Actions/Variables/Camera")                           \
    X(GetCameraRelativeRotationNode, "Get Camera Relative Rotation", "Actions/Camera")                                 \
    X(GetLightColorNode, "Get Light Color", "Actions/Lights")
#define GAME_DEFINE_GAME_OBJECT_NODE_(Name, Friendly, Path)                                                            \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
GAME_GAME_OBJECT_NODE_META_(GAME_DEFINE_GAME_OBJECT_NODE_)
#undef GAME_DEFINE_GAME_OBJECT_NODE_
#undef GAME_GAME_OBJECT_NODE_META_
QV_DEFINE_TYPE(Game::DestroyNode, "", "DestroyNode")
{
    DescribeNode(t, "Destroy", "Actions/GameObjects");
    t.FieldAttr("m_ObjectsDestroyed", &MetaFriendlyName::s_Type, "Objects Destroyed");
    t.Method<&Game::DestroyNode::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}
QV_DEFINE_TYPE(Game::FoundFlagsNode, "", "FoundFlagsNode") {}
QV_DEFINE_TYPE(Game::ChildCollectionNode, "", "ChildCollectionNode") {}

namespace Game
{
namespace
{
void WarnNode(const char16_t* text, qv::Ref<System::String> subject = nullptr)
{
    qv::Ref<System::String> message = System::String::FromUtf16(text);
    GraphRuntime::Log(subject.IsNull() ? message : System::String::Concat(message, subject), 1);
}

// Calls act(target) for every live element, in order.
template <class T, class Act> void ForEachLive(const qv::Ref<qv::Array<qv::Ref<T>>>& targets, Act act)
{
    const int32_t n = targets->Length();
    for (int32_t i = 0; i < n; ++i)
        if (qv::Ref<T> entry = targets->Data()[i])
            act(entry);
}
} // namespace

bool SearchTextMatches(qv::Ref<System::String> text, qv::Ref<System::String> wanted, int32_t searchType)
{
    if (searchType == 1)
        return text->Contains(wanted);
    if (searchType == 2)
        return !text->Contains(wanted);
    return System::String::Equals(text, wanted);
}

void DestroyNode::In(qv::Ref<GameObjectArray> target, float delay)
{
    m_Out = true;
    m_DeadlinePassed = false;
    m_ObjectsDestroyed = false;
    m_DestroyTime = TarvoEngine::Time::get_time() + delay;
    ForEachLive(target,
                [&](qv::Ref<TarvoEngine::GameObject> go)
                {
                    if (delay > 0.0f)
                        TarvoEngine::Object::Destroy(go, delay);
                    else
                        TarvoEngine::Object::Destroy(go);
                });
}

bool DestroyNode::Update()
{
    m_Out = false;
    if (!(TarvoEngine::Time::get_time() > m_DestroyTime))
        return true;
    if (!m_DeadlinePassed)
    {
        m_DeadlinePassed = true;
        return true;
    }
    if (!m_ObjectsDestroyed)
    {
        m_ObjectsDestroyed = true;
        return true;
    }
    return false;
}

void DestroyComponentNode::In(qv::Ref<GameObjectArray> target,
                              qv::Ref<qv::Array<qv::Ref<System::String>>> componentName, float delay)
{
    ForEachLive(target,
                [&](qv::Ref<TarvoEngine::GameObject> go)
                {
                    const int32_t n = componentName->Length();
                    for (int32_t i = 0; i < n; ++i)
                    {
                        qv::Ref<System::String> name = componentName->Data()[i];
                        qv::Ref<TarvoEngine::Component> component = go->GetComponent(name);
                        if (!component)
                        {
                            GraphRuntime::Log(System::String::Concat(QV_STR(u"Destroy Component: no component "), name,
                                                                     QV_STR(u" on "), go->get_name()),
                                              1);
                            continue;
                        }
                        if (delay > 0.0f)
                            TarvoEngine::Object::Destroy(component, delay);
                        else
                            TarvoEngine::Object::Destroy(component);
                    }
                });
}

void DetachChildrenNode::In(qv::Ref<GameObjectArray> target)
{
    ForEachLive(target, [](qv::Ref<TarvoEngine::GameObject> go) { go->get_transform()->DetachChildren(); });
}

void DontDestroyOnLoadNode::In(qv::Ref<EngineObjectArray> target)
{
    ForEachLive(target, [](qv::Ref<TarvoEngine::Object> o) { TarvoEngine::Object::DontDestroyOnLoad(o); });
}

void FindChildTransformNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> name,
                                qv::Ref<TarvoEngine::GameObject>& child)
{
    m_Out = false;
    m_Found = false;
    qv::Ref<TarvoEngine::Transform> found = target->get_transform()->Find(name);
    if (found)
    {
        child = found->get_gameObject();
        m_Found = true;
    }
    else
        child = nullptr;
    m_Out = true;
}

void FindShaderNode::In(qv::Ref<System::String> name, qv::Ref<TarvoEngine::Shader>& shaderAsset)
{
    shaderAsset = TarvoEngine::Shader::Find(name);
    if (!shaderAsset)
        GraphRuntime::Log(System::String::Concat(QV_STR(u"Find Shader: no shader named \""), name,
                                                 QV_STR(u"\" is loaded or included in the build")),
                          1);
}

void FlipNode::In(qv::Ref<GameObjectArray> target, qv::Ref<System::String> axis, int32_t space)
{
    TarvoEngine::Vector3 rotation{0.0f, 0.0f, 0.0f};
    auto is = [&](const char16_t* upper, const char16_t* lower)
    {
        return System::String::Equals(axis, System::String::FromUtf16(upper)) ||
               System::String::Equals(axis, System::String::FromUtf16(lower));
    };
    if (is(u"X", u"x"))
        rotation.x = 180.0f;
    else if (is(u"Y", u"y"))
        rotation.y = 180.0f;
    else if (is(u"Z", u"z"))
        rotation.z = 180.0f;
    else
        GraphRuntime::Log(System::String::Concat(QV_STR(u"Flip: the axis must be X, Y or Z, not "), axis), 2);
    const int32_t n = target->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = target->Data()[i];
        if (!go)
        {
            WarnNode(u"Flip: a target is missing");
            continue;
        }
        go->get_transform()->Rotate(rotation, static_cast<TarvoEngine::Space>(space));
    }
}

template <class Test>
void ChildCollectionNode::Collect(qv::Ref<TarvoEngine::GameObject> target, bool searchInChildren, Test test,
                                  qv::Ref<TarvoEngine::GameObject>& firstChild, qv::Ref<GameObjectArray>& children,
                                  int32_t& childrenCount, const char16_t* node)
{
    m_Out = false;
    m_Found = false;
    if (!target)
    {
        WarnNode(node);
        firstChild = nullptr;
        children = nullptr;
        childrenCount = 0;
        m_Out = true;
        return;
    }
    GameObjectCollector collected;
    ForEachDescendantChildrenFirst(target->get_transform(), searchInChildren,
                                   [&](qv::Ref<TarvoEngine::Transform> t)
                                   {
                                       qv::Ref<TarvoEngine::GameObject> go = t->get_gameObject();
                                       if (test(go))
                                           collected.Add(go);
                                   });
    children = collected.Finish();
    childrenCount = children->Length();
    firstChild = childrenCount > 0 ? children->Data()[0] : nullptr;
    m_Found = childrenCount > 0;
    m_Out = true;
}

void GetAllChildrenNode::In(qv::Ref<TarvoEngine::GameObject> target, bool searchInChildren,
                            qv::Ref<TarvoEngine::GameObject>& firstChild, qv::Ref<GameObjectArray>& children,
                            int32_t& childrenCount)
{
    Collect(
        target, searchInChildren, [](const qv::Ref<TarvoEngine::GameObject>&) { return true; }, firstChild, children,
        childrenCount, u"Get All Children: the target is missing");
}

void GetChildrenByNameNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> name,
                               int32_t searchType, bool searchInChildren, qv::Ref<TarvoEngine::GameObject>& firstChild,
                               qv::Ref<GameObjectArray>& children, int32_t& childrenCount)
{
    Collect(
        target, searchInChildren,
        [&](const qv::Ref<TarvoEngine::GameObject>& go) { return SearchTextMatches(go->get_name(), name, searchType); },
        firstChild, children, childrenCount, u"Get Children By Name: the target is missing");
}

void GetChildrenByTagNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> tag, int32_t searchType,
                              bool searchInChildren, qv::Ref<TarvoEngine::GameObject>& firstChild,
                              qv::Ref<GameObjectArray>& children, int32_t& childrenCount)
{
    Collect(
        target, searchInChildren,
        [&](const qv::Ref<TarvoEngine::GameObject>& go) { return SearchTextMatches(go->get_tag(), tag, searchType); },
        firstChild, children, childrenCount, u"Get Children By Tag: the target is missing");
}

void GetDistanceNode::In(qv::Ref<TarvoEngine::GameObject> a, qv::Ref<TarvoEngine::GameObject> b, float& distance)
{
    distance =
        a && b ? TarvoEngine::Vector3::Distance(a->get_transform()->get_position(), b->get_transform()->get_position())
               : 0.0f;
}

void GetFacingAngleNode::In(qv::Ref<TarvoEngine::GameObject> a, qv::Ref<TarvoEngine::GameObject> b, float& angle)
{
    if (!a || !b)
    {
        angle = 0.0f;
        return;
    }
    const TarvoEngine::Vector3 local = a->get_transform()->InverseTransformPoint(b->get_transform()->get_position());
    angle = std::atan2(local.x, local.z) * TarvoEngine::kRad2Deg;
}

void GetGameObjectByNameNode::In(qv::Ref<System::String> name, qv::Ref<TarvoEngine::GameObject>& gameObject)
{
    gameObject = TarvoEngine::GameObject::Find(name);
    m_Found = static_cast<bool>(gameObject);
    m_Out = true;
}

void GetGameObjectFromTransformNode::In(qv::Ref<TarvoEngine::Transform> inputTransform,
                                        qv::Ref<TarvoEngine::GameObject>& gameObject)
{
    if (inputTransform.IsNull())
        qv::ThrowNullReference();
    gameObject = inputTransform->get_gameObject();
}

void GetMaterialNode::In(qv::Ref<TarvoEngine::GameObject> target, int32_t materialChannel,
                         qv::Ref<TarvoEngine::Material>& material, TarvoEngine::Color& color,
                         qv::Ref<System::String>& name)
{
    auto none = [&]
    {
        material = nullptr;
        color = TarvoEngine::Color::get_magenta();
        name = QV_STR(u"");
    };
    if (!target)
    {
        WarnNode(u"Get Material: the target is missing");
        none();
        return;
    }
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials =
        target->GetComponent<TarvoEngine::Renderer>()->get_materials();
    if (materialChannel < 0)
        qv::ThrowIndexOutOfRange();
    if (materialChannel >= materials->Length())
    {
        WarnNode(u"Get Material: no material at that channel on ", target->get_name());
        none();
        return;
    }
    material = materials->Data()[materialChannel];
    name = material->get_name();
    color = material->HasProperty(GraphRuntimeLiterals::MainColorProperty()) ? material->get_color()
                                                                             : TarvoEngine::Color::get_white();
}

void GetGameObjectNameNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String>& name)
{
    if (target.IsNull())
        qv::ThrowNullReference();
    name = target->get_name();
}

void GetGameObjectsByNameNode::In(qv::Ref<System::String> name, qv::Ref<GameObjectArray>& gameObjects)
{
    qv::Ref<GameObjectArray> all = TarvoEngine::Object::FindObjectsOfType<TarvoEngine::GameObject>();
    GameObjectCollector matches;
    const int32_t n = all->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = all->Data()[i];
        if (go && go->get_activeInHierarchy() && System::String::Equals(go->get_name(), name))
            matches.Add(go);
    }
    gameObjects = matches.Finish();
    m_Found = gameObjects->Length() > 0;
    m_Out = true;
}

void GetGameObjectsByTagNode::In(qv::Ref<System::String> tag, qv::Ref<TarvoEngine::GameObject>& firstGameObject,
                                 qv::Ref<GameObjectArray>& gameObjects, int32_t& gameObjectCount)
{
    gameObjects = TarvoEngine::GameObject::FindGameObjectsWithTag(tag);
    gameObjectCount = gameObjects->Length();
    firstGameObject = gameObjectCount > 0 ? gameObjects->Data()[0] : nullptr;
    m_Found = gameObjectCount > 0;
    m_Out = true;
}

void GetScaleNode::In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector3& scale, float& x, float& y,
                      float& z)
{
    scale = target ? target->get_transform()->get_localScale() : TarvoEngine::Vector3{0.0f, 0.0f, 0.0f};
    x = scale.x;
    y = scale.y;
    z = scale.z;
}

void GetCameraFromGameObjectNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TarvoEngine::Camera>& camera)
{
    if (target)
    {
        camera = target->GetComponent<TarvoEngine::Camera>();
        if (camera)
            return;
        WarnNode(u"Get Camera From GameObject: no camera on ", target->get_name());
    }
    else
        WarnNode(u"Get Camera From GameObject: the target is missing; the main camera is used");
    camera = TarvoEngine::Camera::get_main();
}

void GetCameraRelativeRotationNode::In(qv::Ref<TarvoEngine::Camera> camera, float xAxisValue, float yAxisValue,
                                       bool constrainToXZPlane, TarvoEngine::Quaternion& worldRotation)
{
    const TarvoEngine::Matrix4x4 m = camera->get_transform()->get_localToWorldMatrix();
    TarvoEngine::Vector3 forward = m.MultiplyVector(TarvoEngine::Vector3{xAxisValue, 0.0f, yAxisValue});
    TarvoEngine::Vector3 up{0.0f, 1.0f, 0.0f};
    if (constrainToXZPlane)
    {
        forward.y = 0.0f;
        forward = TarvoEngine::Vector3::Normalize(forward);
    }
    else
    {
        forward = TarvoEngine::Vector3::Normalize(forward);
        up = TarvoEngine::Vector3::Cross(forward,
                                         TarvoEngine::Vector3{m.get_Item(1, 0), m.get_Item(1, 1), m.get_Item(1, 2)});
    }
    worldRotation = TarvoEngine::Quaternion::LookRotation(forward, up);
}

void GetLightColorNode::In(qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Color& color)
{
    color = TarvoEngine::Color::get_black();
    if (!target)
    {
        WarnNode(u"Get Light Color: the target is missing");
        return;
    }
    qv::Ref<TarvoEngine::Light> light = target->GetComponent<TarvoEngine::Light>();
    if (!light)
    {
        WarnNode(u"Get Light Color: no light on ", target->get_name());
        return;
    }
    color = light->get_color();
}
} // namespace Game
