/*
 * Implements an in-memory stream, a file-descriptor stream, and a binary writer and reader.
 * Numbers are stored lowest byte first by shifting, whatever the machine's byte order, and the
 * reader reverses the same steps. It checks Remaining first, so a fixed-size value that does not
 * fit consumes nothing. The file stream repeats partial and interrupted system calls until the
 * request is met, the file ends or an error occurs.
 */
#include "Platform/ClassLibrary/System/IO/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace System::IO
{
void MemoryStream::Write(const void* data, size_t size)
{
    if (size == 0)
        return;
    // Overwrites from the position and grows only by the excess: 10 bytes with position 8 become
    // 12 after writing 4.
    if (m_Position + size > m_Bytes.size())
        m_Bytes.resize(m_Position + size);
    std::memcpy(m_Bytes.data() + m_Position, data, size);
    m_Position += size;
}

size_t MemoryStream::Read(void* out, size_t size)
{
    const size_t n = std::min(size, m_Bytes.size() - m_Position);
    if (n > 0)
        std::memcpy(out, m_Bytes.data() + m_Position, n);
    m_Position += n;
    return n;
}

bool MemoryStream::Seek(int64_t offset)
{
    // The end itself is a valid position, but nothing beyond it, because Read subtracts the
    // position from the size without a check.
    if (offset < 0 || uint64_t(offset) > m_Bytes.size())
        return false;
    m_Position = size_t(offset);
    return true;
}

void BinaryWriter::Write(int32_t value)
{
    const uint32_t v = uint32_t(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    m_Stream.Write(b, 4);
}

void BinaryWriter::Write(double value)
{
    uint64_t v = 0;
    std::memcpy(&v, &value, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(v >> (8 * i));
    m_Stream.Write(b, 8);
}

void BinaryWriter::Write7BitEncodedInt(uint32_t value)
{
    // Each byte carries seven bits, so 32 bits need at most 5 bytes. 300 becomes 0xAC 0x02: its
    // low seven bits with the top bit set to say more follows, then 300 >> 7.
    uint8_t b[5];
    size_t n = 0;
    while (value >= 0x80)
    {
        b[n++] = uint8_t(value | 0x80);
        value >>= 7;
    }
    b[n++] = uint8_t(value);
    m_Stream.Write(b, n);
}

void BinaryWriter::WriteText(const char* utf8, size_t size)
{
    // The prefix counts UTF-8 bytes, not characters.
    Write7BitEncodedInt(uint32_t(size));
    m_Stream.Write(utf8, size);
}

bool BinaryReader::Read(uint8_t& value)
{
    if (Remaining() < 1)
        return false;
    m_Stream.Read(&value, 1);
    return true;
}

bool BinaryReader::Read(int32_t& value)
{
    uint8_t b[4];
    if (Remaining() < 4)
        return false;
    m_Stream.Read(b, 4);
    value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool BinaryReader::Read(double& value)
{
    uint8_t b[8];
    if (Remaining() < 8)
        return false;
    m_Stream.Read(b, 8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(b[i]) << (8 * i);
    std::memcpy(&value, &v, 8);
    return true;
}

bool BinaryReader::Read7BitEncodedInt(uint32_t& value)
{
    value = 0;
    for (int shift = 0; shift < 35; shift += 7)
    {
        uint8_t b = 0;
        if (!Read(b))
            return false;
        // The fifth byte supplies bits 28 to 31, so 0x0F is its largest value; a set continuation
        // bit is refused here too.
        if (shift == 28 && b > 0x0F)
            return false; // more than 32 bits
        value |= uint32_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return true;
    }
    return false;
}

bool BinaryReader::ReadBytes(size_t size, std::string& out)
{
    // Tested before the resize, so a corrupt length cannot cause a huge allocation.
    if (size > Remaining())
        return false;
    out.resize(size);
    if (size > 0)
        m_Stream.Read(out.data(), size);
    return true;
}

bool FileStream::Open(const std::string& path, Mode mode, std::string& error)
{
    // A reused stream gives up its old descriptor first, even when the new open then fails.
    Close();
    const int flags = mode == Mode::Open ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    do
        m_Fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    while (m_Fd < 0 && errno == EINTR);
    if (m_Fd < 0)
    {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

int64_t FileStream::Read(void* out, size_t size)
{
    size_t got = 0;
    while (got < size)
    {
        ssize_t n = ::read(m_Fd, static_cast<char*>(out) + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // Zero means end of file, so a result below `size` is a short file, while an error gives
        // -1.
        if (n == 0)
            break;
        got += size_t(n);
    }
    return int64_t(got);
}

bool FileStream::Write(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        ssize_t n = ::write(m_Fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

int64_t FileStream::get_Length() const
{
    struct stat st;
    if (m_Fd < 0 || ::fstat(m_Fd, &st) != 0)
        return -1;
    // Pipes and devices have no fixed length to report, so they give -1 as a closed stream does.
    return S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
}

void FileStream::Close()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    // With -1 stored, a second Close does not close a descriptor number that has since been given
    // to another file.
    m_Fd = -1;
}
} // namespace System::IO
