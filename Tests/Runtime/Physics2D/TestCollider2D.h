#pragma once
// The test-only concrete collider (circle, capsule, box or a pair of boxes around an offset) and a recorder of the
// 2D contact messages its game object receives, with stand-in effectors.
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"

#include <string>
#include <vector>

class TestCollider2D : public Collider2D
{
    TARVO_DECLARE_OBJECT_CLASS(TestCollider2D, Collider2D)
  public:
    enum Kind
    {
        kCircle,
        kCapsule,
        kBox,
        kBoxPair // two fixtures: boxes of half extent `size` at x -size/2 and +size/2
    };
    explicit TestCollider2D(MemLabel label) : Collider2D(label) {}

    void DestroyFixtures(bool wakeBodies, bool) override { DestroyOwnFixtures(wakeBodies); }
    void Recreate(Rigidbody2D* previous) override;
    int32_t GetCompositeMode() const override { return 0; }
    bool CreateShapes(std::vector<b2Shape*>& shapes, const Matrix4x4f& relative) override;
    bool CreatePaths(std::vector<IntPath2D>&, const Matrix4x4f&) override { return false; }
    void SetPolygon(const Polygon2D& polygon) override { polygons.push_back(&polygon); }

    // The enabled flag alone, fixtures kept (what the filter sees of a stale pair).
    void SetEnabledFlagOnly(bool enabled) { m_Enabled = enabled ? 1 : 0; }

    Kind kind = kCircle;
    float size = 0.5f; // radius, or half extent of the box
    int recreated = 0;
    std::vector<const Polygon2D*> polygons;
    Matrix4x4f lastRelative;
};

// "<object>:<message>:<argument>"; collisions also give the receiver side, point count and the
// first normal.
class Contact2DRecorder : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(Contact2DRecorder, Component)
  public:
    explicit Contact2DRecorder(MemLabel label) : Component(label) {}
    uint32_t GetMessageMask() const override;
    static std::vector<std::string>& Log();
    static std::vector<Collision2D>& Records();
};

// An effector stand-in: a collider mask and an optional excluded collider.
class TestEffector2D : public ContactEffector2D
{
  public:
    bool IsEffectorEnabled() const override { return enabled; }
    bool UsesColliderMask() const override { return useMask; }
    uint32_t GetColliderMask() const override { return mask; }
    bool ExcludesCollider(const Collider2D& other) const override { return &other == excluded; }
    bool ShouldRecordContact(const EffectorContact2D&) override { return true; }
    void OnContactBegin(EffectorContact2D&) override { ++begins; }
    void OnContactPreSolve(EffectorContact2D&) override { ++preSolves; }

    bool enabled = true;
    bool useMask = true;
    uint32_t mask = 0xFFFFFFFFu;
    const Collider2D* excluded = nullptr;
    int begins = 0;
    int preSolves = 0;
};
