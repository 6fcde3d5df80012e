/*
 * Turns the outlines a collider offers into merged integer paths and keeps them as that collider's
 * single entry in a composite. Both add functions empty the entry, run the paths through the
 * clipper's union where merging is needed and end in Finish, which marks the composite dirty and
 * rebuilds it unless it is on hold. Clipper exceptions become warnings: a refused path is left
 * out, a failed union leaves the entry empty.
 */
#include "Runtime/Physics2D/CompositeFeed2D.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"

#include <clipper.hpp>
#include <cmath>

namespace
{
constexpr double kCompositeScale = 10000000.0;
// Beyond this the scaled value leaves the clipper's range (and a 64-bit integer near 9.2e11).
constexpr float kCompositeLimit = 1e11f;

// Finds the collider's entry by instance ID and empties it, or appends a new one, so feeding again
// replaces the old outline. The reference holds until the entries vector next grows or erases.
CompositeFeedEntry2D& EntryOf(CompositeFeed2D& composite, const Collider2D& collider)
{
    const int32_t id = collider.GetInstanceID();
    for (CompositeFeedEntry2D& entry : composite.entries)
        if (entry.colliderID == id)
        {
            entry.paths.clear();
            return entry;
        }
    composite.entries.push_back(CompositeFeedEntry2D{id, {}});
    return composite.entries.back();
}

ClipperLib::Path ToClipper(const IntPath2D& path)
{
    ClipperLib::Path out;
    out.reserve(path.size());
    for (const IntPoint2D& p : path)
        out.emplace_back(static_cast<ClipperLib::cInt>(p.x), static_cast<ClipperLib::cInt>(p.y));
    return out;
}

void FromClipper(const ClipperLib::Paths& paths, std::vector<IntPath2D>& out)
{
    out.clear();
    for (const ClipperLib::Path& path : paths)
    {
        IntPath2D converted;
        converted.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path)
            converted.push_back(IntPoint2D{static_cast<int64_t>(p.X), static_cast<int64_t>(p.Y)});
        out.push_back(std::move(converted));
    }
}

// The union of the subject paths; a range failure of the clipper leaves the entry empty.
void Union(ClipperLib::Clipper& clipper, ClipperLib::PolyFillType fill, std::vector<IntPath2D>& out)
{
    ClipperLib::Paths solution;
    try
    {
        clipper.Execute(ClipperLib::ctUnion, solution, fill, fill);
    }
    catch (const ClipperLib::clipperException& e)
    {
        WarningString((std::string("Composite outline could not be merged: ") + e.what()).c_str());
        solution.clear();
    }
    FromClipper(solution, out);
}

bool AddSubject(ClipperLib::Clipper& clipper, const ClipperLib::Path& path)
{
    try
    {
        return clipper.AddPath(path, ClipperLib::ptSubject, true);
    }
    catch (const ClipperLib::clipperException& e)
    {
        WarningString((std::string("Composite outline path refused: ") + e.what()).c_str());
        return false;
    }
}

// The flag is set before the rebuild, so Regenerate sees it. On hold it is the one trace of the
// change.
void Finish(CompositeFeed2D& composite)
{
    composite.dirty = true;
    if (!composite.hold)
        composite.Regenerate();
}
} // namespace

// Widening to double first avoids rounding the product to a float's 24 bits: 0.25 gives 2500000,
// and 0.1f, slightly above 0.1, gives 1000000 after the cut.
int64_t CompositeCoordinate2D(float value)
{
    return static_cast<int64_t>(static_cast<double>(value) * kCompositeScale);
}

void CompositeAddShapes(CompositeFeed2D& composite, const Collider2D& collider, const std::vector<b2Shape*>& shapes)
{
    CompositeFeedEntry2D& entry = EntryOf(composite, collider);
    ClipperLib::Clipper clipper;
    for (const b2Shape* shape : shapes)
    {
        if (shape == nullptr || shape->GetType() != b2Shape::e_polygon)
            continue;
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        if (polygon->m_count < 1)
            continue;
        // Checked before the conversion, because casting a NaN or an out-of-range double to
        // int64_t is undefined. One bad vertex drops the whole shape, as the outline without it
        // would be a different one.
        bool usable = true;
        for (int32_t i = 0; i < polygon->m_count && usable; ++i)
        {
            const b2Vec2& v = polygon->m_vertices[i];
            usable = std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) <= kCompositeLimit &&
                     std::fabs(v.y) <= kCompositeLimit;
        }
        if (!usable)
        {
            WarningStringObject(
                "A collider shape with an invalid or too large coordinate was left out of its composite.",
                collider.GetInstanceID());
            continue;
        }
        ClipperLib::Path path;
        for (int32_t i = 0; i < polygon->m_count; ++i)
            path.emplace_back(CompositeCoordinate2D(polygon->m_vertices[i].x),
                              CompositeCoordinate2D(polygon->m_vertices[i].y));
        AddSubject(clipper, path);
    }
    // Non-zero fill joins overlapping shapes of the same winding; even-odd would leave a hole
    // where two overlap.
    Union(clipper, ClipperLib::pftNonZero, entry.paths);
    Finish(composite);
}

void CompositeAddPaths(CompositeFeed2D& composite, const Collider2D& collider, const std::vector<IntPath2D>& paths)
{
    CompositeFeedEntry2D& entry = EntryOf(composite, collider);
    // No paths leave the entry present but empty. A single path skips the clipper, so its points
    // and direction stay as given.
    if (paths.size() == 1)
        entry.paths = paths;
    else if (paths.size() >= 2)
    {
        ClipperLib::Clipper clipper;
        for (const IntPath2D& path : paths)
            if (path.size() >= 3)
                AddSubject(clipper, ToClipper(path));
        // Even-odd fill turns nested paths into holes: a point inside a 4x4 square and also inside
        // a 1x1 square within it is enclosed twice, so it counts as outside.
        Union(clipper, ClipperLib::pftEvenOdd, entry.paths);
    }
    Finish(composite);
}

void CompositeRemoveCollider(CompositeFeed2D& composite, const Collider2D& collider)
{
    const int32_t id = collider.GetInstanceID();
    for (size_t i = 0; i < composite.entries.size(); ++i)
        if (composite.entries[i].colliderID == id)
        {
            // EntryOf keeps one entry per ID, so the walk can stop at the first match.
            composite.entries.erase(composite.entries.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    Finish(composite);
}
