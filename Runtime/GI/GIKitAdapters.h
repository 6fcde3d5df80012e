#pragma once
// What the engine implements of the GI kit's interfaces: the byte stream its readers parse files
// over (a 4096-byte page buffer in front of an open file), and the output-texture handle and
// updater that tell it where in an atlas texture's pixels a system's output goes.
#include "Platform/Enlighten/EnlightenKit.h"

#include <cstdint>

class FileAccessor;

class TarvoGeoStream final : public Geo::IGeoStream
{
  public:
    static constexpr int64_t kPageSize = 4096;
    // The accessor stays the caller's (open, not owned).
    explicit TarvoGeoStream(FileAccessor* accessor) : m_Accessor(accessor) {}
    size_t Read(void* destination, size_t size, size_t count) override;
    int64_t Tell() const override { return m_Position; }
    bool Seek(int64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_Eof; }
    bool IsOk() const override { return m_Good; }
    size_t Write(const void* source, size_t size, size_t count) override;

    int64_t GetBufferStart() const { return m_BufferStart; }
    int64_t GetBufferLength() const { return m_BufferLength; }

  private:
    FileAccessor* m_Accessor;
    bool m_Good = true;
    bool m_Eof = false;
    int64_t m_Position = 0;
    int64_t m_BufferStart = 0;
    int64_t m_BufferLength = 0;
    uint8_t m_Buffer[kPageSize];
};

class TarvoGPUTextureUpdater final : public Enlighten::IGpuTextureUpdater
{
  public:
    TarvoGPUTextureUpdater(int32_t format, int32_t rowPitch, int32_t width, int32_t height, uint8_t* destination,
                           int32_t colorSpace, int32_t outputKind)
        : m_Format(format), m_RowPitch(rowPitch), m_Width(width), m_Height(height), m_Destination(destination),
          m_ColorSpace(colorSpace), m_OutputKind(outputKind)
    {
    }
    // Through the kit's allocator ("TarvoGPUTextureUpdater").
    static TarvoGPUTextureUpdater* Create(int32_t format, int32_t rowPitch, int32_t width, int32_t height,
                                          uint8_t* destination, int32_t colorSpace, int32_t outputKind);
    void Release() override;
    uint8_t* GetTextureData() override { return m_Destination; }
    int32_t GetRowPitch() const override { return m_RowPitch; }
    int32_t GetDepthPitch() const override { return 0; }
    bool IsReady() const override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool IsFormatSupported(int32_t formatCode) const override { return formatCode == m_Format; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColorSpace() const { return m_ColorSpace; }
    int32_t GetOutputKind() const { return m_OutputKind; }

  private:
    int32_t m_Format, m_RowPitch, m_Width, m_Height;
    uint8_t* m_Destination;
    int32_t m_ColorSpace, m_OutputKind;
};

class TarvoGPUTexture final : public Enlighten::IGpuTexture
{
  public:
    // Null for a null updater; owns the updater.
    static TarvoGPUTexture* Create(TarvoGPUTextureUpdater* updater);
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

  private:
    explicit TarvoGPUTexture(TarvoGPUTextureUpdater* updater) : m_Updater(updater) {}
    TarvoGPUTextureUpdater* m_Updater;
};
