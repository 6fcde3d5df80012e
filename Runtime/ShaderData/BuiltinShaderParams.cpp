#include "Runtime/ShaderData/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kPerDrawMatrixNames[kBuiltinPerDrawMatrixCount] = {
    "tarvo_ObjectToWorld", "tarvo_WorldToObject",       "tarvo_MatrixV",
    "tarvo_MatrixInvV",    "glstate_matrix_projection", "tarvo_MatrixVP",
};

const char* const kVectorNames[kBuiltinVectorParamCount] = {
    "tarvo_LightColor0",
    "tarvo_LightColor1",
    "tarvo_LightColor2",
    "tarvo_LightColor3",
    "tarvo_LightColor4",
    "tarvo_LightColor5",
    "tarvo_LightColor6",
    "tarvo_LightColor7",
    "tarvo_LightPosition0",
    "tarvo_LightPosition1",
    "tarvo_LightPosition2",
    "tarvo_LightPosition3",
    "tarvo_LightPosition4",
    "tarvo_LightPosition5",
    "tarvo_LightPosition6",
    "tarvo_LightPosition7",
    "tarvo_SpotDirection0",
    "tarvo_SpotDirection1",
    "tarvo_SpotDirection2",
    "tarvo_SpotDirection3",
    "tarvo_SpotDirection4",
    "tarvo_SpotDirection5",
    "tarvo_SpotDirection6",
    "tarvo_SpotDirection7",
    "tarvo_LightAtten0",
    "tarvo_LightAtten1",
    "tarvo_LightAtten2",
    "tarvo_LightAtten3",
    "tarvo_LightAtten4",
    "tarvo_LightAtten5",
    "tarvo_LightAtten6",
    "tarvo_LightAtten7",
    "tarvo_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "tarvo_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "tarvo_OrthoParams",
    "_LightPositionRange",
    "tarvo_Ambient",
    "tarvo_LightmapFade",
    "tarvo_OcclusionMaskSelector",
    "tarvo_ProbesOcclusion",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "tarvo_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "tarvo_ShadowSplitSpheres0",
    "tarvo_ShadowSplitSpheres1",
    "tarvo_ShadowSplitSpheres2",
    "tarvo_ShadowSplitSpheres3",
    "tarvo_ShadowSplitSqRadii",
    "tarvo_ShadowCascadeScales",
    "tarvo_ShadowFadeCenterAndType",
    "tarvo_ShadowColor",
    "tarvo_LODFade",
    "tarvo_LightmapST",
    "tarvo_DynamicLightmapST",
    "tarvo_SHAr",
    "tarvo_SHAg",
    "tarvo_SHAb",
    "tarvo_SHBr",
    "tarvo_SHBg",
    "tarvo_SHBb",
    "tarvo_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "tarvo_DeltaTime",
    "tarvo_4LightPosX0",
    "tarvo_4LightPosY0",
    "tarvo_4LightPosZ0",
    "tarvo_4LightAtten0",
    "tarvo_FogStart",
    "tarvo_FogEnd",
    "tarvo_FogDensity",
    "tarvo_FogColor",
    "tarvo_FogParams",
    "tarvo_CameraWorldClipPlanes0",
    "tarvo_CameraWorldClipPlanes1",
    "tarvo_CameraWorldClipPlanes2",
    "tarvo_CameraWorldClipPlanes3",
    "tarvo_CameraWorldClipPlanes4",
    "tarvo_CameraWorldClipPlanes5",
    "tarvo_AmbientSky",
    "tarvo_AmbientEquator",
    "tarvo_AmbientGround",
    "tarvo_IndirectSpecColor",
    "tarvo_SpecCube0_HDR",
    "tarvo_SpecCube0_BoxMax",
    "tarvo_SpecCube0_BoxMin",
    "tarvo_SpecCube0_ProbePosition",
    "tarvo_SpecCube1_HDR",
    "tarvo_SpecCube1_BoxMax",
    "tarvo_SpecCube1_BoxMin",
    "tarvo_SpecCube1_ProbePosition",
    "tarvo_BillboardNormal",
    "tarvo_BillboardTangent",
    "tarvo_BillboardCameraParams",
    "tarvo_ProbeVolumeMin",
    "tarvo_ProbeVolumeSizeInv",
    "tarvo_ProbeVolumeParams",
    "tarvo_StereoEyeIndex",
    "tarvo_StereoScaleOffset",
    "tarvo LightIndicesOffsetAndCount",
};

