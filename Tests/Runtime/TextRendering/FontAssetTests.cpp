// The font asset: glyph lookups through the cache, the stored form under every transfer kind, the
// legacy grid conversion, and hostile stored values.
#include "FontTestSupport.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
// Every glyph made here has the same quad, 8 wide and with a negative height of -12, so tests tell
// glyphs apart by index and advance.
CharacterInfo Glyph(uint32_t index, float advance)
{
    CharacterInfo info;
    info.index = index;
    info.uv = {0.25f, 0.5f, 0.125f, 0.125f};
    info.vert = {1.0f, 12.0f, 8.0f, -12.0f};
    info.advance = advance;
    return info;
}

// A glyph as version 1 stored it: its advance under the name "width".
struct OldGlyph
{
    uint32_t index = 0;
    Rectf uv;
    Rectf vert;
    float width = 0.0f;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version is recorded for the glyph type on its own, apart from the version of the
        // font around it. The reader needs it to accept "width" as the advance.
        transfer.SetVersion(1);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        // The flag before it is a single byte, so padding is needed for the next glyph in the
        // array to start aligned.
        transfer.Align();
    }
};

// The stored layout of an older Font: the fields a version-1, -3 or -4 file held.
struct OldFontLayout
{
    std::vector<OldGlyph> glyphs;
    // Tests change the version before calling WriteLayout. It picks both the number that is stored
    // and the set of fields that goes with it.
    int32_t version = 3;
    float lineSpacing = 2.0f;
    float fontSize = 16.0f;
    int32_t convertCase = 0;
    float ascent = 12.0f;
    bool grid = true;
    int32_t countX = 16;
    int32_t countY = 16;
    std::vector<std::pair<int32_t, float>> kerning;

    static const char* GetTypeString() { return "Font"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Tree generation and writing both run through this method, so the tree and the bytes stay
        // in step for whichever version is set.
        transfer.SetVersion(version);
        // The name is a local with a fixed value, as this layout is written by these tests and not
        // read back.
        core::string name("old", kMemString);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(glyphs, "m_CharacterRects");
        transfer.Transfer(ascent, "m_Ascent");
        // A version 4 layout ends after the ascent. Versions up to 3 go on with the grid fields
        // and the kerning pairs, in this order.
        if (version <= 3)
        {
            transfer.Transfer(grid, "m_GridFont");
            transfer.Align();
            transfer.Transfer(countX, "m_FontCountX");
            transfer.Transfer(countY, "m_FontCountY");
            transfer.Transfer(kerning, "m_PerCharacterKerning");
        }
    }
};

// Fills in the caller's tree along with returning the bytes. Both have to be passed to the read,
// since the tolerant reader finds its way through the bytes by means of the tree.
std::vector<uint8_t> WriteLayout(OldFontLayout& layout, TypeTree& tree)
{
    GenerateTypeTree(layout, "Font", tree, 0);
    LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
    // Flags of 0 ask for no byte swapping, so the bytes are in the order of the running machine.
    BinaryStreamWriter writer(0, out);
    writer.TransferRoot(layout, "Font");
    return std::vector<uint8_t>(out.begin(), out.end());
}
} // namespace

class FontAssetTest : public FontTest
{
  protected:
    // Gives 'A' and 'a' different advances, 9 and 7, so a test can tell which of the two glyphs
    // answered a lookup.
    Font* StaticFont16()
    {
        Font* font = NewFont();
        font->m_FontSize = 16;
        font->GetImpl().m_CharacterRects.push_back(Glyph('A', 9.0f));
        font->GetImpl().m_CharacterRects.push_back(Glyph('a', 7.0f));
        // The glyphs were pushed straight into the table, and lookups go through the cache, so the
        // cache must be rebuilt before the font is used. The font size is set ahead of this
        // because the rebuild stamps it on the glyphs.
        font->RebuildCharacterCache();
        return font;
    }
};

