/*
 * Handles accesses that run past the end of the range, and logs the first one after each Begin.
 */
#include "Runtime/Serialization/StreamReadCursor.h"

#include <cstdio>

#include "Runtime/Core/Logging/Log.h"

void StreamReadCursor::MarkCorrupted()
{
    if (m_OutOfBounds)
        return;
    m_OutOfBounds = true;
    char message[1200];
    snprintf(message, sizeof message, "The file '%s' is corrupted! Remove it and launch tarvo again!\n[Position out of bounds!]",
             m_SourceName ? m_SourceName : "");
    LogMessage(message, 0, "", __LINE__, kLogModeFatalError, 0);
}

// With 3 bytes left, a read of 8 copies 3, zeroes 5 and passes 5 to Overrun.
void StreamReadCursor::ReadSlow(void* dst, size_t n)
{
    // Copy what lies inside, zero the rest.
    const size_t inside = m_Overrun ? 0 : static_cast<size_t>(m_End - m_Cur);
    const size_t copy = inside < n ? inside : n;
    if (copy)
        memcpy(dst, m_Cur, copy);
    if (n > copy)
        memset(static_cast<uint8_t*>(dst) + copy, 0, n - copy);
    m_Cur += copy;
    Overrun(n - copy);
}

void StreamReadCursor::Overrun(uint64_t n)
{
    if (n == 0)
        return;
    MarkCorrupted();
    m_Cur = m_End;
    // Counting the missing bytes lets GetPosition advance as if they had been read; Seek clears
    // this count but not m_OutOfBounds.
    m_Overrun += n;
}
