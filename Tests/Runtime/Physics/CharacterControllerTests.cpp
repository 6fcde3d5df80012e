// CharacterController: the kit controller it makes from its settings and the transform's scale,
// the settings errors, trigger refusal, Move (transform, flags, hit messages, layer filter),
// teleports and root motion. Tests that need real contacts skip while the kit's sweeps answer nothing.
#include "Platform/PhysX/PxController.h"
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Physics/ColliderTestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

using CharacterControllerTest = PhysicsComponentTest;

namespace character_controller_tests
{
bool SweepsAnswer()
{
    physx::PxSweepHit hit;
    return physx::PxGeometryQuery::sweep(physx::PxVec3(0, -1, 0), 10, physx::PxCapsuleGeometry(0.5f, 0.5f),
                                         physx::PxTransform(physx::PxVec3(0, 5, 0)), physx::PxBoxGeometry(5, 0.5f, 5),
                                         physx::PxTransform(physx::PxVec3(0, -0.5f, 0)), hit);
}

physx::PxCapsuleGeometry CapsuleOf(const CharacterController& controller)
{
    physx::PxCapsuleGeometry geometry;
    EXPECT_TRUE(controller.GetShape() != nullptr && controller.GetShape()->getCapsuleGeometry(geometry));
    return geometry;
}

std::vector<ControllerColliderHitRecord>& RecordedHits()
{
    static std::vector<ControllerColliderHitRecord> hits;
    return hits;
}

qv::Object* RecordHit(CharacterController&, const ControllerColliderHitRecord& record)
{
    RecordedHits().push_back(record);
    return nullptr;
}

// Installs the recording hit maker for one test.
struct ScopedHitRecorder
{
    ScopedHitRecorder() : previous(SetManagedControllerHitFactory(&RecordHit)) { RecordedHits().clear(); }
    ~ScopedHitRecorder()
    {
        SetManagedControllerHitFactory(previous);
        RecordedHits().clear();
    }
    ManagedControllerHitFactory previous;
};

// The first stored layout of the component, as older data has it.
struct StoredControllerV1
{
    PPtr<PhysicMaterial> material;
    bool isTrigger = false;
    bool enabled = true;
    float height = 3, radius = 0.4f, slopeLimit = 60, stepOffset = 0.2f, skinWidth = 0.05f, minMoveDistance = 0;
    Vector3f center{0, 1, 0};
    static const char* GetTypeString() { return "CharacterController"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(material, "m_Material");
        t.Transfer(isTrigger, "m_IsTrigger");
        t.Transfer(enabled, "m_Enabled");
        t.Align();
        t.Transfer(height, "m_Height");
        t.Transfer(radius, "m_Radius");
        t.Transfer(slopeLimit, "m_SlopeLimit");
        t.Transfer(stepOffset, "m_StepOffset");
        t.Transfer(skinWidth, "m_SkinWidth");
        t.Transfer(minMoveDistance, "m_MinMoveDistance");
        t.Transfer(center, "m_Center");
    }
};

// Disables the controller from inside the hit dispatch.
qv::Object* DisableOnHit(CharacterController& controller, const ControllerColliderHitRecord& record)
{
    RecordedHits().push_back(record);
    controller.SetEnabled(false);
    return nullptr;
}

size_t ScriptHitMessages()
{
    const std::vector<std::string>& log = TestEventLog();
    return static_cast<size_t>(std::count(log.begin(), log.end(), "script:OnControllerColliderHit"));
}
} // namespace character_controller_tests

