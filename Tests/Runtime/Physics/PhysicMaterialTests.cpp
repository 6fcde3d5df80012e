// Physic materials: their kit material, its values, the old field name and the default material.
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Stands in for the stored form of a material and produces test bytes independently of
// PhysicMaterial's own transfer code. Its defaults differ from the material's reset values, so a
// field that was not read shows up.
struct PhysicMaterialLayout
{
    std::string name = "Ice";
    float dynamicFriction = 0.05f;
    float staticFriction = 0.1f;
    float bounciness = 0.3f;
    int32_t frictionCombine = 1;
    int32_t bounceCombine = 2;
    // A variable name lets the same layout write data under the current or the old field name.
    const char* bouncinessName = "bounciness";

    static const char* GetTypeString() { return "PhysicMaterial"; }
    template <typename TF> void Transfer(TF& t)
    {
        // The order and types here are the byte order of the stream. The round trip test compares
        // whole buffers, so a swapped pair of fields would fail it.
        t.Transfer(name, "m_Name");
        t.Transfer(dynamicFriction, "dynamicFriction");
        t.Transfer(staticFriction, "staticFriction");
        t.Transfer(bounciness, bouncinessName);
        t.Transfer(frictionCombine, "frictionCombine");
        t.Transfer(bounceCombine, "bounceCombine");
    }
};

// Writes a single field of the manager. It is read back together with its type tree, so the
// manager's other fields may be absent from the data.
struct DefaultMaterialLayout
{
    PPtr<PhysicMaterial> material;
    static const char* GetTypeString() { return "PhysicsManager"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(material, "m_DefaultMaterial"); }
};