const char* const kMatrixNames[kBuiltinMatrixParamCount] = {
    "glstate_matrix_projection",
    "tarvo_MatrixV",
    "tarvo_MatrixInvV",
    "tarvo_MatrixVP",
    "tarvo_WorldToCamera",
    "tarvo_CameraToWorld",
    "tarvo_WorldToShadow0",
    "tarvo_WorldToShadow1",
    "tarvo_WorldToShadow2",
    "tarvo_WorldToShadow3",
    "tarvo_LightmapMatrix",
    "tarvo_Projector",
    "tarvo_ProjectorDistance",
    "tarvo_ProjectorClip",
    "tarvo_GUIClipTextureMatrix",
    "tarvo_WorldToLight",
    "tarvo_CameraProjection",
    "tarvo_CameraInvProjection",
    "tarvo_ProbeVolumeWorldToObject",
};

const char* const kTextureNames[kBuiltinTextureParamCount] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "tarvo_Lightmap",
    "tarvo_LightmapInd",
    "tarvo_ShadowMask",
    "tarvo_DynamicLightmap",
    "tarvo_DynamicDirectionality",
    "tarvo_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "tarvo_RandomRotation16",
    "tarvo_NHxRoughness",
    "tarvo_SpecCube0",
    "tarvo_SpecCube1",
    "tarvo_ProbeVolumeSH",
};

struct BuiltinAlias
{
    const char* name;
    int index;
    int arraySize; // 0 for a plain alias
};

const BuiltinAlias kPerDrawAliases[] = {{"_Object2World", 0, 0}, {"_World2Object", 1, 0}};

const BuiltinAlias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0, 0},
    {"glstate_light1_diffuse", 1, 0},
    {"glstate_light2_diffuse", 2, 0},
    {"glstate_light3_diffuse", 3, 0},
    {"glstate_light0_position", 8, 0},
    {"glstate_light1_position", 9, 0},
    {"glstate_light2_position", 10, 0},
    {"glstate_light3_position", 11, 0},
    {"glstate_light0_attenuation", 24, 0},
    {"glstate_light1_attenuation", 25, 0},
    {"glstate_light2_attenuation", 26, 0},
    {"glstate_light3_attenuation", 27, 0},
    {"glstate_light0_spotDirection", 16, 0},
    {"glstate_light1_spotDirection", 17, 0},
    {"glstate_light2_spotDirection", 18, 0},
    {"glstate_light3_spotDirection", 19, 0},
    {"tarvo_LightColor", 0, 8},
    {"tarvo_LightPosition", 8, 8},
    {"tarvo_SpotDirection", 16, 8},
    {"tarvo_LightAtten", 24, 8},
    {"_ShadowOffsets", 47, 4},
    {"tarvo_ShadowSplitSpheres", 55, 4},
    {"tarvo_CameraWorldClipPlanes", 87, 6},
};

const BuiltinAlias kMatrixAliases[] = {
    {"_World2Shadow", 6, 0},          {"_World2Shadow0", 6, 0},      {"_World2Shadow1", 7, 0},
    {"_World2Shadow2", 8, 0},         {"_World2Shadow3", 9, 0},      {"tarvo_World2Shadow", 6, 0},
    {"tarvo_World2Shadow0", 6, 0},    {"tarvo_World2Shadow1", 7, 0}, {"tarvo_World2Shadow2", 8, 0},
    {"tarvo_World2Shadow3", 9, 0},    {"_WorldToCamera", 4, 0},      {"_CameraToWorld", 5, 0},
    {"_GUIClipTextureMatrix", 14, 0}, {"_LightMatrix0", 15, 0},      {"_Projector", 11, 0},
    {"_ProjectorDistance", 12, 0},    {"_ProjectorClip", 13, 0},     {"tarvo_WorldToShadow", 6, 4},
};

struct NameIndex
{
    const char* name;
    int index;
};

// A sorted table of names and aliases. The tables are small and fixed, so they live in static
// storage and are built once; any thread may trigger the building.
template <size_t N> struct SortedTable
{
    NameIndex pairs[N];
    size_t count = 0;

    void Build(const char* const* names, int nameCount, const BuiltinAlias* aliases, size_t aliasCount,
               uint16_t* arraySizes)
    {
        count = 0;
        for (int i = 0; i < nameCount; ++i)
        {
            pairs[count++] = NameIndex{names[i], i};
            if (arraySizes)
                arraySizes[i] = 1;
        }
        for (size_t i = 0; i < aliasCount; ++i)
        {
            pairs[count++] = NameIndex{aliases[i].name, aliases[i].index};
            if (arraySizes && aliases[i].arraySize > 0)
                arraySizes[aliases[i].index] = static_cast<uint16_t>(aliases[i].arraySize);
        }
        std::sort(pairs, pairs + count,
                  [](const NameIndex& a, const NameIndex& b) { return strcmp(a.name, b.name) < 0; });
    }

    bool Find(const char* name, int* index) const
    {
        const NameIndex* end = pairs + count;
        const NameIndex* it =
            std::lower_bound(pairs, end, name, [](const NameIndex& p, const char* n) { return strcmp(p.name, n) < 0; });
        if (it == end || strcmp(it->name, name) != 0)
            return false;
        if (index)
            *index = it->index;
        return true;
    }
};

