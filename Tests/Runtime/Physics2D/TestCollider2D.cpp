/*
 * Gives the 2D physics tests a collider with simple shapes and a component that writes down the
 * contact messages it receives. Both classes are registered through the suite's class list, and
 * the recorder's handlers come in with its registration. From then on a message to a recorder ends
 * up in RecordTrigger or RecordCollision, which append to the static lists that all recorders
 * share. Recreate drops the collider's fixtures and builds new ones, with CreateShapes supplying
 * the geometry.
 */
#include "Tests/Runtime/Physics2D/TestCollider2D.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CapsuleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <new>

namespace
{
// The memory belongs to the world's block allocator and the object is built in place, so a shape
// must go back through FreeShape2D and never through delete.
template <typename Shape> Shape* NewShape()
{
    void* memory = GetPhysics2DWorld()->m_blockAllocator.Allocate(static_cast<int32_t>(sizeof(Shape)));
    return new (memory) Shape();
}

// Transforms a point of the z = 0 plane and drops the resulting z.
b2Vec2 Apply(const Matrix4x4f& m, float x, float y)
{
    const Vector3f p = m.MultiplyPoint3(Vector3f(x, y, 0.0f));
    return b2Vec2(p.x, p.y);
}

void RecordTrigger(void* receiver, int id, MessageData& data)
{
    auto* self = static_cast<Contact2DRecorder*>(static_cast<Component*>(receiver));
    auto* other = static_cast<Collider2D*>(data.value.objectValue);
    Contact2DRecorder::Log().push_back(self->GetGameObject().GetName() + std::string(":") +
                                       GetMessageDescriptor(id)->name + ":" + other->GetGameObject().GetName());
}

void RecordCollision(void* receiver, int id, MessageData& data)
{
    auto* self = static_cast<Contact2DRecorder*>(static_cast<Component*>(receiver));
    auto* collision = static_cast<Collision2D*>(data.value.objectValue);
    // The side is the receiver's index in the collider pair; anything that is not colliders[1] is
    // reported as side 0.
    const int side = collision->receiver == collision->colliders[1] ? 1 : 0;
    // Points are summed over all contacts of the collision: two contacts with 2 and 1 points are
    // logged as points3.
    int points = 0;
    for (const Collision2DContact& c : collision->contacts)
        points += c.pointCount;
    // The suffix appears only when immediate destruction was allowed during the callback, so a
    // plain entry also proves that the guard was set.
    const bool guarded = (GetDisallowedOperationFlags() & kDisallowDestroyImmediate) != 0;
    Contact2DRecorder::Log().push_back(self->GetGameObject().GetName() + std::string(":") +
                                       GetMessageDescriptor(id)->name + ":side" + std::to_string(side) + ":points" +
                                       std::to_string(points) + (guarded ? "" : ":unguarded"));
    // Stores a copy, so the fields can be checked after the message has ended; the colliders in it
    // are still plain pointers.
    Contact2DRecorder::Records().push_back(*collision);
}

void RegisterRecorderHandlers()
{
    MessageHandler& h = GetMessageHandler();
    const TypeRecord* type = TypeOf<Contact2DRecorder>();
    for (const MessageDescriptor* m : {&kOnTriggerEnter2D, &kOnTriggerExit2D, &kOnTriggerStay2D})
        h.RegisterMessageCallback(type, *m, &RecordTrigger, TypeOf<Collider2D>());
    for (const MessageDescriptor* m : {&kOnCollisionEnter2D, &kOnCollisionExit2D, &kOnCollisionStay2D})
        h.RegisterMessageCallback(type, *m, &RecordCollision, TypeOf<Collision2D>());
}

void RegisterTestClasses2D()
{
    RegisterNativeClass({&TypeContainer<TestCollider2D>::rtti, TypeOf<Collider2D>(), "TestCollider2D", "", 990801,
                         sizeof(TestCollider2D), &ProduceObjectOfClass<TestCollider2D>, false, false, nullptr, nullptr,
                         nullptr});
    RegisterNativeClass({&TypeContainer<Contact2DRecorder>::rtti, TypeOf<Component>(), "Contact2DRecorder", "", 990802,
                         sizeof(Contact2DRecorder), &ProduceObjectOfClass<Contact2DRecorder>, false, false,
                         &RegisterRecorderHandlers, nullptr, nullptr});
}
// The initializer runs at static initialization, so the classes are on the list before any test
// starts.
const bool s_TestClasses2D = AddSuiteClassList(&RegisterTestClasses2D);
} // namespace

