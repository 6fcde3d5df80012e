/*
 * Scans UTF-16 text for markup tags, turns them into an ordered list of format changes, and
 * replays such a list on a stack of format states. ParseRichText finds a tag name, hands what
 * follows it to the value or attribute readers, and continues behind the tag. A final nesting
 * check keeps the whole list or empties it, so callers never get half of a broken markup.
 * FormatStack does not depend on the parser, but Init must come before Apply, which reads the top
 * entry, and changes must be applied in list order.
 */
#include "Runtime/TextRendering/RichText.h"

#include "Runtime/TextRendering/Font.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
// The table order is the tag's number: 0..5 carry kind bit (1 << number); 6..9 are quad attributes.
constexpr std::string_view kRichTextTags[] = {"b",    "i", "color", "size",  "material",
                                              "quad", "x", "y",     "width", "height"};
constexpr int kRichTagColor = 2, kRichTagSize = 3, kRichTagMaterial = 4, kRichTagQuad = 5, kRichTagX = 6;
constexpr int kRichTagCount = 10;

char LowerByte(uint16_t c)
{
    const char b = static_cast<char>(c & 0xFF);
    return b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b;
}

// Whether the table name matches at p (case-insensitively) and is followed by one of the two ends.
bool NameMatches(const uint16_t* text, int32_t count, int32_t p, std::string_view name, char end1, char end2)
{
    const int32_t n = static_cast<int32_t>(name.size());
    // The name needs a character after it, so "<b" at the very end of the text is no tag.
    if (p + n >= count)
        return false;
    for (int32_t k = 0; k < n; ++k)
        if (LowerByte(text[p + k]) != name[k])
            return false;
    const uint16_t after = text[p + n];
    return after == static_cast<uint16_t>(end1) || (end2 != 0 && after == static_cast<uint16_t>(end2));
}

// The tag number at p ('<'), -1 when none; p moves past the name.
int ParseTagName(const uint16_t* text, int32_t count, int32_t& p, bool& closing)
{
    if (text[p] != '<' || p + 1 >= count)
        return -1;
    int32_t q = p + 1;
    closing = text[q] == '/';
    if (closing)
        ++q;
    for (int tag = 0; tag < kRichTagCount; ++tag)
    {
        const std::string_view name = kRichTextTags[tag];
        // A closing name accepts only '>' behind it, so "</size=3>" stays plain text, while an
        // opening one also accepts '='. The space is accepted for quad alone, whose attributes
        // follow it.
        const bool matches = NameMatches(text, count, q, name, '>', closing ? 0 : '=') ||
                             (tag == kRichTagQuad && NameMatches(text, count, q, name, ' ', 0));
        if (matches)
        {
            p = q + static_cast<int32_t>(name.size());
            return tag;
        }
    }
    return -1;
}

// An attribute name followed by '=' at p; p moves past the name.
int ParseAttributeName(const uint16_t* text, int32_t count, int32_t& p)
{
    for (int tag = 0; tag < kRichTagCount; ++tag)
        if (NameMatches(text, count, p, kRichTextTags[tag], '=', 0))
        {
            p += static_cast<int32_t>(kRichTextTags[tag].size());
            return tag;
        }
    return -1;
}

