// The physics manager's settings, their stored form and the layer collision matrix.
#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxScene.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The stored form of the manager (version 3 by default; the names are the layout's to choose).
struct PhysicsManagerLayout
{
    int version = 3;
    Vector3f gravity{0, -9.81f, 0};
    PPtr<PhysicMaterial> defaultMaterial;
    float bounceThreshold = 2.0f;
    float sleepThreshold = 0.005f;
    float contactOffset = 0.01f;
    int32_t solverIterations = 6;
    int32_t velocityIterations = 1;
    bool hitBackfaces = false;
    bool hitTriggers = true;
    bool adaptiveForce = false;
    bool pcm = true;
    std::vector<uint32_t> matrix = std::vector<uint32_t>(32, 0xFFFFFFFFu);
    // Old field names.
    const char* bounceName = "m_BounceThreshold";
    const char* solverName = "m_DefaultSolverIterations";
    const char* velocityName = "m_DefaultSolverVelocityIterations";
    const char* triggersName = "m_QueriesHitTriggers";

    static const char* GetTypeString() { return "PhysicsManager"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(gravity, "m_Gravity");
        t.Transfer(defaultMaterial, "m_DefaultMaterial");
        t.Transfer(bounceThreshold, bounceName);
        t.Transfer(sleepThreshold, "m_SleepThreshold");
        t.Transfer(contactOffset, "m_DefaultContactOffset");
        t.Transfer(solverIterations, solverName);
        t.Transfer(velocityIterations, velocityName);
        t.Transfer(hitBackfaces, "m_QueriesHitBackfaces");
        t.Transfer(hitTriggers, triggersName);
        t.Transfer(adaptiveForce, "m_EnableAdaptiveForce");
        t.Transfer(pcm, "m_EnablePCM");
        t.Align();
        t.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

void ReadLayout(PhysicsManager& manager, PhysicsManagerLayout& layout)
{
    TypeTree tree;
    const PhysicsBytes bytes = WriteLayout(layout, "PhysicsManager", tree);
    ReadTolerant(manager, tree, bytes);
}

using PhysicsManagerSettings = PhysicsManagerTest;

TEST_F(PhysicsManagerSettings, StartsWithTheDefaultsAndResetsTheKitsDefaultMaterial)
{
    EXPECT_EQ(manager->GetGravity().y, -9.81f);
    EXPECT_FLOAT_EQ(manager->GetSleepThreshold(), 0.005f);
    EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_FLOAT_EQ(manager->GetBounceThreshold(), 2.0f);
    EXPECT_TRUE(manager->GetQueriesHitTriggers());
    EXPECT_FALSE(manager->GetQueriesHitBackfaces());
    EXPECT_EQ(manager->GetDefaultSolverIterations(), 6);
    EXPECT_EQ(manager->GetDefaultSolverVelocityIterations(), 1);
    EXPECT_FALSE(manager->GetEnableAdaptiveForce());
    EXPECT_TRUE(manager->GetEnablePCM());
    EXPECT_TRUE(manager->CollidersReceiveTransformChanges());
    EXPECT_TRUE(manager->IsInterpolationEnabled());
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(manager->GetLayerCollisionMatrix()[i], 0xFFFFFFFFu);
    EXPECT_EQ(GetPhysicsSDK().scene->getSimulationEventCallback(), manager);
    physx::PxMaterial* first = GetDefaultKitMaterial();
    EXPECT_FLOAT_EQ(first->getStaticFriction(), 0.6f);
    EXPECT_FLOAT_EQ(first->getDynamicFriction(), 0.6f);
    EXPECT_FLOAT_EQ(first->getRestitution(), 0.0f);
}

TEST_F(PhysicsManagerSettings, LayerPairsAreIgnoredSymmetricallyAndOnlyInsideTheLayerRange)
{
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(1, 2));
    manager->IgnoreLayerCollision(1, 2, true);
    EXPECT_TRUE(manager->GetIgnoreLayerCollision(1, 2));
    EXPECT_TRUE(manager->GetIgnoreLayerCollision(2, 1));
    EXPECT_EQ(manager->GetLayerCollisionMatrix()[1], ~(1u << 2));
    EXPECT_EQ(manager->GetLayerCollisionMatrix()[2], ~(1u << 1));
    manager->IgnoreLayerCollision(3, 3, true);
    EXPECT_EQ(manager->GetLayerCollisionMatrix()[3], ~(1u << 3));
    manager->IgnoreLayerCollision(2, 1, false);
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(1, 2));
    EXPECT_EQ(manager->GetLayerCollisionMatrix()[1], 0xFFFFFFFFu);

