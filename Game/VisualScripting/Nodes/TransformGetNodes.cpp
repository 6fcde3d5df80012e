/*
 * Reads values from scene objects for a visual script: each node's In takes a target, calls the
 * engine's getters once and writes the results to its reference outputs. Most nodes keep no state;
 * the two sibling searches share Collect, which also sets the flags that their found and not-found
 * getters read. The macros at the top give each node its friendly name and path, and the rectangle
 * nodes get both their type entry and their In from one list in the header. Whether a missing
 * target is answered with neutral outputs or left to raise differs from node to node, so check the
 * body before relying on either.
 */
#include "Game/VisualScripting/Nodes/TransformGetNodes.h"

#include "Game/VisualScripting/Nodes/EngineServiceNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/UI.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

// clang-format off
#define GAME_TRANSFORM_GET_NODE_META_(X) \
    X(GetParentNode, "Get Parent", "Actions/GameObjects") \
    X(GetPositionAndRotationNode, "Get Position and Rotation", "Actions/GameObjects") \
    X(GetPositionFromTransformNode, "Get Position From Transform", "Actions/Variables/Transform") \
    X(GetRootNode, "Get Root", "Actions/GameObjects") \
    X(GetRootTransformNode, "Get Root Transform", "Actions/Variables/Transform") \
    X(GetRotationFromTransformNode, "Get Rotation From Transform", "Actions/Variables/Transform") \
    X(GetScaleFromTransformNode, "Get Scale From Transform", "Actions/Variables/Transform") \
    X(GetTransformNode, "Get Transform", "Actions/GameObjects") \
    X(GetObjectFromListNode, "Get Object From List", "Actions/Utilities") \
    X(GetLightIntensityNode, "Get Light Intensity", "Actions/Lights") \
    X(GetShadowCastingModeNode, "Get Shadow Casting Mode", "Actions/GameObjects") \
    X(GetTexture2DInfoNode, "Get Texture2D Info", "Actions/Texture")
// clang-format on
#define GAME_DEFINE_TRANSFORM_GET_NODE_(Name, Friendly, Path)                                                          \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
// The rows match GAME_TRANSFORM_GET_NODES in the header one for one. A node added there also needs
// a row here, or it has no friendly name and path.
GAME_TRANSFORM_GET_NODE_META_(GAME_DEFINE_TRANSFORM_GET_NODE_)
#undef GAME_DEFINE_TRANSFORM_GET_NODE_
#undef GAME_TRANSFORM_GET_NODE_META_

QV_DEFINE_TYPE(Game::SiblingSearchNode, "", "SiblingSearchNode") {}
// The two getters are inherited from SiblingSearchNode, whose own type entry stays empty, so each
// concrete node registers them itself along with their friendly names.
#define GAME_DEFINE_SIBLING_NODE_(Name, Friendly)                                                                      \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, "Actions/GameObjects");                                                              \
        t.Method<&Game::Name::get_SiblingsFound>("get_SiblingsFound")                                                  \
            .Attr(&MetaFriendlyName::s_Type, "Siblings Found");                                                        \
        t.Method<&Game::Name::get_SiblingsNotFound>("get_SiblingsNotFound")                                            \
            .Attr(&MetaFriendlyName::s_Type, "Siblings Not Found");                                                    \
    }
GAME_DEFINE_SIBLING_NODE_(GetSiblingsByNameNode, "Get Siblings By Name")
GAME_DEFINE_SIBLING_NODE_(GetSiblingsByTagNode, "Get Siblings By Tag")
#undef GAME_DEFINE_SIBLING_NODE_

// The rectangle nodes' one input socket is named "In" in the designer.
#define GAME_DEFINE_RECT_TRANSFORM_GETTER_(Name, Friendly, Type, Getter)                                               \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, "Actions/Variables/RectTransform");                                                  \
        t.Method<&Game::Name::In>("In").Attr(&MetaFriendlyName::s_Type, "In");                                         \
    }
GAME_RECT_TRANSFORM_GETTERS(GAME_DEFINE_RECT_TRANSFORM_GETTER_)
#undef GAME_DEFINE_RECT_TRANSFORM_GETTER_