// The value after the '=' at p, up to '>' (or a space when spaces are not allowed) or the end; p
// is left on the character that stopped it. Quotes around a value longer than 2 go.
std::string ParseTagValue(const uint16_t* text, int32_t count, int32_t& p, bool allowSpaces)
{
    std::string value;
    if (p < count && text[p] == '=')
        ++p;
    // Entered at the '=' of "=20>", this yields "20" and leaves p on the '>'. A bare "<size>"
    // enters on the '>' and yields an empty value.
    while (p < count && text[p] != '>' && (allowSpaces || text[p] != ' '))
        value.push_back(static_cast<char>(text[p++] & 0xFF));
    if (value.size() > 2 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

// The leading integer of a value, saturating at the int range (a hostile "size=99999999999").
int32_t LeadingInteger(const std::string& value)
{
    errno = 0;
    // strtoll stops at the first character that is no digit and gives 0 without any number, so
    // "12px" reads as 12. It saturates at its own range, which leaves only the narrowing to int
    // for the tests below.
    const long long v = std::strtoll(value.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int32_t>(v);
}

ColorRGBA32 ColorValue(const std::string& value)
{
    ColorRGBA32 color;
    if (!ParseColorString(value, color))
        color = ColorRGBA32(255, 255, 255, 255);
    return color;
}

// Reads name=value pairs and leaves p on the '>' for the caller. Colour, size and material set
// their kind bit, without which FormatStack::Apply would ignore the value; the rectangle numbers
// have no bit and are read straight from the change.
void ParseQuadAttributes(const uint16_t* text, int32_t count, int32_t& p, FormatChange& change)
{
    while (p < count && text[p] != '>')
    {
        const int attribute = ParseAttributeName(text, count, p);
        if (attribute < 0)
        {
            // Stepping one character at a time passes the spaces between attributes and anything
            // unknown, and keeps the loop advancing.
            ++p;
            continue;
        }
        const std::string value = ParseTagValue(text, count, p, false);
        switch (attribute)
        {
        case kRichTagColor:
            change.color = ColorValue(value);
            change.kind |= kFormatColor;
            break;
        case kRichTagSize:
            change.size = LeadingInteger(value);
            change.kind |= kFormatSize;
            break;
        case kRichTagMaterial:
            change.material = LeadingInteger(value);
            change.kind |= kFormatMaterial;
            break;
        // Tags 6..9 index four consecutive floats of FormatChange: "width=2" is tag 8 and writes
        // element 2. The table order and the field order must therefore change together.
        case kRichTagX:
        case kRichTagX + 1:
        case kRichTagX + 2:
        case kRichTagX + 3:
            (&change.x)[attribute - kRichTagX] = std::strtof(value.c_str(), nullptr);
            break;
        default:
            break;
        }
    }
}

// Keeps the kinds of the open tags on a stack. "<b><i></b></i>" fails at "</b>" because italic is
// on top, and a tag still open at the end fails as well.
bool TagsNest(const dynamic_array<FormatChange>& changes)
{
    std::vector<uint32_t> open;
    for (const FormatChange& change : changes)
    {
        if ((change.kind & kFormatClosing) == 0)
        {
            open.push_back(change.kind);
            continue;
        }
        if (open.empty() || open.back() != (change.kind & ~kFormatClosing))
            return false;
        open.pop_back();
    }
    return open.empty();
}
} // namespace

void ParseRichText(const uint16_t* text, int32_t count, dynamic_array<FormatChange>& changes)
{
    changes.clear();
    for (int32_t p = 0; p < count;)
    {
        int32_t q = p;
        bool closing = false;
        const int tag = ParseTagName(text, count, q, closing);
        if (tag < 0)
        {
            ++p;
            continue;
        }
        FormatChange change;
        change.position = p;
        // Tags 6..9 have a meaning only inside a quad. Standing alone they become a closing change
        // of kind 0, which matches no open tag, so a stray "<width>" makes TagsNest reject all the
        // markup.
        change.kind = tag < kRichTagX ? (1u << tag) : 0u;
        if (closing || tag >= kRichTagX)
            change.kind |= kFormatClosing;
        if (!closing)
        {
            if (tag == kRichTagColor)
                change.color = ColorValue(ParseTagValue(text, count, q, true));
            else if (tag == kRichTagSize)
                change.size = LeadingInteger(ParseTagValue(text, count, q, true));
            else if (tag == kRichTagMaterial)
                change.material = LeadingInteger(ParseTagValue(text, count, q, true));
            else if (tag == kRichTagQuad)
                ParseQuadAttributes(text, count, q, change);
        }
        // A missing '>' runs the tag to the end of the text.
        const int32_t stop = q < count ? q : count - 1;
        // For "<b>hi</b>" the changes are position 0 with length 3 and position 5 with length 4.
        change.length = stop - p + 1;
        changes.push_back(change);
        if (tag == kRichTagQuad && !closing)
        {
            // The image is closed at once by a copy of its change. The copy keeps the attribute
            // bits because TagsNest compares the full kind, and its zero length covers no
            // characters.
            FormatChange close = change;
            close.kind |= kFormatClosing;
            close.length = 0;
            changes.push_back(close);
        }
        p = stop + 1;
    }
    // With an empty list the layout treats the tags as ordinary characters and shows them.
    if (!TagsNest(changes))
        changes.clear();
}

namespace FormatStack
{
void Init(dynamic_array<FormatState>& stack, int32_t style, ColorRGBA32 color, int32_t size)
{
    stack.clear();
    FormatState base;
    base.style = style;
    base.color = color;
    base.size = size;
    stack.push_back(base);
}

void Apply(dynamic_array<FormatState>& stack, const FormatChange& change)
{
    if ((change.kind & kFormatClosing) != 0)
    {
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    // Starting from a copy of the top lets nested tags combine: italic inside bold carries both
    // style bits, and popping it brings back bold alone. Colour, size and material replace the
    // inherited value instead.
    FormatState next = stack.back();
    if (change.kind & kFormatBold)
        next.style |= kFontStyleBold;
    if (change.kind & kFormatItalic)
        next.style |= kFontStyleItalic;
    if (change.kind & kFormatColor)
        next.color = change.color;
    if (change.kind & kFormatSize)
        next.size = change.size;
    if (change.kind & kFormatMaterial)
        next.material = change.material;
    stack.push_back(next);
}
} // namespace FormatStack
