/*
 * Takes a widget's vertices out of its own space and into the shared buffers of its panel.
 * Positions are shifted in widget space, ToPanelSpace writes a transformed copy, and AppendTo
 * reads only that copy, so a later shift reaches the buffers only once ToPanelSpace has run again.
 * Both steps reserve room first, write in place and set the used count last.
 */
#include "Game/UI/Widgets/WidgetGeometry.h"

#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::WidgetGeometry, "", "WidgetGeometry") {}

namespace Game
{
namespace
{
// The list holding at least n elements (its array grown in one step), so hot loops write in place.
template <class T> T* ReserveFor(FlatList<T>& list, int32_t n)
{
    if (list.storage.IsNull() || list.storage->Length() < n)
    {
        // Doubling starts from the present array length: a length of 32 with n = 100 goes to 64
        // and then 128.
        int32_t capacity = list.storage.IsNull() ? FlatList<T>::kMinimumCapacity : list.storage->Length();
        while (capacity < n)
            capacity *= 2;
        qv::Ref<qv::Array<T>> grown = qv::Array<T>::New(capacity);
        // Only the used elements move over. The used count is left alone, so the caller must raise
        // it after writing.
        for (int32_t i = 0; i < list.used; ++i)
            grown->Data()[i] = list.storage->Data()[i];
        list.storage = grown;
    }
    return list.storage->Data();
}
} // namespace

void WidgetGeometry::Reset()
{
    positions->Clear();
    texCoords->Clear();
    vertexColors->Clear();
    panelPositions->Clear();
}

void WidgetGeometry::ShiftBy(TarvoEngine::Vector3 offset)
{
    // An empty list may have no array yet, so the storage is touched only when something is used.
    TarvoEngine::Vector3* p = positions->used > 0 ? positions->storage->Data() : nullptr;
    for (int32_t i = 0; i < positions->used; ++i)
        p[i] = p[i] + offset;
}

bool WidgetGeometry::ToPanelSpace(const TarvoEngine::Matrix4x4& m)
{
    // Emptied before any return, so a failed or empty pass can't leave the previous copy behind.
    panelPositions->Clear();
    const int32_t n = positions->used;
    if (n <= 0)
        return true;
    const TarvoEngine::Vector3* src = positions->storage->Data();
    TarvoEngine::Vector3* dst = ReserveFor(*panelPositions, n);
    bool finite = true;
    for (int32_t i = 0; i < n; ++i)
    {
        dst[i] = m.MultiplyPoint3x4(src[i]);
        finite = finite && TarvoEngine::IsFinite(dst[i]);
    }
    TarvoEngine::Vector3 normal = m.MultiplyVector(TarvoEngine::Vector3{0.0f, 0.0f, -1.0f}).get_normalized();
    TarvoEngine::Vector3 tangent = m.MultiplyVector(TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}).get_normalized();
    if (!finite || !TarvoEngine::IsFinite(normal) || !TarvoEngine::IsFinite(tangent))
        return false;
    // Set only after all checks pass. On failure the array has been overwritten but the count
    // stays 0, and AppendTo returns at once.
    panelPositions->used = n;
    panelNormal = normal;
    panelTangent = TarvoEngine::Vector4{tangent.x, tangent.y, tangent.z, -1.0f};
    return true;
}

void WidgetGeometry::AppendTo(qv::Ref<Vector3List> vertices, qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors,
                              qv::Ref<Vector3List> normals, qv::Ref<Vector4List> tangents) const
{
    const int32_t n = panelPositions->used;
    // A filler that broke the in-step rule writes nothing rather than read past its lists.
    if (n <= 0 || texCoords->used < n || vertexColors->used < n)
        return;
    // Each list keeps its own append position. With 8 vertices present and n = 4, room for 12 is
    // reserved and indices 8 to 11 are written.
    const int32_t at = vertices->used;
    const int32_t uvAt = uvs->used;
    const int32_t colourAt = colors->used;
    TarvoEngine::Vector3* v = ReserveFor(*vertices, at + n);
    TarvoEngine::Vector2* t = ReserveFor(*uvs, uvAt + n);
    TarvoEngine::Color32* c = ReserveFor(*colors, colourAt + n);
    const TarvoEngine::Vector3* p = panelPositions->storage->Data();
    const TarvoEngine::Vector2* st = texCoords->storage->Data();
    const TarvoEngine::Color32* sc = vertexColors->storage->Data();
    for (int32_t i = 0; i < n; ++i)
    {
        v[at + i] = p[i];
        t[uvAt + i] = st[i];
        c[colourAt + i] = sc[i];
    }
    vertices->used = at + n;
    uvs->used = uvAt + n;
    colors->used = colourAt + n;
    if (!normals.IsNull() && !tangents.IsNull())
    {
        const int32_t normalAt = normals->used;
        const int32_t tangentAt = tangents->used;
        TarvoEngine::Vector3* nv = ReserveFor(*normals, normalAt + n);
        TarvoEngine::Vector4* tv = ReserveFor(*tangents, tangentAt + n);
        for (int32_t i = 0; i < n; ++i)
        {
            nv[normalAt + i] = panelNormal;
            tv[tangentAt + i] = panelTangent;
        }
        normals->used = normalAt + n;
        tangents->used = tangentAt + n;
    }
}
} // namespace Game
