// 2D physics from managed code through the real module: the settings' gravity and query switch,
// and a rigid body's velocities, forces and the static-body warnings through its managed members.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Physics2D.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Bindings/Physics2DBindings.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManagedHooks.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <memory>
#include <optional>

using namespace QueryTest;
using TarvoEngine::ForceMode2D;
using TarvoEngine::Vector2;

// A shapeless concrete collider: the managed collision reads only the colliders' instance IDs.
class BindingCollider2D : public Collider2D
{
    TARVO_DECLARE_OBJECT_CLASS(BindingCollider2D, Collider2D)
  public:
    explicit BindingCollider2D(MemLabel label) : Collider2D(label) {}
    // The flag the signature leaves unnamed is ignored here; whatever the caller passes for it,
    // the work goes to the base class's DestroyOwnFixtures.
    void DestroyFixtures(bool wakeBodies, bool) override { DestroyOwnFixtures(wakeBodies); }
    void Recreate(Rigidbody2D*) override {}
    int32_t GetCompositeMode() const override { return 0; }
    void SetPolygon(const Polygon2D&) override {}
    // A circle of radius 0.5 at the body's origin.
    bool CreateShapes(std::vector<b2Shape*>& shapes, const Matrix4x4f& relative) override
    {
        // The shape lives in memory of the world's block allocator, so a 2D world must exist
        // before a collider's shapes are made. The allocator returns raw bytes, hence the
        // placement new on the next line.
        void* memory = GetPhysics2DWorld()->m_blockAllocator.Allocate(static_cast<int32_t>(sizeof(b2CircleShape)));
        auto* circle = new (memory) b2CircleShape();
        circle->m_radius = 0.5f;
        // With a Rigidbody2D on the collider's own object the circle keeps its default centre (0,
        // 0). Without one, the centre is the translation of relative, which is how the colliders
        // of AddStaticCircle2D get their place in the world.
        if (GetGameObject().QueryComponent<Rigidbody2D>() == nullptr)
            circle->m_p = b2Vec2(relative.GetPosition().x, relative.GetPosition().y);
        shapes.push_back(circle);
        return true;
    }
    bool CreatePaths(std::vector<IntPath2D>&, const Matrix4x4f&) override { return false; }
};

namespace QueryTest
{
// Notes its OnCollisionEnter2D: "collision2d: points N, other X, own rigidbody".
class Bumper2D : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Bumper2D, TarvoEngine::GameBehaviour)
  public:
    Bumper2D() = default;
    void OnCollisionEnter2D(qv::Ref<TarvoEngine::Collision2D> collision)
    {
        // A null argument is noted and left at once, because the lines below dereference the
        // collision.
        if (collision.IsNull())
        {
            Calls().push_back("collision2d: null");
            return;
        }
        qv::Ref<qv::Array<TarvoEngine::ContactPoint2D>> points = collision->get_contacts();
        // In a contact point the plain fields describe the object that was hit and the m_Other
        // ones the receiver, so the script finds its own body in m_OtherRigidbody. An empty
        // contact array must not be indexed and counts as no body.
        const int32_t own = points->Length() > 0 ? points->Data()[0].m_OtherRigidbody : 0;
        // The normal is reduced to a word with a limit of 0.5, so the text does not depend on the
        // solver's rounding. No contacts at all would read "points 0, own body none, normal y
        // other".
        Calls().push_back("collision2d: points " + std::to_string(points->Length()) + ", own body " +
                          (own != 0 ? "set" : "none") + ", normal y " +
                          (points->Length() > 0 && points->Data()[0].m_Normal.y > 0.5f ? "up" : "other"));
    }
};
} // namespace QueryTest
QV_DEFINE_TYPE(QueryTest::Bumper2D, "QueryTest", "Bumper2D")
{
    // The handler is registered as private, so the step test below also shows that a non-public
    // message method is called.
    t.Method<&Bumper2D::OnCollisionEnter2D>("OnCollisionEnter2D", qv::kMethodAttrPrivate);
}

