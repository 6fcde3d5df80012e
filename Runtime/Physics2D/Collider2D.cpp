/*
 * Builds the Box2D fixtures of a 2D collider and rebuilds them when its surroundings change.
 * CreateFixtures picks the nearest usable rigid body up the transform chain, or the ground body,
 * and turns the collider's shapes into fixtures whose user data points back at the collider. It
 * also stores the relative matrix and body scale, which TransformChanged compares with fresh
 * values to decide whether a rebuild is due. Messages registered at class startup bring in
 * transform, layer, effector and composite changes. CreateFixtures and DestroyOwnFixtures leave
 * the world alone while it is locked.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/Modules/Physics2DInterfaces.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CapsuleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/ChainShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"

#include <cmath>

namespace
{
constexpr float kMatrixTolerance = 0.00001f;
// Compared with a squared length, so it stands for a scale difference of 0.00001 without needing a
// square root.
constexpr float kScaleToleranceSquared = 1e-10f;
constexpr int32_t kParentChangedMask = 0x80;
constexpr int32_t kPoseChangedMask = 1 | 2 | 8;

// The angle is in radians and turns counterclockwise: a quarter turn takes (1, 0) to (0, 1).
Matrix4x4f RotationZMatrix(float angle)
{
    Matrix4x4f m;
    m.SetIdentity();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.Get(0, 0) = c;
    m.Get(0, 1) = -s;
    m.Get(1, 0) = s;
    m.Get(1, 1) = c;
    return m;
}

// With column vectors, b acts first and a second.
Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

// An active rigid body with a solver body that is not the excluded one.
Rigidbody2D* UsableRigidbody(GameObject& go, Rigidbody2D* excluded)
{
    auto* rigidbody = go.QueryComponent<Rigidbody2D>();
    // Excluding a body lets a collider be rebuilt as if that body were already gone.
    if (rigidbody == nullptr || rigidbody == excluded || !go.IsActive() || rigidbody->GetBody() == nullptr)
        return nullptr;
    return rigidbody;
}

Rigidbody2D* OwnerOf(b2Body* body)
{
    // The cast is unchecked: the user data of a body must be null or point to its Rigidbody2D.
    return body != nullptr ? static_cast<Rigidbody2D*>(body->GetUserData()) : nullptr;
}

// Wakes a body; a static one is put to sleep instead (its velocities cleared).
void WakeOrSettle(b2Body& body)
{
    body.SetAwake(body.GetType() != b2_staticBody);
}

Collider2D* ColliderOf(void* receiver)
{
    // A void pointer has to return to the type it came from, Component, before the downcast; a
    // direct cast would skip any address adjustment between the two classes.
    return static_cast<Collider2D*>(static_cast<Component*>(receiver));
}

void OnCollider2DTransformChanged(void* receiver, int, MessageData& data)
{
    ColliderOf(receiver)->TransformChanged(data.value.intValue);
}

void OnCollider2DLayersChanged(void* receiver, int, MessageData&)
{
    ColliderOf(receiver)->LayersChanged();
}

void OnCollider2DDidRemoveComponent(void* receiver, int, MessageData& data)
{
    Collider2D* collider = ColliderOf(receiver);
    ContactEffector2D* effector = collider->GetEffector();
    // Without the null test, removing some unrelated component would match: the failed cast gives
    // null, which equals an unset effector.
    if (effector != nullptr &&
        dynamic_cast<ContactEffector2D*>(static_cast<Object*>(data.value.objectValue)) == effector)
        collider->SetEffector(nullptr);
}

void OnCollider2DDidAddComponent(void* receiver, int, MessageData& data)
{
    // The cast gives null for other kinds of component, which are ignored. A newly added effector
    // replaces the one held before.
    if (auto* effector = dynamic_cast<ContactEffector2D*>(static_cast<Object*>(data.value.objectValue)))
        ColliderOf(receiver)->SetEffector(effector);
}

void OnCollider2DCompositeAdded(void* receiver, int, MessageData& data)
{
    ColliderOf(receiver)->CompositeAdded(dynamic_cast<Collider2D*>(static_cast<Object*>(data.value.objectValue)));
}

void OnCollider2DCompositeRemoved(void* receiver, int, MessageData& data)
{
    ColliderOf(receiver)->CompositeRemoved(dynamic_cast<Collider2D*>(static_cast<Object*>(data.value.objectValue)));
}

void OnCollider2DSetPolygon2D(void* receiver, int, MessageData& data)
{
    // The cast is unchecked and relies on the Polygon2D payload type given at registration.
    if (data.value.objectValue != nullptr)
        ColliderOf(receiver)->SetPolygon(*static_cast<const Polygon2D*>(data.value.objectValue));
}

// Side 1 means that the collider owns fixture B; other values mean fixture A. For side 1,
// ownFixture and ownChild come from B, otherFixture and otherChild from A, and ownIsFixtureA is
// false.
void FillEffectorContact(EffectorContact2D& record, Collider2D* self, Collider2D* other, int side, b2Contact* contact)
{
    b2Fixture* own = side == 1 ? contact->GetFixtureB() : contact->GetFixtureA();
    b2Fixture* theirs = side == 1 ? contact->GetFixtureA() : contact->GetFixtureB();
    record.ownBody = own->GetBody();
    record.ownCollider = self;
    record.ownFixture = own;
    record.ownChild = side == 1 ? contact->GetChildIndexB() : contact->GetChildIndexA();
    record.otherBody = theirs->GetBody();
    record.otherCollider = other;
    record.otherFixture = theirs;
    record.otherChild = side == 1 ? contact->GetChildIndexA() : contact->GetChildIndexB();
    record.contact = contact;
    record.ownIsFixtureA = side != 1;
}
} // namespace

Collider2D::Collider2D(MemLabel label) : Behaviour(label)
{
    m_RelativeMatrix.SetIdentity();
}

Collider2D::~Collider2D() = default;

template <typename TransferFunction> void Collider2D::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    transfer.Transfer(m_UsedByComposite, "m_UsedByComposite");
    transfer.Align();
}

TARVO_IMPLEMENT_TRANSFERS(Collider2D)

void Collider2D::AddToManager()
{
    CreateFixtures(nullptr);
}

void Collider2D::RemoveFromManager()
{
    DestroyFixtures(true, false);
}

// The fixtures go first (the solver's EndContact calls update the pairs), then every pair still
// naming the collider: the next dispatch must not read a freed collider.
void Collider2D::ReleaseBeforeDestroy()
{
    Behaviour::ReleaseBeforeDestroy();
    DestroyOwnFixtures(true);
    if (PhysicsWorld2D* holder = GetPhysicsWorld2D())
        holder->listener.EraseColliderPairs(this);
}

void Collider2D::DestroyOwnFixtures(bool wakeBodies)
{
    if (m_Fixtures.empty())
        return;
    // All fixtures of a collider sit on one body, so the first one is enough to find it.
    b2Body* body = m_Fixtures.front()->GetBody();
    // Box2D does not allow fixtures to be destroyed while the world is locked in a step. Returning
    // here keeps m_Fixtures filled, so it still names the fixtures that exist.
    if (body == nullptr || body->GetWorld()->IsLocked())
        return;
    for (b2Fixture* fixture : m_Fixtures)
        body->DestroyFixture(fixture, false);
    m_Fixtures.clear();
    // Called once after the loop, so the mass is worked out from the fixtures that remain.
    body->ResetMassData();
    if (wakeBodies)
        WakeOrSettle(*body);
}

// Finds the body the collider belongs to and the matrix that takes collider space to the space of
// that body. The object's own rigid body wins, then the nearest one on an ancestor, then the
// ground body.
b2Body* Collider2D::GetBodyAndRelativeMatrix(Rigidbody2D* excluded, Matrix4x4f& matrix)
{
    GameObject& go = GetGameObject();
    Transform* transform = go.QueryTransform();
    Matrix4x4f world;
    transform->GetLocalToWorldMatrix(world);
    if (Rigidbody2D* own = UsableRigidbody(go, excluded))
    {
        // The body already carries the z rotation, so it is cancelled here while the scale stays.
        // A turn of 30 degrees with scale 2 leaves 2, 0, 0, 2 in the upper left block.
        matrix = Product(RotationZMatrix(-ZAngleOfRotation(transform->GetRotation())), world);
        return own->GetBody();
    }
    for (Transform* t = transform->GetParent(); t != nullptr; t = t->GetParent())
    {
        GameObject* ancestor = t->GetGameObjectPtr();
        if (ancestor == nullptr)
            continue;
        if (Rigidbody2D* rigidbody = UsableRigidbody(*ancestor, excluded))
        {
            Matrix4x4f inverse;
            // Undoes only the position and z rotation of the ancestor; its scale stays in the
            // result, as a solver body has none. With an unrotated ancestor at x = 3 and the
            // collider at x = 5, the relative x is 2. The quaternion is built from half the angle.
            inverse.SetInverseTR(t->GetPosition(),
                                 Quaternionf(0.0f, 0.0f, std::sin(ZAngleOfRotation(t->GetRotation()) * 0.5f),
                                             std::cos(ZAngleOfRotation(t->GetRotation()) * 0.5f)));
            matrix = Product(inverse, world);
            return rigidbody->GetBody();
        }
    }
    // With no rigid body the world matrix is used as it is, so the shapes come out in world space.
    matrix = world;
    return GetPhysics2DGroundBody();
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    // The body that really holds the fixtures takes precedence over the hierarchy, which may have
    // changed since they were made.
    if (!m_Fixtures.empty())
        if (Rigidbody2D* owner = OwnerOf(m_Fixtures.front()->GetBody()))
            return owner;
    if (!search || GetGameObjectPtr() == nullptr)
        return nullptr;
    // Looser than UsableRigidbody: an inactive object, or a rigid body without a solver body,
    // counts here too.
    for (Transform* t = GetGameObject().QueryTransform(); t != nullptr; t = t->GetParent())
        if (GameObject* go = t->GetGameObjectPtr())
            if (auto* rigidbody = go->QueryComponent<Rigidbody2D>())
                return rigidbody;
    return nullptr;
}

Collider2D* Collider2D::FindCompositeCollider(Rigidbody2D*)
{
    // The base version knows no composite, so callers store null in m_Composite unless a subclass
    // answers otherwise.
    return nullptr;
}

// Returns false, with no fixtures added, if the collider is inactive or disabled, the world is
// locked or the shapes cannot be made. New fixtures are appended to m_Fixtures, so old ones must
// be destroyed first.
bool Collider2D::CreateFixtures(Rigidbody2D* excluded)
{
    m_ConcreteState = 0;
    if (!IsActive() || !GetEnabled())
        return false;
    Matrix4x4f relative;
    b2Body* body = GetBodyAndRelativeMatrix(excluded, relative);
    if (body == nullptr || body->GetWorld()->IsLocked())
        return false;
    Rigidbody2D* rigidbody = OwnerOf(body);
    // Looked up here only when a body is excluded. TransformChanged and ReattachToRigidbody set
    // m_Composite themselves before they rebuild.
    if (excluded != nullptr)
        m_Composite = FindCompositeCollider(rigidbody);

    std::vector<b2Shape*> shapes;
    if (!CreateShapes(shapes, relative))
    {
        // A failed CreateShapes may have produced some shapes already; they belong to this
        // function and are released here.
        for (b2Shape* shape : shapes)
            FreeShape2D(shape);
        return false;
    }
    float friction = 0.4f;
    float bounciness = 0.0f;
    GetFrictionAndBounciness(friction, bounciness);
    // The collider's density matters only where the body derives its mass from its colliders, that
    // is for a dynamic body with auto mass; otherwise 1 is used.
    const float density =
        rigidbody != nullptr && rigidbody->GetUseAutoMass() && rigidbody->GetBodyType() == kRigidbodyDynamic ? m_Density
                                                                                                             : 1.0f;
    m_Fixtures.reserve(shapes.size());
    for (b2Shape* shape : shapes)
    {
        b2FixtureDef def;
        def.shape = shape;
        // DetachCollidersFromBody reads this pointer back to find the colliders on a body.
        def.userData = this;
        def.friction = friction;
        def.restitution = bounciness;
        def.density = density;
        def.isSensor = m_IsTrigger;
        if (b2Fixture* fixture = body->CreateFixture(&def, false))
            m_Fixtures.push_back(fixture);
    }
    body->ResetMassData();
    // Box2D clones the shape into each fixture, so the originals can go once all fixtures exist.
    for (b2Shape* shape : shapes)
        FreeShape2D(shape);
    // The matrix and the scale below are the baseline for TransformChanged. A collider without a
    // rigid body records a scale of one.
    m_RelativeMatrix = relative;
    m_BodyScale = rigidbody != nullptr && rigidbody->GetGameObjectPtr() != nullptr
                      ? rigidbody->GetGameObject().QueryTransform()->GetLocalScale()
                      : Vector3f(1.0f, 1.0f, 1.0f);
    return true;
}

// Shapes live in the block allocator of the world, so the destructor is called by hand and the
// memory goes back to that allocator. Box2D finds the block list from the size, so each case must
// pass the size of the concrete class. Null, or a missing world, is ignored.
void FreeShape2D(b2Shape* shape)
{
    b2World* world = GetPhysics2DWorld();
    if (shape == nullptr || world == nullptr)
        return;
    b2BlockAllocator& allocator = world->m_blockAllocator;
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
        static_cast<b2CircleShape*>(shape)->~b2CircleShape();
        allocator.Free(shape, static_cast<int32_t>(sizeof(b2CircleShape)));
        break;
    case b2Shape::e_edge:
        static_cast<b2EdgeShape*>(shape)->~b2EdgeShape();
        allocator.Free(shape, static_cast<int32_t>(sizeof(b2EdgeShape)));
        break;
    case b2Shape::e_polygon:
        static_cast<b2PolygonShape*>(shape)->~b2PolygonShape();
        allocator.Free(shape, static_cast<int32_t>(sizeof(b2PolygonShape)));
        break;
    case b2Shape::e_chain:
        static_cast<b2ChainShape*>(shape)->~b2ChainShape();
        allocator.Free(shape, static_cast<int32_t>(sizeof(b2ChainShape)));
        break;
    case b2Shape::e_capsule:
        static_cast<b2CapsuleShape*>(shape)->~b2CapsuleShape();
        allocator.Free(shape, static_cast<int32_t>(sizeof(b2CapsuleShape)));
        break;
    default:
        break;
    }
}

// The first material found wins: the collider's own, then that of the attached rigid body, then
// the default from the settings. If none exists, friction is 0.4 and bounciness 0. Both outputs
// are written in every case.
void Collider2D::GetFrictionAndBounciness(float& friction, float& bounciness) const
{
    const PhysicsMaterial2D* material = m_Material.Dereference();
    if (material == nullptr)
        if (Rigidbody2D* rigidbody = GetAttachedRigidbody(true))
            material = rigidbody->GetMaterial().Dereference();
    if (material == nullptr)
        if (const Physics2DSettings* settings = GetPhysics2DSettings())
            material = settings->GetDefaultMaterial().Dereference();
    friction = material != nullptr ? material->friction : 0.4f;
    bounciness = material != nullptr ? material->bounciness : 0.0f;
}

void Collider2D::ApplyMaterial()
{
    float friction = 0.4f;
    float bounciness = 0.0f;
    GetFrictionAndBounciness(friction, bounciness);
    // Changes the live fixtures in place, so no rebuild is needed.
    for (b2Fixture* fixture : m_Fixtures)
    {
        fixture->m_friction = friction;
        fixture->m_restitution = bounciness;
    }
}

void Collider2D::ReattachToRigidbody(Rigidbody2D* rigidbody)
{
    // Set before the rebuild, because Recreate(nullptr) passes no excluded body that would make
    // CreateFixtures look it up. A disabled collider still learns its composite.
    m_Composite = FindCompositeCollider(rigidbody);
    if (GetEnabled())
        Recreate(nullptr);
}

void Collider2D::WakeContactBodies()
{
    if (m_Fixtures.empty())
        return;
    // This is the contact list of the whole body, so contacts made by other colliders on it are
    // included.
    for (b2ContactEdge* edge = m_Fixtures.front()->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        if ((contact->m_flags & b2Contact::e_engineDisabledFlag) != 0)
            continue;
        WakeOrSettle(*contact->GetFixtureA()->GetBody());
        WakeOrSettle(*contact->GetFixtureB()->GetBody());
    }
}

// The point is in world space, as each shape is tested through the transform of its body.
bool Collider2D::OverlapPoint(const b2Vec2& point) const
{
    for (b2Fixture* fixture : m_Fixtures)
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), point))
            return true;
    return false;
}

// Rebuilds the fixtures only if the collider now belongs to another rigid body, or if its matrix
// or body scale has really moved from the stored baseline. It does nothing while the manager has
// these messages switched off.
void Collider2D::TransformChanged(int32_t mask)
{
    const Physics2DManager* manager = GetPhysics2DManager();
    if (!IsInUpdateLists() || manager == nullptr || !manager->GetColliderTransformMessages())
        return;
    if ((mask & kParentChangedMask) != 0)
    {
        Rigidbody2D* current = m_Fixtures.empty() ? nullptr : OwnerOf(m_Fixtures.front()->GetBody());
        Rigidbody2D* wanted = nullptr;
        // Nearest active rigid body, whether or not it has a solver body yet.
        for (Transform* t = GetGameObject().QueryTransform(); t != nullptr && wanted == nullptr; t = t->GetParent())
            if (GameObject* go = t->GetGameObjectPtr())
                if (auto* rigidbody = go->QueryComponent<Rigidbody2D>(); rigidbody != nullptr && go->IsActive())
                    wanted = rigidbody;
        if (current != wanted)
        {
            m_Composite = FindCompositeCollider(wanted);
            // The old body is excluded so that the search cannot choose it again. Returning
            // matters, as the rebuild has already taken the new pose into account.
            Recreate(current);
            return;
        }
    }
    Matrix4x4f relative;
    b2Body* body = GetBodyAndRelativeMatrix(nullptr, relative);
    Rigidbody2D* rigidbody = OwnerOf(body);
    const Vector3f scale = rigidbody != nullptr && rigidbody->GetGameObjectPtr() != nullptr
                               ? rigidbody->GetGameObject().QueryTransform()->GetLocalScale()
                               : Vector3f(1.0f, 1.0f, 1.0f);
    const Vector3f d(scale.x - m_BodyScale.x, scale.y - m_BodyScale.y, scale.z - m_BodyScale.z);
    // A change of 0.00002 on one axis gives 4e-10 and counts as different; 0.000005 gives 2.5e-11
    // and does not.
    bool same = d.x * d.x + d.y * d.y + d.z * d.z <= kScaleToleranceSquared;
    for (int i = 0; i < 16 && same; ++i)
        same = std::fabs(relative[i] - m_RelativeMatrix[i]) <= kMatrixTolerance;
    if (same)
        return;
    // The mask is 1 + 2 + 8 = 11, so a message that carries only bit 4 leads to no rebuild here,
    // even if the matrix differs.
    if ((mask & kPoseChangedMask) != 0)
        Recreate(nullptr);
}

void Collider2D::LayersChanged()
{
    // Refilter makes Box2D decide again which pairs may collide, now under the new layer. The
    // shared body is then woken once.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    if (!m_Fixtures.empty())
        WakeOrSettle(*m_Fixtures.front()->GetBody());
}

void Collider2D::CompositeAdded(Collider2D* composite)
{
    if (composite == nullptr || composite == this || composite == m_Composite)
        return;
    // A composite matters only to colliders of the same rigid body. Two colliders without one both
    // give null here and therefore match.
    if (GetAttachedRigidbody(true) != composite->GetAttachedRigidbody(true))
        return;
    // The collider's own fixtures do not depend on the composite in this case, so remembering it
    // is enough.
    if (!m_UsedByComposite)
    {
        m_Composite = composite;
        return;
    }
    // Old fixtures go before m_Composite changes and new ones come after it, so each set is
    // handled under the composite it belongs to.
    DestroyFixtures(false, true);
    m_Composite = composite;
    if (GetEnabled() && IsActive())
        CreateFixtures(nullptr);
}

void Collider2D::CompositeRemoved(Collider2D* composite)
{
    if (composite == nullptr || composite == this)
        return;
    if (GetAttachedRigidbody(true) != composite->GetAttachedRigidbody(true))
        return;
    if (!m_UsedByComposite)
    {
        m_Composite = nullptr;
        return;
    }
    DestroyFixtures(false, true);
    // Cleared before CreateFixtures, so the collider gets its shapes without a composite in place.
    m_Composite = nullptr;
    if (GetEnabled() && IsActive())
        CreateFixtures(nullptr);
}

void Collider2D::NotifyEffectorBegin(int side, Collider2D* other, b2Contact* contact)
{
    if (!m_UsedByEffector || m_Effector == nullptr)
        return;
    EffectorContact2D record;
    FillEffectorContact(record, this, other, side, contact);
    // Recorded even while the effector is disabled; only the callback below depends on its being
    // enabled.
    if (m_Effector->ShouldRecordContact(record))
        m_Effector->contacts.push_back(record);
    if (m_Effector->IsEffectorEnabled())
        m_Effector->OnContactBegin(record);
}

// Adds no record to the effector's list, as NotifyEffectorBegin has already made that decision for
// the contact.
void Collider2D::NotifyEffectorPreSolve(int side, Collider2D* other, b2Contact* contact)
{
    if (!m_UsedByEffector || m_Effector == nullptr)
        return;
    EffectorContact2D record;
    FillEffectorContact(record, this, other, side, contact);
    if (m_Effector->IsEffectorEnabled())
        m_Effector->OnContactPreSolve(record);
}

void Collider2D::RemoveEffectorContact(b2Contact* contact)
{
    // Does not test m_UsedByEffector, so a record made earlier can still be removed after that
    // flag is turned off.
    if (m_Effector == nullptr)
        return;
    std::vector<EffectorContact2D>& records = m_Effector->contacts;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].contact == contact)
        {
            // The last record fills the gap, which avoids shifting but does not keep the order:
            // removing A from A, B, C leaves C, B. Only the first match is removed.
            records[i] = records.back();
            records.pop_back();
            return;
        }
}

bool Collider2D::EffectorAllowsCollision(const Collider2D& other) const
{
    if (!m_UsedByEffector)
        return true;
    // A collider marked for effector use but without an effector refuses the collision.
    if (m_Effector == nullptr)
        return false;
    if (!m_Effector->UsesColliderMask())
        return true;
    if (m_Effector->ExcludesCollider(other))
        return false;
    const uint32_t layer = other.GetGameObject().GetLayer();
    // Each layer is one bit: layer 5 tests 1 << 5 = 32. The & 31 keeps the shift below the width
    // of the integer.
    return (m_Effector->GetColliderMask() & (1u << (layer & 31u))) != 0;
}

bool Collider2D::EffectorsAllowCollision(const Collider2D& a, const Collider2D& b)
{
    // Both colliders must be enabled and each must accept the other, so one refusal is enough to
    // stop the pair.
    return a.GetEnabled() && b.GetEnabled() && a.EffectorAllowsCollision(b) && b.EffectorAllowsCollision(a);
}

bool Collider2D::HasMaskingEffector() const
{
    return m_UsedByEffector && m_Effector != nullptr && m_Effector->UsesColliderMask();
}

// Walks the hierarchy with an explicit stack and rebuilds the listed colliders. Children that have
// a rigid body of their own are visited too; CreateFixtures still finds the nearest body for each
// collider. The root must have a transform.
void RecreateAttachedColliders2D(GameObject& root, Rigidbody2D* excluded)
{
    Transform* transform = root.QueryTransform();
    std::vector<Transform*> pending{transform};
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        GameObject* go = t->GetGameObjectPtr();
        // Skips the children of such a transform as well, since they are pushed further down.
        if (go == nullptr)
            continue;
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            if (auto* collider = dynamic_cast<Collider2D*>(&go->GetComponentAtIndex(i)))
                if (collider->IsInUpdateLists())
                {
                    // Must come first, because CreateFixtures appends to the fixtures already
                    // held.
                    collider->DestroyFixtures(false, false);
                    collider->CreateFixtures(excluded);
                }
        for (size_t i = 0; i < t->GetChildrenCount(); ++i)
            pending.push_back(&t->GetChild(i));
    }
}

// Strips a body of its colliders and returns them, so the caller can attach them again elsewhere.
std::vector<Collider2D*> DetachCollidersFromBody(b2Body& body)
{
    std::vector<Collider2D*> colliders;
    for (b2Fixture* f = body.GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        auto* collider = static_cast<Collider2D*>(f->GetUserData());
        bool known = false;
        // A collider with several fixtures turns up several times in the list but is collected
        // once.
        for (Collider2D* c : colliders)
            known = known || c == collider;
        if (collider != nullptr && !known)
            colliders.push_back(collider);
    }
    // A separate loop, since destroying fixtures during the walk above would change the list being
    // followed.
    for (Collider2D* collider : colliders)
        collider->DestroyFixtures(false, false);
    return colliders;
}

// Tests four segments per batch and sets hit to 1 where a segment touches one of the colliders,
// else to 0. Null arrays leave the batches untouched; null collider entries are skipped.
void TestParticleSegments2D(ParticleSegmentBatch2D* batches, int32_t batchCount, Collider2D* const* colliders,
                            int32_t colliderCount)
{
    if (batches == nullptr || colliders == nullptr)
        return;
    for (int32_t block = 0; block < batchCount; ++block)
    {
        ParticleSegmentBatch2D& b = batches[block];
        for (int lane = 0; lane < 4; ++lane)
        {
            const b2Vec2 start(b.startX[lane], b.startY[lane]);
            b2RayCastInput input;
            input.p1 = start;
            input.p2 = b2Vec2(b.endX[lane], b.endY[lane]);
            // A fraction of 1 covers the segment exactly from start to end.
            input.maxFraction = 1.0f;
            b.hit[lane] = 0;
            for (int32_t c = 0; c < colliderCount; ++c)
            {
                if (colliders[c] == nullptr)
                    continue;
                for (b2Fixture* fixture : colliders[c]->GetFixtures())
                {
                    const b2Transform& xf = fixture->GetBody()->GetTransform();
                    b2RayCastOutput output;
                    // The point test is needed because a Box2D ray cast reports no hit for a ray
                    // that starts inside a circle or polygon.
                    if (fixture->GetShape()->TestPoint(xf, start) ||
                        fixture->GetShape()->RayCast(&output, input, xf, 0))
                    {
                        b.hit[lane] = 1;
                        // Leaves only the fixture loop. Later colliders are still tested, but they
                        // cannot set the lane back to 0.
                        break;
                    }
                }
            }
        }
    }
}

// Connects messages to the static handlers above. The last argument names the payload type, which
// the handlers rely on when they read the data; the layer message carries none, hence null.
void Collider2DClassStartup()
{
    MessageHandler& handler = GetMessageHandler();
    const TypeRecord* type = TypeOf<Collider2D>();
    handler.RegisterMessageCallback(type, kOnTransformChanged, &OnCollider2DTransformChanged, TypeOf<int>());
    handler.RegisterMessageCallback(type, kOnLayersChanged, &OnCollider2DLayersChanged, nullptr);
    handler.RegisterMessageCallback(type, kOnDidAddComponent, &OnCollider2DDidAddComponent, TypeOf<Component>());
    handler.RegisterMessageCallback(type, kOnDidRemoveComponent, &OnCollider2DDidRemoveComponent, TypeOf<Component>());
    handler.RegisterMessageCallback(type, kOnSetPolygon2D, &OnCollider2DSetPolygon2D, TypeOf<Polygon2D>());
    // No composite collider class exists yet: its messages carry the stub type of the registration.
    handler.RegisterMessageCallback(type, kOnCompositeColliderAdded, &OnCollider2DCompositeAdded,
                                    kOnCompositeColliderAdded.parameterType);
    handler.RegisterMessageCallback(type, kOnCompositeColliderRemoved, &OnCollider2DCompositeRemoved,
                                    kOnCompositeColliderRemoved.parameterType);
}
