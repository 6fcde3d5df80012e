/*
 * Lays out a rectangle inside its parent's rectangle and keeps the local position in step with it.
 * A setter stores its value and runs UpdateRectTransform, which recomputes through CalculateRect
 * and goes on to RectTransform children only when this rectangle changed. In the other direction,
 * a transform-changed message reaches OnTransformChanged, which turns a moved local position back
 * into an anchored position. m_Rect is a cache; m_RectDirty says it must be recomputed before it
 * is read.
 */
#include "Runtime/Objects/RectTransform.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstdint>
#include <cstring>

namespace rect_transform_detail
{
RectTransformReapplyHook g_ReapplyHook = nullptr;

// Maps a float to an integer that rises with its value: 1.0f and the next float above it give
// 0x3F800000 and 0x3F800001, and -0.0f gives 0, the same as +0.0f.
int32_t OrderedBits(float f)
{
    int32_t i;
    memcpy(&i, &f, sizeof(i));
    // Negative floats count down from zero so that neighbours differ by one.
    return i < 0 ? static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(i)) : i;
}

bool CompareApproximatelyULP(float a, float b, int maxUlps)
{
    // Across a sign change only exact equality counts, so +0 equals -0 but two tiny values on
    // either side of zero differ.
    if ((a < 0.0f) != (b < 0.0f) || std::signbit(a) != std::signbit(b))
        return a == b;
    const int64_t difference = static_cast<int64_t>(OrderedBits(a)) - static_cast<int64_t>(OrderedBits(b));
    return (difference < 0 ? -difference : difference) <= maxUlps;
}

void OnRectTransformChangedMessage(void* receiver, int, MessageData& data)
{
    // The cast holds because the callback is registered under RectTransform's type; the integer
    // payload carries the change flags.
    static_cast<RectTransform*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.value.intValue));
}

void InitializeRectTransformClass()
{
    // Transfer knows the field only as m_AnchoredPosition, so data that names it m_Position needs
    // this rename to load.
    RegisterFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");
    GetMessageHandler().RegisterMessageCallback(TypeOf<RectTransform>(), kOnTransformChanged,
                                                &OnRectTransformChangedMessage, TypeOf<int>());
}
} // namespace rect_transform_detail

using namespace rect_transform_detail;

bool CompareApproximatelyULP(const Vector2f& a, const Vector2f& b, int maxUlps)
{
    return rect_transform_detail::CompareApproximatelyULP(a.x, b.x, maxUlps) &&
           rect_transform_detail::CompareApproximatelyULP(a.y, b.y, maxUlps);
}

void SetRectTransformReapplyHook(RectTransformReapplyHook hook)
{
    g_ReapplyHook = hook;
    NoteSeamInstalled("SetRectTransformReapplyHook", hook != nullptr);
}

RectTransform::RectTransform(MemLabel label)
    : Transform(label), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f), m_AnchoredPosition(0.0f, 0.0f),
      m_SizeDelta(100.0f, 100.0f), m_Pivot(0.5f, 0.5f)
{
}

void RectTransform::ResetDefaults()
{
    Transform::ResetDefaults();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_Rect = Rectf();
    // Nothing is laid out here; the next GetRect does it.
    m_RectDirty = true;
}

// Unlike ResetDefaults, this keeps the anchored position and the cached rectangle.
void RectTransform::ResetReplacement()
{
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_RectDirty = true;
}

void RectTransform::CopyLocalValuesForMerge(const Transform& from)
{
    Transform::CopyLocalValuesForMerge(from);
    const Vector3f p = from.GetLocalPosition();
    // The source may be a plain Transform without an anchored position, so its local x and y are
    // taken instead. The direct setter stores them without a layout pass.
    SetAnchoredPositionDirect(Vector2f(p.x, p.y));
}

void RectTransform::OnAfterLoad(uint32_t mode)
{
    Transform::OnAfterLoad(mode);
    // A mode with any of the bits 0x1, 0x4 or 0x8 lays out silently: mode 0x2 notifies, mode 0x5
    // does not.
    UpdateRectTransform((mode & (0x1 | 0x4 | 0x8)) == 0);
    SendReapplyDrivenProperties();
}

