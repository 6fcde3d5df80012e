/*
 * Fills the engine's capability record from a Metal device by mixing constants with answers from
 * the device. Feature sets decide the limits and formats that depend on the GPU, the system
 * version decides API-dependent flags, and substrings of the device name decide the vendor flags.
 * Sample counts come from the device where it can answer, with a fixed fallback otherwise.
 */
#include "Runtime/GfxDevice/Metal/GraphicsCapsMetal.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cctype>
#include <string>

namespace
{
// Only the name is lowered, so the word has to be given in lower case.
bool NameContains(const std::string& name, const char* word)
{
    std::string lower(name);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can be.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}
} // namespace

bool SupportsSampleCount(const MTLDevice& device, uint32_t count)
{
    // The query is itself optional on the device, so its presence is tested before it is called.
    if (device.respondsToSupportsTextureSampleCount())
        return device.supportsTextureSampleCount(count);
    return count == 1 || count == 4;
}

void InitMetalCaps(GraphicsCaps& caps, const MTLDevice& device)
{
    const std::string& name = device.name();
    PrintToConsole("Initializing Metal device caps: %s\n", name.c_str());

    const bool family2 = device.supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily2_v1);
    const bool family3 = device.supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily3_v1);
    const bool family3v2 = device.supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily3_v2);
    const std::string& system = device.systemVersion();
    const bool os80 = MetalSystemVersionAtLeast(system, "8.0");
    const bool os81 = MetalSystemVersionAtLeast(system, "8.1");
    const bool os83 = MetalSystemVersionAtLeast(system, "8.3");
    const bool os90 = MetalSystemVersionAtLeast(system, "9.0");
    const bool os100 = MetalSystemVersionAtLeast(system, "10.0");
    (void)os80;
    (void)os100;

    caps.deviceName = name.c_str();
    caps.deviceVendor = "Apple";
    caps.deviceVersion = "Metal";
    caps.apiVersionString = caps.deviceVersion;
    caps.driverVersion = "Metal";
    // The four vendor flags are independent substring tests: "Apple A10 GPU" sets metalIsApple
    // alone, and a name with none of the words leaves all four false.
    caps.metalIsAMD = NameContains(name, "amd");
    caps.metalIsApple = NameContains(name, "apple");
    caps.metalIsIntel = NameContains(name, "intel");
    caps.metalIsNVIDIA = NameContains(name, "nvidia");
    caps.vendorID = 0;
    caps.deviceID = 0;
    caps.shaderLevel = 50;
    caps.activeTier = 1;
    caps.defaultVertexChannelMask = 134;
    // Derived from the system's memory, not asked of the device.
    caps.videoMemoryMB = VideoMemoryMBForSystemMemory(GetGraphicsCapsSystemMemoryMB());
    caps.usesOpenGLConventions = false;
    caps.usesReversedZ = true;

    caps.maxAnisotropy = 16;
    caps.hasAnisotropicFiltering = true;
    caps.maxTextureUnits = 16;
    caps.maxTextureSize = 4096;
    caps.maxCubeMapSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.maxRenderTargets = family2 ? 8 : 4;
    caps.maxRandomWriteTargets = 8;

    caps.hasMipLevelBias = true;
    caps.hasMipMaxLevel = true;
    caps.hasMultiSample = true;
    caps.hasSeparateAlphaBlend = true;
    caps.hasPerRenderTargetBlend = true;
    caps.hasBlendSubtract = true;
    caps.hasBlendMinMax = true;
    caps.hasTimerQuery = false;
    caps.hasMipmappedRenderTextures = true;

    // Every slot is written, so nothing set in the record earlier survives. Slots 48 to 59 depend
    // on the GPU family: 50 is true only with family 2, while 12 lies in no range and is false on
    // every device.
    for (int format = 0; format < kTextureFormatSlotCount; ++format)
    {
        const bool listed = (format >= 1 && format <= 9) || (format >= 13 && format <= 22) ||
                            (format >= 30 && format <= 33) || (format >= 41 && format <= 47) || format == 62 ||
                            format == 63;
        const bool astc = format >= 48 && format <= 59;
        caps.supportsTextureFormat[format] = listed || (astc && family2);
    }
    for (int format = 0; format < kRenderTextureFormatSlotCount; ++format)
    {
        // Leaves out 7, 9, 20, 21 and whatever lies above 25; no device query takes part.
        const bool listed =
            format <= 6 || format == 8 || (format >= 10 && format <= 19) || (format >= 22 && format <= 25);
        caps.supportsRenderTextureFormat[format] = listed;
    }
    // The bit's number is the sample count itself: 2, 4 and 8 give 4 + 16 + 256 = 276, and a
    // device that answers yes to 2 and 4 alone gives 20. A single sample has no bit.
    int32_t mask = 0;
    for (uint32_t count : {2u, 4u, 8u})
        if (!device.respondsToSupportsTextureSampleCount() || device.supportsTextureSampleCount(count))
            mask |= 1 << count;
    // The device is asked per count and not per format, so colour, sRGB and depth entries share
    // one mask.
    for (int format = 0; format < kRenderTextureFormatSlotCount; ++format)
    {
        caps.msaaSampleCountMask[format] = mask;
        caps.msaaSampleCountMaskSRGB[format] = mask;
    }
    for (int kind = 0; kind < kDepthBufferKindCount; ++kind)
        caps.msaaDepthSampleCountMask[kind] = mask;

    caps.has3DTextures = true;
    caps.has2DArrayTextures = true;
    caps.hasCubeArrayTextures = false;
    caps.npotTextures = 2;
    caps.npotRenderTextures = 2;
    caps.hasSRGBReadWrite = true;
    caps.hasDepthTextures = true;
    caps.hasDepthBufferAsTexture = true;
    caps.hasComputeShaders = true;
    caps.hasInstancing = true;
    caps.isDesktopClass = false;
    caps.hasHalfFloatVertexFormat = true;
    caps.copyTextureSupport = 31;

    caps.metalHasStoreAndResolve = family3v2;
    // Both family 3 sets are tested, so either one is enough to clear the flag.
    caps.metalIsBelowFamily3 = !family3v2 && !family3;
    caps.metalHasGPUFamily3 = family3;
    caps.metalHasIndirectArguments = family3;
    caps.metalHasBufferOffsetRebind = os83;
    // Inverted on purpose of its name: true on systems before 8.1, false from 8.1 on.
    caps.metalOldStencilFaceOrder = !os81;
    caps.metalHasTextureUsage = MetalTextureUsageSupported();
    caps.metalHasTextureViews = os90;
}
