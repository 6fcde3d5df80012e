/*
 * Registers five graph nodes with the reflection system and carries out their In calls, which pass
 * socket values on to the engine. The line cast resolves both ends, casts between them, and writes
 * either a full hit or cleared outputs, keeping two flags for its getters. The line renderer has a
 * life cycle: In makes the line object once and hands over to Update, Update acts only while that
 * object exists, and Disable destroys it with its material. The material, cursor and log nodes
 * keep nothing between calls.
 */
#include "Game/VisualScripting/Nodes/LineCastRendererNodes.h"

#include "Game/VisualScripting/Nodes/RaycastNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Physics2D.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::Linecast2DNode, "", "Linecast2DNode")
{
    // The menu path is a named constant, where the other nodes here write theirs out, so changing
    // that constant moves this node too.
    DescribeNode(t, "Linecast (2D)", kRaycast2DNodePath);
    t.Method<&Game::Linecast2DNode::get_NoHit>("get_NoHit").Attr(&MetaFriendlyName::s_Type, "No Hit");
}
QV_DEFINE_TYPE(Game::LineRendererNode, "", "LineRendererNode")
{
    DescribeNode(t, "Line Renderer", "Actions/Rendering");
}
QV_DEFINE_TYPE(Game::MaterialSetFloatNode, "", "MaterialSetFloatNode")
{
    DescribeNode(t, "Material Set Float", "Actions/Rendering");
}
QV_DEFINE_TYPE(Game::LockMouseCursorNode, "", "LockMouseCursorNode")
{
    DescribeNode(t, "Lock Mouse Cursor", "Actions/Screen");
}
QV_DEFINE_TYPE(Game::LogNode, "", "LogNode")
{
    DescribeNode(t, "Log", "Actions/Editor Only");
}

