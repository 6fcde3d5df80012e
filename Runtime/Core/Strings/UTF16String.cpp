/*
 * Manages a UTF-16 block that is either owned or borrowed, with data, length and owns always set
 * together. Construction from UTF-8 converts into a fresh block, while BorrowCharacters and
 * CopyFrom replace the content through Release, which frees only what is owned.
 */
#include "Runtime/Core/Strings/UTF16String.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Strings/UnicodeConversion.h"

#include <cstring>

UTF16String::UTF16String(const char* utf8, MemLabel label) : UTF16String(label)
{
    const size_t bytes = utf8 ? strlen(utf8) : 0;
    if (bytes == 0)
        return;
    if (bytes > INT32_MAX)
        return;
    // One unit per input byte is enough: "é" is 2 bytes and yields 1 unit in a 4-byte block. On
    // failed conversion the block stays owned with length 0.
    data = static_cast<uint16_t*>(MallocWithLabel(bytes * 2, 16, m_Label, kAllocateOptionNone, "", __LINE__));
    owns = true;
    size_t units = 0;
    if (!ConvertUTF8toUTF16(utf8, bytes, data, bytes, units))
        units = 0;
    length = static_cast<int32_t>(units);
}

UTF16String::UTF16String(const UTF16String& other, MemLabel label) : UTF16String(label)
{
    CopyFrom(other.data, other.length);
}

UTF16String::~UTF16String()
{
    Release();
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
        CopyFrom(other.data, other.length);
    return *this;
}

void UTF16String::Release() noexcept
{
    if (owns && data)
        FreeWithLabelNoExcept(data, m_Label);
    data = nullptr;
    length = 0;
    owns = false;
}

void UTF16String::BorrowCharacters(const uint16_t* characters, int32_t count)
{
    Release();
    if (characters == nullptr || count <= 0)
        return;
    data = const_cast<uint16_t*>(characters);
    length = count;
}

void UTF16String::CopyFrom(const uint16_t* characters, int32_t count)
{
    uint16_t* block = nullptr;
    if (characters != nullptr && count > 0)
    {
        block = static_cast<uint16_t*>(
            MallocWithLabel(static_cast<size_t>(count) * 2, 16, m_Label, kAllocateOptionNone, "", __LINE__));
        memcpy(block, characters, static_cast<size_t>(count) * 2);
    }
    // The old block goes only after the copy is made, so the source may lie inside this buffer's
    // own data.
    Release();
    if (block)
    {
        data = block;
        length = count;
        owns = true;
    }
}

core::string UTF16String::ToUTF8(MemLabel label) const
{
    return UTF16ToUTF8String(data, length > 0 ? static_cast<size_t>(length) : 0, label);
}
