#pragma once
// The worker's calls into the output cache files of behaviours 4 and 5. Without a cache (the
// default unit ProceduralCache.cpp) nothing is read and nothing written.
#include "Platform/Substance/SubstanceKit.h"

#include <cstdint>
#include <map>
#include <set>

struct ProceduralMaterialData;

// Images by output texture instance ID; buffers from SubstanceSystem::OnMalloc.
using SubstanceProducedOutputs = std::map<int32_t, SubstanceTextureResult>;

// True when every output came from the cache; the images read are put in `produced` and their
// package UIDs in `cached` (also when some could not be read: only the others are computed).
bool ProceduralCacheRead(ProceduralMaterialData& record, SubstanceProducedOutputs& produced,
                         std::set<uint32_t>& cached);
// Writes the produced outputs not in `cached`.
void ProceduralCacheWrite(ProceduralMaterialData& record, const SubstanceProducedOutputs& produced,
                          const std::set<uint32_t>& cached);
