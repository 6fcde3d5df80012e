#pragma once
// The benchmark scenes, shared by the engine side and the peer library: one ground box and dynamic
// unit boxes and circles, a tree of boxes, and a field of static boxes for ray casts. Plain C types only, so both sides
// include it beside their own solver headers.
#include <cmath>
#include <cstdint>

namespace peer
{
enum SceneBody : int32_t
{
    kGround = 0,
    kBox = 1,    // half extents 0.5
    kCircle = 2, // radius 0.5
};

enum Scene : int32_t
{
    kRain = 0,    // 1,000 boxes and 500 circles dropped onto the ground
    kPyramid = 1, // 20 rows resting on the ground
};

constexpr int32_t kSteps = 300;
constexpr float kDt = 1.0f / 60.0f;
constexpr int32_t kVelocityIterations = 8;
constexpr int32_t kPositionIterations = 3;
constexpr float kGroundHalfWidth = 60.0f;

// Calls add(kind, x, y) for every body of the scene, ground first.
template <typename Add> void ForEachSceneBody(int32_t scene, Add&& add)
{
    add(kGround, 0.0f, -0.5f);
    if (scene == kRain)
    {
        for (int32_t i = 0; i < 1500; ++i)
        {
            const int32_t column = i % 50;
            const int32_t row = i / 50;
            const float x = -37.5f + 1.5f * static_cast<float>(column) + 0.25f * static_cast<float>(row % 2);
            const float y = 2.0f + 1.5f * static_cast<float>(row);
            add(i % 3 == 2 ? kCircle : kBox, x, y);
        }
        return;
    }
    constexpr int32_t kRows = 20;
    for (int32_t row = 0; row < kRows; ++row)
    {
        const int32_t count = kRows - row;
        for (int32_t i = 0; i < count; ++i)
        {
            const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1)) * 1.05f;
            add(kBox, x, 0.5f + static_cast<float>(row));
        }
    }
}

// The tree-query scene: kTreeProxies boxes on a jittered 100 x 100 grid put into a dynamic tree
// one by one, then kTreeQueries query boxes of a quarter to one cell, the size of a body's fat box (a plain generator,
// so that both sides see the same numbers).
constexpr int32_t kTreeProxies = 10000;
constexpr int32_t kTreeQueries = 1000;

struct Box
{
    float lowerX, lowerY, upperX, upperY;
};

inline uint32_t Mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    return x ^ (x >> 16);
}

inline float Unit(uint32_t seed)
{
    return static_cast<float>(Mix(seed) & 0xffffU) / 65536.0f;
}

inline Box TreeProxyBox(int32_t i)
{
    const float x = static_cast<float>(i % 100) + 0.5f * Unit(2U * static_cast<uint32_t>(i));
    const float y = static_cast<float>(i / 100) + 0.5f * Unit(2U * static_cast<uint32_t>(i) + 1U);
    return {x, y, x + 0.5f, y + 0.5f};
}

inline Box TreeQueryBox(int32_t i)
{
    const uint32_t seed = 0x10000U + 3U * static_cast<uint32_t>(i);
    const float x = 100.0f * Unit(seed);
    const float y = 100.0f * Unit(seed + 1U);
    const float size = 0.25f + 0.75f * Unit(seed + 2U);
    return {x, y, x + size, y + size};
}

// Rays over the tree-query scene: kTreeRays segments of kTreeRayLength from points of the grid in
// all directions, each reaching every leaf whose fat box it may cross.
constexpr int32_t kTreeRays = 1000;
constexpr float kTreeRayLength = 10.0f;

// The ray-cast scene: kRayBoxes static unit boxes (half extents 0.5) on a jittered 50 x 40 grid of
// 2-unit cells, and kRays segments of kRayLength from points of the field in all directions.
constexpr int32_t kRayBoxes = 2000;
constexpr int32_t kRays = 1000;
constexpr float kRayLength = 20.0f;