namespace
{
// The bool exists for its initialiser, which hands the registration function over during static
// initialisation. Initialisers in one source file run in order of definition, so the module's
// classes are handed over before the test collider that names Collider2D as its base.
const bool s_Physics2DClasses = AddSuiteClassList(&RegisterPhysics2DClasses);
void RegisterBindingCollider2D()
{
    // ProduceObjectOfClass is the factory: the tests create this collider by its type alone,
    // through Object::Produce and AddComponent, and so depend on this entry.
    RegisterNativeClass({&TypeContainer<BindingCollider2D>::rtti, ::TypeOf<Collider2D>(), "BindingCollider2D", "",
                         990811, sizeof(BindingCollider2D), &ProduceObjectOfClass<BindingCollider2D>, false, false,
                         nullptr, nullptr, nullptr});
}
const bool s_BindingCollider2D = AddSuiteClassList(&RegisterBindingCollider2D);

// A manager in the module slot, settings and a clock in the manager table for one test.
class Physics2DScripts : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // A failed assertion here skips the rest of SetUp and the test body, but TearDown still
        // runs. It copes because resetting an empty optional or a null unique_ptr does nothing.
        ASSERT_NE(GetPhysics2DWorld(), nullptr);
        m_Manager = std::make_unique<Physics2DManager>();
        // ScopedGlobal gets the setter, the value for the test and the current value, which is the
        // one to put back. The module slot therefore holds a borrowed pointer to m_Manager.
        m_Module.emplace(&SetPhysics2DModule, m_Manager.get(), GetPhysics2DModule());
        settings = Keep(static_cast<Physics2DSettings*>(
            Object::Produce(::TypeOf<Physics2DSettings>(), 0, kMemBaseObject, kCreateObjectDefault)));
        // The tests count on these defaults: gravity y of -9.81, queries that hit triggers, and a
        // layer matrix in which layers 8 and 9 collide.
        settings->ResetDefaults();
        m_Settings.emplace(kPhysics2DSettings, settings);
        m_Time.emplace(kTimeManager,
                       Keep(Object::Produce(::TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault)));
    }
    // The base fixture is torn down first, while the module, settings and clock are still
    // installed. The slots are then emptied in the reverse order of SetUp.
    void TearDown() override
    {
        QueryFixture::TearDown();
        m_Time.reset();
        m_Settings.reset();
        m_Module.reset();
        // The manager goes after m_Module has restored the slot; the other way round the slot
        // would point at a destroyed object for a while.
        m_Manager.reset();
        if (PhysicsWorld2D* holder = GetPhysicsWorld2D())
        {
            // The world is shared by the whole process, and setting gravity writes into it.
            // Building it anew gives the next test an empty world with gravity -9.81 instead of,
            // say, the -2 left by the gravity test.
            holder->DestroyWorld();
            holder->CreateWorld(b2Vec2(0.0f, -9.81f));
        }
    }
    // Returns the managed wrapper and, when native is given, also the component behind it. The
    // pointer is borrowed from the game object.
    qv::Ref<TarvoEngine::Rigidbody2D> MakeBody(int32_t bodyType, Rigidbody2D** native = nullptr)
    {
        GameObject* go = Make("body", false);
        auto* body = static_cast<Rigidbody2D*>(::AddComponent(*go, ::TypeOf<Rigidbody2D>()));
        // The type is written while the object is still inactive, so it is in place by the time
        // Activate runs.
        body->m_BodyType = bodyType;
        go->Activate();
        if (native != nullptr)
            *native = body;
        return WrapperOf<TarvoEngine::Rigidbody2D>(body);
    }

    // The same object fills the kPhysics2DSettings slot, so a test that writes a field here
    // changes what the managed getters answer.
    Physics2DSettings* settings = nullptr;

  private:
    // Declared ahead of m_Module on purpose or not, the order matters: members are destroyed in
    // reverse, so the slot is restored before the manager is freed even without TearDown.
    std::unique_ptr<Physics2DManager> m_Manager;
    std::optional<ScopedGlobal<IPhysics2D*>> m_Module;
    std::optional<ScopedManager> m_Settings;
    std::optional<ScopedManager> m_Time;
};
} // namespace

TEST_F(Physics2DScripts, GravityAndTheQuerySwitchAreTheSettings)
{
    using P = TarvoEngine::Physics2D;
    EXPECT_EQ(P::get_gravity().y, -9.81f);
    // One managed call has to reach two places: the settings, which the getter answers from, and
    // the live solver world. The next lines check a component in each.
    P::set_gravity(Vector2{1.0f, -2.0f});
    EXPECT_EQ(settings->GetGravity().x, 1.0f);
    EXPECT_EQ(GetPhysics2DWorld()->m_gravity.y, -2.0f);
    EXPECT_EQ(P::get_gravity().y, -2.0f);
    EXPECT_TRUE(P::get_queriesHitTriggers());
    // Writing the native field directly, without a managed setter, shows that the getter reads the
    // settings at each call and keeps no copy.
    settings->m_QueriesHitTriggers = false;
    EXPECT_FALSE(P::get_queriesHitTriggers());
}