TEST_F(FontAssetTest, StaticLookupsFoldSizeAndStyleAndReportTheOverrides)
{
    Font* font = StaticFont16();
    // Size 0 stands for the font's own size, so 0 and 16 find the same glyph. A foreign size of 20
    // is a miss, while a foreign style is still found, and both report their override flag.
    const struct
    {
        int size, style;
        bool found;
        int flags;
    } cases[] = {
        {0, 0, true, 0}, {16, 0, true, 0}, {20, 0, false, kFontOverrideSize}, {16, 1, true, kFontOverrideStyle}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " style " << c.style);
        Rectf vert, uv;
        // Starts as true so that the false expected below proves the call wrote it, on a miss as
        // well as on a hit.
        bool flipped = true;
        int flags = 0;
        EXPECT_EQ(c.found, font->GetCharacterInfo('A', c.size, c.style, vert, uv, flipped, &flags, 1.0f));
        EXPECT_EQ(c.flags, flags);
        EXPECT_FALSE(flipped);
        // On a miss the output rect and the advance come back as zero instead of keeping old
        // values.
        EXPECT_EQ(c.found ? 8.0f : 0.0f, vert.width);
        EXPECT_EQ(c.found ? 9.0f : 0.0f, font->GetCharacterAdvance('A', c.size, c.style, nullptr, 1.0f));
    }
    // Tracking scales every advance.
    font->GetImpl().m_Tracking = 2.0f;
    // The stored advance of 9 times a tracking of 2 gives 18.
    EXPECT_EQ(18.0f, font->GetCharacterAdvance('A', 0, 0, nullptr, 1.0f));
}

TEST_F(FontAssetTest, GlyphIndicesConvertCaseAndSubtractTheStartOffset)
{
    Font* font = NewFont();
    FontImpl& d = font->GetImpl();
    // Mode 2 lowers and mode 1 raises the case, while 0 and -2 leave the character alone. The
    // offset is subtracted, so a space (32) with offset 32 becomes glyph 0. In mode 2 the code
    // 0x141 answers as 'a', the lower case of its low byte 0x41, whereas mode 0 keeps 0x4E2D
    // whole.
    const struct
    {
        int convert, offset;
        uint32_t character;
        int32_t index;
    } cases[] = {
        {2, 0, 'A', 'a'}, {2, 0, 'z', 'z'},   {1, 0, 'q', 'Q'},       {0, 0, 'A', 'A'},
        {0, 32, ' ', 0},  {2, 0, 0x141, 'a'}, {0, 0, 0x4E2D, 0x4E2D}, {-2, 0, 'A', 'A'},
    };
    for (const auto& c : cases)
    {
        d.m_ConvertCase = c.convert;
        d.m_AsciiStartOffset = c.offset;
        EXPECT_EQ(c.index, font->GetGlyphIndex(c.character)) << c.convert << " " << c.character;
    }
    // The static table then answers 'A' with the glyph of 'a'.
    Font* lower = StaticFont16();
    // The mode is set after the cache was built. It changes the character being looked up, not the
    // keys in the table, so no further rebuild is needed.
    lower->GetImpl().m_ConvertCase = 2;
    EXPECT_EQ(7.0f, lower->GetCharacterAdvance('A', 0, 0, nullptr, 1.0f));
}

TEST_F(FontAssetTest, DynamicFontsHaveEveryPrintableCharacter)
{
    Font* font = NewFont();
    // The font has been given no glyphs, so a positive answer below cannot come from its table.
    font->GetImpl().m_ConvertCase = kFontConvertCaseDynamic;
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_TRUE(font->HasCharacter('A', 0, 0));
    EXPECT_TRUE(font->HasCharacter(' ', 0, 0));
    // A tab is a control character, and being dynamic does not make it printable.
    EXPECT_FALSE(font->HasCharacter('\t', 0, 0));
    // A static font answers from its table.
    Font* fixed = StaticFont16();
    EXPECT_TRUE(fixed->HasCharacter('A', 0, 0));
    EXPECT_FALSE(fixed->HasCharacter('B', 0, 0));
}