void TestCollider2D::Recreate(Rigidbody2D* previous)
{
    ++recreated;
    // The old fixtures go first; otherwise the collider would carry both sets.
    DestroyFixtures(false, false);
    CreateFixtures(previous);
}

bool TestCollider2D::CreateShapes(std::vector<b2Shape*>& shapes, const Matrix4x4f& given)
{
    // Keeps the matrix as it was passed in, before the translation is cleared below.
    lastRelative = given;
    // On the rigid body's own object the matrix keeps the world translation: the body is there.
    Matrix4x4f relative = given;
    // Shapes are relative to the body. With an unrotated body at (3, 4) and the same translation
    // left in the matrix, a circle would end up at (6, 8) in the world. Rotation, scale and z are
    // kept.
    if (auto* own = GetGameObject().QueryComponent<Rigidbody2D>(); own != nullptr && own->GetBody() != nullptr)
        relative.SetPosition(Vector3f(0.0f, 0.0f, relative.GetPosition().z));
    switch (kind)
    {
    case kCircle:
    {
        auto* circle = NewShape<b2CircleShape>();
        circle->m_p = Apply(relative, 0.0f, 0.0f);
        // Only the center goes through the matrix; the radius ignores its scale.
        circle->m_radius = size;
        shapes.push_back(circle);
        break;
    }
    case kCapsule:
    {
        // With size 0.5 and an identity matrix the end centers lie at y -0.5 and 0.5 and the
        // radius is 0.25, which makes the capsule 1.5 high.
        auto* capsule = NewShape<b2CapsuleShape>();
        capsule->m_p1 = Apply(relative, 0.0f, -size);
        capsule->m_p2 = Apply(relative, 0.0f, size);
        capsule->m_radius = size * 0.5f;
        shapes.push_back(capsule);
        break;
    }
    case kBox:
    case kBoxPair:
    {
        // Counter-clockwise corners; the pair is two boxes overlapping by half, offset along x.
        const float offsets[2] = {kind == kBox ? 0.0f : -0.5f * size, 0.5f * size};
        for (int i = 0; i < (kind == kBox ? 1 : 2); ++i)
        {
            // For size 0.5 the pair has offsets -0.25 and 0.25, so the boxes span x -0.75 to 0.25
            // and -0.25 to 0.75.
            const float o = offsets[kind == kBox ? 0 : i];
            const b2Vec2 corners[4] = {Apply(relative, o - size, -size), Apply(relative, o + size, -size),
                                       Apply(relative, o + size, size), Apply(relative, o - size, size)};
            auto* box = NewShape<b2PolygonShape>();
            if (!box->SetConvex(corners, 4))
            {
                // The rejected box is not in the list yet, so it is freed here. A first box of the
                // pair that was already added stays in the list for the caller.
                FreeShape2D(box);
                return false;
            }
            shapes.push_back(box);
        }
        break;
    }
    }
    return true;
}

// Each message sets the bit of its ID modulo 32, so IDs that differ by 32 share a bit. Trigger
// messages add nothing to the mask.
uint32_t Contact2DRecorder::GetMessageMask() const
{
    uint32_t mask = 0;
    for (const MessageDescriptor* m : {&kOnCollisionEnter2D, &kOnCollisionExit2D, &kOnCollisionStay2D})
        mask |= 1u << (m->messageID % 32);
    return mask;
}

// The log lives as long as the process, so entries stay until a test clears them.
std::vector<std::string>& Contact2DRecorder::Log()
{
    static std::vector<std::string> log;
    return log;
}

std::vector<Collision2D>& Contact2DRecorder::Records()
{
    static std::vector<Collision2D> records;
    return records;
}
