/*
 * Declares a named, serialized object whose two floats take their defaults both here and in
 * ResetDefaults, so a changed default must be changed in both places and in CheckConsistency.
 */
#pragma once
// PhysicsMaterial2D: friction and bounciness of 2D colliders' fixtures.
#include "Runtime/Objects/NamedObject.h"

class PhysicsMaterial2D : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit PhysicsMaterial2D(MemLabel label);
    ~PhysicsMaterial2D() override;

    void CheckConsistency() override;
    void ResetDefaults() override;

    static const char* GetTypeString() { return "PhysicsMaterial2D"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    float friction = 0.4f;
    float bounciness = 0.0f;
};
