// Rich-text markup: the changes a text's tags give (position, length, kind, values), the nesting
// check that drops all markup, and the format stack.
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/RichText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Turns markup literals into 16-bit units, runs ParseRichText over them and checks the
// FormatChange list against hand-worked rows. Each char becomes one unit, so positions and lengths
// are offsets into the literal, tags included. The value tests look at the opening change and
// count on its closing partner coming after it. The last test feeds a parsed list to FormatStack,
// which needs Init first and then the changes in list order.
dynamic_array<FormatChange> Parse(const std::string& text)
{
    const std::vector<uint16_t> units(text.begin(), text.end());
    dynamic_array<FormatChange> changes;
    ParseRichText(units.data(), static_cast<int32_t>(units.size()), changes);
    return changes;
}

// The kinds are raw bits: the rows below use 1 for bold, 2 for italic, 4 for colour, 8 for size
// and 16 for material. A closing tag has its opening tag's bit plus 0x8000, so </size> is 0x8008.
struct Expected
{
    int32_t position, length;
    uint32_t kind;
};
} // namespace

// Positions count from the start of the raw text, so earlier tags shift later ones. In
// "<i><b>a</b></i>" the tags take 0-2 and 3-5, the letter is 6, and the closing tags start at 7
// and 11. An empty list means that the whole text stays literal.
TEST(RichText, TagsGiveTheirPositionsLengthsAndKinds)
{
    const struct
    {
        const char* text;
        std::vector<Expected> changes;
    } cases[] = {
        {"<b>a</b>", {{0, 3, 1}, {4, 4, 0x8001}}},
        {"x<B>a</b>", {{1, 3, 1}, {5, 4, 0x8001}}},
        {"<i><b>a</b></i>", {{0, 3, 2}, {3, 3, 1}, {7, 4, 0x8001}, {11, 4, 0x8002}}},
        {"<size=20>a</size>", {{0, 9, 8}, {10, 7, 0x8008}}},
        {"<material=2>a</material>", {{0, 12, 16}, {13, 11, 0x8010}}},
        {"<color=#fff>a</COLOR>", {{0, 12, 4}, {13, 8, 0x8004}}},
        // Not tags: the full word, an unknown name, a '<' at the end, a name run into letters.
        {"<bold>a</bold>", {}},
        {"<u>a</u>", {}},
        {"a<", {}},
        {"<ba>", {}},
        // Badly nested, unclosed, a stray closing tag, a quad attribute as a tag: all markup goes.
        {"<b><i>a</b></i>", {}},
        {"<b>a", {}},
        {"a</b>", {}},
        {"<x=1>a", {}},
        {"<b><x>a</b>", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const dynamic_array<FormatChange> changes = Parse(c.text);
        // Stops the test on a count mismatch, because the loop below indexes both lists with the
        // same k.
        ASSERT_EQ(c.changes.size(), changes.size());
        for (size_t k = 0; k < changes.size(); ++k)
        {
            EXPECT_EQ(c.changes[k].position, changes[k].position) << k;
            EXPECT_EQ(c.changes[k].length, changes[k].length) << k;
            EXPECT_EQ(c.changes[k].kind, changes[k].kind) << k;
        }
    }
}

// Eight hex digits carry their own alpha (80 here), while six digits or a name give alpha ff.
// Quotes of either kind around the value are dropped.
TEST(RichText, ColourValuesParseAndAFailureIsWhite)
{
    const struct
    {
        const char* text;
        ColorRGBA32 color;
    } cases[] = {
        {"<color=#ff000080>a</color>", {0xff, 0x00, 0x00, 0x80}},
        {"<color='red'>a</color>", {0xff, 0x00, 0x00, 0xff}},
        {"<color=\"#00ff00\">a</color>", {0x00, 0xff, 0x00, 0xff}},
        {"<color=nosuchcolour>a</color>", {0xff, 0xff, 0xff, 0xff}},
        {"<color=#12>a</color>", {0xff, 0xff, 0xff, 0xff}},
        {"<color=>a</color>", {0xff, 0xff, 0xff, 0xff}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const dynamic_array<FormatChange> changes = Parse(c.text);
        // A value that does not parse still leaves the tag in place: both changes exist and only
        // the colour falls back.
        ASSERT_EQ(2u, changes.size());
        EXPECT_EQ(kFormatColor, changes[0].kind);
        EXPECT_EQ(c.color, changes[0].color);
    }
}

// Reading stops at the first character that is not part of the number, so "20px" gives 20 and "x"
// gives 0. 99999999999 does not fit 32 bits and ends at 2147483647. The field that the tag does
// not set is expected to stay 0.
TEST(RichText, SizeAndMaterialTakeTheLeadingIntegerSaturated)
{
    const struct
    {
        const char* text;
        int32_t size, material;
    } cases[] = {
        {"<size=20px>a</size>", 20, 0},
        {"<size=-3>a</size>", -3, 0},
        {"<size=99999999999>a</size>", 2147483647, 0},
        {"<size=x>a</size>", 0, 0},
        {"<material=-1>a</material>", 0, -1},
        {"<material='3'>a</material>", 0, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const dynamic_array<FormatChange> changes = Parse(c.text);
        ASSERT_EQ(2u, changes.size());
        EXPECT_EQ(c.size, changes[0].size);
        EXPECT_EQ(c.material, changes[0].material);
    }
}

TEST(RichText, AQuadReadsItsAttributesAndIsClosedByACopyOfLengthZero)
{
    const std::string text = "ab<quad material=1 size=20 x=0.5 y=0 width=0.5 height=1>c";
    const dynamic_array<FormatChange> changes = Parse(text);
    ASSERT_EQ(2u, changes.size());
    const FormatChange& quad = changes[0];
    EXPECT_EQ(2, quad.position);
    // The 3 characters outside the tag are "ab" before it and "c" after it.
    EXPECT_EQ(static_cast<int32_t>(text.size()) - 3, quad.length); // up to and including '>'
    // 56 is 32 + 16 + 8: the quad bit together with the material and size bits, since the tag sets
    // both attributes.
    EXPECT_EQ(56u, quad.kind);
    EXPECT_EQ(20, quad.size);
    EXPECT_EQ(1, quad.material);
    EXPECT_FLOAT_EQ(0.5f, quad.x);
    EXPECT_FLOAT_EQ(0.0f, quad.y);
    EXPECT_FLOAT_EQ(0.5f, quad.width);
    EXPECT_FLOAT_EQ(1.0f, quad.height);
    EXPECT_EQ(56u | kFormatClosing, changes[1].kind);
    EXPECT_EQ(0, changes[1].length);
    EXPECT_EQ(quad.position, changes[1].position);

    // Defaults, a colour attribute, an unknown attribute skipped; a missing '>' runs to the end.
    const dynamic_array<FormatChange> bare = Parse("<quad color=#0000ff other=3");
    ASSERT_EQ(2u, bare.size());
    EXPECT_EQ(kFormatQuad | kFormatColor, bare[0].kind);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), bare[0].color);
    // The length of the whole literal, as there is no '>' to stop at.
    EXPECT_EQ(27, bare[0].length);
    EXPECT_FLOAT_EQ(1.0f, bare[0].width);
    EXPECT_FLOAT_EQ(1.0f, bare[0].height);
}

// The base entry is italic at size 16, and each opening tag adds one entry on top that differs
// from the one below in a single property.
TEST(RichText, TheFormatStackPushesCopiesAndPopsOnClosing)
{
    dynamic_array<FormatState> stack;
    FormatStack::Init(stack, kFontStyleItalic, ColorRGBA32(1, 2, 3, 4), 16);
    const dynamic_array<FormatChange> changes =
        Parse("<b><color=red><size=30><material=3>a</material></size></color></b>");
    // Four opening changes (0 to 3) come before four closing ones (4 to 7); the index ranges below
    // rely on this order.
    ASSERT_EQ(8u, changes.size());
    for (size_t k = 0; k < 4; ++k)
        FormatStack::Apply(stack, changes[k]);
    // Used only until the next Apply. After a push or pop another entry is on top, so the later
    // checks call Top again.
    const FormatState& top = FormatStack::Top(stack);
    // Bold is added to the base's italic rather than replacing it.
    EXPECT_EQ(kFontStyleItalic | kFontStyleBold, top.style);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), top.color);
    EXPECT_EQ(30, top.size);
    EXPECT_EQ(3, top.material);
    // This is </material>: the entry beneath has the size 30 set before it, but not yet the
    // material.
    FormatStack::Apply(stack, changes[4]);
    EXPECT_EQ(0, FormatStack::Top(stack).material);
    EXPECT_EQ(30, FormatStack::Top(stack).size);
    for (size_t k = 5; k < 8; ++k)
        FormatStack::Apply(stack, changes[k]);
    ASSERT_EQ(1u, stack.size());
    EXPECT_EQ(kFontStyleItalic, FormatStack::Top(stack).style);
    EXPECT_EQ(16, FormatStack::Top(stack).size);
    // A closing change never pops the base entry.
    FormatStack::Apply(stack, changes[7]);
    EXPECT_EQ(1u, stack.size());
}
