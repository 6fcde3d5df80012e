/*
 * Expands triangle strips into triangle lists. Counting and emitting share one degeneracy test, so
 * a buffer sized by CountStripTriangles fits exactly what EmitStripTriangles writes.
 */
#include "Runtime/MeshData/TriangleStrips.h"

namespace
{
bool IsDegenerateStripTriangle(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || a == c || b == c;
}

template <typename Out> void EmitStripTriangles(const uint16_t* indices, int count, Out* out)
{
    for (int i = 0; i + 2 < count; ++i)
    {
        const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (IsDegenerateStripTriangle(a, b, c))
            continue;
        // Parity follows the strip position and counts dropped triangles too. The strip 0, 1, 2, 3
        // gives (0, 1, 2) and then (2, 1, 3).
        const bool odd = (i & 1) != 0;
        *out++ = odd ? b : a;
        *out++ = odd ? a : b;
        *out++ = c;
    }
}
} // namespace

int CountStripTriangles(const uint16_t* indices, int count)
{
    int triangles = 0;
    for (int i = 0; i + 2 < count; ++i)
        if (!IsDegenerateStripTriangle(indices[i], indices[i + 1], indices[i + 2]))
            ++triangles;
    return triangles;
}

void StripToTriangles(const uint16_t* indices, int count, uint16_t* out)
{
    EmitStripTriangles(indices, count, out);
}

void AppendStripTriangles(const uint16_t* indices, int count, dynamic_array<int32_t>& out)
{
    const int triangles = CountStripTriangles(indices, count);
    if (triangles == 0)
        return;
    const size_t old = out.size();
    // The list is resized before data() is taken, since growing may move its storage.
    out.resize_initialized(old + static_cast<size_t>(triangles) * 3, 0);
    EmitStripTriangles(indices, count, out.data() + old);
}
