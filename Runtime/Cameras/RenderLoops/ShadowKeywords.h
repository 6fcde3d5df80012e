#pragma once
// The shadow keywords of a keyword set: which shadow variant a pass draws with for a light kind.
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/ShaderData/ShaderKeywords.h"

// "SHADOWS_SOFT" for soft shadows (type 2) when allowed, "SHADOWS_SPLIT_SPHERES" for a directional
// light under projection 1, and exactly one of "SHADOWS_SCREEN" (screen-space shadows),
// "SHADOWS_CUBE" (point lights) or "SHADOWS_DEPTH". The other shadow keywords are left as they are.
void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, int projection, bool screenSpace,
                       bool softAllowed);
// Every shadow keyword off, "SHADOWS_SINGLE_CASCADE" too.
void ClearShadowKeywords(ShaderKeywordSet& keywords);