TEST_F(FontAssetTest, TheCacheStampsHitsAndKeepsTheFirstOfEqualKeys)
{
    Font* font = NewFont();
    font->m_FontSize = 16;
    FontImpl& d = font->GetImpl();
    d.m_CharacterRects.push_back(Glyph(0xFFFFFFFFu, 3.0f)); // takes its position: glyph 0
    d.m_CharacterRects.push_back(Glyph(0, 5.0f));           // same key: the first wins
    font->RebuildCharacterCache();
    // An index of 0xFFFFFFFF is replaced by the glyph's position in the table, here 0. That makes
    // its key equal to the second glyph's explicit index 0.
    EXPECT_EQ(0u, d.m_CharacterRects[0].index);
    EXPECT_EQ(16, d.m_CharacterRects[0].size);
    // The duplicate stays in the table but gets no cache entry, so lookups return the first
    // glyph's advance of 3.
    ASSERT_EQ(1u, d.m_CharacterCache.size());
    EXPECT_EQ(3.0f, font->GetCharacterAdvance(0, 0, 0, nullptr, 1.0f));

    // Adding the same key twice appends two glyphs to the table, for 4 in total, but one entry to
    // the cache, for 2. The calls differ in the flipped flag to show which one a lookup finds.
    font->AddCharacterInfo({}, {}, 'x', true, 0, 0, 4.0f, 1.0f);
    font->AddCharacterInfo({}, {}, 'x', false, 0, 0, 6.0f, 1.0f);
    EXPECT_EQ(4u, d.m_CharacterRects.size());
    EXPECT_EQ(2u, d.m_CharacterCache.size());
    Rectf vert, uv;
    bool flipped = false;
    // The glyph was added with size 0 and is found with size 16, so adding folds the size in the
    // same way as looking up.
    EXPECT_TRUE(font->GetCharacterInfo('x', 16, 0, vert, uv, flipped, nullptr, 1.0f));
    EXPECT_TRUE(flipped);
    // Entry 1 is the one for 'x'. A frame number of -5 serves as a marker, so any change shows
    // that the query below stamped the entry as used.
    d.m_CharacterCache[1].lastUsedFrame = -5;
    EXPECT_TRUE(font->IsCharacterInTexture('x', 0, 0, nullptr, 1.0f));
    EXPECT_NE(-5, d.m_CharacterCache[1].lastUsedFrame);
}

