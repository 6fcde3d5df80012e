// Rigidbody2D: its stored layout and conversions, the consistency check, the body's life and the
// setting operations (mass, body type, constraints, sleeping, gravity scale).
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/Joint.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"

#include <limits>

namespace
{
// An older rigid body: version 1 stored the rotation switch, versions up to 3 the kinematic one.
struct OldRigidbody2DLayout
{
    int version = 1;
    float mass = 2.5f;
    bool fixedAngle = true;
    bool isKinematic = true;
    // Carries the name of the current class, so the stored tree passes for an earlier Rigidbody2D.
    static const char* GetTypeString() { return "Rigidbody2D"; }
    // Version 1 writes both switches, version 3 just the kinematic one. Align pads the bools after
    // the mass, so either layout ends on the same boundary: 4 + 2 + 2 or 4 + 1 + 3 bytes.
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(mass, "m_Mass");
        if (version <= 1)
            t.Transfer(fixedAngle, "m_FixedAngle");
        t.Transfer(isKinematic, "m_IsKinematic");
        t.Align();
    }
};
} // namespace

using Rigidbody2DTest = Physics2DTest;

// Rewrites each loaded copy and compares the bytes, so a single comparison covers the whole stored
// layout. The older layouts are then loaded over preset values to show which fields the conversion
// touches.
TEST_F(Rigidbody2DTest, LayoutRoundTripsAndOlderVersionsConvert)
{
    auto* body = Produce<Rigidbody2D>();
    body->m_BodyType = 1;
    body->m_Simulated = false;
    body->m_UseAutoMass = true;
    body->m_Mass = 3.0f;
    body->m_GravityScale = -2.0f;
    body->m_Interpolate = 2;
    body->m_SleepingMode = 0;
    body->m_CollisionDetection = 1;
    body->m_Constraints = 5;
    // The remap visits the game object and the material.
    body->m_Material = PPtr<PhysicsMaterial2D>(Produce<PhysicsMaterial2D>()->GetInstanceID());
    // The leading 0 is the game object reference of a body attached to none. It comes first
    // because the remap visits fields in stored order.
    EXPECT_EQ(RemappedIDs2D(*body), (std::vector<int32_t>{0, body->m_Material.GetInstanceID()}));
    body->m_Material = PPtr<PhysicsMaterial2D>();
    const Bytes2D bytes = WriteStream2D(*body);
    // The game object PPtr (12), type, 3 bools aligned, 4 floats, material PPtr, 4 ints.
    EXPECT_EQ(bytes.size(), 12u + 4u + 4u + 16u + 12u + 16u);
    const TypeTree tree = TreeOf2D(*body);
    EXPECT_EQ(FieldMetaFlags2D(tree, "m_BodyType") & 0x800000u, 0x800000u);
    EXPECT_EQ(FieldMetaFlags2D(tree, "m_Constraints") & 0x400000u, 0x400000u);
    EXPECT_EQ(TypeTreeIterator(&tree, 0)->m_Version, 4);
    // Kind 0 reads the bytes as they are, kind 1 a byte-swapped copy, and kind 2 matches fields
    // through the type tree. A fresh body for each kind keeps values from carrying over.
    for (int kind = 0; kind < 3; ++kind)
    {
        auto* copy = Produce<Rigidbody2D>();
        const bool ok = kind == 0   ? ReadStream2D(bytes, *copy)
                        : kind == 1 ? ReadSwapped2D(BigEndianCopy2D(*body, bytes), *copy)
                                    : ReadTolerant2D(bytes, tree, *copy);
        ASSERT_TRUE(ok) << kind;
        EXPECT_EQ(WriteStream2D(*copy), bytes) << kind;
    }

    // Version 1: the rotation switch becomes the freeze-rotation bit; version 3: kinematic.
    for (int version : {1, 3})
        for (bool on : {false, true})
        {
            OldRigidbody2DLayout old;
            old.version = version;
            old.fixedAngle = old.isKinematic = on;
            TypeTree stored;
            const Bytes2D oldBytes = WriteLayout2D(old, stored);
            auto* loaded = Produce<Rigidbody2D>();
            // The rotation bit starts opposite to the switch, so version 1 has to change it in
            // both directions while the position bit survives. With the switch on, the preset is
            // kFreezePositionX alone and the result holds both bits.
            loaded->m_Constraints = kFreezePositionX | (on ? 0 : kFreezeRotation);
            // Both switch values start from the same type, so a load that left the type alone
            // would fail for at least one of them.
            loaded->m_BodyType = 2;
            ASSERT_TRUE(ReadTolerant2D(oldBytes, stored, *loaded));
            EXPECT_FLOAT_EQ(loaded->m_Mass, 2.5f);
            EXPECT_EQ(loaded->m_BodyType, on ? kRigidbodyKinematic : kRigidbodyDynamic) << version;
            // Version 3 stores no rotation switch, so its load must leave the preset constraints
            // as they were.
            if (version == 1)
                EXPECT_EQ(loaded->m_Constraints, kFreezePositionX | (on ? kFreezeRotation : 0));
            else
                EXPECT_EQ(loaded->m_Constraints, kFreezePositionX | (on ? 0 : kFreezeRotation));
        }
}

