#pragma once
// What colliders give a composite collider: per feeding collider its merged integer outline paths
// (coordinates times 10000000). The composite component itself is not part of the module; this is
// the feeding side it would hold. The only file that uses the polygon clipper.
#include "Runtime/Physics2D/Collider2D.h"

#include <cstdint>
#include <vector>

class b2Shape;

struct CompositeFeedEntry2D
{
    int32_t colliderID = 0;
    std::vector<IntPath2D> paths;
};

class CompositeFeed2D
{
  public:
    virtual ~CompositeFeed2D() = default;
    // Rebuilds the composite's own fixtures from the entries.
    virtual void Regenerate() = 0;

    std::vector<CompositeFeedEntry2D> entries;
    bool dirty = false;
    bool hold = false;
};

// The clipper's integer of a coordinate: times 10000000, truncated toward zero.
int64_t CompositeCoordinate2D(float value);
// The polygon shapes' outlines, merged with non-zero fill. A shape with a non-finite coordinate or
// one beyond 1e11 is skipped with a warning.
void CompositeAddShapes(CompositeFeed2D& composite, const Collider2D& collider, const std::vector<b2Shape*>& shapes);
// Two or more paths merged with even-odd fill (those under 3 points dropped); one copied as is.
void CompositeAddPaths(CompositeFeed2D& composite, const Collider2D& collider, const std::vector<IntPath2D>& paths);
void CompositeRemoveCollider(CompositeFeed2D& composite, const Collider2D& collider);