    const std::pair<int, int> outside[] = {{-1, 0}, {0, 32}, {32, 32}, {5, 1000}};
    for (auto [a, b] : outside)
    {
        ConsoleCapture capture;
        manager->IgnoreLayerCollision(a, b, true);
        EXPECT_FALSE(manager->GetIgnoreLayerCollision(a, b));
        EXPECT_EQ(capture.Count("layer numbers must be between 0 and 31"), 2u) << a << ", " << b;
    }
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(manager->GetLayerCollisionMatrix()[i], i == 3 ? ~(1u << 3) : 0xFFFFFFFFu);
}

TEST_F(PhysicsManagerSettings, ChangingALayerPairRefiltersTheDynamicShapesOfThoseLayersOnly)
{
    physx::PxPhysics& physics = *GetPhysicsSDK().physics;
    physx::PxScene& scene = *GetPhysicsSDK().scene;
    physx::PxRigidDynamic* body = physics.createRigidDynamic(physx::PxTransform());
    physx::PxRigidStatic* ground = physics.createRigidStatic(physx::PxTransform());
    physx::PxMaterial& material = *GetDefaultKitMaterial();
    physx::PxShape* onThree = body->createShape(physx::PxSphereGeometry(1), material);
    physx::PxShape* onFive = body->createShape(physx::PxSphereGeometry(1), material);
    physx::PxShape* staticOnThree = ground->createShape(physx::PxBoxGeometry(1, 1, 1), material);
    onThree->setSimulationFilterData(physx::PxFilterData(3 | 0x21400, 1, 2, 0));
    onFive->setSimulationFilterData(physx::PxFilterData(5, 2, 2, 0));
    staticOnThree->setSimulationFilterData(physx::PxFilterData(3, 3, 1, 0));
    scene.addActor(*body);
    scene.addActor(*ground);

    const physx::PxU32 three = onThree->m_FilterEpoch, five = onFive->m_FilterEpoch,
                       staticThree = staticOnThree->m_FilterEpoch;
    manager->IgnoreLayerCollision(3, 3, true);
    EXPECT_GT(onThree->m_FilterEpoch, three);
    EXPECT_EQ(onThree->getSimulationFilterData(), physx::PxFilterData(3 | 0x21400, 1, 2, 0));
    EXPECT_EQ(onFive->m_FilterEpoch, five);
    EXPECT_EQ(staticOnThree->m_FilterEpoch, staticThree); // only dynamic actors are refiltered

    // Already in that state: nothing is refiltered.
    const physx::PxU32 after = onThree->m_FilterEpoch;
    manager->IgnoreLayerCollision(3, 3, true);
    EXPECT_EQ(onThree->m_FilterEpoch, after);

    body->release();
    ground->release();
}

TEST_F(PhysicsManagerSettings, GravityGoesToTheSceneOnlyWhenItChanges)
{
    physx::PxScene& scene = *GetPhysicsSDK().scene;
    manager->SetGravity(Vector3f(0, -1, 0));
    EXPECT_EQ(scene.getGravity(), physx::PxVec3(0, -1, 0));
    scene.setGravity(physx::PxVec3(0, -5, 0));
    manager->SetGravity(Vector3f(0, -1, 0)); // the same value: nothing happens
    EXPECT_EQ(scene.getGravity(), physx::PxVec3(0, -5, 0));
    manager->SetGravity(Vector3f(0, -9.81f, 0));
    EXPECT_EQ(scene.getGravity(), physx::PxVec3(0, -9.81f, 0));
}

