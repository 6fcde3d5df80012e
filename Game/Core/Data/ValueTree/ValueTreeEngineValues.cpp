// Engine values in value trees: a single-line object with one key per component, or a single-line
// array of the components in a fixed order. Reading accepts both; a missing component reads 0 and,
// being read through a placeholder, attaches a NumberNode 0 to the container.
#include "Game/Core/Data/ValueTree/ValueNode.h"
#include "Game/Core/Data/ValueTree/ValueTreeLiterals.h"
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Platform/Qorvex/Exception.h"

namespace Game
{
using System::String;
using TarvoEngine::Matrix4x4;
using TarvoEngine::Quaternion;
using TarvoEngine::Rect;
using TarvoEngine::RectOffset;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

namespace
{
// Puts the floats under the keys (object) or at indices 0.. (array); anything else is left alone.
template <size_t N> void TreePutFloats(ValueNode& node, const float (&values)[N], const qv::Ref<String> (&keys)[N])
{
    // Only the N named keys or first N indices are written; other entries of the container stay.
    // Get's result is used without a null check, so it must yield a node even for a key or index
    // that is absent.
    if (node.IsObject())
    {
        node.SetSingleLine(true);
        for (size_t i = 0; i < N; ++i)
            node.Get(keys[i])->SetFloat(values[i]);
    }
    else if (node.IsArray())
    {
        node.SetSingleLine(true);
        for (size_t i = 0; i < N; ++i)
            node.Get(int32_t(i))->SetFloat(values[i]);
    }
}

// False (nothing read) for a node that is neither object nor array.
template <size_t N> bool TreeGetFloats(ValueNode& node, float (&values)[N], const qv::Ref<String> (&keys)[N])
{
    // True means the node was a container, not that its components were there. An object holding
    // only KeyX = 3 read as a Vector3 gives (3, 0, 0), and an empty one gives zeros, never the
    // caller's fallback. On false the values stay uninitialised, so callers must return before
    // using them.
    if (node.IsObject())
    {
        for (size_t i = 0; i < N; ++i)
            values[i] = node.Get(keys[i])->GetFloat();
        return true;
    }
    if (node.IsArray())
    {
        for (size_t i = 0; i < N; ++i)
            values[i] = node.Get(int32_t(i))->GetFloat();
        return true;
    }
    return false;
}

void TreeCheckPresent(const qv::Ref<ValueNode>& node)
{
    if (node.IsNull())
        qv::ThrowArgumentNull("node");
}
} // namespace

// Any kind other than Object yields an array.
qv::Ref<ValueNode> ValueNode::NewContainer(ContainerKind kind)
{
    if (kind == ContainerKind::Object)
        return qv::New<ObjectNode>();
    return qv::New<ArrayNode>();
}

// The VectorContainer setting decides between object and array when the node is made. The keys are
// passed in either case, but an array ignores them and keeps only the order.
qv::Ref<ValueNode> ValueNode::Of(Vector2 v)
{
    return NewContainer(S().VectorContainer)->PutVector2(v, ValueTreeLiterals::KeyX(), ValueTreeLiterals::KeyY());
}
qv::Ref<ValueNode> ValueNode::Of(Vector3 v)
{
    return NewContainer(S().VectorContainer)
        ->PutVector3(v, ValueTreeLiterals::KeyX(), ValueTreeLiterals::KeyY(), ValueTreeLiterals::KeyZ());
}
qv::Ref<ValueNode> ValueNode::Of(Vector4 v)
{
    return NewContainer(S().VectorContainer)->PutVector4(v);
}
qv::Ref<ValueNode> ValueNode::Of(Quaternion q)
{
    return NewContainer(S().QuaternionContainer)->PutQuaternion(q);
}
qv::Ref<ValueNode> ValueNode::Of(Rect r)
{
    return NewContainer(S().RectContainer)->PutRect(r);
}
// Follows the same container setting as Rect. A null offset is caught by PutRectOffset, which
// raises.
qv::Ref<ValueNode> ValueNode::Of(qv::Ref<RectOffset> o)
{
    return NewContainer(S().RectContainer)->PutRectOffset(o);
}

// Returns this node so calls can be chained, even when it is neither object nor array and nothing
// was written. Values stored under custom keys must be read with the overload of GetVector2 that
// takes the same keys.
qv::Ref<ValueNode> ValueNode::PutVector2(Vector2 v, qv::Ref<String> xKey, qv::Ref<String> yKey)
{
    TreePutFloats<2>(*this, {v.x, v.y}, {xKey, yKey});
    return this;
}
qv::Ref<ValueNode> ValueNode::PutVector3(Vector3 v, qv::Ref<String> xKey, qv::Ref<String> yKey, qv::Ref<String> zKey)
{
    TreePutFloats<3>(*this, {v.x, v.y, v.z}, {xKey, yKey, zKey});
    return this;
}
qv::Ref<ValueNode> ValueNode::PutVector4(Vector4 v)
{
    TreePutFloats<4>(
        *this, {v.x, v.y, v.z, v.w},
        {ValueTreeLiterals::KeyX(), ValueTreeLiterals::KeyY(), ValueTreeLiterals::KeyZ(), ValueTreeLiterals::KeyW()});
    return this;
}
// Same keys and order as PutVector4, so the stored form does not show whether it holds a vector or
// a quaternion.
qv::Ref<ValueNode> ValueNode::PutQuaternion(Quaternion q)
{
    TreePutFloats<4>(
        *this, {q.x, q.y, q.z, q.w},
        {ValueTreeLiterals::KeyX(), ValueTreeLiterals::KeyY(), ValueTreeLiterals::KeyZ(), ValueTreeLiterals::KeyW()});
    return this;
}
qv::Ref<ValueNode> ValueNode::PutRect(Rect r)
{
    // The order x, y, width, height has to match GetRect, since an array carries no names to tell
    // the components apart.
    TreePutFloats<4>(*this, {r.get_x(), r.get_y(), r.get_width(), r.get_height()},
                     {ValueTreeLiterals::KeyX(), ValueTreeLiterals::KeyY(), ValueTreeLiterals::KeyWidth(),
                      ValueTreeLiterals::KeyHeight()});
    return this;
}
qv::Ref<ValueNode> ValueNode::PutRectOffset(qv::Ref<RectOffset> o)
{
    // Checked before the node is touched, so a null offset raises and changes nothing, whatever
    // kind the node is.
    if (o.IsNull())
        qv::ThrowArgumentNull("offset");
    // Kept as integers and stored with SetInt, which is why the float helper is not used here. The
    // order left, right, top, bottom is the one GetRectOffset reads and hands to the constructor.
    const int32_t values[4] = {o->get_left(), o->get_right(), o->get_top(), o->get_bottom()};
    const qv::Ref<String> keys[4] = {ValueTreeLiterals::KeyLeft(), ValueTreeLiterals::KeyRight(),
                                     ValueTreeLiterals::KeyTop(), ValueTreeLiterals::KeyBottom()};
    if (IsObject())
    {
        SetSingleLine(true);
        for (int i = 0; i < 4; ++i)
            Get(keys[i])->SetInt(values[i]);
    }
    else if (IsArray())
    {
        SetSingleLine(true);
        for (int i = 0; i < 4; ++i)
            Get(i)->SetInt(values[i]);
    }
    return this;
}
// Writes arrays only; an object is returned unchanged. Items follow the matrix's own flat index 0
// to 15, and GetMatrix uses the same index, so the two agree without naming rows or columns.
qv::Ref<ValueNode> ValueNode::PutMatrix(const Matrix4x4& m)
{
    if (IsArray())
    {
        SetSingleLine(true);
        for (int32_t i = 0; i < 16; ++i)
            Get(i)->SetFloat(m.get_Item(i));
    }
    return this;
}

// The fallback serves only nodes that are neither object nor array. It is not merged in per
// component: a missing one reads 0.
Vector2 ValueNode::GetVector2(Vector2 fallback)
{
    float v[2];
    if (!TreeGetFloats<2>(*this, v, {ValueTreeLiterals::KeyX(), ValueTreeLiterals::KeyY()}))
        return fallback;
    return Vector2{v[0], v[1]};
}
Vector2 ValueNode::GetVector2(qv::Ref<String> xKey, qv::Ref<String> yKey)
{
    // Unlike the overload with a fallback, this one does not accept an array and gives zeros for
    // it. The braces below evaluate left to right, so a missing x is attached before a missing y.
    if (!IsObject())
        return Vector2{0, 0};
    return Vector2{Get(xKey)->GetFloat(), Get(yKey)->GetFloat()};
}
Vector3 ValueNode::GetVector3(Vector3 fallback)
{
    float v[3];
    if (!TreeGetFloats<3>(*this, v, {ValueTreeLiterals::KeyX(), ValueTreeLiterals::KeyY(), ValueTreeLiterals::KeyZ()}))
        return fallback;
    return Vector3{v[0], v[1], v[2]};
}
Vector3 ValueNode::GetVector3(qv::Ref<String> xKey, qv::Ref<String> yKey, qv::Ref<String> zKey)
{
    if (!IsObject())
        return Vector3{0, 0, 0};
    return Vector3{Get(xKey)->GetFloat(), Get(yKey)->GetFloat(), Get(zKey)->GetFloat()};
}
Vector4 ValueNode::GetVector4(Vector4 fallback)
{
    float v[4];
    if (!TreeGetFloats<4>(*this, v,
                          {ValueTreeLiterals::KeyX(), ValueTreeLiterals::KeyY(), ValueTreeLiterals::KeyZ(),
                           ValueTreeLiterals::KeyW()}))
        return fallback;
    return Vector4{v[0], v[1], v[2], v[3]};
}
Quaternion ValueNode::GetQuaternion(Quaternion fallback)
{
    float v[4];
    if (!TreeGetFloats<4>(*this, v,
                          {ValueTreeLiterals::KeyX(), ValueTreeLiterals::KeyY(), ValueTreeLiterals::KeyZ(),
                           ValueTreeLiterals::KeyW()}))
        return fallback;
    return Quaternion{v[0], v[1], v[2], v[3]};
}
Rect ValueNode::GetRect(Rect fallback)
{
    float v[4];
    if (!TreeGetFloats<4>(*this, v,
                          {ValueTreeLiterals::KeyX(), ValueTreeLiterals::KeyY(), ValueTreeLiterals::KeyWidth(),
                           ValueTreeLiterals::KeyHeight()}))
        return fallback;
    return Rect{v[0], v[1], v[2], v[3]};
}
// The fallback is returned as passed, null included, when the node is no container; otherwise a
// new RectOffset is built from the four integers.
qv::Ref<RectOffset> ValueNode::GetRectOffset(qv::Ref<RectOffset> fallback)
{
    const qv::Ref<String> keys[4] = {ValueTreeLiterals::KeyLeft(), ValueTreeLiterals::KeyRight(),
                                     ValueTreeLiterals::KeyTop(), ValueTreeLiterals::KeyBottom()};
    int32_t v[4];
    if (IsObject())
        for (int i = 0; i < 4; ++i)
            v[i] = Get(keys[i])->GetInt();
    else if (IsArray())
        for (int i = 0; i < 4; ++i)
            v[i] = Get(i)->GetInt();
    else
        return fallback;
    return qv::New<RectOffset>(v[0], v[1], v[2], v[3]);
}
qv::Ref<RectOffset> ValueNode::GetRectOffset()
{
    // Handles the non-container case first, so the null fallback passed below is never returned
    // and the caller always gets an object.
    if (!IsObject() && !IsArray())
        return qv::New<RectOffset>(0, 0, 0, 0);
    return GetRectOffset(nullptr);
}
Matrix4x4 ValueNode::GetMatrix()
{
    // Identity is the answer only for a node that is not an array. For an array all 16 items are
    // overwritten, missing ones with 0, so an empty array gives an all-zero matrix and grows as it
    // is read.
    Matrix4x4 m = Matrix4x4::get_identity();
    if (IsArray())
        for (int32_t i = 0; i < 16; ++i)
            m.set_Item(i, Get(i)->GetFloat());
    return m;
}

// Raises on a null node, but a node of the wrong kind quietly gives the zero vector.
Vector2 ValueNode::Vector2Of(qv::Ref<ValueNode> node)
{
    TreeCheckPresent(node);
    return node->GetVector2(Vector2{0, 0});
}
Vector3 ValueNode::Vector3Of(qv::Ref<ValueNode> node)
{
    TreeCheckPresent(node);
    return node->GetVector3(Vector3{0, 0, 0});
}
// Here the fallback is the default argument declared for GetVector4; QuaternionOf and RectOf work
// the same way with theirs.
Vector4 ValueNode::Vector4Of(qv::Ref<ValueNode> node)
{
    TreeCheckPresent(node);
    return node->GetVector4();
}
Quaternion ValueNode::QuaternionOf(qv::Ref<ValueNode> node)
{
    TreeCheckPresent(node);
    return node->GetQuaternion();
}
Rect ValueNode::RectOf(qv::Ref<ValueNode> node)
{
    TreeCheckPresent(node);
    return node->GetRect();
}
// Through the overload without a fallback, a present node of any kind yields a new offset, with
// zeros if it is no container.
qv::Ref<RectOffset> ValueNode::RectOffsetOf(qv::Ref<ValueNode> node)
{
    TreeCheckPresent(node);
    return node->GetRectOffset();
}
} // namespace Game
