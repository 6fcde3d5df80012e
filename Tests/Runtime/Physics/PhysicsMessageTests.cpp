// The step with real components: poses written back parent first, constraints, interpolation, and
// the trigger and collision messages with their receivers, arguments and order.
#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxScene.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Runtime/Physics/ColliderTestSupport.h"
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// Records the physics messages its game object receives: "<object>:<message>:<argument>".
class PhysicsMessageRecorder : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(PhysicsMessageRecorder, Component)
  public:
    explicit PhysicsMessageRecorder(MemLabel label) : Component(label) {}
    uint32_t GetMessageMask() const override { return mask; }
    uint32_t mask = 0;
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
};

namespace
{
void RecordColliderMessage(void* receiver, int id, MessageData& data)
{
    auto* self = static_cast<PhysicsMessageRecorder*>(static_cast<Component*>(receiver));
    auto* collider = static_cast<Collider*>(data.value.objectValue);
    PhysicsMessageRecorder::Log().push_back(self->GetGameObject().GetName() + std::string(":") +
                                            GetMessageDescriptor(id)->name + ":" +
                                            (collider != nullptr ? collider->GetGameObject().GetName() : "null"));
}

void RecordCollisionMessage(void* receiver, int id, MessageData& data)
{
    auto* self = static_cast<PhysicsMessageRecorder*>(static_cast<Component*>(receiver));
    auto* collision = static_cast<Collision*>(data.value.objectValue);
    const int side = collision->receiverSide ? 1 : 0;
    // The destruction of components is refused while reports are sent.
    const bool guarded = (GetDisallowedOperationFlags() & kDisallowDestroyImmediate) != 0;
    PhysicsMessageRecorder::Log().push_back(self->GetGameObject().GetName() + std::string(":") +
                                            GetMessageDescriptor(id)->name + ":side" + std::to_string(side) +
                                            (guarded ? "" : ":unguarded"));
}

void RecordVelocity(void* receiver, int, MessageData& data)
{
    auto* self = static_cast<PhysicsMessageRecorder*>(static_cast<Component*>(receiver));
    const Vector3f& v = *static_cast<Vector3f*>(data.value.objectValue);
    PhysicsMessageRecorder::Log().push_back(self->GetGameObject().GetName() + std::string(":velocity:") +
                                            std::to_string(static_cast<int>(v.y)));
}

void RegisterRecorderHandlers()
{
    MessageHandler& h = GetMessageHandler();
    const TypeRecord* type = TypeOf<PhysicsMessageRecorder>();
    for (const MessageDescriptor* m : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay})
        h.RegisterMessageCallback(type, *m, &RecordColliderMessage, TypeOf<Collider>());
    for (const MessageDescriptor* m : {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay})
        h.RegisterMessageCallback(type, *m, &RecordCollisionMessage, TypeOf<Collision>());
    h.RegisterMessageCallback(type, kOnDidVelocityChange, &RecordVelocity, TypeOf<Vector3f>());
}

void RegisterRecorderClass()
{
    RegisterNativeClass({&TypeContainer<PhysicsMessageRecorder>::rtti, TypeOf<Component>(), "PhysicsMessageRecorder",
                         "", 990201, sizeof(PhysicsMessageRecorder), &ProduceObjectOfClass<PhysicsMessageRecorder>,
                         false, false, &RegisterRecorderHandlers, nullptr, nullptr});
}
const bool s_RecorderClass = AddSuiteClassList(&RegisterRecorderClass);

uint32_t RecorderMaskOf(const MessageDescriptor& m)
{
    return 1u << (m.messageID % 32);
}

