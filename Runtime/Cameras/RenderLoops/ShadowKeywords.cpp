/*
 * Translates a light's shadow settings into shader keywords. The registry indices are looked up by
 * name once and shared by both functions, which only switch keywords in the set they are given.
 */
#include "Runtime/Cameras/RenderLoops/ShadowKeywords.h"

namespace
{
struct ShadowKeywordIndices
{
    int depth = ShaderKeywordRegistry::GetIndex("SHADOWS_DEPTH");
    int screen = ShaderKeywordRegistry::GetIndex("SHADOWS_SCREEN");
    int cube = ShaderKeywordRegistry::GetIndex("SHADOWS_CUBE");
    int soft = ShaderKeywordRegistry::GetIndex("SHADOWS_SOFT");
    int splitSpheres = ShaderKeywordRegistry::GetIndex("SHADOWS_SPLIT_SPHERES");
    int singleCascade = ShaderKeywordRegistry::GetIndex("SHADOWS_SINGLE_CASCADE");
};

const ShadowKeywordIndices& Indices()
{
    // Built on the first call rather than at program start, so the registry is not asked during
    // static initialisation.
    static const ShadowKeywordIndices s_Indices;
    return s_Indices;
}
} // namespace

void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, int projection, bool screenSpace,
                       bool softAllowed)
{
    const ShadowKeywordIndices& k = Indices();
    // Only ever switched on here: a set reused from a soft-shadowed light keeps the keyword unless
    // ClearShadowKeywords runs in between.
    if (shadowType == 2 && softAllowed)
        keywords.Enable(k.soft);
    if (projection == 1 && shadowType != 0 && lightType == kLightDirectional)
        keywords.Enable(k.splitSpheres);
    // Screen space is tested first, so a point light with screenSpace set gets the screen keyword,
    // not the cube one.
    const int kind = screenSpace ? k.screen : lightType == kLightPoint ? k.cube : k.depth;
    for (int keyword : {k.screen, k.cube, k.depth})
        if (keyword == kind)
            keywords.Enable(keyword);
        else
            keywords.Disable(keyword);
}

void ClearShadowKeywords(ShaderKeywordSet& keywords)
{
    const ShadowKeywordIndices& k = Indices();
    for (int keyword : {k.depth, k.screen, k.cube, k.soft, k.splitSpheres, k.singleCascade})
        keywords.Disable(keyword);
}