TEST_F(CharacterControllerTest, MakesAnUprightCapsuleFromTheScaledSize)
{
    GameObject* go = MakeObject("Hero", nullptr, Vector3f(0, 5, 0));
    CharacterController* controller = Add<CharacterController>(go);
    ASSERT_NE(controller->GetController(), nullptr);
    EXPECT_EQ(DynamicActorCount(), 1u);
    // A new component fits the standing default (radius 0.5, height 2).
    EXPECT_FLOAT_EQ(character_controller_tests::CapsuleOf(*controller).radius, 0.5f);
    controller->SetRadius(0.3f);
    EXPECT_EQ(controller->GetShape()->userData, controller);
    EXPECT_EQ(controller->GetController()->getUserData(), controller);
    EXPECT_NEAR(controller->GetController()->getSlopeLimit(), std::cos(45.0f * 3.14159265f / 180.0f), 1e-6f);
    EXPECT_FLOAT_EQ(controller->GetController()->getContactOffset(), 0.08f);
    physx::PxCapsuleGeometry capsule = character_controller_tests::CapsuleOf(*controller);
    EXPECT_FLOAT_EQ(capsule.radius, 0.3f);
    EXPECT_FLOAT_EQ(capsule.halfHeight, 0.7f);
    EXPECT_NEAR(controller->GetController()->getPosition().y, 5.0, 1e-6);

    // Uniform scale 2 doubles both; scale on X alone enlarges the radius only.
    go->QueryTransform()->SetLocalScale(Vector3f(2, 2, 2));
    capsule = character_controller_tests::CapsuleOf(*controller);
    EXPECT_FLOAT_EQ(capsule.radius, 0.6f);
    EXPECT_FLOAT_EQ(capsule.halfHeight, 1.4f);
    go->QueryTransform()->SetLocalScale(Vector3f(2, 1, 1));
    capsule = character_controller_tests::CapsuleOf(*controller);
    EXPECT_FLOAT_EQ(capsule.radius, 0.6f);
    EXPECT_FLOAT_EQ(capsule.halfHeight, 0.4f);

    Vector3f center, extents;
    controller->SetCenter(Vector3f(0, 1, 0));
    controller->GetBounds(center, extents);
    EXPECT_NEAR(center.y, 6.0f, 1e-5f);
    EXPECT_NEAR(extents.x, 0.6f, 1e-5f);
    EXPECT_NEAR(extents.y, 1.0f, 1e-5f);
    EXPECT_NEAR(controller->GetController()->getPosition().y, 6.0, 1e-5);

    controller->SetRadius(0.1f);
    controller->SetHeight(1.0f);
    capsule = character_controller_tests::CapsuleOf(*controller);
    EXPECT_FLOAT_EQ(capsule.radius, 0.2f);
    EXPECT_FLOAT_EQ(capsule.halfHeight, 0.3f);

    // Disabling releases the controller and its actor.
    controller->SetEnabled(false);
    EXPECT_EQ(controller->GetController(), nullptr);
    EXPECT_EQ(controller->GetShape(), nullptr);
    EXPECT_EQ(DynamicActorCount(), 0u);
    controller->SetEnabled(true);
    EXPECT_NE(controller->GetController(), nullptr);
}

TEST_F(CharacterControllerTest, SettingsTheKitRefusesAreNamed)
{
    struct Case
    {
        const char* name;
        void (*change)(CharacterController&);
        bool created;
        const char* message; // null: nothing logged
    };
    const Case cases[] = {
        {"skin width 0", [](CharacterController& c) { c.SetSkinWidth(0); }, false, "Skin Width must be positive."},
        {"step offset above the capsule", [](CharacterController& c) { c.SetStepOffset(5); }, false,
         "Step Offset must be less or equal to 1 + 0.5 * 2"},
        {"slope limit above 90", [](CharacterController& c) { c.SetSlopeLimit(120); }, true, nullptr},
        {"negative slope limit", [](CharacterController& c) { c.SetSlopeLimit(-10); }, true, nullptr},
        {"step offset 0", [](CharacterController& c) { c.SetStepOffset(0); }, true, nullptr},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeObject(c.name);
        CharacterController* controller = Add<CharacterController>(go);
        c.change(*controller);
        ConsoleCapture console;
        controller->CreateShape(nullptr);
        EXPECT_EQ(controller->GetController() != nullptr, c.created) << c.name;
        if (c.message != nullptr)
            EXPECT_TRUE(console.Contains(c.message)) << c.name << ": " << console.Text();
        else
            EXPECT_TRUE(console.Text().empty()) << c.name << ": " << console.Text();
        EXPECT_FALSE(console.Contains("Uncaught error")) << c.name;
    }
    // A slope limit past 90 degrees walks every slope rather than none.
    GameObject* go = MakeObject("Steep");
    CharacterController* controller = Add<CharacterController>(go);
    controller->SetSlopeLimit(120);
    controller->CreateShape(nullptr);
    ASSERT_NE(controller->GetController(), nullptr);
    EXPECT_FLOAT_EQ(controller->GetController()->getSlopeLimit(), 0.0f);
}

