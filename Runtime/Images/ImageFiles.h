#pragma once
// PNG (libpng) and JPEG (libjpeg-turbo) decoding through a read function, and PNG encoding of
// images. The bytes come from files and the network: decoders refuse what they cannot take and never
// write past the rows they were given. Library errors leave through each decoder's own jump buffer;
// no exception crosses the codec boundary. One decoder per load, on one thread.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

class ImageReference;

// Delivers up to `size` bytes into `destination`; answers how many it delivered.
typedef size_t (*ImageReadFunction)(void* userData, void* destination, size_t size);

class ImageDecoder
{
  public:
    ImageDecoder() = default;
    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Stores the source and reads the header.
    void Open(ImageReadFunction read, void* userData);
    // Decodes the whole image into rows of rowBytes in the texture format (with flipVertically the
    // file's top row lands in the last row); sets the failed flag on any error.
    virtual void Decode(uint8_t* pixels, int rowBytes, bool flipVertically, int format) = 0;

    bool IsFailed() const { return m_Failed; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

  protected:
    virtual void ReadHeader() = 0;
    void Fail()
    {
        m_Failed = true;
        m_Width = m_Height = 0;
    }
    size_t ReadSource(void* destination, size_t size) { return m_Read(m_UserData, destination, size); }

    bool m_Failed = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;

  private:
    ImageReadFunction m_Read = nullptr;
    void* m_UserData = nullptr;
};

// Targets ARGB32, RGBA32 and BGRA32. CRC errors are ignored.
class PngDecoder : public ImageDecoder
{
  public:
    ~PngDecoder() override;
    void Decode(uint8_t* pixels, int rowBytes, bool flipVertically, int format) override;

  protected:
    void ReadHeader() override;

  private:
    static void ReadCallback(struct png_struct_def* png, uint8_t* data, size_t length);
    void Destroy();
    struct png_struct_def* m_Png = nullptr;
    struct png_info_def* m_Info = nullptr;
};

// Targets RGB24, RGBA32, ARGB32, BGR24 and BGRA32. Data that ends early is closed with an
// end-of-image marker, so what arrived is decoded.
class JpegDecoder : public ImageDecoder
{
  public:
    ~JpegDecoder() override;
    void Decode(uint8_t* pixels, int rowBytes, bool flipVertically, int format) override;

    // Bytes the source reads per refill.
    static constexpr size_t kChunkSize = 65536;

  protected:
    void ReadHeader() override;

  private:
    friend struct JpegDecoderAccess;
    void Destroy();
    void* m_Decompressor = nullptr; // jpeg_decompress_struct
    void* m_Error = nullptr;        // the library's error manager followed by the jump buffer
};

// A read source over bytes in memory.
struct MemoryImageSource
{
    const uint8_t* data;
    size_t remaining;
    static size_t Read(void* userData, void* destination, size_t size);
};

// The 8 x 8 RGB24 red question mark on white (bottom row first) shown for images that fail to load.
const uint8_t* GetQuestionMarkImage();
constexpr int kQuestionMarkSize = 8;

// RGBA PNG for formats with alpha, else RGB; other formats are converted first. Rows are written
// from the image's last to its first, so the file's top row is the texture's top. True when the
// output holds bytes.
bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output);
bool EncodeImageToPNGFile(const ImageReference& image, const char* path);