TEST_F(Physics2DScripts, StaticBodiesRefuseVelocitiesWithAWarning)
{
    qv::Ref<TarvoEngine::Rigidbody2D> body = MakeBody(kRigidbodyStatic);
    ASSERT_FALSE(body.IsNull());
    ConsoleCapture console;
    body->set_velocity(Vector2{1.0f, 0.0f});
    body->set_angularVelocity(10.0f);
    EXPECT_TRUE(console.Contains("Cannot use 'velocity' on a static body.")) << console.Text();
    EXPECT_TRUE(console.Contains("Cannot use 'angularVelocity' on a static body.")) << console.Text();
    // A refused write leaves no trace: both getters still answer zero after the warnings.
    EXPECT_EQ(body->get_velocity().x, 0.0f);
    EXPECT_EQ(body->get_angularVelocity(), 0.0f);
}

TEST_F(Physics2DScripts, ImpulsesForcesAndTorquesThroughTheManagedMembers)
{
    Rigidbody2D* native = nullptr;
    qv::Ref<TarvoEngine::Rigidbody2D> body = MakeBody(kRigidbodyDynamic, &native);
    ASSERT_FALSE(body.IsNull());
    // The mass of 2 makes the arithmetic visible: an impulse of 2 changes the velocity by 2 / 2 =
    // 1 at once, with no step in between.
    native->SetMass(2.0f);
    body->AddForce(Vector2{2.0f, 0.0f}, ForceMode2D::Impulse);
    EXPECT_FLOAT_EQ(body->get_velocity().x, 1.0f);
    // Without a mode argument the vector is a force. It waits in the body's accumulator for the
    // next step, so the velocity stays 1.
    body->AddForce(Vector2{2.0f, 0.0f});
    EXPECT_FLOAT_EQ(body->get_velocity().x, 1.0f) << "a force only accumulates";
    // The accumulator holds 2 and not 4, which shows that the earlier impulse did not pass through
    // it.
    EXPECT_FLOAT_EQ(native->GetBody()->m_force.x, 2.0f);
    // The torque is the cross product of the lever arm (2, 0) and the force (0, 1), so 2 * 1 - 0 *
    // 0 = 2, with the body's centre at the origin.
    body->AddForceAtPosition(Vector2{0.0f, 1.0f}, Vector2{2.0f, 0.0f});
    EXPECT_FLOAT_EQ(native->GetBody()->m_torque, 2.0f);
    body->AddTorque(0.5f);
    EXPECT_FLOAT_EQ(native->GetBody()->m_torque, 2.5f);

    body->set_velocity(Vector2{0.0f, 3.0f});
    EXPECT_EQ(body->get_velocity().y, 3.0f);
    // Managed code speaks degrees and the solver radians: 90 degrees are stored as pi / 2, about
    // 1.5708, and converted back on reading.
    body->set_angularVelocity(90.0f);
    EXPECT_FLOAT_EQ(native->GetBody()->GetAngularVelocity(), 1.5707963f);
    EXPECT_FLOAT_EQ(body->get_angularVelocity(), 90.0f);
}

TEST_F(Physics2DScripts, TheLayerMatrixCallsWorkOnTheSettings)
{
    using P = TarvoEngine::Physics2D;
    EXPECT_FALSE(P::GetIgnoreLayerCollision(8, 9));
    P::IgnoreLayerCollision(8, 9);
    // Set as (8, 9) and asked as (9, 8): the order of the two layers must not matter.
    EXPECT_TRUE(P::GetIgnoreLayerCollision(9, 8));
    // A set bit means that the pair collides. Ignoring layer 9 clears bit 9 in the row of layer 8
    // and leaves the other 31 bits alone.
    EXPECT_EQ(settings->m_LayerCollisionMatrix[8], ~(1u << 9));
    // The third argument is the ignore flag, so false makes the pair collide again and the row
    // returns to all ones.
    P::IgnoreLayerCollision(8, 9, false);
    EXPECT_EQ(settings->m_LayerCollisionMatrix[8], 0xFFFFFFFFu);
    ConsoleCapture console;
    // Layer 32 is one past the last valid layer. The call answers false and logs, rather than
    // indexing a 33rd row.
    EXPECT_FALSE(P::GetIgnoreLayerCollision(32, 0));
    EXPECT_TRUE(console.Contains("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"));
}

