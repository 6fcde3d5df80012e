// The stored form of RenderTexture: after the texture's name, width, height, anti-aliasing, depth
// format before colour format, the three flag bits, the sampler settings, dimension and volume
// depth. Stored descriptions are outside data: one the device could never create loads as the
// default description (logged); nothing is created until Create.
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>

void RenderTexture::SanitizeLoadedDescription()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int maximumSize = caps.maxRenderTextureSize > 0 ? caps.maxRenderTextureSize : 16384;
    const int maximumSlices = std::max(caps.maxTextureArraySlices, 1);
    const bool validSamples = m_AntiAliasing == 1 || m_AntiAliasing == 2 || m_AntiAliasing == 4 || m_AntiAliasing == 8;
    const bool valid = m_Width > 0 && m_Height > 0 && m_Width <= maximumSize && m_Height <= maximumSize &&
                       m_ColorFormat >= 0 && m_ColorFormat < kRTFormatCount && m_DepthFormat >= kDepthFormatNone &&
                       m_DepthFormat <= kDepthFormat24 && m_Dimension >= kTexDim2D && m_Dimension <= kTexDimCubeArray &&
                       validSamples && m_VolumeDepth >= 1 && m_VolumeDepth <= maximumSlices;
    if (valid)
        return;
    ErrorStringObject(Format("RenderTexture '%s' has an invalid description (%dx%d, %d samples, depth %d, format %d, "
                             "depth format %d, dimension %d); using the default 256x256",
                             GetName(), m_Width, m_Height, m_AntiAliasing, m_VolumeDepth, m_ColorFormat, m_DepthFormat,
                             m_Dimension)
                          .c_str(),
                      GetInstanceID());
    const RenderTextureDesc defaults;
    m_Width = defaults.width;
    m_Height = defaults.height;
    m_AntiAliasing = defaults.samples;
    m_VolumeDepth = defaults.volumeDepth;
    m_ColorFormat = defaults.colorFormat;
    m_DepthFormat = defaults.depthFormat;
    m_Dimension = defaults.dimension;
}

template <typename TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Texture::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    bool mipMap = (m_Flags & kRTFlagMipMap) != 0;
    bool generateMips = (m_Flags & kRTFlagGenerateMips) != 0;
    bool srgb = (m_Flags & kRTFlagSRGB) != 0;
    transfer.Transfer(mipMap, "m_MipMap");
    transfer.Transfer(generateMips, "m_GenerateMips");
    transfer.Transfer(srgb, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_Dimension, "m_Dimension");
    transfer.Transfer(m_VolumeDepth, "m_VolumeDepth");
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        SetFlagBits(kRTFlagMipMap, mipMap);
        SetFlagBits(kRTFlagGenerateMips, generateMips);
        SetFlagBits(kRTFlagSRGB, srgb);
        SanitizeLoadedDescription();
    }
}

TARVO_IMPLEMENT_TRANSFERS(RenderTexture)