void RectTransform::Deactivate(int mode)
{
    if (mode == 1)
    {
        // Walks the whole subtree, this transform included, with an explicit stack instead of
        // recursion, and tells each game object found.
        dynamic_array<Transform*> stack(kMemTempAlloc);
        stack.push_back(this);
        while (!stack.empty())
        {
            Transform* t = stack.back();
            stack.pop_back();
            if (GameObject* go = t->GetGameObjectPtr())
            {
                MessageData data;
                go->SendMessage(kOnRectTransformRemoved, data);
            }
            // Pushed last to first, so children are popped in sibling order. The index is tested
            // before it is decremented, so a transform without children ends the loop at once.
            for (size_t i = t->GetChildrenCount(); i-- > 0;)
                stack.push_back(&t->GetChild(i));
        }
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (g_ReapplyHook != nullptr)
        g_ReapplyHook(*this);
}

Rectf RectTransform::GetRect()
{
    // Laying out on a read passes false, so a getter sends no messages.
    if (m_RectDirty)
        UpdateRectTransform(false);
    return m_Rect;
}

void RectTransform::SetLayoutValue(Vector2f& field, const Vector2f& value)
{
    // A value this close is not even stored, so small rounding differences coming back from
    // OnTransformChanged do not start another layout.
    if (CompareApproximatelyULP(field, value, 10))
        return;
    field = value;
    UpdateRectTransform(true);
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMin, value);
}
void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMax, value);
}
void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetLayoutValue(m_AnchoredPosition, value);
}
void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetLayoutValue(m_SizeDelta, value);
}
void RectTransform::SetPivot(const Vector2f& value)
{
    SetLayoutValue(m_Pivot, value);
}

// The rectangle in the parent's space. With a parent rectangle of (-200, -100, 400, 200), both
// anchors and the pivot at 0.5, a size delta of 100 by 100 and an anchored position of (10, 0),
// the anchors meet at (0, 0) and the result is (-40, -50, 100, 100). Anchors set apart stretch it:
// x anchors 0 and 1 with a size delta of -20 give a width of 380.
Rectf RectTransform::GetParentRelativeRect()
{
    Rectf parentRect;
    Transform* parent = GetParent();
    // GetRect lays out a dirty parent first, so the child never builds on a stale rectangle.
    // Without a RectTransform parent the default Rectf is used.
    if (parent != nullptr && parent->IsDerivedFrom<RectTransform>())
        parentRect = static_cast<RectTransform*>(parent)->GetRect();
    const float aMinX = parentRect.x + parentRect.width * m_AnchorMin.x;
    const float aMinY = parentRect.y + parentRect.height * m_AnchorMin.y;
    const float aMaxX = parentRect.x + parentRect.width * m_AnchorMax.x;
    const float aMaxY = parentRect.y + parentRect.height * m_AnchorMax.y;
    Rectf r;
    r.width = aMaxX - aMinX + m_SizeDelta.x;
    r.height = aMaxY - aMinY + m_SizeDelta.y;
    r.x = aMinX + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    r.y = aMinY + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    return r;
}

Vector3f RectTransform::GetLocalPositionFromRect()
{
    const Rectf r = GetParentRelativeRect();
    // The pivot point of the rectangle, x = -40 + 100 * 0.5 = 10 in the example above. Layout does
    // not control z, so the present one is kept.
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, GetLocalPosition().z);
}

uint32_t RectTransform::CalculateRect()
{
    uint32_t bits = 0;
    const Vector3f t = GetLocalPositionFromRect();
    if (!(t == GetLocalPosition()))
    {
        // No message goes out from here; UpdateRectTransform sends it when bit 1 comes back and
        // notification is wanted.
        SetLocalPositionWithoutNotification(t);
        bits |= 1;
    }
    const Rectf r = GetParentRelativeRect();
    Rectf own;
    // The own rectangle is measured from the pivot: 100 by 100 with pivot (0, 1) starts at (0,
    // -100).
    own.x = -r.width * m_Pivot.x;
    own.y = -r.height * m_Pivot.y;
    own.width = r.width;
    own.height = r.height;
    if (!(own == m_Rect))
    {
        m_Rect = own;
        bits |= 2;
    }
    m_RectDirty = false;
    return bits;
}

