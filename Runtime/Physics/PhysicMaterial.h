#pragma once
// PhysicMaterial: friction and bounciness of surfaces; each loaded material owns one kit material.
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>

namespace physx
{
class PxMaterial;
}

class PhysicMaterial : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit PhysicMaterial(MemLabel label);
    ~PhysicMaterial() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;

    static const char* GetTypeString() { return "PhysicMaterial"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Pushes the values into `material` (null: the material's own kit material).
    void ApplyTo(physx::PxMaterial* material) const;
    physx::PxMaterial* GetKitMaterial() const { return m_KitMaterial; }

    int32_t frictionCombine = 0;
    int32_t bounceCombine = 0;
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;

  private:
    physx::PxMaterial* m_KitMaterial = nullptr;
};