TEST_F(Rigidbody2DTest, ConsistencyResetsEnumerationsAndClampsValues)
{
    auto* body = Produce<Rigidbody2D>();
    // Each row stores one number in all four fields, because their ranges differ. A stored 3 is
    // kept as a body type but resets the others, and a stored 2 is too large for collision
    // detection alone. Sleeping resets to 1, the others to 0.
    const struct
    {
        int32_t stored, interpolate, sleeping, detection, bodyType;
    } enums[] = {{5, 0, 1, 0, 0}, {3, 0, 1, 0, 3}, {-1, 0, 1, 0, 0}, {1, 1, 1, 1, 1}, {2, 2, 2, 0, 2}};
    for (const auto& row : enums)
    {
        body->m_Interpolate = body->m_SleepingMode = body->m_CollisionDetection = body->m_BodyType = row.stored;
        body->CheckConsistency();
        EXPECT_EQ(body->m_Interpolate, row.interpolate) << row.stored;
        EXPECT_EQ(body->m_SleepingMode, row.sleeping) << row.stored;
        EXPECT_EQ(body->m_CollisionDetection, row.detection) << row.stored;
        EXPECT_EQ(body->m_BodyType, row.bodyType) << row.stored;
    }
    // Finite values are clamped to the nearest limit, but NaN has no nearest limit, so the angular
    // drag falls back to 0.05 and a message names the field.
    body->m_Mass = 0.00001f;
    body->m_LinearDrag = -3.0f;
    body->m_AngularDrag = std::numeric_limits<float>::quiet_NaN();
    body->m_GravityScale = -5e6f;
    ConsoleCapture console;
    body->CheckConsistency();
    EXPECT_FLOAT_EQ(body->m_Mass, 0.0001f);
    EXPECT_FLOAT_EQ(body->m_LinearDrag, 0.0f);
    EXPECT_FLOAT_EQ(body->m_AngularDrag, 0.05f);
    EXPECT_FLOAT_EQ(body->m_GravityScale, -1000000.0f);
    EXPECT_TRUE(console.Contains("Rigidbody2D.m_AngularDrag is not a finite number"));
}

TEST_F(Rigidbody2DTest, TheBodyLivesWhileItsGameObjectIsActive)
{
    Rigidbody2D* body = MakeBody("Body", kRigidbodyDynamic, nullptr, Vector3f(1.0f, 2.0f, 3.0f));
    ASSERT_NE(body->GetBody(), nullptr);
    // The solver body points back to its component, which is how code holding a solver body finds
    // the owner.
    EXPECT_EQ(body->GetBody()->GetUserData(), body);
    EXPECT_EQ(body->GetBody()->GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().y, 2.0f);
    EXPECT_EQ(body->GetBody()->GetMass(), 1.0f);
    EXPECT_TRUE(body->GetDepthNode().IsLinked());
    // Later counts are compared with this one, so other bodies already in the world do not matter.
    const int32_t bodies = World().GetBodyCount();
    // Deactivating destroys the solver body, so a pointer from GetBody must be fetched again after
    // Activate.
    body->GetGameObject().Deactivate(0);
    EXPECT_EQ(body->GetBody(), nullptr);
    EXPECT_FALSE(body->GetDepthNode().IsLinked());
    EXPECT_EQ(World().GetBodyCount(), bodies - 1);
    body->GetGameObject().Activate();
    ASSERT_NE(body->GetBody(), nullptr);
    EXPECT_EQ(World().GetBodyCount(), bodies);
}