TEST_F(PhysicsManagerSettings, TheDefaultContactOffsetMustBePositive)
{
    for (float bad : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()})
    {
        ConsoleCapture capture;
        manager->SetDefaultContactOffset(bad);
        EXPECT_TRUE(capture.Contains("The default contact offset must be greater than zero"));
        EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    }
    manager->SetDefaultContactOffset(0.04f);
    EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.04f);
}

TEST_F(PhysicsManagerSettings, StoredSettingsRoundTripInTheirFixedOrder)
{
    PhysicsManagerLayout layout;
    layout.gravity = Vector3f(1, -2, 3);
    layout.bounceThreshold = 1.5f;
    layout.sleepThreshold = 0.25f;
    layout.contactOffset = 0.03f;
    layout.solverIterations = 12;
    layout.velocityIterations = 3;
    layout.hitBackfaces = true;
    layout.hitTriggers = false;
    layout.adaptiveForce = true;
    layout.pcm = false;
    layout.matrix[7] = 0x0000FFFFu;
    ReadLayout(*manager, layout);
    EXPECT_EQ(manager->GetGravity().x, 1.0f);
    EXPECT_FLOAT_EQ(manager->GetBounceThreshold(), 1.5f);
    EXPECT_FLOAT_EQ(manager->GetSleepThreshold(), 0.25f);
    EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.03f);
    EXPECT_EQ(manager->GetDefaultSolverIterations(), 12);
    EXPECT_EQ(manager->GetDefaultSolverVelocityIterations(), 3);
    EXPECT_TRUE(manager->GetQueriesHitBackfaces());
    EXPECT_FALSE(manager->GetQueriesHitTriggers());
    EXPECT_TRUE(manager->GetEnableAdaptiveForce());
    EXPECT_FALSE(manager->GetEnablePCM());
    EXPECT_EQ(manager->GetLayerCollisionMatrix()[7], 0x0000FFFFu);

    // The manager writes exactly the layout's bytes, and its tree has the layout's fields in order.
    TypeTree layoutTree;
    const PhysicsBytes expected = WriteLayout(layout, "PhysicsManager", layoutTree);
    const PhysicsBytes written = WriteStream(*manager);
    EXPECT_EQ(written, expected);
    TypeTree tree;
    GenerateTypeTree(*manager, tree, 0);
    std::vector<std::string> names, layoutNames;
    for (TypeTreeIterator it = TypeTreeIterator(&tree, 0).Children(); !it.IsNull(); it = it.Next())
        names.push_back(it.Name());
    for (TypeTreeIterator it = TypeTreeIterator(&layoutTree, 0).Children(); !it.IsNull(); it = it.Next())
        layoutNames.push_back(it.Name());
    EXPECT_EQ(names, layoutNames);
    EXPECT_EQ(TypeTreeIterator(&tree, 0)->m_Version, 3);

    PhysicsManager* copy = static_cast<PhysicsManager*>(
        Object::Produce(TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    loose.push_back(copy);
    ReadStream(*copy, written);
    EXPECT_EQ(WriteStream(*copy), written);
}

TEST_F(PhysicsManagerSettings, StoredValuesAreCheckedAsTheyAreRead)
{
    struct Case
    {
        int32_t stored;
        int32_t loaded;
    };
    for (const Case c : {Case{0, 1}, Case{-4, 1}, Case{1, 1}, Case{255, 255}, Case{1000, 255}})
    {
        PhysicsManagerLayout layout;
        layout.solverIterations = c.stored;
        layout.velocityIterations = c.stored;
        ReadLayout(*manager, layout);
        EXPECT_EQ(manager->GetDefaultSolverIterations(), c.loaded) << c.stored;
        EXPECT_EQ(manager->GetDefaultSolverVelocityIterations(), c.loaded) << c.stored;
    }
    {
        PhysicsManagerLayout layout;
        layout.contactOffset = 0.0f;
        ConsoleCapture capture;
        ReadLayout(*manager, layout);
        EXPECT_TRUE(capture.Contains("The default contact offset must be greater than zero"));
        EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    }
}

TEST_F(PhysicsManagerSettings, AMatrixOfAnyOtherLengthThan32IsRefused)
{
    manager->IgnoreLayerCollision(4, 6, true);
    for (size_t length : {0u, 1u, 31u, 33u, 1000u})
    {
        PhysicsManagerLayout layout;
        layout.matrix.assign(length, 0u);
        ConsoleCapture capture;
        ReadLayout(*manager, layout);
        EXPECT_TRUE(capture.Contains("layer collision matrix")) << length;
        EXPECT_FALSE(manager->GetIgnoreLayerCollision(1, 1)) << length;
        EXPECT_TRUE(manager->GetIgnoreLayerCollision(4, 6)) << length;
    }
}

TEST_F(PhysicsManagerSettings, OldDataIsReadUnderItsOldNames)
{
    PhysicsManagerLayout layout;
    layout.version = 1;
    layout.triggersName = "m_RaycastsHitTriggers";
    layout.hitTriggers = false;
    layout.bounceName = "m_BounceTreshold";
    layout.bounceThreshold = 7.0f;
    layout.solverName = "m_SolverIterationCount";
    layout.solverIterations = 9;
    layout.velocityName = "m_SolverVelocityIterationCount";
    layout.velocityIterations = 4;
    ReadLayout(*manager, layout);
    EXPECT_FALSE(manager->GetQueriesHitTriggers());
    EXPECT_FLOAT_EQ(manager->GetBounceThreshold(), 7.0f);
    EXPECT_EQ(manager->GetDefaultSolverIterations(), 9);
    EXPECT_EQ(manager->GetDefaultSolverVelocityIterations(), 4);

    PhysicsManagerLayout other;
    other.velocityName = "m_SolverVelocityIterations";
    other.velocityIterations = 5;
    ReadLayout(*manager, other);
    EXPECT_EQ(manager->GetDefaultSolverVelocityIterations(), 5);
}

TEST_F(PhysicsManagerSettings, TheDefaultMaterialsValuesGoToTheKitsFirstMaterial)
{
    PhysicMaterial* material = static_cast<PhysicMaterial*>(
        Object::Produce(TypeOf<PhysicMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
    loose.push_back(material);
    material->staticFriction = 0.2f;
    material->dynamicFriction = 0.1f;
    material->bounciness = 0.7f;
    material->frictionCombine = 3;
    PhysicsManagerLayout layout;
    layout.defaultMaterial = PPtr<PhysicMaterial>(material);
    ReadLayout(*manager, layout);
    manager->OnAfterLoad(0);
    EXPECT_EQ(manager->GetDefaultMaterial(), material);
    physx::PxMaterial* first = GetDefaultKitMaterial();
    EXPECT_FLOAT_EQ(first->getStaticFriction(), 0.2f);
    EXPECT_FLOAT_EQ(first->getDynamicFriction(), 0.1f);
    EXPECT_FLOAT_EQ(first->getRestitution(), 0.7f);
    EXPECT_EQ(first->getFrictionCombineMode(), physx::PxCombineMode::eMAX);

    // Back to no default material: the kit's values, combine modes kept.
    manager->ResetDefaults();
    EXPECT_EQ(manager->GetDefaultMaterial(), nullptr);
    EXPECT_FLOAT_EQ(first->getStaticFriction(), 0.6f);
    EXPECT_FLOAT_EQ(first->getRestitution(), 0.0f);
    EXPECT_EQ(first->getFrictionCombineMode(), physx::PxCombineMode::eMAX);
    first->setFrictionCombineMode(physx::PxCombineMode::eAVERAGE);
}

TEST_F(PhysicsManagerSettings, AfterLoadPushesGravityAndBounceThresholdIntoTheScene)
{
    PhysicsManagerLayout layout;
    layout.gravity = Vector3f(0, -3, 0);
    layout.bounceThreshold = 0.5f;
    ReadLayout(*manager, layout);
    manager->OnAfterLoad(0);
    physx::PxScene& scene = *GetPhysicsSDK().scene;
    EXPECT_EQ(scene.getGravity(), physx::PxVec3(0, -3, 0));
    EXPECT_FLOAT_EQ(scene.getBounceThresholdVelocity(), 0.5f);
    manager->ResetDefaults();
    manager->OnAfterLoad(0);
    EXPECT_EQ(scene.getGravity(), physx::PxVec3(0, -9.81f, 0));
}
} // namespace