void RectTransform::UpdateRectTransform(bool notify)
{
    const uint32_t bits = CalculateRect();
    if ((bits & 1) != 0 && notify)
    {
        TransformHierarchy& h = *EnsureHierarchy().GetHierarchy();
        h.SendTransformChanged(static_cast<uint32_t>(GetHierarchyIndex()),
                               kTransformPositionChanged | kTransformLayoutUpdate);
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
            dispatch->QueueHierarchy(h);
    }
    // Children depend on this rectangle and not on its position, so a pure move stops here.
    if ((bits & 2) == 0)
        return;
    for (size_t i = 0; i < GetChildrenCount(); ++i)
    {
        Transform& child = GetChild(i);
        if (child.IsDerivedFrom<RectTransform>())
            static_cast<RectTransform&>(child).UpdateRectTransform(notify);
    }
    // Sent after the children are done, so their dimension messages come before this one.
    if (notify)
    {
        if (GameObject* go = GetGameObjectPtr())
        {
            MessageData data;
            go->SendMessage(kOnRectTransformDimensionsChange, data);
        }
    }
}

void RectTransform::OnTransformChanged(uint32_t flags)
{
    if ((flags & kTransformParentChanged) != 0)
    {
        // The stored values stay, but the new parent's rectangle gives them another result.
        UpdateRectTransform(true);
        return;
    }
    // Passes only when, of the bits in the mask, exactly the position bit is set; any other masked
    // bit beside it ends the call.
    if ((flags & 0x301) != kTransformPositionChanged)
        return;
    const Vector3f p = GetLocalPosition();
    const Rectf r = GetParentRelativeRect();
    // Adds the distance between the actual position and the one the layout would give. If the
    // layout puts the pivot at x = 10 with an anchored x of 10 and the transform now stands at 25,
    // the anchored x becomes 25.
    const Vector2f a(m_AnchoredPosition.x + p.x - (r.x + r.width * m_Pivot.x),
                     m_AnchoredPosition.y + p.y - (r.y + r.height * m_Pivot.y));
    // For a canvas-driven move the value is stored alone; otherwise the setter lays out and
    // notifies.
    if ((flags & kTransformPositionedByCanvas) != 0)
        m_AnchoredPosition = a;
    else
        SetAnchoredPosition(a);
}

void RectTransform::GetWorldPositionAndSize(Vector3f& worldPosition, Vector2f& size)
{
    // Must come before GetPosition, since a layout can move the transform.
    if (m_RectDirty)
        UpdateRectTransform(false);
    worldPosition = GetPosition();
    size = Vector2f(m_Rect.width, m_Rect.height);
}

void RectTransform::RestoreWorldPositionAndSize(const Vector3f& worldPosition, const Vector2f& size, bool notify)
{
    const Rectf r = GetParentRelativeRect();
    // Adds just what is missing: a width of 100 that should be 150 raises the size delta by 50,
    // whatever the anchors contribute.
    m_SizeDelta.x += size.x - r.width;
    m_SizeDelta.y += size.y - r.height;
    // Brings the local position up to date first, so that the offset below is measured from where
    // the layout really puts the transform.
    CalculateRect();
    const Vector3f d = worldPosition - GetPosition();
    Matrix4x4f m;
    Transform* space = GetParent() != nullptr ? GetParent() : this;
    space->GetWorldToLocalMatrix(m);
    // d is an offset and not a point, so the matrix translation is left out. The z part is dropped
    // because an anchored position has none.
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdateRectTransform(notify);
}

template <typename TransferFunction> void RectTransform::Transfer(TransferFunction& transfer)
{
    Transform::Transfer(transfer);
    // The layout values hold no object references, so a remapping pass has nothing to visit in
    // them.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_AnchorMin, "m_AnchorMin");
        transfer.Transfer(m_AnchorMax, "m_AnchorMax");
        transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
        transfer.Transfer(m_SizeDelta, "m_SizeDelta");
        transfer.Transfer(m_Pivot, "m_Pivot");
        // The cached rectangle is not stored and still belongs to the old values.
        if constexpr (TransferFunction::IsReading())
            m_RectDirty = true;
    }
}

TARVO_IMPLEMENT_TRANSFERS(RectTransform)

void RegisterClass_RectTransform()
{
    RegisterNativeClass({&TypeContainer<RectTransform>::rtti, TypeOf<Transform>(), "RectTransform", "UI", 224,
                         sizeof(RectTransform), &ProduceObjectOfClass<RectTransform>, false, true,
                         &InitializeRectTransformClass, nullptr, nullptr});
}