TEST_F(Rigidbody2DTest, SettingMassUnderAutoMassWarnsAndChangesNothing)
{
    Rigidbody2D* body = MakeBody("Body");
    body->SetMass(4.0f);
    EXPECT_FLOAT_EQ(body->GetBody()->GetMass(), 4.0f);
    // A mass below the minimum is raised to 0.0001 rather than refused.
    body->SetMass(-1.0f);
    EXPECT_FLOAT_EQ(body->m_Mass, 0.0001f);
    // Written straight to the field, so m_Mass still holds the clamped 0.0001 when SetMass is
    // refused.
    body->m_UseAutoMass = true;
    ConsoleCapture console;
    body->SetMass(7.0f);
    EXPECT_TRUE(console.Contains("Mass cannot be set on the rigid-body when it is using auto-mass."));
    EXPECT_FLOAT_EQ(body->m_Mass, 0.0001f);
}

TEST_F(Rigidbody2DTest, FreezeJointsFollowTheBodyType)
{
    Rigidbody2D* body = MakeBody("Body", kRigidbodyStatic);
    body->m_Constraints = kFreezePositionX;
    body->UpdateConstraints(false);
    EXPECT_EQ(body->GetFreezeJoint(0), nullptr) << "a static body gets no joint";
    // Type 3 is a static solver body as well: no joint either.
    body->SetBodyType(3, false);
    EXPECT_EQ(body->GetBody()->GetType(), b2_staticBody);
    EXPECT_EQ(body->GetFreezeJoint(0), nullptr);
    EXPECT_EQ(World().GetJointCount(), 0);

    // UpdateConstraints is not called here: SetBodyType itself has to build the joint from the
    // constraints kept while the body was static.
    body->SetBodyType(kRigidbodyDynamic, false);
    // Slot 0 belongs to the X bit and slot 1 to the Y bit. The joint ties the body to the ground
    // body, so it adds no further body to the world.
    ASSERT_NE(body->GetFreezeJoint(0), nullptr);
    EXPECT_EQ(body->GetFreezeJoint(1), nullptr);
    EXPECT_EQ(body->GetFreezeJoint(0)->GetType(), e_wheelJoint);
    EXPECT_EQ(body->GetFreezeJoint(0)->GetBodyA(), GetPhysics2DGroundBody());
    EXPECT_EQ(World().GetJointCount(), 1);

    // All three bits: two joints and a fixed rotation.
    body->m_Constraints = kFreezePositionX | kFreezePositionY | kFreezeRotation;
    body->UpdateConstraints(false);
    EXPECT_EQ(World().GetJointCount(), 2);
    EXPECT_TRUE(body->GetBody()->IsFixedRotation());
    // The joints must go with the body they hold; a joint left behind would refer to a destroyed
    // body.
    body->GetGameObject().Deactivate(0);
    EXPECT_EQ(World().GetJointCount(), 0);
}

TEST_F(Rigidbody2DTest, SleepingModeAndGravityScaleWaking)
{
    Rigidbody2D* body = MakeBody("Body");
    body->m_SleepingMode = 2;
    // The argument tells a run-time change (0) from an activation (8), and the starting state of
    // mode 2 is applied just for the latter.
    body->OnAfterLoad(0);
    EXPECT_TRUE(body->GetBody()->IsAwake()) << "a run-time change does not put it to sleep";
    body->OnAfterLoad(8);
    EXPECT_FALSE(body->GetBody()->IsAwake()) << "activation does";
    // A new body of sleeping mode 2 starts asleep.
    body->GetGameObject().Deactivate(0);
    body->GetGameObject().Activate();
    EXPECT_FALSE(body->GetBody()->IsAwake());

    // This literal rounds to the float next above 1, so the comparison with the current scale has
    // to be approximate for the body to stay asleep.
    body->SetGravityScale(1.0000001f);
    EXPECT_FALSE(body->GetBody()->IsAwake()) << "the same scale wakes nothing";
    body->SetGravityScale(2.0f);
    EXPECT_TRUE(body->GetBody()->IsAwake());

    // Mode 0 never sleeps and wakes the body at every run-time change.
    body->m_SleepingMode = 0;
    // The gravity change left the body awake, so sleep is requested first; otherwise the check
    // after OnAfterLoad would prove little.
    body->SetSleeping(true);
    body->OnAfterLoad(0);
    EXPECT_TRUE(body->GetBody()->IsAwake());
    EXPECT_EQ(body->GetBody()->m_flags & b2Body::e_autoSleepFlag, 0);
}
