// Script and engine access to the CPU image of a Texture2D. Nothing reaches the device until Apply.
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureScriptNatives.h"

#include <algorithm>

namespace
{
const char* const kUnsupportedPixelFormat =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// The bytes of one mip of one image when the CPU image holds them, with the level's size.
const uint8_t* LevelData(const SharedTextureData* data, int image, int mip, int& width, int& height)
{
    // The null test comes first because the other tests read through the pointer.
    if (data == nullptr || image < 0 || image >= data->GetImageCount() || mip < 0 || mip >= data->GetMipCount())
        return nullptr;
    // Each mip halves the size, rounding down but never below 1: an 8 x 2 image at mip 2 gives 8
    // >> 2 = 2 wide and 2 >> 2 = 0, raised to 1, high.
    width = std::max(1, data->GetWidth() >> mip);
    height = std::max(1, data->GetHeight() >> mip);
    // Images lie one after another, each with its whole mip chain, and a chain of `mip` levels is
    // exactly what precedes the wanted one. For 4 x 4 RGBA32 with images of 84 bytes (64 + 16 +
    // 4), mip 1 of image 1 starts at 84 + 64 = 148.
    const uint64_t offset = static_cast<uint64_t>(image) * data->GetImageSize() +
                            GetMipChainSize(data->GetWidth(), data->GetHeight(), data->GetFormat(), mip);
    // The end of the level must lie within the stored bytes, not just its start, or callers would
    // run past the buffer.
    if (offset + GetImageSize(width, height, data->GetFormat()) > data->GetDataSize())
        return nullptr;
    return data->GetData() + offset;
}
} // namespace

// What decides is whether a CPU image exists, not the readable flag: a texture marked unreadable
// still passes while its image is held. Success guarantees that m_TexData is non-null with
// non-zero dimensions, which the accessors below rely on before dereferencing it.
bool Texture2D::CheckScriptAccess() const
{
    if (m_TexData != nullptr)
    {
        if (m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
            return true;
        LogMessageOnce(Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(),
                              m_TexData->GetHeight())
                           .c_str(),
                       kLogModeError, GetInstanceID());
        return false;
    }
    // Here the flag only picks the message: a readable texture simply has no data, while an
    // unreadable one gets the explanation about readability.
    if (m_IsReadable)
        LogMessageOnce(Format("Texture '%s' has no data", GetName()).c_str(), kLogModeError, GetInstanceID());
    else
        LogMessageOnce(FormatTextureNotReadable(GetName()).c_str(), kLogModeError, GetInstanceID());
    return false;
}

bool Texture2D::IsAccessibleImage(int image, const char* operation) const
{
    // Without a CPU image the count is 0, so every index is refused and no caller gets past this
    // with a null m_TexData.
    const int count = m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
    if (image >= 0 && image < count)
        return true;
    ErrorStringObject(Format("%s called on an undefined image (valid values are 0 - %d", operation, count - 1).c_str(),
                      GetInstanceID());
    return false;
}

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckScriptAccess() || !IsAccessibleImage(image, "SetPixel"))
        return;
    ImageReference level;
    if (GetImageReference(level, image, 0))
    {
        SetImagePixel(level, x, y, m_TextureSettings.m_WrapMode == 1, color);
        return;
    }
    // The access check above has already proved m_TexData non-null, so its format can be read to
    // tell a compressed image from other failures.
    ErrorStringObject(IsCompressedFormat(m_TexData->GetFormat()) ? kUnsupportedPixelFormat
                                                                 : "Unable to retrieve image reference",
                      GetInstanceID());
}

void Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip,
                          int image)
{
    // An empty rectangle is a silent no-op even when the texture has no CPU image, because it is
    // tested before the access check.
    if (width == 0 || height == 0 || !CheckScriptAccess())
        return;
    if (mip < 0 || mip >= m_TexData->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return;
    }
    if (!IsAccessibleImage(image, "SetPixels"))
        return;
    // Must come before the level pointer is taken: unsharing can put a different buffer behind
    // m_TexData, and a pointer fetched earlier would write into pixels an upload may still be
    // reading.
    UnshareTextureData();
    int levelWidth = 0, levelHeight = 0;
    uint8_t* level = const_cast<uint8_t*>(LevelData(m_TexData, image, mip, levelWidth, levelHeight));
    // The mip and image were validated above, so this happens only when the stored bytes end
    // before the level does.
    if (level == nullptr)
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    SetImagePixels(level, levelWidth, levelHeight, m_TexData->GetFormat(), x, y, width, height, colorCount, colors);
}

// Common checks for the float and 8-bit getters, with `read` doing the conversion to the colour
// type. `data` must be the texture's own CPU image, since the access check on `texture` is what
// shows it to be non-null.
template <typename Color, typename Read>
static bool ReadTexturePixels(const Texture2D& texture, const SharedTextureData* data, int x, int y, int width,
                              int height, int mip, Color* colors, int image, Read read)
{
    // Nothing to read counts as success, even for a texture without data; `colors` is left
    // untouched.
    if (width == 0 || height == 0)
        return true;
    if (!texture.CheckScriptAccess())
        return false;
    if (mip < 0 || mip >= data->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", texture.GetInstanceID());
        return false;
    }
    if (image < 0 || image >= data->GetImageCount())
    {
        ErrorStringObject(
            Format("GetPixels called on an undefined image (valid values are 0 - %d", data->GetImageCount() - 1)
                .c_str(),
            texture.GetInstanceID());
        return false;
    }
    int levelWidth = 0, levelHeight = 0;
    const uint8_t* level = LevelData(data, image, mip, levelWidth, levelHeight);
    if (level == nullptr)
        return false;
    return read(level, levelWidth, levelHeight, data->GetFormat(), x, y, width, height, colors);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int image) const
{
    return ReadTexturePixels(*this, m_TexData, x, y, width, height, mip, colors, image, &GetImagePixels);
}

