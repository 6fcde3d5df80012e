// The Box2D 2.4.1 side of the world-step, tree-query and ray-cast benchmarks, a module of its own: Box2D's classes
// carry the same names as the engine's solver, so the benchmark opens this with its own symbol scope.
#include "Benchmarks/Runtime/Physics2D/Solver/Box2DPeer/PeerScenes.h"

#include <box2d/box2d.h>

namespace
{
// The caller owns the returned world and must hand it to DestroyScene, since the void pointer
// hides its type. A scene value other than kRain builds the pyramid.
void* CreateScene(int32_t scene)
{
    auto* world = new b2World(b2Vec2(0.0f, -10.0f));
    peer::ForEachSceneBody(scene,
                           [world](int32_t kind, float x, float y)
                           {
                               b2BodyDef def;
                               def.position.Set(x, y);
                               def.type = kind == peer::kGround ? b2_staticBody : b2_dynamicBody;
                               b2Body* body = world->CreateBody(&def);
                               if (kind == peer::kCircle)
                               {
                                   // CreateFixture clones the shape, so one on the stack is
                                   // enough.
                                   b2CircleShape circle;
                                   circle.m_radius = 0.5f;
                                   body->CreateFixture(&circle, 1.0f);
                                   return;
                               }
                               b2PolygonShape box;
                               // The ground's centre is at y = -0.5, so a half height of 0.5 puts
                               // its top at y = 0, where the pyramid's lowest boxes (centres at
                               // 0.5) rest.
                               if (kind == peer::kGround)
                                   box.SetAsBox(peer::kGroundHalfWidth, 0.5f);
                               else
                                   box.SetAsBox(0.5f, 0.5f);
                               body->CreateFixture(&box, kind == peer::kGround ? 0.0f : 1.0f);
                           });
    return world;
}

// The world keeps its state between calls, so a second call goes on from where the first stopped.
void StepScene(void* world, int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i)
        static_cast<b2World*>(world)->Step(peer::kDt, peer::kVelocityIterations, peer::kPositionIterations);
}

void DestroyScene(void* world)
{
    delete static_cast<b2World*>(world);
}

void* CreateTree()
{
    return peer::BuildTreeScene<b2DynamicTree, b2AABB>();
}

// Sums over the queries: a leaf found by two query boxes counts twice.
int32_t QueryTree(void* tree)
{
    return peer::QueryTreeScene<b2AABB>(*static_cast<const b2DynamicTree*>(tree));
}

int32_t CastTreeRays(void* tree)
{
    return peer::CastTreeSceneRays<b2RayCastInput>(*static_cast<const b2DynamicTree*>(tree));
}

void DestroyTree(void* tree)
{
    delete static_cast<b2DynamicTree*>(tree);
}

void* CreateRayScene()
{
    auto* world = new b2World(b2Vec2(0.0f, -10.0f));
    for (int32_t i = 0; i < peer::kRayBoxes; ++i)
    {
        b2BodyDef def;
        // The centre is written straight into the definition, whose type stays at its default,
        // b2_staticBody.
        peer::RayBoxCenter(i, def.position.x, def.position.y);
        b2Body* body = world->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&box, 0.0f);
    }
    return world;
}

// Returning the fraction clips the ray there, so later reports can only be nearer: a hit at 0.4 of
// a 20-unit ray leaves 8 units to search.
struct ClosestHit : b2RayCastCallback
{
    float ReportFixture(b2Fixture*, const b2Vec2&, const b2Vec2&, float fraction) override
    {
        hit = true;
        return fraction;
    }
    bool hit = false;
};

int32_t CastRays(void* world)
{
    int32_t hits = 0;
    for (int32_t i = 0; i < peer::kRays; ++i)
    {
        const peer::Segment s = peer::RaySegment(i);
        // A fresh callback for each ray, as hit is never reset.
        ClosestHit closest;
        static_cast<b2World*>(world)->RayCast(&closest, b2Vec2(s.fromX, s.fromY), b2Vec2(s.toX, s.toY));
        hits += closest.hit ? 1 : 0;
    }
    return hits;
}

void DestroyRayScene(void* world)
{
    delete static_cast<b2World*>(world);
}

// Filled by position, so the order must follow PeerApi. QueryTree, CastRays and CastTreeRays share
// a signature, and the compiler would accept them swapped.
const peer::PeerApi g_api = {CreateScene, StepScene,      DestroyScene, CreateTree,      QueryTree,
                             DestroyTree, CreateRayScene, CastRays,     DestroyRayScene, CastTreeRays};
} // namespace

// C linkage keeps the name unmangled for the dlsym lookup.
extern "C" __attribute__((visibility("default"))) const peer::PeerApi* tarvo_box2d_peer_api()
{
    return &g_api;
}
