// The stored form of RenderTexture: after the texture's name, width, height, anti-aliasing, depth
// format before colour format, the three flag bits, the sampler settings, dimension and volume
// depth. Stored descriptions are outside data: one the device could never create loads as the
// default description (logged); nothing is created until Create.
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>

// Moves a render texture's description between the object and its serialized form, then checks
// what was read. One Transfer body serves reading and writing, so both keep the same field order.
// The flag bits travel as three bools and go back into m_Desc.flags only on reading.
// SanitizeLoadedDescription then tests the fields against the limits in GraphicsCaps; if one test
// fails, it replaces the size, sample, format and dimension fields as a set, so no half-valid mix
// remains. It has to run after the last field is read.
void RenderTexture::SanitizeLoadedDescription()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A device that reports no limit (0) is taken to allow 16384, so a width of 20000 still fails.
    const int maximumSize = caps.maxRenderTextureSize > 0 ? caps.maxRenderTextureSize : 16384;
    // At least one slice is always allowed; otherwise a device reporting 0 would reject the
    // ordinary depth of 1.
    const int maximumSlices = std::max(caps.maxTextureArraySlices, 1);
    const bool validSamples = m_Desc.samples == 1 || m_Desc.samples == 2 || m_Desc.samples == 4 || m_Desc.samples == 8;
    const bool valid = m_Desc.width > 0 && m_Desc.height > 0 && m_Desc.width <= maximumSize &&
                       m_Desc.height <= maximumSize && m_Desc.colorFormat >= 0 && m_Desc.colorFormat < kRTFormatCount &&
                       m_Desc.depthFormat >= kDepthFormatNone && m_Desc.depthFormat <= kDepthFormat24 &&
                       m_Desc.dimension >= kTexDim2D && m_Desc.dimension <= kTexDimCubeArray && validSamples &&
                       m_Desc.volumeDepth >= 1 && m_Desc.volumeDepth <= maximumSlices;
    if (valid)
        return;
    ErrorStringObject(Format("RenderTexture '%s' has an invalid description (%dx%d, %d samples, depth %d, format %d, "
                             "depth format %d, dimension %d); using the default 256x256",
                             GetName(), m_Desc.width, m_Desc.height, m_Desc.samples, m_Desc.volumeDepth,
                             m_Desc.colorFormat, m_Desc.depthFormat, m_Desc.dimension)
                          .c_str(),
                      GetInstanceID());
    // Flags, shadow sampling mode and VR usage are not reset and keep their values.
    const RenderTextureDesc defaults;
    m_Desc.width = defaults.width;
    m_Desc.height = defaults.height;
    m_Desc.samples = defaults.samples;
    m_Desc.volumeDepth = defaults.volumeDepth;
    m_Desc.colorFormat = defaults.colorFormat;
    m_Desc.depthFormat = defaults.depthFormat;
    m_Desc.dimension = defaults.dimension;
}

template <typename TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.Transfer(m_Desc.width, "m_Width");
    transfer.Transfer(m_Desc.height, "m_Height");
    transfer.Transfer(m_Desc.samples, "m_AntiAliasing");
    transfer.Transfer(m_Desc.depthFormat, "m_DepthFormat");
    transfer.Transfer(m_Desc.colorFormat, "m_ColorFormat");
    // The locals start from the current bits because writing sends them out as they are.
    bool mipMap = (m_Desc.flags & kRTFlagMipMap) != 0;
    bool generateMips = (m_Desc.flags & kRTFlagGenerateMips) != 0;
    bool srgb = (m_Desc.flags & kRTFlagSRGB) != 0;
    transfer.Transfer(mipMap, "m_MipMap");
    transfer.Transfer(generateMips, "m_GenerateMips");
    transfer.Transfer(srgb, "m_SRGB");
    // Three bools leave the position off a 4-byte boundary; both directions must align at this
    // same place.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_Desc.dimension, "m_Dimension");
    transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        SetFlagBits(kRTFlagMipMap, mipMap);
        SetFlagBits(kRTFlagGenerateMips, generateMips);
        SetFlagBits(kRTFlagSRGB, srgb);
        SanitizeLoadedDescription();
    }
}

TARVO_IMPLEMENT_TRANSFERS(RenderTexture)
