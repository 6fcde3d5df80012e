#pragma once
// A small UTF-16 text buffer for text crossing to the managed runtime. Not NUL-terminated. It
// either owns its block (allocated under its label) or points at characters owned elsewhere
// (a managed string's own characters).
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/String.h"

#include <cstddef>
#include <cstdint>

class UTF16String
{
  public:
    explicit UTF16String(MemLabel label = kMemUTF16String) noexcept
        : data(nullptr), length(0), owns(false), m_Label(label)
    {
    }
    // From UTF-8 text; an illegal sequence gives an empty buffer.
    UTF16String(const char* utf8, MemLabel label);
    UTF16String(const UTF16String& other, MemLabel label);
    UTF16String(const UTF16String& other) : UTF16String(other, other.m_Label) {}
    ~UTF16String();
    UTF16String& operator=(const UTF16String& other);

    // Points at characters owned elsewhere; they must outlive this buffer.
    void BorrowCharacters(const uint16_t* characters, int32_t count);
    void CopyFrom(const uint16_t* characters, int32_t count);
    core::string ToUTF8(MemLabel label = kMemString) const;
    MemLabel GetLabel() const { return m_Label; }

    uint16_t* data;
    int32_t length;
    bool owns;

  private:
    void Release() noexcept;
    MemLabel m_Label;
};
