/*
 * Stands in where no cache exists: the read reports a miss and leaves both output containers
 * untouched.
 */
#include "Runtime/Procedural/ProceduralCache.h"

// No cache: every generation computes.
bool ProceduralCacheRead(ProceduralMaterialData&, SubstanceProducedOutputs&, std::set<uint32_t>&)
{
    return false;
}

void ProceduralCacheWrite(ProceduralMaterialData&, const SubstanceProducedOutputs&, const std::set<uint32_t>&) {}
