/*
 * Paints a stroke by keeping two colours per mesh vertex, a target and a shown one. Paint,
 * CheckComplete and Reset change only the targets, while Update eases the shown colours after them
 * and hands them to the mesh. Completion is therefore judged at once, without waiting for the
 * fade. Start must have found a mesh and made both arrays before painting has any effect.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemTraceStroke.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <limits>

QV_DEFINE_TYPE(Game::PuzzleItemTraceStroke, "", "PuzzleItemTraceStroke")
{
    t.Method<&PuzzleItemTraceStroke::Start>("Start");
    t.Method<&PuzzleItemTraceStroke::Update>("Update");
    t.Method<&PuzzleItemTraceStroke::Paint>("Paint");
    t.Method<&PuzzleItemTraceStroke::DistanceTo>("DistanceTo");
    t.Method<&PuzzleItemTraceStroke::CheckComplete>("CheckComplete");
    t.Method<&PuzzleItemTraceStroke::Reset>("Reset");
    t.Method<&PuzzleItemTraceStroke::get_PaintedThisTouch>("get_PaintedThisTouch");
    t.Method<&PuzzleItemTraceStroke::get_IsComplete>("get_IsComplete");
}

namespace Game
{
using TarvoEngine::Color;
using TarvoEngine::Vector3;

namespace
{
// The target of an unpainted vertex. paintColour has to differ from it, or untouched vertices
// would count as painted.
constexpr Color kTraceWhite{1.0f, 1.0f, 1.0f, 1.0f};

bool SameColour(Color a, Color b)
{
    // Exact comparison works because targets are copied from paintColour or white and never
    // blended.
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

void PuzzleItemTraceStroke::Start()
{
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    if (!qv::IsLive(touchReceiver.get()))
    {
        touchReceiver = nullptr;
        GameDebug::AssertAndWarn(Names::kTraceStrokeNoReceiver, get_gameObject());
    }
    qv::Ref<TarvoEngine::MeshFilter> filter = get_gameObject()->GetComponent<TarvoEngine::MeshFilter>();
    if (!qv::IsLive(filter.get()))
        GameDebug::AssertAndWarn(Names::kTraceStrokeNoFilter, get_gameObject());
    else
    {
        mesh = filter->get_mesh();
        if (!qv::IsLive(mesh.get()))
        {
            mesh = nullptr;
            GameDebug::AssertAndWarn(Names::kTraceStrokeNoMesh, get_gameObject());
        }
        else
        {
            // Both arrays are sized once, from the vertex count at this moment.
            const int32_t count = std::max(mesh->get_vertexCount(), 0);
            targetColours = TraceColourArray::New(count);
            shownColours = TraceColourArray::New(count);
            for (int32_t i = 0; i < count; ++i)
                (*targetColours)[i] = (*shownColours)[i] = kTraceWhite;
            mesh->set_colors(shownColours);
        }
    }
    PuzzleItem::Start();
}

void PuzzleItemTraceStroke::Update()
{
    if (shownColours.IsNull() || !qv::IsLive(mesh.get()))
        return;
    // The step is a share of the remaining gap: fadeSpeed 2 and dt 0.02 close 4% of it this frame,
    // so the fade slows as it nears the target. Alpha is not eased and stays at 1.
    const float t = fadeSpeed * TarvoEngine::Time::get_deltaTime();
    for (int32_t i = 0; i < shownColours->Length(); ++i)
    {
        Color& shown = (*shownColours)[i];
        const Color target = (*targetColours)[i];
        shown.r = TarvoEngine::Mathf::Lerp(shown.r, target.r, t);
        shown.g = TarvoEngine::Mathf::Lerp(shown.g, target.g, t);
        shown.b = TarvoEngine::Mathf::Lerp(shown.b, target.b, t);
    }
    mesh->set_colors(shownColours);
}

void PuzzleItemTraceStroke::Paint(Vector3 point)
{
    // Cleared on every call, so the flag tells whether the latest Paint reached a vertex, not
    // whether the whole touch did.
    paintedThisTouch = false;
    if (targetColours.IsNull() || !qv::IsLive(mesh.get()))
        return;
    qv::Ref<qv::Array<Vector3>> vertices = mesh->get_vertices();
    // The shorter length rules, in case the mesh's vertex count has changed since Start.
    const int32_t count = vertices.IsNull() ? 0 : std::min(vertices->Length(), targetColours->Length());
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    for (int32_t i = 0; i < count; ++i)
        if (Vector3::Distance(self->TransformPoint((*vertices)[i]), point) < paintRadius)
        {
            (*targetColours)[i] = paintColour;
            paintedThisTouch = true;
        }
}

float PuzzleItemTraceStroke::DistanceTo(Vector3 point)
{
    // The largest float lets a stroke without vertices lose to one that has a measurable distance.
    float nearest = std::numeric_limits<float>::max();
    if (!qv::IsLive(mesh.get()))
        return nearest;
    qv::Ref<qv::Array<Vector3>> vertices = mesh->get_vertices();
    if (vertices.IsNull())
        return nearest;
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    for (int32_t i = 0; i < vertices->Length(); ++i)
        nearest = std::min(nearest, Vector3::Distance(self->TransformPoint((*vertices)[i]), point));
    return nearest;
}

void PuzzleItemTraceStroke::CheckComplete()
{
    const int32_t count = get_VertexCount();
    int32_t painted = 0;
    for (int32_t i = 0; i < count; ++i)
        painted += SameColour((*targetColours)[i], paintColour) ? 1 : 0;
    // With completeFraction 0.5 and 5 vertices the limit is 2.5, so 2 painted vertices wipe the
    // stroke and 3 complete it. With no vertices 0 < 0 fails and the stroke becomes complete.
    if (float(painted) < completeFraction * float(count))
    {
        Reset();
        return;
    }
    // Filling every target lets a completed stroke pass later checks again, as long as
    // completeFraction is at most 1 and paintColour is unchanged.
    for (int32_t i = 0; i < count; ++i)
        (*targetColours)[i] = paintColour;
    complete = true;
}

void PuzzleItemTraceStroke::Reset()
{
    for (int32_t i = 0; i < get_VertexCount(); ++i)
        (*targetColours)[i] = kTraceWhite;
    // Wiping also withdraws completion, so the flag cannot outlive the paint it stands for.
    complete = false;
}

bool PuzzleItemTraceStroke::Leads(const qv::Ref<PuzzleItemTraceStroke>& next) const
{
    if (nextStrokes.IsNull())
        return false;
    // Compares by identity, and the order of the list does not matter. With an empty list no
    // stroke may follow this one in the same touch.
    for (int32_t i = 0; i < nextStrokes->Length(); ++i)
        if ((*nextStrokes)[i].get() == next.get())
            return true;
    return false;
}
} // namespace Game