TEST_F(CharacterControllerTest, RefusesToBeATrigger)
{
    CharacterController* controller = Add<CharacterController>(MakeObject("Hero"));
    ConsoleCapture console;
    controller->SetIsTrigger(true);
    EXPECT_TRUE(console.Contains("A Character Controller cannot be a trigger."));
    EXPECT_FALSE(controller->GetIsTrigger());
    EXPECT_FALSE(controller->GetShape()->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE);
}

TEST_F(CharacterControllerTest, MoveCarriesTheTransformAndTeleportsCarryTheController)
{
    GameObject* go = MakeObject("Hero", nullptr, Vector3f(0, 10, 0));
    CharacterController* controller = Add<CharacterController>(go);
    controller->SetCenter(Vector3f(0, 1, 0));
    // Free space: the whole move is made.
    EXPECT_EQ(controller->Move(Vector3f(1, 0, 2)), 0);
    Transform* transform = go->QueryTransform();
    EXPECT_NEAR(transform->GetPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(transform->GetPosition().y, 10.0f, 1e-4f);
    EXPECT_NEAR(transform->GetPosition().z, 2.0f, 1e-4f);
    EXPECT_NEAR(controller->GetController()->getPosition().y, 11.0, 1e-4);

    // Teleporting moves the controller; turning does not move the upright capsule.
    transform->SetPosition(Vector3f(5, 20, 5));
    EXPECT_NEAR(controller->GetController()->getPosition().x, 5.0, 1e-5);
    EXPECT_NEAR(controller->GetController()->getPosition().y, 21.0, 1e-5);
    const physx::PxTransform before = controller->GetShape()->getGlobalPose();
    transform->SetRotation(Quaternionf(0, 0, 0.70710677f, 0.70710677f));
    EXPECT_NEAR(controller->GetShape()->getGlobalPose().q.x, before.q.x, 1e-6f);
    EXPECT_NEAR(controller->GetShape()->getGlobalPose().q.z, before.q.z, 1e-6f);

    // Upright again, where the controller is.
    transform->SetRotation(Quaternionf(0, 0, 0, 1));
    transform->SetPosition(Vector3f(5, 20, 5));
    // Root motion: full gravity weight replaces the animator's vertical motion, none keeps it.
    AnimatorMoveRecord rise{Vector3f(0, 0.5f, 1), Quaternionf(0, 0.70710677f, 0, 0.70710677f), 0.0f, false};
    MessageData data = MessageData::FromObject(TypeOf<RootMotionData>(), &rise);
    const Vector3f start = transform->GetPosition();
    go->SendMessage(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(rise.consumed);
    EXPECT_NEAR(transform->GetPosition().y - start.y, 0.5f, 1e-4f);
    EXPECT_NEAR(transform->GetPosition().z - start.z, 1.0f, 1e-4f);
    EXPECT_NEAR(transform->GetRotation().y, 0.70710677f, 1e-5f);
    AnimatorMoveRecord fall{Vector3f(0, 0.5f, 0), Quaternionf(0, 0, 0, 1), 1.0f, false};
    data = MessageData::FromObject(TypeOf<RootMotionData>(), &fall);
    const float y = transform->GetPosition().y;
    go->SendMessage(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(fall.consumed);
    EXPECT_LE(transform->GetPosition().y, y + 1e-4f) << "gravity, not the animator, moves it vertically";
}

TEST_F(CharacterControllerTest, MoveStopsOnTheGroundAndTellsTheReceiver)
{
    if (!character_controller_tests::SweepsAnswer())
        GTEST_SKIP() << "needs the kit's sweeps";
    character_controller_tests::ScopedHitRecorder recorder;
    GameObject* groundObject = MakeObject("Ground", nullptr, Vector3f(0, -0.5f, 0));
    BoxCollider* ground = Add<BoxCollider>(groundObject);
    ground->SetSize(Vector3f(40, 1, 40));

    GameObject* go = MakeObject("Hero", nullptr, Vector3f(0, 1.5f, 0));
    CharacterController* controller = Add<CharacterController>(go);
    // No receiver: no hits are collected.
    EXPECT_EQ(controller->Move(Vector3f(0, -1, 0)), physx::PxControllerCollisionFlag::eCOLLISION_DOWN);
    EXPECT_TRUE(character_controller_tests::RecordedHits().empty());
    const float standY = go->QueryTransform()->GetPosition().y;
    EXPECT_NEAR(standY, 1.08f, 0.03f);

    ScriptedComponent* receiver = Add<ScriptedComponent>(go);
    receiver->scriptHasMethod = true;
    const size_t before = character_controller_tests::ScriptHitMessages();
    const uint8_t flags = controller->Move(Vector3f(2, -0.5f, 0));
    EXPECT_TRUE(flags & physx::PxControllerCollisionFlag::eCOLLISION_DOWN);
    EXPECT_NEAR(go->QueryTransform()->GetPosition().x, 2.0f, 1e-3f);
    EXPECT_NEAR(go->QueryTransform()->GetPosition().y, standY, 0.02f);
    ASSERT_EQ(character_controller_tests::RecordedHits().size(), 1u);
    const ControllerColliderHitRecord& hit = character_controller_tests::RecordedHits()[0];
    EXPECT_EQ(hit.collider, ground);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.moveLength, std::sqrt(4.25f), 1e-4f);
    EXPECT_EQ(character_controller_tests::ScriptHitMessages(), before + 1);

    // A layer that does not collide with the character's is walked through.
    groundObject->SetLayer(8);
    manager->IgnoreLayerCollision(0, 8, true);
    EXPECT_EQ(controller->Move(Vector3f(0, -3, 0)), 0);
    EXPECT_NEAR(go->QueryTransform()->GetPosition().y, standY - 3, 1e-3f);
}

TEST_F(CharacterControllerTest, StoredFieldsRoundTripAndOldSlopeLimitsAreClamped)
{
    character_controller_tests::StoredControllerV1 stored;
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(kDontTransferComponentGameObject, bytes);
    writer.TransferRoot(stored, stored.GetTypeString());
    TypeTree tree;
    GenerateTypeTree(stored, stored.GetTypeString(), tree, kDontTransferComponentGameObject);
    auto* controller = static_cast<CharacterController*>(
        Object::Produce(TypeOf<CharacterController>(), 0, kMemBaseObject, kCreateObjectDefault));
    controller->ResetDefaults();
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(kDontTransferComponentGameObject, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
    controller->TransferVersionTolerantReader(reader);
    EXPECT_FLOAT_EQ(controller->GetSlopeLimit(), 45.0f);
    EXPECT_FLOAT_EQ(controller->GetHeight(), 3.0f);
    EXPECT_FLOAT_EQ(controller->GetRadius(), 0.4f);
    EXPECT_FLOAT_EQ(controller->GetStepOffset(), 0.2f);
    EXPECT_FLOAT_EQ(controller->GetSkinWidth(), 0.05f);
    EXPECT_FLOAT_EQ(controller->GetMinMoveDistance(), 0.0f);
    EXPECT_EQ(controller->GetCenter(), Vector3f(0, 1, 0));

    // The current version keeps a steeper limit.
    controller->SetSlopeLimit(70);
    LabelVector<uint8_t> current;
    BinaryStreamWriter currentWriter(kDontTransferComponentGameObject, current);
    controller->TransferBinaryStreamWriter(currentWriter);
    auto* copy = static_cast<CharacterController*>(
        Object::Produce(TypeOf<CharacterController>(), 0, kMemBaseObject, kCreateObjectDefault));
    copy->ResetDefaults();
    BinaryStreamReader currentReader(kDontTransferComponentGameObject);
    MemoryRangeCacher currentSource(current.data(), current.size(), "test");
    currentReader.GetCursor().Begin(currentSource, 0, current.size());
    copy->TransferBinaryStreamReader(currentReader);
    EXPECT_FLOAT_EQ(copy->GetSlopeLimit(), 70.0f);
    EXPECT_FLOAT_EQ(copy->GetHeight(), 3.0f);
    EXPECT_EQ(copy->GetCenter(), Vector3f(0, 1, 0));
    DestroySingleObject(copy);
    DestroySingleObject(controller);
}

TEST_F(CharacterControllerTest, ControllerGoneInsideAHitMessageEndsTheMove)
{
    if (!character_controller_tests::SweepsAnswer())
        GTEST_SKIP() << "needs the kit's sweeps";
    character_controller_tests::ScopedHitRecorder recorder;
    SetManagedControllerHitFactory(&character_controller_tests::DisableOnHit);
    GameObject* wallObject = MakeObject("Wall", nullptr, Vector3f(3, 0, 0));
    Add<BoxCollider>(wallObject)->SetSize(Vector3f(1, 10, 10));
    GameObject* otherWall = MakeObject("Other wall", nullptr, Vector3f(0, 0, 3));
    Add<BoxCollider>(otherWall)->SetSize(Vector3f(10, 10, 1));
    GameObject* go = MakeObject("Hero", nullptr, Vector3f(0, 0, 0));
    CharacterController* controller = Add<CharacterController>(go);
    ScriptedComponent* receiver = Add<ScriptedComponent>(go);
    receiver->scriptHasMethod = true;
    const size_t before = character_controller_tests::ScriptHitMessages();
    // Into the corner: two walls are touched, but the first message ends it.
    const uint8_t flags = controller->Move(Vector3f(5, 0, 5));
    EXPECT_TRUE(flags & physx::PxControllerCollisionFlag::eCOLLISION_SIDES);
    EXPECT_EQ(character_controller_tests::RecordedHits().size(), 1u);
    EXPECT_EQ(character_controller_tests::ScriptHitMessages(), before + 1);
    EXPECT_EQ(controller->GetController(), nullptr);
    // The transform stays where it was.
    EXPECT_EQ(go->QueryTransform()->GetPosition(), Vector3f(0, 0, 0));
}

TEST_F(CharacterControllerTest, ControllersOnLayersThatIgnoreEachOtherPass)
{
    if (!character_controller_tests::SweepsAnswer())
        GTEST_SKIP() << "needs the kit's sweeps";
    GameObject* a = MakeObject("A", nullptr, Vector3f(0, 0, 0));
    GameObject* b = MakeObject("B", nullptr, Vector3f(3, 0, 0));
    CharacterController* mover = Add<CharacterController>(a);
    Add<CharacterController>(b);
    EXPECT_EQ(mover->Move(Vector3f(4, 0, 0)), physx::PxControllerCollisionFlag::eCOLLISION_SIDES);
    EXPECT_LT(a->QueryTransform()->GetPosition().x, 2.01f);

    b->SetLayer(9);
    manager->IgnoreLayerCollision(0, 9, true);
    a->QueryTransform()->SetPosition(Vector3f(0, 0, 0));
    EXPECT_EQ(mover->Move(Vector3f(4, 0, 0)), 0);
    EXPECT_NEAR(a->QueryTransform()->GetPosition().x, 4.0f, 1e-4f);
}
