#pragma once
// The transform of user-interface elements: a rectangle placed in its parent's rectangle by two
// anchors, a pivot, an anchored position and a size delta. The local position follows from those
// values; moving the transform directly derives the anchored position back.
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/Transform.h"

class RectTransform : public Transform
{
    TARVO_DECLARE_OBJECT_CLASS(RectTransform, Transform)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit RectTransform(MemLabel label);

    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    void Deactivate(int mode) override;
    void ResetReplacement() override;
    void CopyLocalValuesForMerge(const Transform& from) override;

    static const char* GetTypeString() { return "RectTransform"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    Rectf GetRect();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    bool IsRectDirty() const { return m_RectDirty; }

    // Each stores and re-lays out unless the value is within 10 ULPs of the stored one.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    void SetAnchoredPositionDirect(const Vector2f& value) { m_AnchoredPosition = value; }

    void UpdateRectTransform(bool notify);
    // Bit 1: the local position changed; bit 2: the rectangle changed.
    uint32_t CalculateRect();
    Rectf GetParentRelativeRect();
    Vector3f GetLocalPositionFromRect();
    void GetWorldPositionAndSize(Vector3f& worldPosition, Vector2f& size);
    void RestoreWorldPositionAndSize(const Vector3f& worldPosition, const Vector2f& size, bool notify);
    void OnTransformChanged(uint32_t flags);
    void SendReapplyDrivenProperties();

  private:
    void SetLayoutValue(Vector2f& field, const Vector2f& value);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_RectDirty = true;
};

// Equal when both components are within maxUlps units in the last place (+0 equals -0).
bool CompareApproximatelyULP(const Vector2f& a, const Vector2f& b, int maxUlps);

// The scripting layer installs the call of the managed "SendReapplyDrivenProperties"; without it
// the call does nothing.
typedef void (*RectTransformReapplyHook)(RectTransform& transform);
void SetRectTransformReapplyHook(RectTransformReapplyHook hook);