TEST_F(Physics2DScripts, AManagedCollisionCarriesEveryPointOrientedForItsReceiver)
{
    // The factory slot is emptied first, so the check after the install call proves that this call
    // filled it; the earlier factory returns at the end of the test.
    ScopedGlobal<ManagedCollision2DFactory> factory(&SetManagedCollision2DFactory, nullptr,
                                                    GetManagedCollision2DFactory());
    InstallPhysics2DScriptingHooks();
    EXPECT_EQ(GetManagedCollision2DFactory(), &ConvertCollision2DToManaged);
    Rigidbody2D* body = nullptr;
    MakeBody(kRigidbodyDynamic, &body);
    // Neither collider is attached to a game object. That is enough, since the conversion is given
    // finished contacts and takes the colliders' instance IDs.
    auto* first = Keep(static_cast<Collider2D*>(
        Object::Produce(::TypeOf<BindingCollider2D>(), 0, kMemBaseObject, kCreateObjectDefault)));
    auto* second = Keep(static_cast<Collider2D*>(
        Object::Produce(::TypeOf<BindingCollider2D>(), 0, kMemBaseObject, kCreateObjectDefault)));
    Collision2D record;
    record.colliders[0] = first;
    record.colliders[1] = second;
    // The body belongs to the side of colliders[0], and the other side has none, so each
    // orientation is tested with one body ID and one zero.
    record.rigidbodies[0] = body;
    record.rigidbodies[1] = nullptr;
    // The values encode their position: x is the contact's index r, and the relative velocity's y
    // is r * 2 + i, which runs 0, 1, 2, 3 over the four points. A lost or reordered point would
    // show.
    for (int r = 0; r < 2; ++r)
    {
        Collision2DContact contact;
        contact.pointCount = 2;
        contact.normal = b2Vec2(0.0f, 1.0f);
        for (int i = 0; i < 2; ++i)
        {
            contact.points[i] = b2Vec2(float(r), float(i));
            contact.relativeVelocities[i] = b2Vec2(2.0f, float(r * 2 + i));
            contact.separations[i] = -0.01f * float(i + 1);
            contact.normalImpulses[i] = 3.0f;
            contact.tangentImpulses[i] = 4.0f;
        }
        record.contacts.push_back(contact);
    }
    for (int side = 0; side < 2; ++side)
    {
        record.receiver = record.colliders[side];
        qv::Ref<TarvoEngine::Collision2D> managed = qv::AsObject<TarvoEngine::Collision2D>(
            reinterpret_cast<System::Object*>(ConvertCollision2DToManaged(record)));
        ASSERT_FALSE(managed.IsNull());
        qv::Ref<qv::Array<TarvoEngine::ContactPoint2D>> points = managed->get_contacts();
        // Two contacts of two points each are flattened into one array of four.
        ASSERT_EQ(points->Length(), 4);
        // The record's normals and velocities fit a receiver in colliders[0]; for colliders[1]
        // both are negated.
        const float sign = side == 0 ? 1.0f : -1.0f;
        EXPECT_EQ(managed->get_relativeVelocity().x, 2.0f * sign);
        for (int p = 0; p < 4; ++p)
        {
            const TarvoEngine::ContactPoint2D& point = points->Data()[p];
            EXPECT_EQ(point.m_Normal.y, sign);
            // Integer division recovers the contact from the flat index: points 0 and 1 have x 0,
            // points 2 and 3 have x 1.
            EXPECT_EQ(point.m_Point.x, float(p / 2));
            // For point 0 on the second side the product is -0.0, which compares equal to 0.0.
            EXPECT_EQ(point.m_RelativeVelocity.y, float(p) * sign);
            EXPECT_EQ(point.m_NormalImpulse, 3.0f);
            // m_Collider names the collider that was hit and m_OtherCollider the receiver's own,
            // so the two swap when the receiver changes.
            EXPECT_EQ(point.m_Collider, (side == 0 ? second : first)->GetInstanceID());
            EXPECT_EQ(point.m_OtherCollider, (side == 0 ? first : second)->GetInstanceID());
            EXPECT_EQ(point.m_Rigidbody, side == 0 ? 0 : body->GetInstanceID());
            EXPECT_EQ(point.m_OtherRigidbody, side == 0 ? body->GetInstanceID() : 0);
            EXPECT_EQ(point.m_Enabled, 1);
        }
    }
}

