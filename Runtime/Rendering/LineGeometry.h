#pragma once
// Line ribbons: the shared parameter and point blocks of a line renderer (reference-counted, copied
// before any change while a geometry job may read them) and the builder that widens a polyline into
// triangle-strip vertices with optional rounded corners and caps. The builder runs on job threads:
// it only reads the blocks (the width curve is evaluated with a job-local cache).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include <cstdint>

struct LineParameters : public ThreadSharedObject
{
    static constexpr int kMaxRoundVertices = 90;

    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    int32_t alignment = 0;   // 0 faces the camera, 1 lies in the transform's XY plane
    int32_t textureMode = 0; // 0 stretch, 1 tile, 2 distribute per segment, 3 repeat per segment

    explicit LineParameters(MemLabel label) : m_Label(label) { Reset(); }
    // A copy with a reference count of 1 (the curve's keys copied deeply).
    LineParameters(const LineParameters& other, MemLabel label);
    // Width 1 everywhere, white opaque colour, no rounding, camera-facing, stretched texture.
    void Reset();
    MemLabel GetLabel() const { return m_Label; }
    static const char* GetTypeString() { return "LineParameters"; }

  private:
    MemLabel m_Label;
};

struct LinePoints : public ThreadSharedObject
{
    explicit LinePoints(MemLabel label) : points(label), m_Label(label) {}
    dynamic_array<Vector3f> points;
    MemLabel GetLabel() const { return m_Label; }

  private:
    MemLabel m_Label;
};

// Vertices are 24 bytes: position (world space), colour bytes (red lowest), u, v.
struct LineVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(LineVertex) == 24, "line vertices are 24 bytes");

// Vertices of a ribbon of n >= 2 points (64-bit: callers refuse counts that do not fit their buffers).
uint64_t LineVertexCount(uint64_t pointCount, bool loop, int cornerVertices, int capVertices);

// The 24-byte vertex at matrix x (point, 1); advances `out`.
void WriteLineVertex(LineVertex*& out, const Matrix4x4f& matrix, const Vector3f& point, uint32_t color, float u,
                     float v);

// Writes exactly LineVertexCount(count, loop, corners, caps) vertices for `count` >= 2 points: the
// points are taken into generation space by `forward`, widened there in X and Y, and brought to
// world space by `back`. Answers the number written (0 below 2 points).
uint32_t BuildLineGeometry(LineVertex* out, const LineParameters& parameters, const Matrix4x4f& forward,
                           const Matrix4x4f& back, const Vector3f* points, uint32_t count, bool loop);

// The same ribbon with the C library's trigonometry and square roots (the accuracy reference of the
// fast form, and its speed baseline).
uint32_t BuildLineGeometryReference(LineVertex* out, const LineParameters& parameters, const Matrix4x4f& forward,
                                    const Matrix4x4f& back, const Vector3f* points, uint32_t count, bool loop);

// The fast forms the builder uses (absolute error about 1e-6).
float FastAtan2(float y, float x);
void FastSinCos(float angle, float& s, float& c);
