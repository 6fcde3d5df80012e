/*
 * Mirrors the friction and bounce values of a PhysicMaterial into the kit material it owns. Stored
 * values come in through Transfer, then OnAfterLoad creates the kit material if there is none and
 * pushes the values with ApplyTo. Changing a public field alone does not reach the kit; ApplyTo
 * has to run afterwards. When the material is the physics manager's default, the same values are
 * also copied into the shared default kit material.
 */
#include "Runtime/Physics/PhysicMaterial.h"

#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Physics/PhysicsClassRegistration.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsSDK.h"

namespace
{
// The stored bounciness stays as it was; only the value handed to the kit is limited: 1.5 gives 1,
// -0.2 gives 0.
float ClampBounciness(float value)
{
    // NaN becomes 0 as well.
    return value > 1.0f ? 1.0f : value >= 0.0f ? value : 0.0f;
}

// For example 2 passes through as it is, while -1 or 7 falls back to averaging.
physx::PxCombineMode::Enum ToCombineMode(int32_t mode)
{
    // Stored data may hold any value; the kit knows four modes.
    return mode >= 0 && mode <= 3 ? static_cast<physx::PxCombineMode::Enum>(mode) : physx::PxCombineMode::eAVERAGE;
}

void RegisterPhysicMaterialRenames()
{
    // Data stored under the old field name still loads into bounciness.
    RegisterFieldRename("PhysicMaterial", "bouncyness", "bounciness");
}
} // namespace

PhysicMaterial::PhysicMaterial(MemLabel label) : NamedObject(label) {}

PhysicMaterial::~PhysicMaterial() = default;

void PhysicMaterial::ReleaseBeforeDestroy()
{
    if (m_KitMaterial != nullptr)
        m_KitMaterial->release();
    // With the pointer null, a later ApplyTo(nullptr) does nothing.
    m_KitMaterial = nullptr;
    NamedObject::ReleaseBeforeDestroy();
}

void PhysicMaterial::ResetDefaults()
{
    NamedObject::ResetDefaults();
    frictionCombine = 0;
    bounceCombine = 0;
    dynamicFriction = 0.6f;
    staticFriction = 0.6f;
    bounciness = 0.0f;
}

void PhysicMaterial::OnAfterLoad(uint32_t mode)
{
    NamedObject::OnAfterLoad(mode);
    physx::PxPhysics* physics = GetPhysicsSDK().physics;
    // Without the kit the loaded values simply stay in the fields.
    if (physics == nullptr)
        return;
    // A repeated load keeps the existing kit material, so shapes already using it pick up the new
    // values.
    if (m_KitMaterial == nullptr)
    {
        // The kit takes static friction before dynamic friction. The combine modes are no part of
        // this call, so ApplyTo below sets them.
        m_KitMaterial = physics->createMaterial(staticFriction, dynamicFriction, ClampBounciness(bounciness));
        if (m_KitMaterial == nullptr)
            ErrorStringObject("Could not create Material. Maybe you have too many materials in your scene. Only 65535 "
                              "are allowed.",
                              GetInstanceID());
    }
    ApplyTo(nullptr);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The default kit material is a separate object that holds a copy of the values, so it has to
    // be refreshed too.
    if (manager != nullptr && manager->GetDefaultMaterial() == this)
        ApplyTo(GetDefaultKitMaterial());
}

void PhysicMaterial::ApplyTo(physx::PxMaterial* material) const
{
    if (material == nullptr)
        material = m_KitMaterial;
    // Still null when the kit material was never created or is already released.
    if (material == nullptr)
        return;
    material->setDynamicFriction(dynamicFriction);
    material->setStaticFriction(staticFriction);
    material->setRestitution(ClampBounciness(bounciness));
    material->setFrictionCombineMode(ToCombineMode(frictionCombine));
    material->setRestitutionCombineMode(ToCombineMode(bounceCombine));
}

template <typename TransferFunction> void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // A pass that only remaps object references has nothing to do with these plain numbers.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(dynamicFriction, "dynamicFriction");
        transfer.Transfer(staticFriction, "staticFriction");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(frictionCombine, "frictionCombine");
        transfer.Transfer(bounceCombine, "bounceCombine");
    }
}

TARVO_IMPLEMENT_TRANSFERS(PhysicMaterial)

void RegisterPhysicMaterialClass()
{
    CompleteNativeClass({&TypeContainer<PhysicMaterial>::rtti, TypeOf<NamedObject>(), "PhysicMaterial", "", 134,
                         sizeof(PhysicMaterial), &ProduceObjectOfClass<PhysicMaterial>, false, false,
                         &RegisterPhysicMaterialRenames, nullptr, nullptr});
}
