#pragma once
// The runtime's plain math records: three- and four-lane vectors, the node transform `xform`
// (translation, rotation quaternion x, y, z, w, scale) and its matrix form `affine`, each four
// lanes in memory and 16-byte aligned. Their stored forms (clip constants) transfer three lanes
// of a float3; the memory blobs transfer all four (BlobTransfer.h).
#include "Runtime/Serialization/TransferBase.h"

namespace math
{
// Four lanes in memory; three floats stored.
struct alignas(16) float3
{
    float x = 0.0f, y = 0.0f, z = 0.0f, unused = 0.0f;
    static const char* GetTypeString() { return "float3"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.AddMetaFlag(kVectorNodeMetaFlag);
        t.Transfer(x, "x");
        t.Transfer(y, "y");
        t.Transfer(z, "z");
    }
};

struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    static const char* GetTypeString() { return "float4"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.AddMetaFlag(kVectorNodeMetaFlag);
        t.Transfer(x, "x");
        t.Transfer(y, "y");
        t.Transfer(z, "z");
        t.Transfer(w, "w");
    }
};

// Translation, rotation (x, y, z, w), scale; the identity by default.
struct xform
{
    float3 t;
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float3 s{1.0f, 1.0f, 1.0f, 0.0f};
    static const char* GetTypeString() { return "xform"; }
    template <typename TF> void Transfer(TF& tr)
    {
        tr.Transfer(t, "t");
        tr.Transfer(q, "q");
        tr.Transfer(s, "s");
    }
};
static_assert(sizeof(xform) == 48 && alignof(xform) == 16);

// The same transform as a 3x4 matrix: the three columns of rotation times scale (fourth lanes 0)
// and the translation; the identity by default.
struct affine
{
    float4 m0{1.0f, 0.0f, 0.0f, 0.0f};
    float4 m1{0.0f, 1.0f, 0.0f, 0.0f};
    float4 m2{0.0f, 0.0f, 1.0f, 0.0f};
    float4 t;
};
static_assert(sizeof(affine) == 64 && alignof(affine) == 16);
} // namespace math
