#pragma once
// The engine the 2D physics benchmarks share: the module's classes plus a box collider of the
// benchmarks' own (the player registers no concrete collider), and the module started once.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"

#include <new>
#include <vector>

// A unit box (half extents 0.5) around the collider's position.
class BenchBoxCollider2D : public Collider2D
{
    TARVO_DECLARE_OBJECT_CLASS(BenchBoxCollider2D, Collider2D)
  public:
    explicit BenchBoxCollider2D(MemLabel label) : Collider2D(label) {}
    void DestroyFixtures(bool wakeBodies, bool) override { DestroyOwnFixtures(wakeBodies); }
    void Recreate(Rigidbody2D* previous) override
    {
        DestroyFixtures(false, false);
        CreateFixtures(previous);
    }
    int32_t GetCompositeMode() const override { return 0; }
    bool CreateShapes(std::vector<b2Shape*>& shapes, const Matrix4x4f& relative) override
    {
        void* memory = GetPhysics2DWorld()->m_blockAllocator.Allocate(static_cast<int32_t>(sizeof(b2PolygonShape)));
        auto* box = new (memory) b2PolygonShape();
        const Vector3f c = relative.GetPosition();
        const b2Vec2 corners[4] = {b2Vec2(c.x - 0.5f, c.y - 0.5f), b2Vec2(c.x + 0.5f, c.y - 0.5f),
                                   b2Vec2(c.x + 0.5f, c.y + 0.5f), b2Vec2(c.x - 0.5f, c.y + 0.5f)};
        box->SetConvex(corners, 4);
        shapes.push_back(box);
        return true;
    }
    bool CreatePaths(std::vector<IntPath2D>&, const Matrix4x4f&) override { return false; }
    void SetPolygon(const Polygon2D&) override {}
};

inline void RegisterPhysics2DBenchClasses()
{
    RegisterPhysics2DClasses();
    RegisterNativeClass({&TypeContainer<BenchBoxCollider2D>::rtti, TypeOf<Collider2D>(), "BenchBoxCollider2D", "",
                         990901, sizeof(BenchBoxCollider2D), &ProduceObjectOfClass<BenchBoxCollider2D>, false, false,
                         nullptr, nullptr, nullptr});
}

// The engine with the 2D module installed, once per process.
inline void StartPhysics2DBench()
{
    static const bool started = []
    {
        StartSceneBenchEngine(&RegisterPhysics2DBenchClasses);
        Physics2DModuleStartup();
        return true;
    }();
    (void)started;
}