TEST_F(Physics2DScripts, ScriptsReceiveTheManagedCollisionOfAStep)
{
    ScopedGlobal<ManagedCollision2DFactory> factory(&SetManagedCollision2DFactory, &ConvertCollision2DToManaged,
                                                    GetManagedCollision2DFactory());
    // Without gravity the contact comes from the placement alone: the centres are 0.9 apart and
    // the radii add up to 1.0, so the circles overlap by 0.1 from the start.
    settings->SetGravity(Vector2f(0.0f, 0.0f));
    GameObject* ground = Make("ground", false);
    ground->QueryTransform()->SetPosition(Vector3f(0.0f, -0.9f, 0.0f));
    ::AddComponent(*ground, ::TypeOf<BindingCollider2D>());
    ground->Activate();
    Rigidbody2D* native = nullptr;
    MakeBody(kRigidbodyDynamic, &native);
    GameObject* ball = native->GetGameObjectPtr();
    ::AddComponent(*ball, ::TypeOf<BindingCollider2D>());
    AddScript(ball, QueryTest::Bumper2D::s_Type);
    ball->UpdateMessageMask(); // as loading does once the script instance exists
    // A single fixed step must find the contact and also deliver its message, since the calls are
    // counted right after it.
    GetPhysics2DModule()->FixedUpdate();
    EXPECT_EQ(GetPhysics2DWorld()->GetContactCount(), 1);
    // The mask keeps one bit per message, chosen by the message ID modulo 32. A clear bit here
    // would explain a missing call, so this is checked before the count.
    EXPECT_NE(ball->GetMessageMask() & (1u << (kOnCollisionEnter2D.messageID % 32)), 0u) << ball->GetMessageMask();
    // An assertion rather than an expectation, because the next check indexes the first call.
    ASSERT_EQ(Calls().size(), 1u) << CallsText();
    // The ball sits above the ground: the normal it sees points from the ground up to it.
    EXPECT_EQ(Calls()[0], "collision2d: points 1, own body set, normal y up") << CallsText();
}

namespace
{
// A circle collider (radius 0.5) on its own game object at a position and layer.
Collider2D* AddStaticCircle2D(QueryFixture& fixture, GameObject* go, const Vector3f& at, uint32_t layer = 0)
{
    (void)fixture;
    // Position and layer are set before the collider is added and the object activated. The object
    // gets no Rigidbody2D here, so CreateShapes takes the centre from its placement; z serves the
    // tests as depth.
    go->QueryTransform()->SetPosition(at);
    go->SetLayer(layer);
    auto* collider = static_cast<Collider2D*>(::AddComponent(*go, ::TypeOf<BindingCollider2D>()));
    go->Activate();
    return collider;
}
} // namespace

TEST_F(Physics2DScripts, TheFilterValidatesAndTheLegacyFilterTakesTheSettingsTriggers)
{
    using TarvoEngine::ContactFilter2D;
    const float inf = TarvoEngine::kPhysics2DInfinity;
    // The depths are given the wrong way round, 10 before -10, and come back ordered. The mask -5
    // is ~(1 << 2), all layers but layer 2.
    ContactFilter2D legacy = ContactFilter2D::CreateLegacyFilter(-5, 10.0f, -10.0f);
    EXPECT_EQ(legacy.minDepth, -10.0f);
    EXPECT_EQ(legacy.maxDepth, 10.0f);
    EXPECT_TRUE(legacy.useLayerMask && legacy.useDepth && legacy.useTriggers);
    EXPECT_EQ(legacy.layerMask.m_Mask, -5);
    EXPECT_FALSE(legacy.useNormalAngle);
    settings->m_QueriesHitTriggers = false;
    EXPECT_FALSE(ContactFilter2D::CreateLegacyFilter(-5, -inf, inf).useTriggers);

    // The first row clamps 400 and -20 to 359.9999 and 0 and then swaps them. Infinite depths
    // become the largest finite floats, a NaN turns into the limit of its own end, and the last
    // row is a plain swap.
    const struct
    {
        float minDepth, maxDepth, minAngle, maxAngle;
        float wantMinDepth, wantMaxDepth, wantMinAngle, wantMaxAngle;
    } cases[] = {
        {0, 1, 400, -20, 0, 1, 0, 359.9999f},
        {-inf, inf, 10, 20, -3.4028235e38f, 3.4028235e38f, 10, 20},
        {std::nanf(""), std::nanf(""), std::nanf(""), std::nanf(""), -3.4028235e38f, 3.4028235e38f, 0, 359.9999f},
        {5, -5, 90, 45, -5, 5, 45, 90},
    };
    for (const auto& c : cases)
    {
        // All use flags stay false, so the expected values also show that Validate tidies ranges
        // that are not in use.
        ContactFilter2D f{};
        f.minDepth = c.minDepth;
        f.maxDepth = c.maxDepth;
        f.minNormalAngle = c.minAngle;
        f.maxNormalAngle = c.maxAngle;
        f.Validate();
        EXPECT_EQ(f.minDepth, c.wantMinDepth);
        EXPECT_EQ(f.maxDepth, c.wantMaxDepth);
        EXPECT_EQ(f.minNormalAngle, c.wantMinAngle);
        EXPECT_EQ(f.maxNormalAngle, c.wantMaxAngle);
    }
}

