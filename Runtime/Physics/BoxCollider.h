#pragma once
// BoxCollider: a box of a given full size around a local centre, scaled with its transform.
#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider
{
    TARVO_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit BoxCollider(MemLabel label);
    ~BoxCollider() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    void ResetWithContext() override;

    void CreateShape(Rigidbody* ignoredBody) override;
    void UpdateShapeScale() override;
    void DestroyShape() override;
    void ComputeCenterPose(Transform& transform, Vector3f& position, Quaternionf& rotation) const override;
    void TransformChanged(uint32_t flags) override;

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);
    // Half extents for the current size and world scale; queues the negative-scale warning when a
    // live shape gets a negative size or scale.
    Vector3f ComputeScaledHalfExtents();
    bool IsNegativeScaleWarningQueued() const { return m_NegativeScaleWarning.node.IsLinked(); }

    static const char* GetTypeString() { return "BoxCollider"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    void UnlinkWarnings();
    // Push the stored size / centre into a live shape.
    void ApplySize();
    void ApplyCenter();

    Vector3f m_Center{0, 0, 0};
    Vector3f m_Size{1, 1, 1};
    ColliderWarning m_NegativeScaleWarning;
    ColliderWarning m_StaticBatchWarning;
};