TEST_F(FontAssetTest, StoredFormRoundTripsAndADynamicFontStoresNoGlyphs)
{
    for (const bool dynamic : {false, true})
    {
        SCOPED_TRACE(dynamic ? "dynamic" : "static");
        Font* font = NewFont();
        FontImpl& d = font->GetImpl();
        font->m_FontSize = 24;
        font->m_LineSpacing = 27.5f;
        // The static case uses mode 1, a value other than the default look of a table font, so the
        // mode itself is part of the round trip.
        d.m_ConvertCase = dynamic ? kFontConvertCaseDynamic : 1;
        d.m_Tracking = 1.5f;
        d.m_CharacterPadding = 2;
        d.m_KerningValues[{65, 86}] = -1.25f;
        d.m_CharacterRects.push_back(Glyph(3, 11.0f));
        d.m_FontNames.emplace_back("Some Family", kMemFont);
        d.m_Ascent = 20.0f;
        d.m_Descent = -6.0f;
        d.m_FontRenderingMode = 3;
        d.m_DefaultStyle = 2;
        const char data[] = {'a', 'b', 'c'};
        d.m_FontData.assign(data, data + 3);
        // The dynamic font does have a glyph in its table at this point. It is left out by the
        // write, which the later count of 0 depends on.
        const std::vector<uint8_t> bytes = WriteStoredForm(*font);
        const TypeTree tree = StoredTypeTree(*font, "Font");
        std::vector<uint8_t> swapped = bytes;
        // The tree tells which bytes belong together, so it must come from the same font as the
        // bytes being reversed in place.
        ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
        const struct
        {
            StoredReadKind kind;
            const std::vector<uint8_t>* data;
        } cases[] = {
            {StoredReadKind::Stream, &bytes}, {StoredReadKind::Swapped, &swapped}, {StoredReadKind::Tolerant, &bytes}};
        for (const auto& c : cases)
        {
            Font* read = NewFont();
            // What a dynamic font reads into its table is discarded.
            read->GetImpl().m_ConvertCase = kFontConvertCaseDynamic;
            ConsoleCapture console;
            // The target starts out dynamic, but the stored mode decides. A static font read into
            // it keeps its one glyph, and a dynamic one ends with none.
            ReadStoredForm(*c.data, *read, c.kind, &tree);
            EXPECT_EQ("", console.Text());
            const FontImpl& r = read->GetImpl();
            EXPECT_EQ(24, read->m_FontSize);
            EXPECT_EQ(27.5f, read->m_LineSpacing);
            EXPECT_EQ(1.5f, r.m_Tracking);
            EXPECT_EQ(2, r.m_CharacterPadding);
            // at throws if the pair is missing, where operator[] would quietly insert a zero.
            EXPECT_EQ(-1.25f, r.m_KerningValues.at({65, 86}));
            EXPECT_EQ(dynamic ? 0u : 1u, r.m_CharacterRects.size());
            ASSERT_EQ(1u, r.m_FontNames.size());
            EXPECT_EQ("Some Family", std::string(r.m_FontNames[0].c_str()));
            EXPECT_EQ(-6.0f, r.m_Descent);
            EXPECT_EQ(3, r.m_FontRenderingMode);
            EXPECT_EQ(2u, r.m_DefaultStyle);
            EXPECT_EQ(3u, r.m_FontData.size());
            // The result is compared with the unswapped bytes for all three kinds, so a swapped
            // read must end in the same state as a plain one.
            EXPECT_EQ(bytes, WriteStoredForm(*read));
        }
    }
}

TEST_F(FontAssetTest, TheRemapperVisitsTheMaterialTheTextureAndTheFallbacks)
{
    Font* font = NewFont();
    Font* fallback = NewFont();
    Font* texture = NewFont(); // any live object serves as a reference target here
    // The test is about the ids that get visited, so a font's id may stand in the material field.
    // Reusing the fallback's id there means that order and flags, not just ids, have to match
    // below.
    font->m_DefaultMaterial.SetInstanceID(fallback->GetInstanceID());
    font->m_Texture.SetInstanceID(texture->GetInstanceID());
    font->GetImpl().m_FallbackFonts.push_back(PPtr<Font>(fallback));
    // Notes each id with its flags and returns the id unchanged, so the remapping leaves the
    // font's references as they were.
    struct Recorder final : GenerateIDFunctor
    {
        std::vector<std::pair<int32_t, uint32_t>> seen;
        int32_t GenerateInstanceID(int32_t id, uint32_t metaFlags) override
        {
            seen.emplace_back(id, metaFlags);
            return id;
        }
    } recorder;
    PPtrRemapper remapper(recorder, 0, false);
    font->TransferPPtrRemapper(remapper);
    // The order is material, texture, then fallbacks. The material arrives with flags 0, the other
    // two with 1.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {
        {fallback->GetInstanceID(), 0u}, {texture->GetInstanceID(), 1u}, {fallback->GetInstanceID(), 1u}};
    EXPECT_EQ(expected, recorder.seen);
}