TEST_F(Physics2DScripts, ScriptsCastRaysAndLinesIntoTheWorld)
{
    using P = TarvoEngine::Physics2D;
    // All circles lie on the x axis with radius 0.5: near spans 2.5 to 3.5, hidden 5.5 to 6.5 on
    // layer 2, and the far ones are centred at 9, 11 and 13.
    Collider2D* near = AddStaticCircle2D(*this, Make("near", false), Vector3f(3, 0, 0));
    Collider2D* hidden = AddStaticCircle2D(*this, Make("hidden", false), Vector3f(6, 0, 0), 2);
    for (int i = 0; i < 3; ++i)
        AddStaticCircle2D(*this, Make("far", false), Vector3f(9.0f + 2.0f * i, 0, 0));

    // (origin, direction): infinite distance, every layer but 2, the whole depth range.
    TarvoEngine::RaycastHit2D hit = P::Raycast(Vector2{0, 0}, Vector2{1, 0});
    ASSERT_TRUE(TarvoEngine::RaycastHit2D::op_Implicit(hit));
    EXPECT_EQ(GetCachedNativePointer(hit.get_collider().get()), near);
    EXPECT_NEAR(hit.get_fraction(), 2.5f, 1e-3f) << "the distance along the ray";
    EXPECT_EQ(hit.get_normal().x, -1.0f);

    // Starting at x = 4, past the near circle, the first circle ahead is the hidden one, so a
    // default mask that let layer 2 in would return it.
    hit = P::Raycast(Vector2{4, 0}, Vector2{1, 0});
    EXPECT_NE(GetCachedNativePointer(hit.get_collider().get()), hidden) << "layer 2 is left out";
    hit = P::Raycast(Vector2{4, 0}, Vector2{1, 0}, 100.0f, 1 << 2);
    EXPECT_EQ(GetCachedNativePointer(hit.get_collider().get()), hidden);
    // The mask would accept the circle, but it lies at depth 0, outside the range 1 to 2.
    hit = P::Raycast(Vector2{4, 0}, Vector2{1, 0}, 100.0f, 1 << 2, 1.0f, 2.0f);
    EXPECT_FALSE(TarvoEngine::RaycastHit2D::op_Implicit(hit)) << "outside the depth range";

    // The segment ends at x = 1, short of the near circle's edge at 2.5. A miss shows both as a
    // null collider and as a false hit.
    hit = P::Linecast(Vector2{0, 0}, Vector2{1, 0});
    EXPECT_TRUE(hit.get_collider().IsNull());
    EXPECT_FALSE(static_cast<bool>(hit));
    hit = P::Linecast(Vector2{0, 0}, Vector2{10, 0});
    EXPECT_EQ(GetCachedNativePointer(hit.get_collider().get()), near);
    // For a segment the fraction is relative to its length: 2.5 / 10 = 0.25, unlike the ray
    // without an end above, where it equals the distance.
    EXPECT_NEAR(hit.get_fraction(), 0.25f, 1e-5f);

    // The non-allocating form writes only its array's length.
    TarvoEngine::ContactFilter2D all{};
    // With all use flags false the filter excludes nothing, so layer 2 takes part and the hidden
    // circle is the second hit, in order of distance.
    qv::Ref<qv::Array<TarvoEngine::RaycastHit2D>> two = qv::Array<TarvoEngine::RaycastHit2D>::New(2);
    // Five circles lie on the ray, but the answer is the number written, 2. A null or empty array
    // gives 0 in the checks below.
    EXPECT_EQ(P::Raycast(Vector2{0, 0}, Vector2{1, 0}, all, two), 2);
    EXPECT_EQ(GetCachedNativePointer(two->Data()[1].get_collider().get()), hidden);
    EXPECT_EQ(P::Raycast(Vector2{0, 0}, Vector2{1, 0}, all, nullptr), 0);
    EXPECT_EQ(P::Raycast(Vector2{0, 0}, Vector2{1, 0}, all, qv::Array<TarvoEngine::RaycastHit2D>::New(0)), 0);
    TarvoEngine::ContactFilter2D bad{};
    bad.useNormalAngle = true;
    bad.minNormalAngle = bad.maxNormalAngle = std::nanf("");
    bad.useDepth = true;
    bad.minDepth = std::nanf("");
    bad.useLayerMask = true;
    // A layer mask of 0 rules out all layers, so the answer must be 0 even with NaN in the angles,
    // the depth and the distance.
    bad.layerMask.m_Mask = 0;
    EXPECT_EQ(P::Raycast(Vector2{0, 0}, Vector2{1, 0}, bad, two, std::nanf("")), 0);
}