class PhysicsMessages : public PhysicsComponentTest
{
  protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        PhysicsMessageRecorder::Log().clear();
    }
    PhysicsMessageRecorder* Record(GameObject* go, uint32_t mask = 0)
    {
        auto* r = go->QueryComponent<PhysicsMessageRecorder>();
        if (r == nullptr)
            r = Add<PhysicsMessageRecorder>(go);
        r->mask = mask;
        go->UpdateMessageMask();
        return r;
    }
    std::vector<std::string>& Log() { return PhysicsMessageRecorder::Log(); }

    void Trigger(Collider& trigger, Collider& other, physx::PxPairFlag::Enum status)
    {
        physx::PxTriggerPair pair;
        pair.triggerShape = trigger.GetShape();
        pair.otherShape = other.GetShape();
        pair.status = status;
        manager->onTrigger(&pair, 1);
    }
};

TEST_F(PhysicsMessages, ATriggerTouchedByABodyWithAChildColliderTellsTheRightObjects)
{
    GameObject* zone = MakeObject("zone");
    auto* zoneBox = Add<BoxCollider>(zone);
    zoneBox->SetIsTrigger(true);
    GameObject* body = MakeObject("body", nullptr, Vector3f(0, 5, 0));
    Add<Rigidbody>(body);
    GameObject* child = MakeObject("child", body);
    auto* childSphere = Add<SphereCollider>(child);
    Record(zone);
    Record(body);
    Record(child);
    ASSERT_NE(zoneBox->GetShape(), nullptr);
    ASSERT_NE(childSphere->GetShape(), nullptr);
    ASSERT_EQ(childSphere->GetAttachedRigidbody(), body->QueryComponent<Rigidbody>());

    Trigger(*zoneBox, *childSphere, physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->ProcessReports();
    // The child hears nothing: its collider is not a trigger.
    EXPECT_EQ(Log(), (std::vector<std::string>{"zone:OnTriggerEnter:child", "body:OnTriggerEnter:zone"}));
    // Nobody has a stay receiver: the pair is quiet.
    EXPECT_EQ(manager->GetQuietTriggerPairs().size(), 1u);
    EXPECT_TRUE(manager->GetStayingTriggerPairs().empty());
    Log().clear();
    manager->ProcessReports();
    EXPECT_TRUE(Log().empty());

    // A stay receiver appears: the quiet pair starts to stay.
    Record(zone, RecorderMaskOf(kOnTriggerStay));
    manager->PromoteTriggerPairsOfCollider(*zoneBox);
    manager->ProcessReports();
    EXPECT_EQ(Log(), (std::vector<std::string>{"zone:OnTriggerStay:child", "body:OnTriggerStay:zone"}));
    Log().clear();

    Trigger(*zoneBox, *childSphere, physx::PxPairFlag::eNOTIFY_TOUCH_LOST);
    manager->ProcessReports();
    EXPECT_EQ(Log()[0], "zone:OnTriggerExit:child");
    EXPECT_TRUE(manager->GetStayingTriggerPairs().empty());
    EXPECT_TRUE(manager->GetQuietTriggerPairs().empty());
}

TEST_F(PhysicsMessages, AChildTriggerOfABodyIsToldToo)
{
    GameObject* zone = MakeObject("zone");
    auto* zoneBox = Add<BoxCollider>(zone);
    zoneBox->SetIsTrigger(true);
    GameObject* body = MakeObject("body", nullptr, Vector3f(0, 5, 0));
    Add<Rigidbody>(body);
    GameObject* child = MakeObject("child", body);
    auto* childSphere = Add<SphereCollider>(child);
    childSphere->SetIsTrigger(true);
    Record(zone);
    Record(body);
    Record(child);
    Trigger(*zoneBox, *childSphere, physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->ProcessReports();
    EXPECT_EQ(Log(), (std::vector<std::string>{"zone:OnTriggerEnter:child", "body:OnTriggerEnter:zone",
                                               "child:OnTriggerEnter:zone"}));
}

TEST_F(PhysicsMessages, ForgettingAColliderEndsItsStaysAndShapeChangesEndThemToo)
{
    GameObject* zone = MakeObject("zone");
    auto* zoneBox = Add<BoxCollider>(zone);
    zoneBox->SetIsTrigger(true);
    GameObject* other = MakeObject("other", nullptr, Vector3f(3, 0, 0));
    auto* otherBox = Add<BoxCollider>(other);
    Record(zone, RecorderMaskOf(kOnTriggerStay));
    Trigger(*zoneBox, *otherBox, physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->ProcessReports();
    ASSERT_EQ(manager->GetStayingTriggerPairs().size(), 1u);
    manager->ForgetTriggerPairsOfCollider(*otherBox);
    Log().clear();
    manager->ProcessReports();
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(manager->GetStayingTriggerPairs().empty());

    // A pair whose collider lost its shape is dropped at the next stay pass.
    Trigger(*zoneBox, *otherBox, physx::PxPairFlag::eNOTIFY_TOUCH_FOUND);
    manager->ProcessReports();
    otherBox->DestroyShape();
    Log().clear();
    manager->ProcessReports();
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(manager->GetStayingTriggerPairs().empty());
}

TEST_F(PhysicsMessages, CollisionMessagesGoEnterExitStayToBothSidesWhileDestructionIsRefused)
{
    GameObject* ground = MakeObject("ground");
    auto* groundBox = Add<BoxCollider>(ground);
    GameObject* ball = MakeObject("ball", nullptr, Vector3f(0, 2, 0));
    auto* body = Add<Rigidbody>(ball);
    auto* ballSphere = Add<SphereCollider>(ball);
    Record(ground);
    Record(ball);
    physx::PxContactPair pair;
    pair.shapes[0] = ballSphere->GetShape();
    pair.shapes[1] = groundBox->GetShape();
    pair.events = physx::PxPairFlag::eNOTIFY_TOUCH_FOUND | physx::PxPairFlag::eNOTIFY_TOUCH_PERSISTS |
                  physx::PxPairFlag::eNOTIFY_TOUCH_LOST;
    physx::PxContactPairHeader header;
    header.actors[0] = body->GetActor();
    header.actors[1] = groundBox->GetShape()->getActor();
    manager->onContact(header, &pair, 1);
    ASSERT_EQ(manager->GetCollisionRecords().size(), 1u);
    EXPECT_EQ(manager->GetCollisionRecords()[0].bodies[0], body);
    EXPECT_EQ(manager->GetCollisionRecords()[0].bodies[1], nullptr);
    const uint32_t flags = GetDisallowedOperationFlags();
    manager->ProcessReports();
    EXPECT_EQ(GetDisallowedOperationFlags(), flags);
    EXPECT_EQ(Log(), (std::vector<std::string>{"ball:OnCollisionEnter:side0", "ground:OnCollisionEnter:side1",
                                               "ball:OnCollisionExit:side0", "ground:OnCollisionExit:side1",
                                               "ball:OnCollisionStay:side0", "ground:OnCollisionStay:side1"}));
}

TEST_F(PhysicsMessages, TheStepWritesPosesBackParentsFirstAndReportsVelocities)
{
    GameObject* parent = MakeObject("parent");
    auto* parentBody = Add<Rigidbody>(parent);
    Add<SphereCollider>(parent);
    GameObject* child = MakeObject("child", parent, Vector3f(0, 1, 0));
    auto* childBody = Add<Rigidbody>(child);
    Add<SphereCollider>(child);
    childBody->UpdateDepth();
    parentBody->UpdateDepth();
    Record(parent, RecorderMaskOf(kOnDidVelocityChange));
    Record(child, RecorderMaskOf(kOnDidVelocityChange));
    ASSERT_TRUE(parentBody->GetDepthNode().IsLinked());
    ASSERT_TRUE(childBody->GetDepthNode().IsLinked());
    EXPECT_EQ(manager->GetBodyDepthList(0).head.next, &parentBody->GetDepthNode());
    EXPECT_EQ(manager->GetBodyDepthList(1).head.next, &childBody->GetDepthNode());

    // The kit moved both bodies.
    parentBody->GetActor()->setGlobalPose(physx::PxTransform(physx::PxVec3(0, 10, 0)), false);
    parentBody->GetActor()->setLinearVelocity(physx::PxVec3(0, 7, 0), false);
    childBody->GetActor()->setGlobalPose(physx::PxTransform(physx::PxVec3(0, 20, 0)), false);
    childBody->GetActor()->setLinearVelocity(physx::PxVec3(0, 3, 0), false);
    manager->Simulate(0.02f);
    // Gravity took a little of each velocity; the parent is told first.
    EXPECT_EQ(Log(), (std::vector<std::string>{"parent:velocity:6", "child:velocity:2"}));
    // Each transform holds its body's simulated pose, the child's although its parent moved first.
    EXPECT_FLOAT_EQ(parent->QueryTransform()->GetPosition().y, parentBody->GetActor()->getGlobalPose().p.y);
    EXPECT_FLOAT_EQ(child->QueryTransform()->GetPosition().y, childBody->GetActor()->getGlobalPose().p.y);
    EXPECT_GT(child->QueryTransform()->GetPosition().y, 20.0f);
    EXPECT_TRUE(manager->CollidersReceiveTransformChanges());
}

TEST_F(PhysicsMessages, AFrozenAxisKeepsItsPositionAndLosesItsVelocity)
{
    GameObject* ball = MakeObject("ball", nullptr, Vector3f(1, 2, 3));
    auto* body = Add<Rigidbody>(ball);
    Add<SphereCollider>(ball);
    body->SetConstraints(Rigidbody::kFreezePositionY);
    body->GetActor()->setGlobalPose(physx::PxTransform(physx::PxVec3(5, 9, 5)), false);
    body->GetActor()->setLinearVelocity(physx::PxVec3(1, -4, 1), false);
    manager->Simulate(0.02f);
    const Vector3f p = ball->QueryTransform()->GetPosition();
    const physx::PxVec3 pose = body->GetActor()->getGlobalPose().p;
    EXPECT_FLOAT_EQ(p.x, pose.x);
    EXPECT_FLOAT_EQ(p.y, 2.0f); // the transform's height, not the simulated one
    EXPECT_FLOAT_EQ(pose.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, pose.z);
    EXPECT_GT(p.x, 5.0f);
    const physx::PxVec3 v = body->GetActor()->getLinearVelocity();
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
}

TEST_F(PhysicsMessages, AFallingBallHitsTheGroundAndPassesThroughATriggerOnItsWay)
{
    GameObject* ground = MakeObject("ground");
    Add<BoxCollider>(ground)->SetSize(Vector3f(20, 1, 20));
    GameObject* zone = MakeObject("zone", nullptr, Vector3f(0, 3, 0));
    Add<BoxCollider>(zone)->SetIsTrigger(true);
    GameObject* ball = MakeObject("ball", nullptr, Vector3f(0, 6, 0));
    Record(ground, RecorderMaskOf(kOnCollisionEnter));
    Record(zone);
    Record(ball, RecorderMaskOf(kOnCollisionEnter));
    Add<Rigidbody>(ball);
    Add<SphereCollider>(ball);
    for (int i = 0; i < 150; ++i)
        manager->Simulate(0.02f);
    auto has = [this](const char* entry) { return std::find(Log().begin(), Log().end(), entry) != Log().end(); };
    EXPECT_TRUE(has("zone:OnTriggerEnter:ball"));
    EXPECT_TRUE(has("ball:OnTriggerEnter:zone"));
    EXPECT_TRUE(has("zone:OnTriggerExit:ball"));
    EXPECT_TRUE(has("ball:OnCollisionEnter:side0") || has("ball:OnCollisionEnter:side1"));
    EXPECT_TRUE(has("ground:OnCollisionEnter:side0") || has("ground:OnCollisionEnter:side1"));
    // The enter comes before the exit, and the ball rests on the ground.
    const auto enter = std::find(Log().begin(), Log().end(), "zone:OnTriggerEnter:ball");
    const auto exit = std::find(Log().begin(), Log().end(), "zone:OnTriggerExit:ball");
    EXPECT_LT(enter, exit);
    EXPECT_NEAR(ball->QueryTransform()->GetPosition().y, 1.0f, 0.1f);
}

TEST_F(PhysicsMessages, AFrozenRotationAxisLosesItsInertiaAndItsSpinOnce)
{
    GameObject* ball = MakeObject("ball");
    auto* body = Add<Rigidbody>(ball);
    Add<SphereCollider>(ball);
    physx::PxRigidDynamic* actor = body->GetActor();
    actor->setAngularVelocity(physx::PxVec3(1, 2, 3), false);
    body->SetConstraints(Rigidbody::kFreezeRotationX | Rigidbody::kFreezeRotationZ);
    body->ApplyConstraintsToPose();
    const physx::PxVec3 inertia = actor->getMassSpaceInertiaTensor();
    EXPECT_EQ(inertia.x, 0.0f);
    EXPECT_GT(inertia.y, 0.0f);
    EXPECT_EQ(inertia.z, 0.0f);
    const physx::PxVec3 spin = actor->getAngularVelocity();
    EXPECT_NEAR(spin.x, 0.0f, 1e-6f);
    EXPECT_NEAR(spin.y, 2.0f, 1e-5f);
    EXPECT_NEAR(spin.z, 0.0f, 1e-6f);
}

TEST_F(PhysicsMessages, AQueuedColliderWarningNamesTheCollidersPlaceInTheScene)
{
    GameObject* parent = MakeObject("Room");
    GameObject* child = MakeObject("Door", parent);
    auto* box = Add<BoxCollider>(child);
    ColliderWarning warning;
    warning.message = "The collider needs attention.";
    warning.context = box;
    manager->QueueColliderWarning(warning.node);
    ConsoleCapture capture;
    manager->Simulate(0.02f);
    EXPECT_TRUE(capture.Contains("The collider needs attention. Scene hierarchy path \"Room/Door\"")) << capture.Text();
    ClearLogMessageOnceHistory();
}

struct InterpolateLayout
{
    uint8_t interpolate = 1;
    static const char* GetTypeString() { return "Rigidbody"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(interpolate, "m_Interpolate"); }
};

TEST_F(PhysicsMessages, InterpolationBlendsThePreviousAndCurrentPoses)
{
    GameObject* ball = MakeObject("ball");
    auto* body = Add<Rigidbody>(ball);
    Add<SphereCollider>(ball);
    InterpolateLayout layout;
    TypeTree tree;
    const PhysicsBytes bytes = WriteLayout(layout, "Rigidbody", tree);
    ReadTolerant(*body, tree, bytes);
    body->UpdateInterpolationNode();
    ASSERT_NE(body->GetInterpolationNode(), nullptr);
    EXPECT_TRUE(body->GetInterpolationNode()->skip);

    manager->Simulate(0.02f); // previous pose: the origin
    body->GetActor()->setGlobalPose(physx::PxTransform(physx::PxVec3(0, 10, 0)), false);
    EXPECT_FALSE(body->GetInterpolationNode()->skip);
    manager->ResetInterpolatedPoses();
    EXPECT_FLOAT_EQ(ball->QueryTransform()->GetPosition().y, 10.0f);
}
TEST_F(PhysicsMessages, TheModuleInterfaceCollectsCollidersAndMovesBodies)
{
    PhysicsModule module;
    GameObject* root = MakeObject("root");
    auto* box = Add<BoxCollider>(root);
    GameObject* child = MakeObject("child", root);
    auto* sphere = Add<SphereCollider>(child);
    sphere->SetEnabled(false);
    GameObject* hidden = MakeObject("hidden", root, Vector3f(), false);
    auto* capsule = Add<CapsuleCollider>(hidden);
    struct Case
    {
        bool inactive, disabled;
        size_t count;
    };
    for (const Case c : {Case{false, false, 1}, Case{false, true, 2}, Case{true, true, 3}, Case{true, false, 2}})
    {
        dynamic_array<Collider*> found(kMemTempAlloc);
        found.push_back(nullptr); // emptied first
        module.CollectEnabledColliders(*root, c.inactive, c.disabled, found);
        EXPECT_EQ(found.size(), c.count) << c.inactive << c.disabled;
        EXPECT_NE(std::find(found.begin(), found.end(), box), found.end());
        EXPECT_EQ(std::find(found.begin(), found.end(), sphere) != found.end(), c.disabled);
        EXPECT_EQ(std::find(found.begin(), found.end(), capsule) != found.end(), c.inactive);
    }

    ColliderDescription description;
    EXPECT_TRUE(module.DescribeCollider(*box, description));
    EXPECT_EQ(description.kind, 1);

    GameObject* ball = MakeObject("ball");
    auto* body = Add<Rigidbody>(ball);
    Add<SphereCollider>(ball);
    RigidbodyState state{Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(0, 4, 0), Vector3f(0, 0, 1)};
    module.SetRigidbodyState(*body, state);
    RigidbodyState read;
    module.GetRigidbodyState(*body, read);
    EXPECT_EQ(read.position.y, 2.0f);
    EXPECT_EQ(read.velocity.y, 4.0f);
    EXPECT_EQ(read.angularVelocity.z, 1.0f);
    EXPECT_EQ(module.GetRigidbodyVelocity(*body).y, 4.0f);
    EXPECT_FALSE(module.IsRigidbodyKinematic(*body));
}

double g_PhysicsFakeNow = 0.0;
double PhysicsFakeClock()
{
    return g_PhysicsFakeNow;
}

TEST_F(PhysicsMessages, PosesBetweenFixedStepsAreBlendedOrExtrapolatedByTheTimeSinceTheLastStep)
{
    auto* time =
        static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    g_PhysicsFakeNow = 50.0;
    time->SetPlatformClock(&PhysicsFakeClock);
    time->ResetTime(true);
    std::optional<ScopedManager> installed(std::in_place, kTimeManager, time);

    for (uint8_t mode : {uint8_t(1), uint8_t(2)})
    {
        SCOPED_TRACE(mode);
        GameObject* ball = MakeObject("ball", nullptr, Vector3f(0, 50, 0));
        auto* body = Add<Rigidbody>(ball);
        Add<SphereCollider>(ball);
        InterpolateLayout layout;
        layout.interpolate = mode;
        TypeTree tree;
        const PhysicsBytes bytes = WriteLayout(layout, "Rigidbody", tree);
        ReadTolerant(*body, tree, bytes);
        body->UpdateInterpolationNode();
        ASSERT_NE(body->GetInterpolationNode(), nullptr);
        physx::PxRigidDynamic* actor = body->GetActor();

        // One frame: steps while due, remembering the pose each step started from.
        physx::PxVec3 before;
        for (double frame : {0.02, 0.03, 0.005})
        {
            g_PhysicsFakeNow += frame;
            time->Update();
            manager->ResetInterpolatedPoses();
            while (time->AdvanceFixedStep())
            {
                before = actor->getGlobalPose().p;
                manager->Simulate(time->GetFixedDeltaTime());
            }
            manager->InterpolatePoses();
            const double elapsed = time->GetCurTime() - time->GetFixedTime();
            const physx::PxVec3 now = actor->getGlobalPose().p;
            const float y = ball->QueryTransform()->GetPosition().y;
            if (mode == 1)
            {
                const float f = static_cast<float>(std::clamp(elapsed / time->GetFixedDeltaTime(), 0.0, 1.0));
                EXPECT_NEAR(y, f * now.y + (1 - f) * before.y, 1e-4f) << frame;
                EXPECT_LE(y, before.y);
                EXPECT_GE(y, now.y);
            }
            else
            {
                EXPECT_NEAR(y, now.y + static_cast<float>(elapsed) * actor->getLinearVelocity().y, 1e-4f) << frame;
                // Without spin the rotation stays.
                EXPECT_EQ(ball->QueryTransform()->GetRotation().w, 1.0f);
            }
        }
        DestroyComponent(body);
    }
    installed.reset();
    DestroySingleObject(time);
}
} // namespace
