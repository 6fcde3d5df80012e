/*
 * Prepares GLSL source and uniform bookkeeping for GPU programs. ExtractIfdefBlocks cuts named
 * sections out of a source by plain text search, without running a preprocessor.
 * BuildUniformShadowLayout gives each value parameter an offset into one flat array of 32-bit
 * words and fills new words with NaN.
 */
#include "Runtime/GfxDevice/GlslHelpers.h"

#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>

static bool IsGlslSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

core::string ExtractIfdefBlocks(const char* name, const core::string& source, core::string* remainder)
{
    const MemLabel label = source.get_memory_label();
    core::string open(label);
    open.append("#ifdef ");
    open.append(name);
    core::string text(label);
    // Cleared before source is read, so remainder must not point at source itself.
    if (remainder != nullptr)
        *remainder = core::string(label);
    const size_t npos = core::string::npos;
    size_t sectionEnd = 0;
    bool tookAny = false;
    size_t at = source.find(open.c_str(), 0, open.size());
    if (at == npos)
    {
        if (remainder != nullptr)
            *remainder = source;
        return text;
    }
    while (at != npos)
    {
        const size_t afterToken = at + open.size();
        // The name must end here: a search for "#ifdef FOO" also hits "#ifdef FOOBAR", which is
        // skipped. A token at the very end of the source has no body and is skipped too.
        if (afterToken >= source.size() || !IsGlslSpace(source[afterToken]))
        {
            at = source.find(open.c_str(), at + 1, open.size());
            continue;
        }
        // Match the closing #endif, counting nested #if.
        int depth = 1;
        size_t search = afterToken;
        size_t close = npos;
        while (depth > 0)
        {
            const size_t endif = source.find("#endif", search);
            // "#if" also matches "#ifdef" and "#ifndef", so every nested kind raises the depth;
            // "#endif" does not contain it.
            const size_t nestedIf = source.find("#if", search);
            if (endif == npos)
                break;
            if (nestedIf != npos && nestedIf < endif)
            {
                ++depth;
                search = nestedIf + 1;
            }
            else
            {
                --depth;
                search = endif + 1;
                if (depth == 0)
                    close = endif;
            }
        }
        // An unclosed section ends the scan; its text is not extracted and stays in the remainder.
        if (close == npos)
            break;
        text.append(source.c_str() + afterToken, close - afterToken);
        if (remainder != nullptr)
            remainder->append(source.c_str() + sectionEnd, at - sectionEnd);
        // Skips the 6 characters of "#endif" and the one after it, normally the line break. The
        // clamp below covers a source that ends right at "#endif".
        sectionEnd = close + 6 + 1;
        if (sectionEnd > source.size())
            sectionEnd = source.size();
        tookAny = true;
        at = source.find(open.c_str(), close + 6, open.size());
    }
    if (remainder != nullptr && tookAny && sectionEnd < source.size())
        remainder->append(source.c_str() + sectionEnd, source.size() - sectionEnd);
    if (remainder != nullptr && !tookAny)
        *remainder = source;
    return text;
}

bool IsArrayUniformName(const char* name, size_t length, int arraySize, bool* endsWithFirstElement)
{
    // Needs at least one character before "[0]". For "lights[0]", length 9, the comparison starts
    // at 6; the suffix marks an array even when arraySize is 1.
    const bool ends = length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    if (endsWithFirstElement != nullptr)
        *endsWithFirstElement = ends;
    return ends || arraySize > 1;
}

void ResizeFilled(dynamic_array<uint32_t>& array, size_t newSize, uint32_t value)
{
    const size_t old = array.size();
    array.resize_uninitialized(newSize);
    // Elements below the old size keep their values; shrinking writes nothing.
    for (size_t i = old; i < newSize; ++i)
        array[i] = value;
}

static void AddShadowOffsets(UniformShadow& shadow, const GpuValueGroup& group, size_t& total)
{
    for (const GpuValueParameter& v : group.values)
    {
        shadow.offsets.push_back(static_cast<uint32_t>(total));
        // An arraySize of 0 or 1 counts as one element. A 4 x 4 value at offset 0 takes 16 words,
        // so the next one starts at 16; if that is an array of 3 with 4 words each, the following
        // offset is 28.
        const size_t count = v.arraySize > 1 ? static_cast<size_t>(v.arraySize) : 1;
        total += static_cast<size_t>(v.colCount) * count * v.rowCount;
    }
}

void BuildUniformShadowLayout(UniformShadow& shadow, const GpuProgramParameters& params)
{
    shadow.offsets.clear();
    size_t total = 0;
    // Offsets are found by position, so readers must walk the default group first and then the
    // constant buffers in this same order.
    AddShadowOffsets(shadow, params.defaultGroup, total);
    for (const GpuValueGroup& g : params.constantBuffers)
        AddShadowOffsets(shadow, g, total);
    // 0x7FC00000 is a quiet NaN, which as a float compares unequal to every value, itself
    // included.
    ResizeFilled(shadow.values, total, 0x7FC00000u);
}