namespace Game
{
using System::String;
using TarvoEngine::GameObject;
using TarvoEngine::Quaternion;
using TarvoEngine::Transform;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

namespace
{
// Takes one of the header's fixed UTF-8 texts. The missing-light message ends in an object's name,
// so that node builds its string and calls Log directly.
void Warn(const char* text)
{
    GraphRuntime::Log(String::FromUtf8(text), 1);
}
} // namespace

// An object without a parent gives null and no warning, so a graph can walk upwards until the
// output is null.
void GetParentNode::In(qv::Ref<GameObject> target, qv::Ref<GameObject>& parent)
{
    qv::Ref<Transform> up = target->get_transform()->get_parent();
    parent = up ? up->get_gameObject() : nullptr;
}

// getLocal switches only the position, rotation and Euler angles. The three direction vectors come
// from the same getters either way, so they don't turn local with the rest.
void GetPositionAndRotationNode::In(qv::Ref<GameObject> target, bool getLocal, Vector3& position, Quaternion& rotation,
                                    Vector3& eulerAngles, Vector3& forward, Vector3& up, Vector3& right)
{
    // Every output is overwritten here, so no value from an earlier call stays in the graph's
    // variables.
    if (!target)
    {
        Warn(kPositionAndRotationTargetMissingWarning);
        position = eulerAngles = forward = up = right = Vector3{0.0f, 0.0f, 0.0f};
        rotation = Quaternion{0.0f, 0.0f, 0.0f, 0.0f}; // all four 0, not the identity
        return;
    }
    qv::Ref<Transform> t = target->get_transform();
    position = getLocal ? t->get_localPosition() : t->get_position();
    rotation = getLocal ? t->get_localRotation() : t->get_rotation();
    eulerAngles = getLocal ? t->get_localEulerAngles() : t->get_eulerAngles();
    forward = t->get_forward();
    up = t->get_up();
    right = t->get_right();
}

// As in Get Position and Rotation, getLocal affects the position alone, not the directions or the
// matrix.
void GetPositionFromTransformNode::In(qv::Ref<Transform> target, bool getLocal, Vector3& position, Vector3& forward,
                                      Vector3& right, Vector3& up, TarvoEngine::Matrix4x4& worldMatrix)
{
    position = getLocal ? target->get_localPosition() : target->get_position();
    forward = target->get_forward();
    right = target->get_right();
    up = target->get_up();
    // This is the world-to-local matrix: it takes world-space points into the target's space, not
    // the reverse.
    worldMatrix = target->get_worldToLocalMatrix();
}

// Only a missing root is reported with a warning and null; the target itself is dereferenced
// without a test.
void GetRootNode::In(qv::Ref<GameObject> target, qv::Ref<GameObject>& root)
{
    qv::Ref<Transform> top = target->get_transform()->get_root();
    if (!top)
    {
        Warn(kRootMissingWarning);
        root = nullptr;
        return;
    }
    root = top->get_gameObject();
}

// Both outputs come from one get_root call, so they belong to the same object.
void GetRootTransformNode::In(qv::Ref<Transform> target, qv::Ref<Transform>& root, qv::Ref<GameObject>& rootGameObject)
{
    root = target->get_root();
    rootGameObject = root->get_gameObject();
}

// One flag picks the space for both outputs, so the quaternion and the Euler angles describe the
// same rotation.
void GetRotationFromTransformNode::In(qv::Ref<Transform> target, bool getLocal, Quaternion& rotation,
                                      Vector3& eulerAngles)
{
    rotation = getLocal ? target->get_localRotation() : target->get_rotation();
    eulerAngles = getLocal ? target->get_localEulerAngles() : target->get_eulerAngles();
}

void GetScaleFromTransformNode::In(qv::Ref<Transform> target, bool getLossy, Vector3& scale, float& x, float& y,
                                   float& z)
{
    // Each use calls the getter again, four times in all, so x, y and z are read from the
    // transform and not from the scale output.
    auto read = [&] { return getLossy ? target->get_lossyScale() : target->get_localScale(); };
    scale = read();
    x = read().x;
    y = read().y;
    z = read().z;
}

// Unlike Get Parent, a missing target is tolerated here: it is logged and the output becomes null.
void GetTransformNode::In(qv::Ref<GameObject> target, qv::Ref<Transform>& transform)
{
    if (!target)
    {
        Warn(kTransformTargetMissingWarning);
        transform = nullptr;
        return;
    }
    transform = target->get_transform();
}

void GetObjectFromListNode::In(qv::Ref<ObjectList> list, int32_t index, qv::Ref<System::Object>& object)
{
    // The index goes to the array as given; nothing here clamps it or wraps a negative one.
    object = (*list)[index];
}

void GetLightIntensityNode::In(qv::Ref<GameObject> target, float& intensity)
{
    // Written first so that both early returns below leave 0. A result of 0 can therefore also
    // come from a light whose intensity is 0; only the warning tells them apart.
    intensity = 0.0f;
    if (!target)
    {
        Warn(kLightIntensityTargetMissingWarning);
        return;
    }
    qv::Ref<TarvoEngine::Light> light = target->GetComponent<TarvoEngine::Light>();
    if (!light)
    {
        // For an object named Lamp this logs "Get Light Intensity: no light on Lamp".
        GraphRuntime::Log(String::Concat(String::FromUtf8(kLightIntensityNoLightOn), target->get_name()), 1);
        return;
    }
    intensity = light->get_intensity();
}

void GetShadowCastingModeNode::In(qv::Ref<GameObject> target, TarvoEngine::Rendering::ShadowCastingMode& mode)
{
    // The default for an object without a renderer. No warning is logged, so the graph can't tell
    // it from a renderer that is set to On.
    mode = TarvoEngine::Rendering::ShadowCastingMode::On;
    if (qv::Ref<TarvoEngine::Renderer> renderer = target->GetComponent<TarvoEngine::Renderer>())
        mode = renderer->get_shadowCastingMode();
}

void GetTexture2DInfoNode::In(qv::Ref<TarvoEngine::Texture2D> target, int32_t& width, int32_t& height, Vector2& size,
                              TarvoEngine::FilterMode& filterMode, int32_t& anisotropicLevel,
                              TarvoEngine::TextureWrapMode& wrapMode, float& mipMapBias, qv::Ref<String>& textureName)
{
    // A missing texture is not logged. The graph can recognise it by the zero width and height or
    // by the fixed placeholder name.
    if (!target)
    {
        width = height = anisotropicLevel = 0;
        size = Vector2{0.0f, 0.0f};
        filterMode = TarvoEngine::FilterMode::Point;
        wrapMode = TarvoEngine::TextureWrapMode::Clamp;
        mipMapBias = 0.0f;
        textureName = String::FromUtf8(kMissingTextureName);
        return;
    }
    width = target->get_width();
    height = target->get_height();
    // Built from the two outputs just written, so they must be set first: 256 by 128 gives (256.0,
    // 128.0).
    size = Vector2{float(width), float(height)};
    filterMode = target->get_filterMode();
    anisotropicLevel = target->get_anisoLevel();
    wrapMode = target->get_wrapMode();
    mipMapBias = target->get_mipMapBias();
    textureName = target->get_name();
}

// Shared body of both searches; text is a callable that returns the string to compare for a child.
// The template is defined in this source file, so a new kind of search has to be instantiated here
// too. With three children, the target in the middle and both others matching, siblings holds the
// first and third child, firstSibling is the first and the count is 2.
template <class Text>
void SiblingSearchNode::Collect(qv::Ref<GameObject> target, qv::Ref<String> wanted, int32_t searchType, Text text,
                                qv::Ref<GameObject>& firstSibling, qv::Ref<GameObjectArray>& siblings,
                                int32_t& siblingCount, const char* targetMissing)
{
    // Both flags are cleared before anything can raise, so a call that ends in an exception
    // doesn't keep the previous call's success.
    m_Out = false;
    m_Found = false;
    if (!target)
    {
        Warn(targetMissing);
        // siblings becomes null here, while a search without a match assigns the collector's array
        // of length 0. Readers of the array must handle both. m_Out is still set, so the call
        // counts as completed with nothing found.
        firstSibling = nullptr;
        siblings = nullptr;
        siblingCount = 0;
        m_Out = true;
        return;
    }
    qv::Ref<Transform> self = target->get_transform();
    qv::Ref<Transform> parent = self->get_parent();
    // An object at the top of the hierarchy has no sibling list to search, and this raises instead
    // of warning. The three outputs are left as they were and m_Out stays false.
    if (parent.IsNull())
        qv::ThrowNullReference();
    GameObjectCollector collected;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        qv::Ref<Transform> child = parent->GetChild(i);
        // The text is fetched and compared before the identity test, so this also happens for the
        // target; the second condition then keeps it out of the result.
        if (SearchTextMatches(text(child), wanted, searchType) && !(child == self))
            collected.Add(child->get_gameObject());
    }
    siblings = collected.Finish();
    siblingCount = siblings->Length();
    m_Found = siblingCount > 0;
    // The first element is read only when the count is above 0, as an empty array has none.
    firstSibling = m_Found ? siblings->Data()[0] : nullptr;
    m_Out = true;
}