namespace Game
{
using System::String;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

void Linecast2DNode::In(qv::Ref<System::Object> start, qv::Ref<System::Object> end, TarvoEngine::LayerMask layerMask,
                        bool includeMaskedLayers, bool showLine, qv::Ref<TarvoEngine::GameObject>& hitGameObject,
                        Vector3& hitLocation, Vector3& hitNormal)
{
    // Both ends are resolved before either result is acted on, so one call can log both errors.
    const bool startValid = PointOfSocket(start, PointSocket::Plane, startPoint);
    if (!startValid)
        GraphRuntime::Log(String::FromUtf8(kLinecast2DStartWrongType), 2);
    const bool endValid = PointOfSocket(end, PointSocket::Plane, endPoint);
    if (!endValid)
        GraphRuntime::Log(String::FromUtf8(kLinecast2DEndWrongType), 2);
    TarvoEngine::RaycastHit2D found{};
    // One unresolved end is enough to skip the cast; found then keeps its initial value and goes
    // through the same hit test as a real result.
    if (startValid && endValid)
    {
        // Drawn ahead of the cast, so the line shows whether or not anything is hit. It uses the
        // full 3D points, while the cast takes x and y only.
        if (showLine)
            TarvoEngine::Debug::DrawLine(startPoint, endPoint);
        const Vector2 from{startPoint.x, startPoint.y};
        const Vector2 to{endPoint.x, endPoint.y};
        // The mask takes part only when includeMaskedLayers is set; otherwise layerMask is
        // ignored.
        found = includeMaskedLayers ? TarvoEngine::Physics2D::Linecast(from, to, layerMask.get_value())
                                    : TarvoEngine::Physics2D::Linecast(from, to);
    }
    qv::Ref<TarvoEngine::Collider2D> collider = found.get_collider();
    hit = bool(collider);
    noHit = !hit;
    if (!hit)
    {
        // The outputs are references into the caller's values, so they are cleared here; otherwise
        // a miss would leave the previous hit in them.
        hitGameObject = nullptr;
        hitLocation = Vector3{0.0f, 0.0f, 0.0f};
        hitNormal = Vector3{0.0f, 0.0f, 0.0f};
        return;
    }
    hitGameObject = collider->get_gameObject();
    // The cast is flat, so depth is lost: from (0, 0, 5) to (10, 0, 5) with a hit at x = 4, the
    // location is (4, 0, 0).
    hitLocation = Vector3{found.get_point().x, found.get_point().y, 0.0f};
    hitNormal = Vector3{found.get_normal().x, found.get_normal().y, 0.0f};
}

void LineRendererNode::In(qv::Ref<qv::Array<Vector3>> positions, float startWidth, float endWidth,
                          TarvoEngine::Color startColor, TarvoEngine::Color endColor,
                          TarvoEngine::Rendering::ShadowCastingMode castShadows, bool receiveShadows,
                          bool useWorldSpace)
{
    if (!line)
    {
        // The component type is handed to Create so that the new object already carries the
        // LineRenderer fetched from it below.
        qv::Ref<qv::Array<qv::Ref<System::Type>>> types = qv::Array<qv::Ref<System::Type>>::New(1);
        types->Data()[0] = TarvoEngine::TypeObjectOf<TarvoEngine::LineRenderer>();
        qv::Ref<TarvoEngine::GameObject> owner =
            TarvoEngine::GameObject::Create(String::FromUtf8(kLineRendererObjectName), types);
        line = owner->GetComponent<TarvoEngine::LineRenderer>();
    }
    Update(positions, startWidth, endWidth, startColor, endColor, castShadows, receiveShadows, useWorldSpace);
}

void LineRendererNode::Update(qv::Ref<qv::Array<Vector3>> positions, float startWidth, float endWidth,
                              TarvoEngine::Color startColor, TarvoEngine::Color endColor,
                              TarvoEngine::Rendering::ShadowCastingMode castShadows, bool receiveShadows,
                              bool useWorldSpace)
{
    // Without a line the call does nothing, and this test comes first, so null positions raise
    // only once a line exists.
    if (!line)
        return;
    if (positions.IsNull())
        qv::ThrowNullReference();
    qv::Ref<qv::Array<Vector3>> points = positions;
    // A line needs two points. An empty or one-point array is replaced as a whole, its single
    // point included, by a segment of length 1 along z.
    if (points->Length() < 2)
    {
        points = qv::Array<Vector3>::New(2);
        points->Data()[0] = Vector3{0.0f, 0.0f, 0.0f};
        points->Data()[1] = Vector3{0.0f, 0.0f, 1.0f};
    }
    // The name is looked up on every call (a shader may come or go); only its managed text is made once, in
    // static storage, which the collector scans.
    static const qv::Ref<String> s_ShaderName = String::FromUtf8(kLineRendererShader);
    // Held for the call: the per-point loop then reads neither field again.
    TarvoEngine::LineRenderer& target = *line;
    // The old material is destroyed only after the line has been given the new one, so the line is
    // not left holding a destroyed material.
    qv::Ref<TarvoEngine::Material> previous = m_Material;
    m_Material = TarvoEngine::Material::Create(TarvoEngine::Shader::Find(s_ShaderName));
    target.set_material(m_Material);
    TarvoEngine::Object::DestroyImmediate(previous);
    const int32_t count = points->Length();
    const Vector3* point = points->Data();
    // The count goes first so that the indices 0 to count - 1 written by the loop exist; it also
    // drops points left from a longer previous line.
    target.set_positionCount(count);
    for (int32_t i = 0; i < count; ++i)
        target.SetPosition(i, point[i]);
    target.set_startColor(startColor);
    target.set_endColor(endColor);
    target.set_startWidth(startWidth);
    target.set_endWidth(endWidth);
    target.set_shadowCastingMode(castShadows);
    target.set_receiveShadows(receiveShadows);
    target.set_useWorldSpace(useWorldSpace);
}

void LineRendererNode::Disable()
{
    if (!line)
        return;
    TarvoEngine::Object::Destroy(line->get_gameObject());
    TarvoEngine::Object::Destroy(m_Material);
    // Cleared so that a later Update does not take the destroyed material for its previous one.
    m_Material = nullptr;
}

void MaterialSetFloatNode::In(qv::Ref<TarvoEngine::Material> material, qv::Ref<String> property, float value)
{
    if (material.IsNull())
        qv::ThrowNullReference();
    material->SetFloat(property, value);
}

void LockMouseCursorNode::In(bool lock)
{
    // Lock and visibility move together: locking hides the pointer, unlocking shows it again.
    TarvoEngine::Cursor::set_lockState(lock ? TarvoEngine::CursorLockMode::Locked : TarvoEngine::CursorLockMode::None);
    TarvoEngine::Cursor::set_visible(!lock);
}

void LogNode::In(qv::Ref<System::Object> prefix, qv::Ref<qv::Array<qv::Ref<System::Object>>> target,
                 qv::Ref<System::Object> postfix)
{
    // A null prefix or postfix adds no text, unlike a null element of target, which is written out
    // as a word.
    auto textOf = [](const qv::Ref<System::Object>& value)
    { return value.IsNull() ? String::Empty() : value->ToString(); };
    const qv::Ref<String> suffix = String::FromUtf8(kLogNodeSuffix);
    // With nothing to list, one line is still logged from prefix and postfix.
    if (target.IsNull() || target->Length() == 0)
    {
        TarvoEngine::Debug::Log(String::Concat(textOf(prefix), textOf(postfix), suffix));
        return;
    }
    const int32_t n = target->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        const qv::Ref<System::Object> element = target->Data()[i];
        // One log line per element: prefix "HP ", target {5, null} and a null postfix give "HP 5"
        // and then "HP null", each followed by the suffix.
        TarvoEngine::Debug::Log(String::Concat(
            textOf(prefix), element.IsNull() ? String::FromUtf8(kLogNodeNullElement) : element->ToString(),
            textOf(postfix), suffix));
    }
}
} // namespace Game