class PhysicMaterialTest : public PhysicsManagerTest
{
  protected:
    // The new material goes into the fixture's loose list and has no kit material until
    // OnAfterLoad is called.
    PhysicMaterial* Make()
    {
        auto* m = static_cast<PhysicMaterial*>(
            Object::Produce(TypeOf<PhysicMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
        loose.push_back(m);
        return m;
    }
};

TEST_F(PhysicMaterialTest, LoadingMakesAKitMaterialWithTheValuesAndReleasingFreesIt)
{
    // Taken as a baseline because the kit may already hold materials, such as the default one; the
    // checks compare against it and not against fixed counts.
    const physx::PxU32 before = GetPhysicsSDK().physics->getNbMaterials();
    PhysicMaterial* material = Make();
    EXPECT_EQ(material->GetKitMaterial(), nullptr);
    material->dynamicFriction = 0.25f;
    material->staticFriction = 0.5f;
    // The stored combine numbers must map to the kit's modes: 3 gives eMAX and 1 gives eMIN.
    material->frictionCombine = 3;
    material->bounceCombine = 1;
    material->OnAfterLoad(0);
    physx::PxMaterial* kit = material->GetKitMaterial();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(GetPhysicsSDK().physics->getNbMaterials(), before + 1);
    EXPECT_FLOAT_EQ(kit->getDynamicFriction(), 0.25f);
    EXPECT_FLOAT_EQ(kit->getStaticFriction(), 0.5f);
    EXPECT_EQ(kit->getFrictionCombineMode(), physx::PxCombineMode::eMAX);
    EXPECT_EQ(kit->getRestitutionCombineMode(), physx::PxCombineMode::eMIN);
    // A second load keeps the same kit material.
    material->OnAfterLoad(0);
    EXPECT_EQ(material->GetKitMaterial(), kit);

    // Taken off the loose list before it is destroyed by hand, so the fixture is not left with a
    // pointer to a dead object.
    loose.clear();
    DestroySingleObject(material);
    EXPECT_EQ(GetPhysicsSDK().physics->getNbMaterials(), before);
}

TEST_F(PhysicMaterialTest, BouncinessReachesTheKitClampedAndCombineModesStayInRange)
{
    struct Case
    {
        float stored;
        float restitution;
    };
    // Restitution is limited to 0 to 1: 1.5 becomes 1 and -0.2 becomes 0. NaN needs a case of its
    // own because every ordered comparison with it is false, so a plain clamp can let it through;
    // it must end as 0.
    const Case cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases)
    {
        PhysicMaterial* material = Make();
        material->bounciness = c.stored;
        material->frictionCombine = 7; // stored data may hold anything
        material->bounceCombine = -1;
        material->OnAfterLoad(0);
        ASSERT_NE(material->GetKitMaterial(), nullptr);
        EXPECT_FLOAT_EQ(material->GetKitMaterial()->getRestitution(), c.restitution) << c.stored;
        // Both 7 and -1 lie outside the known modes and must fall back to averaging, not be cast
        // to a mode the kit does not have.
        EXPECT_EQ(material->GetKitMaterial()->getFrictionCombineMode(), physx::PxCombineMode::eAVERAGE);
        EXPECT_EQ(material->GetKitMaterial()->getRestitutionCombineMode(), physx::PxCombineMode::eAVERAGE);
    }
}

TEST_F(PhysicMaterialTest, StoredFieldsRoundTripAndTheOldBouncinessNameStillLoads)
{
    PhysicMaterialLayout layout;
    TypeTree tree;
    const PhysicsBytes expected = WriteLayout(layout, "PhysicMaterial", tree);
    PhysicMaterial* material = Make();
    ReadStream(*material, expected);
    EXPECT_STREQ(material->GetName(), "Ice");
    EXPECT_FLOAT_EQ(material->dynamicFriction, 0.05f);
    EXPECT_FLOAT_EQ(material->staticFriction, 0.1f);
    EXPECT_FLOAT_EQ(material->bounciness, 0.3f);
    EXPECT_EQ(material->frictionCombine, 1);
    EXPECT_EQ(material->bounceCombine, 2);
    // Written bytes must equal the hand-made ones, which checks field order and sizes as well as
    // values.
    EXPECT_EQ(WriteStream(*material), expected);

    PhysicMaterialLayout old;
    old.bouncinessName = "bouncyness";
    old.bounciness = 0.9f;
    TypeTree oldTree;
    const PhysicsBytes oldBytes = WriteLayout(old, "PhysicMaterial", oldTree);
    PhysicMaterial* loaded = Make();
    // Reads with the tree that describes the old data, which is what lets the old field name be
    // recognised.
    ReadTolerant(*loaded, oldTree, oldBytes);
    EXPECT_FLOAT_EQ(loaded->bounciness, 0.9f);

    // Bounciness was just loaded as 0.9, so reading 0 afterwards proves that the reset overwrites
    // loaded values.
    loaded->ResetDefaults();
    EXPECT_FLOAT_EQ(loaded->bounciness, 0.0f);
    EXPECT_FLOAT_EQ(loaded->dynamicFriction, 0.6f);
    EXPECT_FLOAT_EQ(loaded->staticFriction, 0.6f);
    EXPECT_EQ(loaded->frictionCombine, 0);
}

TEST_F(PhysicMaterialTest, TheManagersDefaultMaterialRewritesTheKitsFirstMaterialWhenItLoads)
{
    PhysicMaterial* material = Make();
    // The manager names it as its default before the material's values are final.
    DefaultMaterialLayout layout{PPtr<PhysicMaterial>(material)};
    TypeTree tree;
    const PhysicsBytes bytes = WriteLayout(layout, "PhysicsManager", tree);
    ReadTolerant(*manager, tree, bytes);
    // The link is made while the material still has its initial values. The changes below must
    // then reach the kit through the material's own OnAfterLoad, with no second call on the
    // manager.
    manager->ApplyDefaultMaterial();
    ASSERT_EQ(manager->GetDefaultMaterial(), material);

    material->staticFriction = 0.05f;
    material->dynamicFriction = 0.04f;
    material->bounciness = 0.8f;
    material->OnAfterLoad(0);
    // Reads the kit's shared default material, not the one returned by material->GetKitMaterial().
    physx::PxMaterial* first = GetDefaultKitMaterial();
    EXPECT_FLOAT_EQ(first->getStaticFriction(), 0.05f);
    EXPECT_FLOAT_EQ(first->getDynamicFriction(), 0.04f);
    EXPECT_FLOAT_EQ(first->getRestitution(), 0.8f);
    // Comes last because the checks above need the manager to have this material as its default.
    manager->ResetDefaults();
}
} // namespace