void GetSiblingsByNameNode::In(qv::Ref<GameObject> target, qv::Ref<String> name, int32_t searchType,
                               qv::Ref<GameObject>& firstSibling, qv::Ref<GameObjectArray>& siblings,
                               int32_t& siblingCount)
{
    // The name is read from the child's transform. The wanted text and the search type pass
    // through unchanged, so their meaning rests with SearchTextMatches.
    Collect(
        target, name, searchType, [](const qv::Ref<Transform>& t) { return t->get_name(); }, firstSibling, siblings,
        siblingCount, kSiblingsByNameTargetMissingWarning);
}

void GetSiblingsByTagNode::In(qv::Ref<GameObject> target, qv::Ref<String> tag, int32_t searchType,
                              qv::Ref<GameObject>& firstSibling, qv::Ref<GameObjectArray>& siblings,
                              int32_t& siblingCount)
{
    // Differs from the name search only in the string read from each child and in the warning
    // text.
    Collect(
        target, tag, searchType, [](const qv::Ref<Transform>& t) { return t->get_tag(); }, firstSibling, siblings,
        siblingCount, kSiblingsByTagTargetMissingWarning);
}

// The row for the pivot becomes GetRectTransformPivotNode::In with the body value =
// RectTransformOf(target)->get_pivot(). Type must match what the getter returns, and Friendly is
// used only by the registration macro above.
#define GAME_DEFINE_RECT_TRANSFORM_GETTER_(Name, Friendly, Type, Getter)                                               \
    void Name::In(qv::Ref<GameObject> target, Type& value)                                                             \
    {                                                                                                                  \
        value = RectTransformOf(target)->Getter();                                                                     \
    }
GAME_RECT_TRANSFORM_GETTERS(GAME_DEFINE_RECT_TRANSFORM_GETTER_)
#undef GAME_DEFINE_RECT_TRANSFORM_GETTER_
} // namespace Game
