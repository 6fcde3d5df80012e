#pragma once
// The four fixed-function state descriptions the renderer creates state objects from. Back ends key
// their caches on the bytes, so every field is explicit (no implicit padding) and descriptions are
// compared with memcmp.
#include <cstdint>

// One render target's blending: write mask (bit 3 red, bit 2 green, bit 1 blue, bit 0 alpha), the
// four factors and the two operations.
struct GfxBlendTargetDesc
{
    uint8_t writeMask;
    uint8_t srcColor;
    uint8_t dstColor;
    uint8_t srcAlpha;
    uint8_t dstAlpha;
    uint8_t colorOp;
    uint8_t alphaOp;
    uint8_t padding;
};

enum GfxBlendFlags : uint32_t
{
    kGfxBlendIndependent = 1u << 0,
    kGfxBlendAlphaToCoverage = 1u << 1,
};

// Blend factors and operations used by the defaults (the full lists are the back ends' tables).
enum
{
    kGfxBlendZero = 0,
    kGfxBlendOne = 1,
    kGfxBlendSrcAlpha = 5,
    kGfxBlendOneMinusSrcAlpha = 10,
    kGfxBlendOpAdd = 0,
    kGfxColorWriteAll = 0xF,
};

struct GfxBlendDesc
{
    GfxBlendTargetDesc targets[8];
    uint32_t flags;
};
static_assert(sizeof(GfxBlendDesc) == 68, "blend description is 68 bytes");

// Depth: write flag and compare function (0 disabled, 1 never ... 8 always).
struct GfxDepthDesc
{
    uint8_t write;
    uint8_t func;
};

// Stencil: enabled, masks, then front and back function and pass/fail/depth-fail operations.
struct GfxStencilDesc
{
    uint8_t enabled;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t padding;
    uint8_t frontFunc, frontPass, frontFail, frontZFail;
    uint8_t backFunc, backPass, backFail, backZFail;
};
static_assert(sizeof(GfxStencilDesc) == 12, "stencil description is 12 bytes");

// Raster: cull mode (0 off, 1 front, 2 back), depth bias and slope-scaled depth bias.
struct GfxRasterDesc
{
    int32_t cullMode;
    int32_t depthBias;
    float slopeDepthBias;
};

// Every target writes RGBA with One/Zero, Add: no blending.
inline GfxBlendDesc MakeOpaqueBlendDesc()
{
    GfxBlendDesc desc = {};
    for (GfxBlendTargetDesc& t : desc.targets)
        t = GfxBlendTargetDesc{kGfxColorWriteAll, kGfxBlendOne,   kGfxBlendZero,  kGfxBlendOne,
                               kGfxBlendZero,     kGfxBlendOpAdd, kGfxBlendOpAdd, 0};
    return desc;
}
