#pragma once
// Shader keywords ("SHADOWS_DEPTH", ...) as bit indices 0..255 for the whole process, and 256-bit
// keyword sets. The 32 built-in keywords always have indices 0..31.
#include <cstdint>

namespace core
{
class basic_string;
}

enum
{
    kMaxShaderKeywords = 256,
    kBuiltinShaderKeywordCount = 32,
};

namespace ShaderKeywordRegistry
{
// The keyword's index, registering a new name. With all 256 indices taken a new name is not
// registered: the overflow is logged once per distinct text and -1 is answered.
int GetIndex(const char* name);
// The registered name, or "" when no keyword has that index.
const char* GetName(int index);
int GetCount();
// Creates the registry with the 32 built-ins (also done on first use); Shutdown frees it.
void Startup();
void Shutdown();
} // namespace ShaderKeywordRegistry

struct ShaderKeywordSet
{
    uint64_t words[4] = {0, 0, 0, 0};

    // Indices outside 0..255 (an ignored keyword is -1) are never touched: Enable and Disable do
    // nothing and IsEnabled answers false.
    void Enable(int index)
    {
        if (IsValidIndex(index))
            words[index >> 6] |= uint64_t(1) << (index & 63);
    }
    void Disable(int index)
    {
        if (IsValidIndex(index))
            words[index >> 6] &= ~(uint64_t(1) << (index & 63));
    }
    bool IsEnabled(int index) const { return IsValidIndex(index) && (words[index >> 6] >> (index & 63)) & 1; }
    bool IsEmpty() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
    void Reset() { words[0] = words[1] = words[2] = words[3] = 0; }
    void Or(const ShaderKeywordSet& o)
    {
        for (int i = 0; i < 4; ++i)
            words[i] |= o.words[i];
    }
    bool operator==(const ShaderKeywordSet& o) const
    {
        return words[0] == o.words[0] && words[1] == o.words[1] && words[2] == o.words[2] && words[3] == o.words[3];
    }
    bool operator!=(const ShaderKeywordSet& o) const { return !(*this == o); }

    static bool IsValidIndex(int index) { return index >= 0 && index < kMaxShaderKeywords; }
};

// Names separated by single spaces; empty words are ignored. Unknown names are registered.
void ParseShaderKeywordString(const char* text, ShaderKeywordSet& set);
// The names of the set bits sorted in ascending byte order, separated by single spaces.
void ShaderKeywordSetToString(const ShaderKeywordSet& set, core::basic_string& out);
