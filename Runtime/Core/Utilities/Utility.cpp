#include "Runtime/Core/Utilities/Utility.h"

#include <cstring>

void ClearBitArray(uint32_t* words, size_t bits)
{
    memset(words, 0, BitArrayWordCount(bits) * sizeof(uint32_t));
}

void CopyBitArray(const uint32_t* source, size_t bits, uint32_t* target)
{
    memcpy(target, source, BitArrayWordCount(bits) * sizeof(uint32_t));
}

void BitArrayAndNot(const uint32_t* source, size_t bits, uint32_t* target)
{
    const size_t n = BitArrayWordCount(bits);
    for (size_t i = 0; i < n; ++i)
        target[i] &= ~source[i];
}

std::vector<core::string> SplitString(const char* text, size_t length, char separator)
{
    std::vector<core::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                out.push_back(core::string(text + start, i - start));
            start = i + 1;
        }
    }
    return out;
}

namespace
{
inline bool InSet(const char* set, char c)
{
    return c != 0 && strchr(set, c) != nullptr;
}
} // namespace

size_t FindFirstNotOf(const core::string& s, const char* set, size_t start)
{
    if (start >= s.size())
        return core::string::npos;
    if (*set == 0)
        return start;
    for (size_t i = start; i < s.size(); ++i)
        if (!InSet(set, s[i]))
            return i;
    return core::string::npos;
}

size_t FindLastNotOf(const core::string& s, const char* set, size_t start)
{
    if (s.empty())
        return core::string::npos;
    size_t i = start < s.size() - 1 ? start : s.size() - 1;
    for (;;)
    {
        if (!InSet(set, s[i]))
            return i;
        if (i == 0)
            return core::string::npos;
        --i;
    }
}

size_t FindLastOf(const core::string& s, const char* set, size_t start)
{
    if (s.empty() || *set == 0)
        return core::string::npos;
    size_t i = start < s.size() - 1 ? start : s.size() - 1;
    for (;;)
    {
        if (InSet(set, s[i]))
            return i;
        if (i == 0)
            return core::string::npos;
        --i;
    }
}

namespace
{
core::string& CopyBuffer()
{
    static core::string* s_Buffer = new core::string();
    return *s_Buffer;
}
} // namespace

core::string GetSystemCopyBuffer()
{
    return CopyBuffer();
}

void SetSystemCopyBuffer(const core::string& text)
{
    CopyBuffer().assign(text.c_str(), text.size());
}

const PresentStatsRecord& GetPresentStatsRecord()
{
    static const PresentStatsRecord s_Record = {};
    return s_Record;
}