TEST_F(FontAssetTest, AVersion3GridFontBecomesPixelGlyphs)
{
    OldFontLayout layout;
    // Two pairs for the same character code test which advance survives. The values are in grid
    // cells until the texture width is known.
    layout.kerning = {{'A', 0.5f}, {'A', 0.75f}};
    TypeTree tree;
    const std::vector<uint8_t> bytes = WriteLayout(layout, tree);
    Font* font = NewFont();
    ReadStoredForm(bytes, *font, StoredReadKind::Tolerant, &tree);
    FontImpl& d = font->GetImpl();
    // 16 columns times 16 rows make 256 glyphs, created from the counts although the stored glyph
    // array is empty.
    ASSERT_EQ(256u, d.m_CharacterRects.size());
    // Until OnAfterLoad runs, the scale holds the negated column count, because the size of a cell
    // in pixels depends on the texture.
    EXPECT_EQ(-16.0f, d.m_PixelScale);
    // Column 3, row 2 of a 16 x 16 grid.
    const CharacterInfo& g = d.m_CharacterRects[35];
    EXPECT_EQ(35u, g.index);
    EXPECT_FLOAT_EQ(3.0f / 16, g.uv.x);
    // Rows count down from the top while v counts up, so the lower edge of row 2 lies 3 cells
    // below 1.
    EXPECT_FLOAT_EQ(1.0f - 3.0f / 16, g.uv.y);
    EXPECT_EQ(0.75f, d.m_CharacterRects['A'].advance); // the last pair of the code wins

    // A 256-wide texture: pixel scale 1/16, quads of 16 pixels.
    AttachTexture(*font, 256);
    font->OnAfterLoad(1);
    EXPECT_FLOAT_EQ(1.0f / 16, d.m_PixelScale);
    const CharacterInfo& p = d.m_CharacterRects[35];
    EXPECT_EQ((Rectf{0, 0, 16, -16}), p.vert);
    EXPECT_FLOAT_EQ(16.0f, p.advance);
    // The advances and the line spacing are scaled by the cell size: 0.75 * 16 = 12 and 2 * 16 =
    // 32.
    EXPECT_FLOAT_EQ(12.0f, d.m_CharacterRects['A'].advance);
    EXPECT_FLOAT_EQ(32.0f, font->m_LineSpacing);
    // Version 3 has no stored descent: ascent minus line spacing.
    EXPECT_FLOAT_EQ(10.0f, d.m_Descent);
}

TEST_F(FontAssetTest, AVersion4FontDerivesItsDescent)
{
    OldFontLayout layout;
    layout.version = 4;
    layout.lineSpacing = 15.0f;
    layout.ascent = 12.0f;
    TypeTree tree;
    const std::vector<uint8_t> bytes = WriteLayout(layout, tree);
    Font* font = NewFont();
    ReadStoredForm(bytes, *font, StoredReadKind::Tolerant, &tree);
    // The descent is the ascent minus the line spacing, 12 - 15 = -3.
    EXPECT_FLOAT_EQ(-3.0f, font->GetImpl().m_Descent);
    // Version 4 stores no grid fields, so no glyphs are generated for the empty table.
    EXPECT_TRUE(font->GetImpl().m_CharacterRects.empty());
}

TEST_F(FontAssetTest, AVersion1FontReadsOldGlyphsAndItsLineSpacing)
{
    OldFontLayout layout;
    layout.version = 1;
    // With the grid turned off, the stored glyph is kept instead of being replaced by generated
    // ones.
    layout.grid = false;
    OldGlyph glyph;
    glyph.index = 65;
    glyph.vert = {1.0f, 9.0f, 7.0f, -9.0f};
    glyph.width = 8.0f; // read as the advance, then replaced by the quad's width
    layout.glyphs = {glyph};
    TypeTree tree;
    const std::vector<uint8_t> bytes = WriteLayout(layout, tree);
    Font* font = NewFont();
    ConsoleCapture console;
    ReadStoredForm(bytes, *font, StoredReadKind::Tolerant, &tree);
    EXPECT_EQ("", console.Text());
    const FontImpl& d = font->GetImpl();
    ASSERT_EQ(1u, d.m_CharacterRects.size());
    EXPECT_EQ(65u, d.m_CharacterRects[0].index);
    EXPECT_EQ(7.0f, d.m_CharacterRects[0].advance);
    EXPECT_EQ(3.0f, font->m_LineSpacing); // 2 + 1
    // The descent uses the line spacing after the 1 was added, so it is 9 and not 10.
    EXPECT_FLOAT_EQ(12.0f - 3.0f, d.m_Descent);
}