TEST_F(Physics2DScripts, RaysFromThreeDimensionsFindTwoDimensionalColliders)
{
    using P = TarvoEngine::Physics2D;
    Collider2D* front = AddStaticCircle2D(*this, Make("front", false), Vector3f(0, 0, 1));
    Collider2D* back = AddStaticCircle2D(*this, Make("back", false), Vector3f(0, 0, 5));
    // The ray runs along z at x = 0.1, inside both circles of radius 0.5, so they are told apart
    // by depth alone.
    const TarvoEngine::Ray towardZ{{0.1f, 0, -10}, {0, 0, 1}};
    qv::Ref<qv::Array<TarvoEngine::RaycastHit2D>> all = P::GetRayIntersectionAll(towardZ);
    ASSERT_EQ(all->Length(), 2);
    EXPECT_EQ(GetCachedNativePointer(all->Data()[0].get_collider().get()), front);
    EXPECT_EQ(GetCachedNativePointer(all->Data()[1].get_collider().get()), back);
    // The distance is measured along z: from -10 to the back circle at 5 makes 15.
    EXPECT_NEAR(all->Data()[1].m_Distance, 15.0f, 1e-4f);
    TarvoEngine::RaycastHit2D first = P::GetRayIntersection(towardZ, TarvoEngine::kPhysics2DInfinity, -5);
    EXPECT_EQ(GetCachedNativePointer(first.get_collider().get()), front);

    // A ray along x keeps its z and so never crosses the plane of a collider. The result is an
    // empty array, not null.
    qv::Ref<qv::Array<TarvoEngine::RaycastHit2D>> parallel =
        P::GetRayIntersectionAll(TarvoEngine::Ray{{0, 0, -10}, {1, 0, 0}});
    ASSERT_FALSE(parallel.IsNull());
    EXPECT_EQ(parallel->Length(), 0);
    EXPECT_FALSE(static_cast<bool>(P::GetRayIntersection(TarvoEngine::Ray{{5, 5, -10}, {0, 0, 1}}, 100.0f, -1)));
}

TEST_F(Physics2DScripts, LookupsByInstanceIDAnswerOnlyTheirOwnClass)
{
    using P = TarvoEngine::Physics2D;
    Rigidbody2D* body = nullptr;
    MakeBody(kRigidbodyDynamic, &body);
    Collider2D* collider = AddStaticCircle2D(*this, Make("collider", false), Vector3f(4, 0, 0));
    EXPECT_EQ(GetCachedNativePointer(P::GetRigidbodyFromInstanceID(body->GetInstanceID()).get()), body);
    EXPECT_EQ(GetCachedNativePointer(P::GetColliderFromInstanceID(collider->GetInstanceID()).get()), collider);
    // A live object of the wrong class answers null in both directions, so an ID cannot yield a
    // wrapper of the wrong type.
    EXPECT_TRUE(P::GetRigidbodyFromInstanceID(collider->GetInstanceID()).IsNull());
    EXPECT_TRUE(P::GetColliderFromInstanceID(body->GetInstanceID()).IsNull());
    EXPECT_TRUE(P::GetColliderFromInstanceID(collider->GetGameObject().GetInstanceID()).IsNull());
    EXPECT_TRUE(P::GetColliderFromInstanceID(0).IsNull());
    EXPECT_TRUE(P::GetRigidbodyFromInstanceID(987654321).IsNull());
}

