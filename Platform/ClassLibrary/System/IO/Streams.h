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

// Little-endian numbers and length-prefixed UTF-8 texts (the count as a 7-bit variable-length
// integer, lowest group first) appended to a memory stream.
class BinaryWriter
{
  public:
    explicit BinaryWriter(MemoryStream& stream) : m_Stream(stream) {}
    void Write(uint8_t value) { m_Stream.Write(&value, 1); }
    void Write(int32_t value);
    void Write(double value);
    void Write7BitEncodedInt(uint32_t value);
    // The count, then the bytes.
    void WriteText(const char* utf8, size_t size);

  private:
    MemoryStream& m_Stream;
};

// The reading side over a memory stream. Every read answers false, consuming nothing of what it
// could not read whole, at the end of the stream; `Remaining` bounds any count read from the bytes
// before it is used.
class BinaryReader
{
  public:
    explicit BinaryReader(MemoryStream& stream) : m_Stream(stream) {}
    bool Read(uint8_t& value);
    bool Read(int32_t& value);
    bool Read(double& value);
    // False also for a count longer than five bytes or past 32 bits.
    bool Read7BitEncodedInt(uint32_t& value);
    // Exactly `size` bytes, checked against what remains before anything is allocated.
    bool ReadBytes(size_t size, std::string& out);
    size_t Remaining() const { return size_t(m_Stream.get_Length() - m_Stream.get_Position()); }

  private:
    MemoryStream& m_Stream;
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