TEST_F(FontAssetTest, HostileStoredValuesLogOneErrorEach)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first three break the limit on the glyph count, so no glyphs are loaded; the third asks
    // for 1,000,000,000. The last two have a font size that no int can hold, which costs the size
    // but not the glyphs.
    const struct
    {
        const char* name;
        int32_t x, y;
        float size;
        bool loads;
        const char* message;
    } cases[] = {
        {"no columns", 0, 16, 16.0f, false, "a grid needs 1 to 65536 glyphs"},
        {"negative rows", 4, -1, 16.0f, false, "a grid needs 1 to 65536 glyphs"},
        {"a billion glyphs", 100000, 10000, 16.0f, false, "a grid needs 1 to 65536 glyphs"},
        {"size NaN", 16, 16, nan, true, "font size becomes 0"},
        {"size huge", 16, 16, 1.0e30f, true, "font size becomes 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OldFontLayout layout;
        layout.countX = c.x;
        layout.countY = c.y;
        layout.fontSize = c.size;
        TypeTree tree;
        const std::vector<uint8_t> bytes = WriteLayout(layout, tree);
        Font* font = NewFont();
        ConsoleCapture console;
        ReadStoredForm(bytes, *font, StoredReadKind::Tolerant, &tree);
        // Also called after a refused read, where it must cope with the empty table and add no
        // second error.
        font->OnAfterLoad(1);
        const std::string text = console.Text();
        EXPECT_NE(std::string::npos, text.find(c.message)) << text;
        // The marker is counted once for each logged message, so this catches extra messages with
        // a different text too.
        EXPECT_EQ(1u, console.Count("(Filename:")) << text;
        EXPECT_EQ(c.loads ? 256u : 0u, font->GetImpl().m_CharacterRects.size());
        if (c.loads)
        {
            EXPECT_EQ(0, font->m_FontSize);
        }
    }
}

TEST_F(FontAssetTest, AGridFontWithoutATextureWidthTakesPixelScaleOne)
{
    OldFontLayout layout;
    layout.countX = 8;
    layout.countY = 2;
    TypeTree tree;
    const std::vector<uint8_t> bytes = WriteLayout(layout, tree);
    Font* font = NewFont();
    ReadStoredForm(bytes, *font, StoredReadKind::Tolerant, &tree);
    // With a width of 0 the cell size would come out as 0 and collapse the quads, so the
    // conversion falls back to a scale of 1, which gives quads of one pixel.
    AttachTexture(*font, 0); // a texture with no data width
    // Begins after the read, so the messages counted below come from OnAfterLoad.
    ConsoleCapture console;
    font->OnAfterLoad(1);
    EXPECT_EQ(1.0f, font->GetImpl().m_PixelScale);
    EXPECT_EQ((Rectf{0, 0, 1, -1}), font->GetImpl().m_CharacterRects[5].vert);
    EXPECT_EQ(1u, console.Count("on a texture without width")) << console.Text();
    EXPECT_EQ(1u, console.Count("(Filename:"));

    // Without a texture the same conversion is silent; a good read after a refused one loads.
    OldFontLayout refused;
    // Zero columns make the first read fail. The second read goes into the same font and must not
    // be held back by what the first one left.
    refused.countX = 0;
    TypeTree refusedTree;
    const std::vector<uint8_t> refusedBytes = WriteLayout(refused, refusedTree);
    Font* again = NewFont();
    // Drops the message about the texture so that the final count covers the second font alone.
    console.Clear();
    ReadStoredForm(refusedBytes, *again, StoredReadKind::Tolerant, &refusedTree);
    ReadStoredForm(bytes, *again, StoredReadKind::Tolerant, &tree);
    again->OnAfterLoad(1);
    // 8 columns times 2 rows give 16 glyphs.
    EXPECT_EQ(16u, again->GetImpl().m_CharacterRects.size());
    EXPECT_EQ(1.0f, again->GetImpl().m_PixelScale);
    // The one message is the refusal of the first read. Neither the good read nor the conversion
    // without a texture adds to it.
    EXPECT_EQ(1u, console.Count("(Filename:")) << console.Text();
}
