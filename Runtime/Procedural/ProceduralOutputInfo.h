#pragma once
// What a procedural material knows of each output (also each output texture's run-time block).
#include <cstdint>

struct ProceduralOutputInfo
{
    int32_t textureInstanceID = 0;
    int32_t type = 0;
    int32_t textureFlags = 0;
    int32_t alphaSource = 0; // 0: own alpha; else the Type of the output giving it
    int32_t linkedUIDBeforeShuffle = 0;
    int32_t engineFormat = 0; // the texture format `format` maps to
    int32_t format = 0;       // 0..3
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    uint64_t substanceTextureUID = 0; // low half the linked UID, high half the package UID
    uint64_t alphaSourceUID = 0;      // the same halves
    int32_t uploadState = 0;
    bool hasContent = false;
    int32_t usage = 0; // the texture's lightmap format, 3 stored as 4

    uint32_t LinkedUID() const { return uint32_t(substanceTextureUID); }
    uint32_t PackageUID() const { return uint32_t(substanceTextureUID >> 32); }
    void SetLinkedUID(uint32_t uid) { substanceTextureUID = (substanceTextureUID & ~0xFFFFFFFFull) | uid; }
    uint32_t AlphaSourceLinkedUID() const { return uint32_t(alphaSourceUID); }
    uint32_t AlphaSourcePackageUID() const { return uint32_t(alphaSourceUID >> 32); }
};
