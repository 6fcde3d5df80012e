/*
 * Keeps a 2D material's two values within range and serializes them, so that friction and
 * bounciness are never negative after a consistency check.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Physics2D/Physics2DConsistency.h"

PhysicsMaterial2D::PhysicsMaterial2D(MemLabel label) : NamedObject(label) {}

PhysicsMaterial2D::~PhysicsMaterial2D() = default;

void PhysicsMaterial2D::ResetDefaults()
{
    NamedObject::ResetDefaults();
    friction = 0.4f;
    bounciness = 0.0f;
}

void PhysicsMaterial2D::CheckConsistency()
{
    NamedObject::CheckConsistency();
    const physics2d::ConsistencyContext context{"PhysicsMaterial2D", GetInstanceID()};
    // Both fields accept 0 to 100000; the last argument repeats the value ResetDefaults gives the
    // field.
    friction = physics2d::ClampField(context, "friction", friction, 0.0f, 100000.0f, 0.4f);
    bounciness = physics2d::ClampField(context, "bounciness", bounciness, 0.0f, 100000.0f, 0.0f);
}

template <typename TransferFunction> void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The pass that only remaps object references skips both floats, since neither holds one.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(friction, "friction");
        transfer.Transfer(bounciness, "bounciness");
    }
}

TARVO_IMPLEMENT_TRANSFERS(PhysicsMaterial2D)
