#pragma once
// Byte streams: a growable memory stream and a file stream over one descriptor (closed with the
// stream). Reads answer how much they read; nothing here throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace System::IO
{
class MemoryStream
{
  public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    // Writes at the position, growing the stream.
    void Write(const void* data, size_t size);
    size_t Read(void* out, size_t size);
    // From the start; false (position kept) outside 0..Length.
    bool Seek(int64_t offset);
    int64_t get_Position() const { return int64_t(m_Position); }
    int64_t get_Length() const { return int64_t(m_Bytes.size()); }
    const std::vector<uint8_t>& GetBuffer() const { return m_Bytes; }
    std::vector<uint8_t> ToArray() const { return m_Bytes; }

  private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
};

class FileStream
{
  public:
    enum class Mode
    {
        Open,   // read an existing file
        Create, // write, creating or truncating
    };
    FileStream() = default;
    ~FileStream() { Close(); }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool Open(const std::string& path, Mode mode, std::string& error);
    bool IsOpen() const { return m_Fd >= 0; }
    // Until `size` bytes or the end (signals retried); -1 on a read error.
    int64_t Read(void* out, size_t size);
    bool Write(const void* data, size_t size);
    // -1 when not open.
    int64_t get_Length() const;
    void Close();

  private:
    int m_Fd = -1;
};
} // namespace System::IO
