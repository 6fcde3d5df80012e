// The shadow keywords a light kind switches on: one of depth, cube or screen-space, soft and split
// spheres only where they apply, and the clear that turns every one off.
#include "Runtime/Cameras/RenderLoops/ShadowKeywords.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// The shadow keywords on in a set, in a fixed order, space-separated.
std::string ShadowKeywordsOn(const ShaderKeywordSet& set)
{
    std::string on;
    for (const char* name : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES",
                             "SHADOWS_SINGLE_CASCADE"})
        if (set.IsEnabled(ShaderKeywordRegistry::GetIndex(name)))
            on += on.empty() ? name : std::string(" ") + name;
    return on;
}
} // namespace

TEST(ShadowKeywords, EachLightKindGetsItsOneShadowKindAndTheExtrasWhereTheyApply)
{
    const struct
    {
        int lightType, shadowType, projection;
        bool screenSpace, softAllowed;
        const char* expected;
    } cases[] = {
        {kLightDirectional, 1, 0, false, true, "SHADOWS_DEPTH"},
        {kLightDirectional, 1, 1, false, true, "SHADOWS_DEPTH SHADOWS_SPLIT_SPHERES"},
        {kLightDirectional, 2, 1, true, true, "SHADOWS_SCREEN SHADOWS_SOFT SHADOWS_SPLIT_SPHERES"},
        {kLightDirectional, 2, 0, false, false, "SHADOWS_DEPTH"},
        {kLightDirectional, 0, 1, false, true, "SHADOWS_DEPTH"}, // no shadows: no split spheres
        {kLightSpot, 2, 1, false, true, "SHADOWS_DEPTH SHADOWS_SOFT"},
        {kLightPoint, 1, 1, false, true, "SHADOWS_CUBE"},
        {kLightPoint, 2, 0, false, true, "SHADOWS_CUBE SHADOWS_SOFT"},
    };
    for (const auto& c : cases)
    {
        ShaderKeywordSet set;
        SetShadowKeywords(set, c.lightType, c.shadowType, c.projection, c.screenSpace, c.softAllowed);
        EXPECT_EQ(c.expected, ShadowKeywordsOn(set))
            << "light " << c.lightType << " shadows " << c.shadowType << " projection " << c.projection;
    }
}

TEST(ShadowKeywords, AnEarlierShadowKindGivesWayAndTheClearTurnsEveryOneOffAlone)
{
    ShaderKeywordSet set;
    const int fog = ShaderKeywordRegistry::GetIndex("FOG_LINEAR");
    set.Enable(fog);
    SetShadowKeywords(set, kLightPoint, 2, 0, false, true);
    SetShadowKeywords(set, kLightSpot, 1, 0, false, true);
    EXPECT_EQ("SHADOWS_DEPTH SHADOWS_SOFT", ShadowKeywordsOn(set)) << "the kinds exclude each other";
    set.Enable(ShaderKeywordRegistry::GetIndex("SHADOWS_SINGLE_CASCADE"));
    SetShadowKeywords(set, kLightDirectional, 1, 1, true, true);
    ClearShadowKeywords(set);
    EXPECT_EQ("", ShadowKeywordsOn(set));
    EXPECT_TRUE(set.IsEnabled(fog));
}