struct Segment
{
    float fromX, fromY, toX, toY;
};

inline void RayBoxCenter(int32_t i, float& x, float& y)
{
    x = 2.0f * static_cast<float>(i % 50) + 0.5f * Unit(0x20000U + 2U * static_cast<uint32_t>(i));
    y = 2.0f * static_cast<float>(i / 50) + 0.5f * Unit(0x20001U + 2U * static_cast<uint32_t>(i));
}

// The i-th of a family of segments (its seed's first): from a point of the width x height field,
// of the given length, in any direction.
inline Segment FieldSegment(uint32_t firstSeed, int32_t i, float width, float height, float length)
{
    const uint32_t seed = firstSeed + 3U * static_cast<uint32_t>(i);
    const float x = width * Unit(seed);
    const float y = height * Unit(seed + 1U);
    const float angle = 6.2831853f * Unit(seed + 2U);
    return {x, y, x + length * std::cos(angle), y + length * std::sin(angle)};
}

inline Segment RaySegment(int32_t i)
{
    return FieldSegment(0x30000U, i, 100.0f, 80.0f, kRayLength);
}

inline Segment TreeRay(int32_t i)
{
    return FieldSegment(0x40000U, i, 100.0f, 100.0f, kTreeRayLength);
}

// The tree scene's walks, one text for both sides: Tree, Aabb and RayInput are the side's own
// b2DynamicTree, b2AABB and b2RayCastInput.
template <typename Aabb> Aabb ToAabb(const Box& box)
{
    Aabb aabb;
    aabb.lowerBound.Set(box.lowerX, box.lowerY);
    aabb.upperBound.Set(box.upperX, box.upperY);
    return aabb;
}

template <typename Tree, typename Aabb> Tree* BuildTreeScene()
{
    auto* tree = new Tree();
    for (int32_t i = 0; i < kTreeProxies; ++i)
        tree->CreateProxy(ToAabb<Aabb>(TreeProxyBox(i)), nullptr);
    return tree;
}

// Counts every leaf a walk reports and lets it go on unchanged.
struct LeafCounter
{
    bool QueryCallback(int32_t) { return ++found, true; }
    template <typename RayInput> float RayCastCallback(const RayInput& input, int32_t)
    {
        ++found;
        return input.maxFraction;
    }
    int32_t found = 0;
};

template <typename Aabb, typename Tree> int32_t QueryTreeScene(const Tree& tree)
{
    LeafCounter counter;
    for (int32_t i = 0; i < kTreeQueries; ++i)
        tree.Query(&counter, ToAabb<Aabb>(TreeQueryBox(i)));
    return counter.found;
}

template <typename RayInput, typename Tree> int32_t CastTreeSceneRays(const Tree& tree)
{
    LeafCounter counter;
    for (int32_t i = 0; i < kTreeRays; ++i)
    {
        const Segment s = TreeRay(i);
        RayInput input;
        input.p1.Set(s.fromX, s.fromY);
        input.p2.Set(s.toX, s.toY);
        input.maxFraction = 1.0f;
        tree.RayCast(&counter, input);
    }
    return counter.found;
}

// The peer library's one entry point returns this table.
struct PeerApi
{
    void* (*create)(int32_t scene);
    void (*step)(void* world, int32_t steps);
    void (*destroy)(void* world);
    // The tree-query scene: build the tree, run every query (the number of leaves found).
    void* (*createTree)();
    int32_t (*queryTree)(void* tree);
    void (*destroyTree)(void* tree);
    // The ray-cast scene: build the world, cast every ray for its closest hit (the number of rays
    // that hit something).
    void* (*createRayScene)();
    int32_t (*castRays)(void* world);
    void (*destroyRayScene)(void* world);
    // Every ray over the tree-query scene's tree (the number of leaves reached).
    int32_t (*castTreeRays)(void* tree);
};
} // namespace peer

extern "C" const peer::PeerApi* tarvo_box2d_peer_api();
