/*
 * Holds both ends of a request's body in memory and turns raw header text into a map. A network
 * thread appends response chunks to the download buffer while other threads poll its size and
 * progress or take a copy, with one mutex covering the bytes, the capacity and the announced
 * length. The upload side hands out a private copy of the body through a read position that has no
 * lock. Header text goes line by line through the parser into a map ordered by folded name, which
 * StatusHelper keeps under a second mutex.
 */
#include "Runtime/Web/WebRequestHandlers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

void DownloadHandler::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference;
    // acq_rel makes the other holders' writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void UploadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// ---- DownloadHandlerBuffer ----

uint64_t DownloadHandlerBuffer::ReceiveData(const void* bytes, uint64_t length)
{
    Mutex::AutoLock lock(m_BufferMutex);
    const uint64_t needed = m_Buffer.size() + length;
    // Growth at least doubles, which keeps many small chunks from reallocating each time: with
    // capacity 100 and 90 bytes held, a chunk of 20 needs 110 and reserves 200.
    if (needed > m_Buffer.capacity())
        m_Buffer.reserve(static_cast<size_t>(std::max<uint64_t>(2 * m_Buffer.capacity(), needed)));
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    m_Buffer.insert(m_Buffer.end(), first, first + length);
    m_TotalReceived.fetch_add(length, std::memory_order_relaxed);
    return length;
}

void DownloadHandlerBuffer::OnContentLength(uint64_t length)
{
    Mutex::AutoLock lock(m_BufferMutex);
    m_AnnouncedLength = length;
    // Announcing 200 MiB reserves 64 MiB, while m_AnnouncedLength keeps the 200 MiB for progress.
    const uint64_t reserve = std::min(length, kMaxDownloadReserve);
    if (reserve > m_Buffer.capacity())
        m_Buffer.reserve(static_cast<size_t>(reserve));
}

uint64_t DownloadHandlerBuffer::GetExpectedLength() const
{
    Mutex::AutoLock lock(m_BufferMutex);
    // 0 stands for "not announced", so an announced length of 0 also falls back to the capacity.
    return m_AnnouncedLength != 0 ? m_AnnouncedLength : m_Buffer.capacity();
}

uint64_t DownloadHandlerBuffer::GetDataSize() const
{
    Mutex::AutoLock lock(m_BufferMutex);
    return m_Buffer.size();
}

uint64_t DownloadHandlerBuffer::GetCapacity() const
{
    Mutex::AutoLock lock(m_BufferMutex);
    return m_Buffer.capacity();
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    Mutex::AutoLock lock(m_BufferMutex);
    // Size and expected length are read under one hold of the lock, so they match. Without an
    // announcement the value can drop as the buffer grows: 200 of 200 gives 1, then 210 of 400
    // gives 0.525.
    const uint64_t expected = m_AnnouncedLength != 0 ? m_AnnouncedLength : m_Buffer.capacity();
    if (expected == 0)
        return 0.0f;
    return std::min(1.0f, static_cast<float>(static_cast<double>(m_Buffer.size()) / static_cast<double>(expected)));
}

std::vector<uint8_t> DownloadHandlerBuffer::CopyData() const
{
    Mutex::AutoLock lock(m_BufferMutex);
    return m_Buffer;
}

// ---- UploadHandlerRaw ----

UploadHandlerRaw::UploadHandlerRaw(const void* bytes, uint64_t length)
{
    if (bytes == nullptr || length == 0)
        return;
    m_Data = new uint8_t[length];
    std::memcpy(m_Data, bytes, length);
    m_Length = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    delete[] m_Data;
    m_Length = 0;
    m_Position = 0;
}

uint64_t UploadHandlerRaw::Read(void* destination, uint64_t elementSize, uint64_t elementCount)
{
    // Must precede the end test: without a body 0 >= 0 would return 0, the answer for a normal
    // end.
    if (m_Data == nullptr || m_Length == 0)
        return kUploadReadFailed;
    if (m_Position >= m_Length)
        return 0;
    // A 10-byte body read in fours gives 4, 4, 2, then 0; the count is in bytes and may end inside
    // an element.
    const uint64_t n = std::min(elementSize * elementCount, m_Length - m_Position);
    std::memcpy(destination, m_Data + m_Position, n);
    m_Position += n;
    return n;
}

float UploadHandlerRaw::GetProgress() const
{
    if (m_Length == 0)
        return 1.0f;
    return static_cast<float>(m_Position) / static_cast<float>(m_Length);
}

// ---- header maps ----

namespace
{
char FoldHeaderChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsHeaderSpace(char c)
{
    // isspace is undefined for negative values, hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
} // namespace

bool FoldedHeaderNameLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char x = static_cast<unsigned char>(FoldHeaderChar(a[i]));
        const unsigned char y = static_cast<unsigned char>(FoldHeaderChar(b[i]));
        if (x != y)
            return x < y;
    }
    // With equal folded prefixes the shorter name sorts first, "Accept" before "Accept-Ranges";
    // names differing only in case compare as equal keys.
    return a.size() < b.size();
}

void AddResponseHeader(ResponseHeaderMap& map, const core::string& name, const core::string& value, bool replace)
{
    auto found = map.find(name);
    if (found == map.end())
        map.emplace(name, value);
    else if (replace)
        found->second = value;
    else
    {
        found->second += ",";
        found->second += value;
    }
}

void ParseResponseHeaders(ResponseHeaderMap& map, const char* text)
{
    if (text == nullptr)
        return;
    const char* p = text;
    while (*p != '\0' && IsHeaderSpace(*p))
        ++p;
    if (*p == '\0')
        return;
    // The scan above only rejects blank text; parsing restarts at the beginning, so leading spaces
    // stay in the first name.
    p = text;
    for (;;)
    {
        while (*p == '\r' || *p == '\n')
            ++p;
        const char* lineEnd = p;
        while (*lineEnd != '\0' && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        // The search runs past the line's end: null means no later line has a colon either, so
        // parsing stops, while a colon beyond lineEnd only skips this line, such as a status line.
        const char* colon = std::strchr(p, ':');
        if (colon == nullptr)
            return;
        if (colon < lineEnd)
        {
            const char* value = colon + 1;
            while (value < lineEnd && IsHeaderSpace(*value))
                ++value;
            const core::string name(p, colon, kMemWebRequest);
            // An empty value replaces what was joined before: "A: 1" followed by "A:" leaves A
            // empty.
            if (value == lineEnd)
                AddResponseHeader(map, name, core::string(kMemWebRequest), true);
            else
                AddResponseHeader(map, name, core::string(value, lineEnd, kMemWebRequest), false);
        }
        if (*lineEnd == '\0')
            return;
        p = lineEnd;
    }
}

core::string FormatResponseHeaders(const ResponseHeaderMap& map)
{
    core::string text(kMemWebRequest);
    for (const auto& entry : map)
    {
        text += entry.first;
        text += ": ";
        text += entry.second;
        text += "\r\n";
    }
    return text;
}

void StatusHelper::ParseHeaders(const char* text)
{
    // The map is not cleared first, so names repeated in a later call join the values of earlier
    // ones.
    Mutex::AutoLock lock(m_HeadersMutex);
    ParseResponseHeaders(m_Headers, text);
}

core::string StatusHelper::FormatHeaders() const
{
    Mutex::AutoLock lock(m_HeadersMutex);
    return FormatResponseHeaders(m_Headers);
}

ResponseHeaderMap StatusHelper::CopyHeaders() const
{
    Mutex::AutoLock lock(m_HeadersMutex);
    return m_Headers;
}