TEST_F(Physics2DScripts, ACollisionNamesItsObjectsThroughTheLookups)
{
    Rigidbody2D* body = nullptr;
    MakeBody(kRigidbodyDynamic, &body);
    Collider2D* own = AddStaticCircle2D(*this, Make("own", false), Vector3f(0, 5, 0));
    Collider2D* other = AddStaticCircle2D(*this, Make("other", false), Vector3f(0, 9, 0));
    Collision2D record;
    // The receiver sits in the second slot, so the conversion has to swap the sides: get_collider
    // names slot 0 and get_otherCollider the receiver itself.
    record.colliders[0] = other;
    record.colliders[1] = own;
    record.rigidbodies[0] = body;
    record.rigidbodies[1] = nullptr;
    record.receiver = own;
    record.enabled = true;
    qv::Ref<TarvoEngine::Collision2D> managed =
        qv::AsObject<TarvoEngine::Collision2D>(reinterpret_cast<System::Object*>(ConvertCollision2DToManaged(record)));
    ASSERT_FALSE(managed.IsNull());
    EXPECT_EQ(GetCachedNativePointer(managed->get_collider().get()), other);
    EXPECT_EQ(GetCachedNativePointer(managed->get_otherCollider().get()), own);
    EXPECT_EQ(GetCachedNativePointer(managed->get_rigidbody().get()), body);
    EXPECT_TRUE(managed->get_otherRigidbody().IsNull());
    EXPECT_EQ(GetCachedNativePointer(managed->get_gameObject().get()), body->GetGameObjectPtr())
        << "the other side's rigid body before its collider";
    EXPECT_TRUE(managed->get_enabled());
    // Without a body on the other side the lookup falls back to the collider's own object. The
    // record is converted again because the first managed collision already holds the body.
    record.rigidbodies[0] = nullptr;
    managed =
        qv::AsObject<TarvoEngine::Collision2D>(reinterpret_cast<System::Object*>(ConvertCollision2DToManaged(record)));
    EXPECT_EQ(GetCachedNativePointer(managed->get_transform().get()), other->GetGameObject().QueryTransform());
}

TEST_F(Physics2DScripts, ACameraEventRayFindsTheGameObjectOfTheColliderAcrossDepth)
{
    GameObject* eye = Make("eye", false);
    auto* camera = static_cast<Camera*>(Object::Produce(::TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault));
    camera->ResetDefaults();
    eye->AddComponentInternal(camera);
    qv::Ref<TarvoEngine::Camera> managed = WrapperOf<TarvoEngine::Camera>(camera);
    Rigidbody2D* body = nullptr;
    MakeBody(kRigidbodyKinematic, &body);
    GameObject* child = Make("child", false);
    // The child has a collider but no Rigidbody2D of its own; its parent's body is what the ray
    // should report.
    child->QueryTransform()->SetParent(body->GetGameObjectPtr()->QueryTransform());
    AddStaticCircle2D(*this, child, Vector3f(0, 0, 4));
    AddStaticCircle2D(*this, Make("on layer 2", false), Vector3f(3, 0, 4), 2);

    // Braces fill the ray directly and do not normalise, unlike Ray::Make, so the native gets a
    // direction of length 2. The last argument is 0 here and the body is still found.
    TarvoEngine::Ray ray{{0, 0, -10}, {0, 0, 2}};
    qv::Ref<TarvoEngine::GameObject> hit =
        TarvoEngine::icall::Camera_INTERNAL_CALL_RaycastTry2D(managed, ray, 100.0f, 0);
    EXPECT_EQ(GetCachedNativePointer(hit.get()), body->GetGameObjectPtr())
        << "the rigid body's object, not the child's";
    ray = TarvoEngine::Ray{{3, 0, -10}, {0, 0, 1}};
    EXPECT_TRUE(TarvoEngine::icall::Camera_INTERNAL_CALL_RaycastTry2D(managed, ray, 100.0f, -1).IsNull())
        << "layer 2 is never hit";
    // With the camera's event mask cleared, the line that hit before finds nothing, although the
    // call itself passes -1.
    camera->SetEventMask(0);
    ray = TarvoEngine::Ray{{0, 0, -10}, {0, 0, 1}};
    EXPECT_TRUE(TarvoEngine::icall::Camera_INTERNAL_CALL_RaycastTry2D(managed, ray, 100.0f, -1).IsNull());
}