struct BuiltinTables
{
    SortedTable<kBuiltinPerDrawMatrixCount + sizeof(kPerDrawAliases) / sizeof(BuiltinAlias)> perDraw;
    SortedTable<kBuiltinVectorParamCount + sizeof(kVectorAliases) / sizeof(BuiltinAlias)> vectors;
    SortedTable<kBuiltinMatrixParamCount + sizeof(kMatrixAliases) / sizeof(BuiltinAlias)> matrices;
    SortedTable<kBuiltinTextureParamCount> textures;
    uint16_t vectorArraySizes[kBuiltinVectorParamCount];
    uint16_t matrixArraySizes[kBuiltinMatrixParamCount];
};

// Built on first use, as a function-local static: a table at namespace scope would be zeroed by
// its own dynamic initializer after an earlier static initializer (a property name interned at
// start-up) had already built it, leaving every built-in name unknown.
const BuiltinTables& Tables()
{
    static const BuiltinTables tables = []
    {
        BuiltinTables t;
        t.perDraw.Build(kPerDrawMatrixNames, kBuiltinPerDrawMatrixCount, kPerDrawAliases,
                        sizeof(kPerDrawAliases) / sizeof(BuiltinAlias), nullptr);
        t.vectors.Build(kVectorNames, kBuiltinVectorParamCount, kVectorAliases,
                        sizeof(kVectorAliases) / sizeof(BuiltinAlias), t.vectorArraySizes);
        t.matrices.Build(kMatrixNames, kBuiltinMatrixParamCount, kMatrixAliases,
                         sizeof(kMatrixAliases) / sizeof(BuiltinAlias), t.matrixArraySizes);
        t.textures.Build(kTextureNames, kBuiltinTextureParamCount, nullptr, 0, nullptr);
        return t;
    }();
    return tables;
}

const char* NameAt(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : "<noninit>";
}
} // namespace

void InitBuiltinShaderParamNames()
{
    Tables();
}

void CleanupBuiltinShaderParamNames()
{
    // The tables live in static storage and hold no memory of their own.
}

bool IsPerDrawMatrixParamName(const char* name, int* index)
{
    return Tables().perDraw.Find(name, index);
}
bool IsVectorParamName(const char* name, int* index)
{
    return Tables().vectors.Find(name, index);
}
bool IsMatrixParamName(const char* name, int* index)
{
    return Tables().matrices.Find(name, index);
}
bool IsTextureParamName(const char* name, int* index)
{
    return Tables().textures.Find(name, index);
}

uint16_t GetVectorParamArraySize(int index)
{
    return index >= 0 && index < kBuiltinVectorParamCount ? Tables().vectorArraySizes[index] : 1;
}
uint16_t GetMatrixParamArraySize(int index)
{
    return index >= 0 && index < kBuiltinMatrixParamCount ? Tables().matrixArraySizes[index] : 1;
}

const char* GetPerDrawMatrixParamName(int index)
{
    return NameAt(kPerDrawMatrixNames, kBuiltinPerDrawMatrixCount, index);
}
const char* GetVectorParamName(int index)
{
    return NameAt(kVectorNames, kBuiltinVectorParamCount, index);
}
const char* GetMatrixParamName(int index)
{
    return NameAt(kMatrixNames, kBuiltinMatrixParamCount, index);
}
const char* GetTextureParamName(int index)
{
    return NameAt(kTextureNames, kBuiltinTextureParamCount, index);
}

void InitBuiltinShaderParamValues(BuiltinShaderParamValues& values)
{
    memset(values.vectors, 0, sizeof(values.vectors));
    memset(values.matrices, 0, sizeof(values.matrices));
    for (int i = 8; i <= 15; ++i)
        values.vectors[i][0] = 1.0f;
    values.vectors[112][0] = 1.0f;
    values.vectors[112][1] = 1.0f;
    for (auto& t : values.textures)
    {
        t[0] = 0;
        t[1] = 0;
        t[2] = 1;
        t[3] = 0;
        t[4] = -1;
    }
}
