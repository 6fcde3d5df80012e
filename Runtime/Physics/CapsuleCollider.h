#pragma once
// CapsuleCollider: a capsule of a full height (caps included) along one local axis (0 X, 1 Y, 2 Z)
// around a local centre. The kit's capsule lies along its X axis; the centre pose turns it.
#include "Runtime/Physics/Collider.h"

namespace physx
{
class PxCapsuleGeometry;
}

class CapsuleCollider : public Collider
{
    TARVO_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit CapsuleCollider(MemLabel label);
    ~CapsuleCollider() override;

    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    void ResetWithContext() override;

    void CreateShape(Rigidbody* ignoredBody) override;
    void UpdateShapeScale() override;
    void ComputeCenterPose(Transform& transform, Vector3f& position, Quaternionf& rotation) const override;
    void TransformChanged(uint32_t flags) override;

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    int32_t GetDirection() const { return m_Direction; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetCenter(const Vector3f& center);
    // Axis outside 0..2: Y.
    void SetDirection(int32_t direction);
    // Kit radius and half height for the current values and world scale.
    void ComputeScaledGeometry(float& radius, float& halfHeight) const;
    // The rotation that lays the kit's X-axis capsule along `direction`.
    static Quaternionf AxisRotation(int32_t direction);

    static const char* GetTypeString() { return "CapsuleCollider"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    void ApplyGeometry();

    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center{0, 0, 0};
};
