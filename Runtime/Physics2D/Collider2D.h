#pragma once
// Collider2D: the abstract component that puts 2D shapes into the solver world. It owns the
// fixtures made from the shapes its concrete class supplies, puts them on the body of the nearest
// active Rigidbody2D (its own game object or an ancestor) or on the ground body, gives them their
// material, trigger flag and filter, and follows transform, layer and hierarchy changes.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Modules/Physics2DInterfaces.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"

#include <cstdint>
#include <vector>

class b2Body;
class b2Contact;
class b2Fixture;
class b2Shape;
class Collider2D;
class PhysicsMaterial2D;
class Rigidbody2D;

// What a contact effector receives of one contact.
struct EffectorContact2D
{
    b2Body* ownBody = nullptr;
    Collider2D* ownCollider = nullptr;
    b2Fixture* ownFixture = nullptr;
    int32_t ownChild = 0;
    b2Body* otherBody = nullptr;
    Collider2D* otherCollider = nullptr;
    b2Fixture* otherFixture = nullptr;
    int32_t otherChild = 0;
    b2Contact* contact = nullptr;
    bool ownIsFixtureA = false;
};

// The calls a collider makes on the contact effector of its game object (the effector components
// themselves live elsewhere).
class ContactEffector2D
{
  public:
    virtual ~ContactEffector2D() = default;
    virtual bool IsEffectorEnabled() const = 0;
    virtual bool UsesColliderMask() const = 0;
    virtual uint32_t GetColliderMask() const = 0;
    virtual bool ExcludesCollider(const Collider2D& other) const = 0;
    virtual bool ShouldRecordContact(const EffectorContact2D& contact) = 0;
    virtual void OnContactBegin(EffectorContact2D& contact) = 0;
    virtual void OnContactPreSolve(EffectorContact2D& contact) = 0;

    std::vector<EffectorContact2D> contacts;
};

// Integer outline paths fed to a composite (coordinates times 10000000).
struct IntPoint2D
{
    int64_t x = 0;
    int64_t y = 0;
};
using IntPath2D = std::vector<IntPoint2D>;

class Collider2D : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Collider2D(MemLabel label);
    ~Collider2D() override;

    static const char* GetTypeString() { return "Collider2D"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    void AddToManager() override;
    void RemoveFromManager() override;
    void ReleaseBeforeDestroy() override;

    // The concrete class's part.
    virtual void DestroyFixtures(bool wakeBodies, bool keepComposite) = 0;
    virtual void Recreate(Rigidbody2D* previous) = 0;
    // 0 cannot feed a composite, 1 feeds its shapes, 2 its outline paths.
    virtual int32_t GetCompositeMode() const = 0;
    // New shapes (the caller frees them with FreeShape2D) in the body's frame.
    virtual bool CreateShapes(std::vector<b2Shape*>& shapes, const Matrix4x4f& relative) = 0;
    virtual bool CreatePaths(std::vector<IntPath2D>& paths, const Matrix4x4f& relative) = 0;
    // The outline "OnSetPolygon2D" brings; only polygon colliders take one.
    virtual void SetPolygon(const Polygon2D& polygon) = 0;

    // Fixtures from the concrete shapes on the chosen body; false when none could be made.
    bool CreateFixtures(Rigidbody2D* excluded);
    // The body the fixtures go on and the collider-to-body matrix.
    b2Body* GetBodyAndRelativeMatrix(Rigidbody2D* excluded, Matrix4x4f& matrix);
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    // No composite collider class exists in the player: always null.
    Collider2D* FindCompositeCollider(Rigidbody2D* rigidbody);
    void GetFrictionAndBounciness(float& friction, float& bounciness) const;
    void ApplyMaterial();
    void ReattachToRigidbody(Rigidbody2D* rigidbody);
    void WakeContactBodies();
    bool OverlapPoint(const b2Vec2& point) const;

    // Message handlers.
    void TransformChanged(int32_t mask);
    void LayersChanged();
    // A composite collider joined or left the attached rigid body's object.
    void CompositeAdded(Collider2D* composite);
    void CompositeRemoved(Collider2D* composite);

    // Effector hooks (side 1: own side is fixture B).
    void NotifyEffectorBegin(int side, Collider2D* other, b2Contact* contact);
    void NotifyEffectorPreSolve(int side, Collider2D* other, b2Contact* contact);
    void RemoveEffectorContact(b2Contact* contact);
    bool EffectorAllowsCollision(const Collider2D& other) const;
    static bool EffectorsAllowCollision(const Collider2D& a, const Collider2D& b);
    bool HasMaskingEffector() const;

    const std::vector<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    const Matrix4x4f& GetRelativeMatrix() const { return m_RelativeMatrix; }
    const Vector3f& GetBodyScale() const { return m_BodyScale; }
    void SetEffector(ContactEffector2D* effector) { m_Effector = effector; }
    ContactEffector2D* GetEffector() const { return m_Effector; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    bool GetUsedByEffector() const { return m_UsedByEffector; }

    PPtr<PhysicsMaterial2D> m_Material;
    void* m_ConcreteData = nullptr;
    float m_Density = 1.0f;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    bool m_UsedByComposite = false;
    int32_t m_ConcreteState = 0;

  protected:
    // Destroys every fixture of the array (the concrete DestroyFixtures calls it).
    void DestroyOwnFixtures(bool wakeBodies);

    std::vector<b2Fixture*> m_Fixtures;
    Matrix4x4f m_RelativeMatrix;
    Vector3f m_BodyScale{1.0f, 1.0f, 1.0f};
    ContactEffector2D* m_Effector = nullptr;
    Collider2D* m_Composite = nullptr;
};

// A shape's destructor and its block back to the world's allocator (the five solver shape types).
void FreeShape2D(b2Shape* shape);

// The class's start-up: its message handlers.
void Collider2DClassStartup();

// The instance's colliders and those of its children, rebuilt on the rigid body's new state.
void RecreateAttachedColliders2D(GameObject& root, Rigidbody2D* excluded);
// The colliders whose fixtures are on `body`, fixtures destroyed (EndContact for each touching
// contact); they are returned so they can be rebuilt once the body is gone.
std::vector<Collider2D*> DetachCollidersFromBody(b2Body& body);

// Fixtures of the listed colliders against particle segments (blocks of four).
void TestParticleSegments2D(ParticleSegmentBatch2D* batches, int32_t batchCount, Collider2D* const* colliders,
                            int32_t colliderCount);
