#pragma once
// SphereCollider: a sphere around a local centre; its radius scales with the largest scale axis.
#include "Runtime/Physics/Collider.h"

class SphereCollider : public Collider
{
    TARVO_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit SphereCollider(MemLabel label);
    ~SphereCollider() override;

    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    void ResetWithContext() override;

    void CreateShape(Rigidbody* ignoredBody) override;
    void UpdateShapeScale() override;
    void ComputeCenterPose(Transform& transform, Vector3f& position, Quaternionf& rotation) const override;
    void TransformChanged(uint32_t flags) override;
    void GetBounds(Vector3f& center, Vector3f& extents) const override;

    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);
    // The kit radius for the current radius and world scale.
    float ComputeScaledRadius() const;

    static const char* GetTypeString() { return "SphereCollider"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    void ApplyRadius();

    float m_Radius = 0.5f;
    Vector3f m_Center{0, 0, 0};
};
