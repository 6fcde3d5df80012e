#pragma once
// The draw order of particles: one entry per particle, sorted in place by an introspective sort
// that allocates nothing and recurses only into the smaller part.
#include <cstddef>
#include <cstdint>

struct ParticleSortEntry
{
    uint32_t index;
    float key;
};
static_assert(sizeof(ParticleSortEntry) == 8, "a sort entry is the index then the key");

// before(a, b): a must come first.
using ParticleSortBefore = bool (*)(const ParticleSortEntry& a, const ParticleSortEntry& b);
// The geometry jobs' order: the keys' bit patterns as unsigned integers, larger first.
bool ParticleKeyBitsGreater(const ParticleSortEntry& a, const ParticleSortEntry& b);
// Sorts [first, last): ranges over 31 entries are partitioned around a median (of three, or of
// three medians above 65) while the depth budget lasts, then heap-sorted; smaller ranges are
// insertion-sorted. Unstable.
void SortParticleEntries(ParticleSortEntry* first, ParticleSortEntry* last, ptrdiff_t depthBudget,
                         ParticleSortBefore before);
