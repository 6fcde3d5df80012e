#pragma once
// Bounds-checked cursor over one object's stored bytes. Positions are absolute (the position of
// the first byte is given), so alignment and positioned reads match the file's own positions.
// The first access outside the range logs the corrupted-file message once, raises the
// out-of-bounds flag and zero-fills; every later access outside the range zero-fills as well.
#include <cstddef>
#include <cstdint>
#include <cstring>

class StreamReadCursor
{
public:
    StreamReadCursor() = default;

    void Begin(const uint8_t* data, size_t size, uint64_t position, const char* sourceName)
    {
        m_Begin = data;
        m_Cur = data;
        m_End = data + size;
        m_Base = position;
        m_Size = size;
        m_Overrun = 0;
        m_OutOfBounds = false;
        m_SourceName = sourceName;
    }

    uint64_t GetPosition() const { return m_Base + static_cast<uint64_t>(m_Cur - m_Begin) + m_Overrun; }
    uint64_t GetBasePosition() const { return m_Base; }
    uint64_t GetEndPosition() const { return m_Base + m_Size; }
    // Bytes left before the end of the range.
    uint64_t Remaining() const { return m_Overrun ? 0 : static_cast<uint64_t>(m_End - m_Cur); }
    uint64_t RemainingFrom(uint64_t position) const { return position >= GetEndPosition() ? 0 : GetEndPosition() - position; }
    bool IsOutOfBounds() const { return m_OutOfBounds; }

    template<typename T>
    inline void ReadValue(T& v)
    {
        if (static_cast<size_t>(m_End - m_Cur) >= sizeof(T) && m_Overrun == 0)
        {
            memcpy(&v, m_Cur, sizeof(T));
            m_Cur += sizeof(T);
        }
        else
            ReadSlow(&v, sizeof(T));
    }
    inline void Read(void* dst, size_t n)
    {
        if (n == 0)
            return;
        if (static_cast<size_t>(m_End - m_Cur) >= n && m_Overrun == 0)
        {
            memcpy(dst, m_Cur, n);
            m_Cur += n;
        }
        else
            ReadSlow(dst, n);
    }
    inline void Skip(uint64_t n)
    {
        const uint64_t inside = Remaining();
        if (inside >= n)
            m_Cur += n;
        else
        {
            m_Cur += inside;
            Overrun(n - inside);
        }
    }
    // Rounds the absolute position up to a multiple of 4.
    inline void Align()
    {
        const uint64_t pad = (4 - (GetPosition() & 3)) & 3;
        if (pad)
            Skip(pad);
    }
    // Reads at an absolute position; the cursor then stands behind the value.
    inline void ReadAt(uint64_t position, void* dst, size_t n)
    {
        if (!Seek(position))
        {
            if (n)
                memset(dst, 0, n);
            return;
        }
        Read(dst, n);
    }
    bool Seek(uint64_t position)
    {
        if (position < m_Base || position > GetEndPosition())
        {
            MarkCorrupted();
            return false;
        }
        m_Cur = m_Begin + (position - m_Base);
        m_Overrun = 0;
        return true;
    }
    // Reports the corrupted-file message (once) and raises the flag.
    void MarkCorrupted();
    uint64_t End()
    {
        return GetPosition();
    }

private:
    void ReadSlow(void* dst, size_t n);
    void Overrun(uint64_t n);

    const uint8_t* m_Begin = nullptr;
    const uint8_t* m_Cur = nullptr;
    const uint8_t* m_End = nullptr;
    uint64_t m_Base = 0;
    uint64_t m_Size = 0;
    uint64_t m_Overrun = 0;
    bool m_OutOfBounds = false;
    const char* m_SourceName = "";
};
