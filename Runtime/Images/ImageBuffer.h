#pragma once
// CPU pixel records: ImageReference borrows pixels, ImageBuffer owns them (with a zeroed 16-byte
// tail after the last row for scalers that read one pixel past a row). Only plain pixel formats
// carry data; every operation on a reference without data does nothing.
#include <cstddef>
#include <cstdint>

struct ColorRGBAf;
struct ColorRGBA32;

// Codes 1-8, 13-23, 62, 63 and 1000.
bool IsPlainPixelFormat(int format);

class ImageReference
{
  public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, int format, void* data);

    int GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + static_cast<ptrdiff_t>(m_RowBytes) * y; }

    // The sub-rectangle clipped to the image (a negative x moves the left edge without shortening).
    ImageReference ClipImage(int x, int y, int width, int height) const;

  protected:
    int m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

class ImageBuffer : public ImageReference
{
  public:
    ImageBuffer() = default;
    ImageBuffer(int width, int height, int format);
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    // Keeps the block when it is large enough (exactly the size with exactSize); contents are not kept.
    void Reallocate(int width, int height, int format, bool exactSize);
    // Takes the source's size and format, then copies its pixels (nothing when source is this buffer).
    void Assign(const ImageReference& source, bool exactSize = false);
    // A new block of the given size and format, filled from source with BlitImage in filterMode
    // (0 copy, 1 point, 2 bilinear, 3 high quality); source may be this buffer.
    void ReformatImage(const ImageReference& source, int width, int height, int format, int filterMode);
    void ReformatIfNeeded(int width, int height, int format, int filterMode);

  private:
    void Allocate();
    size_t m_AllocatedBytes = 0;
};

// Fills levels 1 .. n - 1 of a tightly packed mip chain (2D, or 3D when depth >= 2) from level 0 by
// bilinear halving; block-compressed formats are left alone.
void CreateMipMap(uint8_t* data, int width, int height, int depth, int format);

// The blocks of a compressed image that cover a rectangle, decoded to RGBA32 rows of width x 4
// bytes (label TempAlloc, freed with the record). (x, y) is the image position of the first pixel.
struct DecodedImageBlocks
{
    uint8_t* pixels = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    DecodedImageBlocks() = default;
    ~DecodedImageBlocks();
    DecodedImageBlocks(const DecodedImageBlocks&) = delete;
    DecodedImageBlocks& operator=(const DecodedImageBlocks&) = delete;
};
// ETC, ETC2 and ASTC: the rectangle widened to whole blocks, decoded band by band. PVRTC: the whole
// image. False for other formats or a rectangle outside the image.
bool DecompressImageBlocks(const uint8_t* data, int width, int height, int format, int x, int y, int rectWidth,
                           int rectHeight, DecodedImageBlocks& out);

// One pixel at an address, by format.
ColorRGBA32 GetPixelColor32(const uint8_t* pixel, int format);
ColorRGBAf GetPixelColor(const uint8_t* pixel, int format);
void SetPixelColor(uint8_t* pixel, int format, const ColorRGBAf& color);
void SetPixelColor32(uint8_t* pixel, int format, const ColorRGBA32& color);

// Pixel access on a tightly packed image; outside coordinates clamp or wrap.
ColorRGBAf GetImagePixel(const uint8_t* data, int width, int height, int format, bool clamp, int x, int y);
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u, float v);
void SetImagePixel(ImageReference& image, int x, int y, bool clamp, const ColorRGBAf& color);
bool GetImagePixels(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBAf* colors);
bool GetImagePixels32(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                      int blockHeight, ColorRGBA32* colors);
bool SetImagePixels(uint8_t* data, int width, int height, int format, int x, int y, int blockWidth, int blockHeight,
                    int arraySize, const ColorRGBAf* colors);

void FlipImageY(ImageReference& image);
void CopyBlockImageWithPadding(int format, const uint8_t* source, int sourceWidth, int sourceHeight,
                               uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill);
void ExtendImageEdges(ImageReference& image, int usedWidth, int usedHeight);
void UnpackNormalMapImage(ImageReference& image);

struct TextureDecodeValues
{
    float multiplier, exponent, offset, alphaFlag;
};
TextureDecodeValues GetTextureDecodeValues(int lightmapFormat, bool linear);
TextureDecodeValues GetTextureDecodeValuesWithIntensity(int lightmapFormat, bool textureIsSRGB, int activeColorSpace,
                                                        float intensity);