bool Texture2D::GetPixels32(int x, int y, int width, int height, int mip, ColorRGBA32* colors, int image) const
{
    return ReadTexturePixels(*this, m_TexData, x, y, width, height, mip, colors, image, &GetImagePixels32);
}

// Samples the top level only and answers opaque white on every failure, so callers can't tell a
// failure from a white texel by the result.
ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckScriptAccess() || !IsAccessibleImage(image, "GetPixelBilinear"))
        return white;
    int width = 0, height = 0;
    const uint8_t* level = LevelData(m_TexData, image, 0, width, height);
    if (level == nullptr)
        return white;
    return GetImagePixelBilinear(level, width, height, m_TexData->GetFormat(), m_TextureSettings.m_WrapMode == 1, u, v);
}

// Replaces a whole level of image 0; partial updates aren't possible here. Failures return
// silently and leave the level unchanged.
void Texture2D::SetPixels32(int mip, const ColorRGBA32* colors, int count)
{
    ImageReference level;
    if (!GetImageReference(level, 0, mip))
        return;
    // The count must match exactly: mip 1 of an 8 x 8 texture takes 4 x 4 = 16 colours. The
    // product is formed in 64 bits so large levels can't overflow an int.
    if (static_cast<int64_t>(count) != static_cast<int64_t>(level.GetWidth()) * level.GetHeight())
        return;
    // Wraps the caller's array as a tightly packed image, 4 bytes per colour. The const is cast
    // away only to build the reference, which serves as the source of the blit.
    const ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                                const_cast<ColorRGBA32*>(colors));
    BlitImage(level, source, kBlitCopy);
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destinationX, int destinationY,
                           uint32_t flags)
{
    const int id = GetInstanceID();
    // Requiring the start to be inside the texture keeps the remaining width and height, computed
    // further down, at 1 or more.
    if (destinationX < 0 || destinationY < 0 || destinationX >= m_Width || destinationY >= m_Height)
    {
        ErrorStringObject("Trying to read pixels out of bounds", id);
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", id);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const RenderSurfaceHandle target = device.GetActiveRenderColorSurface(0);
    // Only reports the problem; the read still goes ahead.
    if (!device.IsInsideFrame() && (target == nullptr || target->backBuffer != 0))
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
                          "frame.",
                          id);
    const int imageCount = m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
    // Also covers a missing CPU image, whose count of 0 rejects every index, so the format can be
    // read below.
    if (image < 0 || image >= imageCount)
    {
        ErrorStringObject(
            Format("ReadPixels called on undefined image %d (valid values are 0 - %d", image, imageCount - 1).c_str(),
            id);
        return;
    }
    const int format = m_TexData->GetFormat();
    const int renderer = device.GetRenderer();
    // Alpha8 is accepted as a destination on these renderers only; the other listed formats work
    // regardless of renderer.
    const bool alphaAllowed = renderer == 8 || renderer == 11 || renderer == 16;
    if (!(format == kTexFormatRGB24 || format == kTexFormatRGBA32 || format == kTexFormatARGB32 ||
          format == kTexFormatARGBFloat || format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat ||
          (format == kTexFormatAlpha8 && alphaAllowed)))
    {
        ErrorStringObject(
            "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf", id);
        return;
    }
    ImageReference level;
    if (!GetImageReference(level, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", id);
        return;
    }
    // Cuts off the part left of the source: x = -10 with width 50 becomes x = 0 with width 40. The
    // result may drop to zero or less, which is caught after the clipping.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Trims to the room left in the texture: at destinationX 200 in a 256-wide texture, a width of
    // 100 becomes 56.
    width = std::min(width, m_Width - destinationX);
    height = std::min(height, m_Height - destinationY);
    if (width <= 0 || height <= 0)
        return;
    device.ReadbackImage(level, x, y, width, height, destinationX, destinationY);
    // The flip runs after the readback and only within the rectangle just written, so the rest of
    // the level keeps its orientation.
    if ((flags & 0xFF) != 0)
    {
        ImageReference rectangle = level.ClipImage(destinationX, destinationY, width, height);
        FlipImageY(rectangle);
    }
    // Lower mips still hold the old pixels at this point. Flags of 0x0101 ask for both the flip
    // and the rebuild; the rebuild is skipped for textures without mips.
    if ((flags & 0xFF00) != 0 && ((m_CreationFlags & kMipMaps) != 0 || HasMipMap()))
        RebuildMipMap();
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Set before the update so that the upload path already sees the new state. This changes flags
    // only and doesn't itself release the CPU image.
    if (makeNoLongerReadable)
        MarkNoLongerReadable();
    // Compressed images ignore updateMipmaps and keep their stored mips, since they offer no
    // per-pixel access from which to compute smaller levels.
    if (m_TexData != nullptr && IsCompressedFormat(m_TexData->GetFormat()))
        UpdateImageDataDontTouchMipmap();
    else if (updateMipmaps)
        UpdateImageData();
    else
        UpdateImageDataDontTouchMipmap();
}
