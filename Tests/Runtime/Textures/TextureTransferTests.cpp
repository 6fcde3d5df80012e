// The stored forms of Texture2D and Cubemap under the transfer kinds, including files whose fields
// disagree with their pixel blob.
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "TextureTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <random>

namespace
{
// A stored Texture2D written field by field, in either byte order.
struct StoredTexture
{
    // The defaults agree with one another: 4 x 4 texels of 4 bytes make 64, which is the image
    // size, the byte count and the length of the blob. A test that changes one of them has to
    // change the others too, unless the disagreement is what it is after.
    std::string name = "stored";
    int32_t width = 4, height = 4, imageSize = 64, format = kTexFormatRGBA32, mipCount = 1;
    bool readable = true;
    int32_t imageCount = 1, dimension = 2;
    int32_t filter = 0, aniso = 1;
    float mipBias = 0.0f;
    int32_t wrap = 1, usage = 0, colorSpace = 1;
    // Written as it stands, apart from the length of the blob. If the two differ, a reader that
    // trusts the count starts the stream fields at the wrong place.
    uint32_t byteCount = 64;
    std::vector<uint8_t> blob = std::vector<uint8_t>(64, 7);
    uint32_t streamOffset = 12, streamSize = 34;
    std::string streamPath = "after.resS";

    // Writes the fields in the order the texture stores them, so the statements here are the
    // layout itself. The byte order affects the numbers that go through StoredBytes; the blob is
    // copied byte for byte in both orders.
    LabelVector<uint8_t> Bytes(bool bigEndian) const
    {
        StoredBytes bytes(bigEndian);
        LabelVector<uint8_t>& out = bytes.out;
        auto u32 = [&](uint32_t v) { bytes.U32(v); };
        auto align = [&]() { bytes.Align(); };
        auto text = [&](const std::string& s) { bytes.Text(s); };
        uint32_t bias;
        // The float goes out through its bit pattern, so that it is swapped as a 32-bit word like
        // the integers around it.
        memcpy(&bias, &mipBias, 4);
        text(name);
        for (int32_t v : {width, height, imageSize, format, mipCount})
            u32(static_cast<uint32_t>(v));
        // The flag takes a single byte, and the alignment after it puts the image count back on a
        // boundary.
        out.push_back(readable ? 1 : 0);
        align();
        for (int32_t v : {imageCount, dimension, filter, aniso})
            u32(static_cast<uint32_t>(v));
        u32(bias);
        for (int32_t v : {wrap, usage, colorSpace})
            u32(static_cast<uint32_t>(v));
        u32(byteCount);
        out.insert(out.end(), blob.begin(), blob.end());
        align();
        u32(streamOffset);
        u32(streamSize);
        text(streamPath);
        return out;
    }
};

// The fields of version 1, with "m_MipMap" in place of "m_MipCount".
struct Texture2DVersion1
{
    // The image size starts at zero and has to be set by the test, since it depends on how many
    // levels the mip flag stands for.
    int32_t width = 256, height = 128, imageSize = 0, format = kTexFormatRGBA32;
    bool mipMap = true, readable = false;
    int32_t imageCount = 1, dimension = 2;
    GLTextureSettings settings;
    int32_t usage = 0, colorSpace = 0;
    TextureStreamingInfo stream;

    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The type tree built from this struct is the tolerant reader's description of the bytes,
        // so the version and the field names given here decide how the old data is matched to
        // today's fields.
        transfer.SetVersion(1);
        // A local is enough because the struct is used for writing: the stored name is "old"
        // whatever else is set.
        core::string name = "old";
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(imageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Transfer(readable, "m_IsReadable");
        // Two one-byte flags come before this, so padding is needed ahead of the next integer.
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(usage, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        // A count of zero writes an empty blob, which is why the null data pointer in the second
        // call is enough.
        uint32_t count = 0;
        transfer.TransferTypeless(&count, "image data", kNotEditableMetaFlag);
        transfer.TransferTypelessData(count, nullptr);
        transfer.Transfer(stream, "m_StreamData");
    }
};

// An empty result stands for a missing data object as well as for one without bytes. Tests that
// need to tell the two apart, or that index the result, check GetCPUImage() themselves.
std::vector<uint8_t> CPUBytes(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetCPUImage();
    if (data == nullptr || data->GetDataSize() == 0)
        return std::vector<uint8_t>();
    // The images, without the format's tail bytes.
    return std::vector<uint8_t>(data->GetData(), data->GetData() + data->GetImageSize() * data->GetImageCount());
}
} // namespace

// Checks the writer against bytes laid out by hand before reading them back. A round trip alone
// would also pass if writer and readers shared the same mistake.
TEST_F(TextureTest, WrittenTextureHasTheStoredLayoutAndReadsBackUnderEveryKind)
{
    Texture2D* source = NewPatterned(4, 4, false);
    source->SetName("stored");
    // These settings, the colour space and the stream below repeat the defaults of StoredTexture,
    // so the expected bytes need just the pixels filled in.
    source->GetSettingsForEdit() = GLTextureSettings{0, 1, 0.0f, 1};
    source->SetStoredColorSpace(1);
    source->GetStreamDataForEdit() = {12, 34, "after.resS"};
    const LabelVector<uint8_t> bytes = WriteObject(*source);

    StoredTexture expected;
    // Takes 4 x 4 x 4 = 64 bytes, which leaves out anything the data object keeps after the image.
    expected.blob.assign(source->GetCPUImage()->GetData(), source->GetCPUImage()->GetData() + 64);
    const LabelVector<uint8_t> expectedBytes = expected.Bytes(false);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              std::vector<uint8_t>(expectedBytes.begin(), expectedBytes.end()));

    TypeTree tree;
    // The tree describes the same layout as the bytes, so the tolerant reader must arrive at the
    // same texture as the plain one.
    GenerateTypeTree(*source, "Texture2D", tree, 0);
    // Kind 0 is the plain binary reader, kind 1 the tolerant reader guided by the tree.
    for (int kind = 0; kind < 2; ++kind)
    {
        Texture2D* read = New();
        if (kind == 0)
            ReadObject<BinaryStreamReader>(*read, bytes);
        else
            ReadObjectTolerant(*read, bytes, tree);
        EXPECT_STREQ(read->GetName(), "stored");
        EXPECT_EQ(read->GetDataWidth(), 4);
        EXPECT_EQ(read->GetTextureFormat(), kTexFormatRGBA32);
        EXPECT_EQ(read->GetSettings().m_WrapMode, 1);
        EXPECT_EQ(read->GetStoredColorSpace(), 1);
        // The stream fields come after the blob, so their values also show that the reader stopped
        // at the right byte.
        EXPECT_EQ(read->GetStreamData().path, "after.resS");
        EXPECT_EQ(read->GetStreamData().size, 34u);
        EXPECT_EQ(CPUBytes(*read), CPUBytes(*source)) << "kind " << kind;
        float x = 0, y = 0;
        read->GetTexelSize(x, y);
        EXPECT_FLOAT_EQ(x, 0.25f);
    }
}

// The stored numbers are big-endian while the blob is the same in both orders, so any change in
// the pixels comes from the reader's own handling of the format.
TEST_F(TextureTest, TheSwappedReaderSwapsSixteenBitWordsAndLeavesBytesAlone)
{
    struct SwapCase
    {
        int format, bytesPerPixel;
        bool swapsWords;
    } cases[] = {{kTexFormatRGB565, 2, true}, {kTexFormatARGB4444, 2, true}, {kTexFormatRGBA32, 4, false}};
    for (const SwapCase& c : cases)
    {
        StoredTexture stored;
        stored.format = c.format;
        // Sixteen texels give 32 bytes for the 16-bit formats and 64 for RGBA32. The byte count
        // and the blob follow, which keeps the file consistent.
        stored.imageSize = 16 * c.bytesPerPixel;
        stored.byteCount = static_cast<uint32_t>(stored.imageSize);
        stored.blob.resize(stored.byteCount);
        // Counting upwards gives each byte its own value, so a swapped pair cannot pass for an
        // unswapped one.
        for (size_t i = 0; i < stored.blob.size(); ++i)
            stored.blob[i] = static_cast<uint8_t>(i);
        Texture2D* read = New();
        ReadObject<SwappedBinaryStreamReader>(*read, stored.Bytes(true));
        // Has to stop the test here: without an image the copy would be empty and the loop below
        // would index past its end.
        ASSERT_NE(read->GetCPUImage(), nullptr) << c.format;
        const std::vector<uint8_t> got = CPUBytes(*read);
        // Flipping the lowest bit of the index names the other byte of the same word: byte 6 must
        // hold what was stored at 7, and byte 7 what was stored at 6.
        for (size_t i = 0; i < stored.blob.size(); ++i)
            EXPECT_EQ(got[i], stored.blob[c.swapsWords ? i ^ 1 : i]) << "format " << c.format << " byte " << i;
        EXPECT_EQ(read->GetStreamData().path, "after.resS");
        EXPECT_EQ(read->GetStreamData().offset, 12u);
    }
}

// The old form has a flag where the new one has a count. With the flag set, 256 x 128 halves
// through 128, 64, 32, 16, 8, 4 and 2 down to 1 on its longer side, which makes 9 levels.
TEST_F(TextureTest, VersionOneDataDerivesItsMipCount)
{
    Texture2DVersion1 old;
    // The stored size covers the same 9 levels, so it agrees with the count the reader has to work
    // out.
    old.imageSize = static_cast<int32_t>(GetMipChainSize(256, 128, kTexFormatRGBA32, 9));
    old.stream.path = "old.resS";
    TypeTree tree;
    GenerateTypeTree(old, "Texture2D", tree, 0);
    LabelVector<uint8_t> bytes;
    // Tree and bytes both come from the Transfer of the old struct, so they cannot drift apart.
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(old, "Texture2D");

    Texture2D* read = New();
    ConsoleCapture log;
    ReadObjectTolerant(*read, bytes, tree);
    // An empty log shows that the derived count was accepted; a mismatch with the stored size
    // would be reported as invalid image data.
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(read->GetMipCount(), 9);
    // The data object is expected even though it holds no bytes; a null here would mean the fields
    // were refused.
    ASSERT_NE(read->GetCPUImage(), nullptr);
    EXPECT_EQ(read->GetCPUImage()->GetDataSize(), 0u) << "streamed and not readable: no pixel memory";
    EXPECT_EQ(read->GetStreamData().path, "old.resS");
}

// Either condition is enough: the stored readable flag, or the keep flag handed to the reader.
// With neither, the texture keeps its description and no memory for pixels.
TEST_F(TextureTest, StreamedTexturesGetPixelMemoryOnlyWhenReadableOrKept)
{
    struct StreamCase
    {
        bool readable;
        uint32_t flags;
        bool memory;
    } cases[] = {{false, 0, false}, {true, 0, true}, {false, kKeepTexturePixelData, true}};
    for (const StreamCase& c : cases)
    {
        StoredTexture stored;
        stored.readable = c.readable;
        stored.byteCount = 0;
        stored.blob.clear();
        // The stream has to cover the whole 64-byte image, because a shorter one is refused as
        // invalid image data.
        stored.streamSize = 64;
        Texture2D* read = New();
        ReadObject<BinaryStreamReader>(*read, stored.Bytes(false), c.flags);
        ASSERT_NE(read->GetCPUImage(), nullptr);
        EXPECT_EQ(read->GetCPUImage()->GetDataSize() != 0, c.memory) << c.readable << " " << c.flags;
        EXPECT_EQ(read->GetStreamData().path, "after.resS");
    }
}

// A texture that was never initialised has zero sizes and format, yet one mip, anisotropy 1 and
// the readable flag, which are the defaults left alone below.
TEST_F(TextureTest, ATextureWithoutPixelsIsWrittenEmptyAndReadsBackEmpty)
{
    Texture2D* empty = New();
    const LabelVector<uint8_t> bytes = WriteObject(*empty);
    StoredTexture expected;
    expected.name = "";
    expected.width = expected.height = expected.imageSize = expected.format = expected.imageCount = 0;
    expected.dimension = 0;
    expected.filter = 1;
    expected.wrap = 0;
    expected.colorSpace = 0;
    expected.byteCount = 0;
    expected.blob.clear();
    expected.streamOffset = expected.streamSize = 0;
    expected.streamPath = "";
    const LabelVector<uint8_t> expectedBytes = expected.Bytes(false);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              std::vector<uint8_t>(expectedBytes.begin(), expectedBytes.end()));
    Texture2D* read = New();
    ConsoleCapture log;
    ReadObject<BinaryStreamReader>(*read, bytes);
    // All-zero sizes mean an empty texture and are read without a message, unlike the inconsistent
    // fields in the next test.
    EXPECT_EQ(log.Text(), "");
    // Null, where a streamed texture without pixel memory has a data object of zero bytes.
    EXPECT_EQ(read->GetCPUImage(), nullptr);
}

// Each edit makes the fields contradict the pixels or leave their valid range. The reader must
// log, drop the image and its sizes, and still step over the blob so that the stream fields come
// out right.
TEST_F(TextureTest, HostileFilesKeepNoPixelsAndStillReadWhatFollows)
{
    struct HostileCase
    {
        const char* what;
        // An edit that changes the byte count resizes the blob to match. The file can then still
        // be followed to its end, and what is wrong lies in the meaning of the fields.
        void (*edit)(StoredTexture&);
    } cases[] = {
        {"byte count past the image", [](StoredTexture& s) { s.byteCount = 68, s.blob.resize(68); }},
        {"wrong bytes per image", [](StoredTexture& s) { s.imageSize = 48, s.byteCount = 48, s.blob.resize(48); }},
        {"images of 2^31 bytes",
         [](StoredTexture& s)
         {
             s.width = s.height = 16384;
             // One image is 2^30 bytes and still fits an int32_t; two make 2^31, one more than its
             // largest value. The empty blob keeps the test file small.
             s.imageSize = 16384 * 16384 * 4;
             s.imageCount = 2;
             s.byteCount = 0;
             s.blob.clear();
         }},
        {"zero mips", [](StoredTexture& s) { s.mipCount = 0; }},
        {"too many mips", [](StoredTexture& s) { s.mipCount = 4; }},
        {"invalid format", [](StoredTexture& s) { s.format = 28; }},
        {"negative image count", [](StoredTexture& s) { s.imageCount = -1; }},
        {"width past the limit",
         [](StoredTexture& s)
         {
             // The largest accepted side is 16384. The image size follows the new width, so those
             // two fields agree with each other.
             s.width = 16388;
             s.height = 1;
             s.imageSize = 16388 * 4;
             s.byteCount = 0;
             s.blob.clear();
         }},
    };
    for (const HostileCase& c : cases)
    {
        for (bool swapped : {false, true})
        {
            StoredTexture stored;
            c.edit(stored);
            Texture2D* read = New();
            ConsoleCapture log;
            if (swapped)
                ReadObject<SwappedBinaryStreamReader>(*read, stored.Bytes(true));
            else
                ReadObject<BinaryStreamReader>(*read, stored.Bytes(false));
            // The message carries the stored name, so the name must have been read before the
            // image is judged.
            EXPECT_NE(log.Text().find("Texture2D 'stored' has invalid image data"), std::string::npos)
                << c.what << ": " << log.Text();
            EXPECT_EQ(read->GetCPUImage(), nullptr) << c.what;
            EXPECT_EQ(read->GetDataWidth(), 0) << c.what;
            EXPECT_EQ(read->GetStreamData().path, "after.resS") << c.what;
            // Uploading a refused texture must be harmless. The device's list is not cleared
            // between cases, so a single stray upload would also fail the cases after it.
            read->UploadTexture();
            EXPECT_TRUE(m_Device.uploads.empty()) << c.what;
        }
    }
}

TEST_F(TextureTest, CubemapStoresItsSourceTexturesAfterTheTextureFields)
{
    Cubemap* cube = New<Cubemap>();
    // Six RGB565 faces of 4 x 4 texels take 32 bytes each, 192 in all.
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGB565, 0, 6, -1, 0));
    // Multiplying by an odd number and wrapping at 256 keeps the first 256 values distinct, so no
    // two of the 192 face bytes are equal and a misplaced face would show.
    for (size_t i = 0; i < cube->GetCPUImage()->GetDataSize(); ++i)
        cube->GetCPUImage()->GetData()[i] = static_cast<uint8_t>(i * 3);
    EXPECT_EQ(cube->GetSourceTextures().size(), 6u);
    const LabelVector<uint8_t> bytes = WriteObject(*cube);

    TypeTree tree;
    GenerateTypeTree(*cube, "Cubemap", tree, 0);
    for (int kind = 0; kind < 2; ++kind)
    {
        Cubemap* read = New<Cubemap>();
        if (kind == 0)
            ReadObject<BinaryStreamReader>(*read, bytes);
        else
            ReadObjectTolerant(*read, bytes, tree);
        EXPECT_EQ(CPUBytes(*read), CPUBytes(*cube)) << kind;
        EXPECT_EQ(read->GetCPUImage()->GetImageCount(), 6);
        EXPECT_EQ(read->GetSourceTextures().size(), 6u);
    }

    // The remapper visits the source references and writes back only when asked to.
    struct ShiftIDs : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id + 1000; }
    } shift;
    // The pass without writing back has to come first, since the other one leaves the shifted ID
    // in the cube. The references start at 0, so a written one reads 1000.
    for (bool writeBack : {false, true})
    {
        PPtrRemapper remapper(shift, 0, writeBack);
        cube->TransferPPtrRemapper(remapper);
        EXPECT_EQ(cube->GetSourceTextures()[5].GetInstanceID(), writeBack ? 1000 : 0);
    }

    // Three stored source references replace the six of the constructor; the swapped reader swaps
    // the RGB565 words of all six faces.
    StoredTexture stored;
    stored.format = kTexFormatRGB565;
    // Per face 16 texels x 2 bytes = 32, and six faces make the byte count of 192.
    stored.imageSize = 32;
    stored.imageCount = 6;
    stored.byteCount = 192;
    stored.blob.resize(192);
    for (size_t i = 0; i < 192; ++i)
        stored.blob[i] = static_cast<uint8_t>(i);
    LabelVector<uint8_t> swapped = stored.Bytes(true);
    // Swapping on a little-endian machine gives the bytes 0, 0, 0, 3, the big-endian form that the
    // swapped reader expects for the array's length.
    const uint32_t count = __builtin_bswap32(3u);
    const uint8_t* c = reinterpret_cast<const uint8_t*>(&count);
    swapped.insert(swapped.end(), c, c + 4);
    // Three references of 12 zero bytes each. Zero reads the same in both byte orders, so these
    // need no swapping.
    swapped.resize(swapped.size() + 3 * 12, 0);
    Cubemap* read = New<Cubemap>();
    ReadObject<SwappedBinaryStreamReader>(*read, swapped);
    EXPECT_EQ(read->GetSourceTextures().size(), 3u);
    ASSERT_NE(read->GetCPUImage(), nullptr);
    // Bytes 190 and 191 are the last word of the sixth face, so finding them exchanged shows that
    // the swap ran to the end of the blob.
    EXPECT_EQ(read->GetCPUImage()->GetData()[190], 191);
    EXPECT_EQ(read->GetCPUImage()->GetData()[191], 190);
}

// Fields describing far more pixels than the file holds: a readable texture with an empty blob
// allocates nothing (the stored sizes alone once asked a gigabyte), logs, and keeps no pixels.
TEST_F(TextureTest, ReadableTexturesWithoutThePixelsTheyDescribeAllocateNothing)
{
    struct EmptyBlobCase
    {
        const char* what;
        // The width serves as the height too. The first case describes 3,000,000 x 64 =
        // 192,000,000 bytes, the other two 2^30 bytes each.
        int32_t width, imageCount;
        const char* streamPath;
        uint32_t streamSize;
    } cases[] = {
        {"3,000,000 images, no stream", 4, 3000000, "", 0},
        {"one 16384-wide image, no stream", 16384, 1, "", 0},
        {"stream shorter than the images", 16384, 1, "after.resS", 34},
    };
    for (const EmptyBlobCase& c : cases)
        for (uint32_t flags : {0u, static_cast<uint32_t>(kKeepTexturePixelData)})
        {
            StoredTexture stored;
            stored.width = stored.height = c.width;
            stored.imageSize = c.width * c.width * 4;
            stored.imageCount = c.imageCount;
            stored.byteCount = 0;
            stored.blob.clear();
            stored.streamPath = c.streamPath;
            stored.streamSize = c.streamSize;
            if (c.imageCount > 1000 && c.width == 4)
                stored.imageSize = 64;
            Texture2D* read = New();
            ConsoleCapture log;
            ReadObject<BinaryStreamReader>(*read, stored.Bytes(false), flags);
            EXPECT_NE(log.Text().find("Texture2D 'stored' has invalid image data"), std::string::npos)
                << c.what << ": " << log.Text();
            EXPECT_EQ(read->GetCPUImage(), nullptr) << c.what;
            EXPECT_EQ(read->GetDataWidth(), 0) << c.what;
            read->UploadTexture();
            EXPECT_TRUE(m_Device.uploads.empty()) << c.what;
        }
}

// Mutated stored textures, both byte orders, readable or not: each read either fails with its
// error or keeps pixels the file holds, and uploading them asks no more than a few times that.
// TARVO_MUTATION_RUNS runs longer; the suite's "mutation" test runs this under a 64 MB cap on any
// one allocation.
TEST_F(TextureTest, MutatedFilesKeepPixelsTheFileHolds)
{
    const char* runsText = std::getenv("TARVO_MUTATION_RUNS");
    // Text that is not a number gives 0, which is raised to one run. The count applies to each
    // pair of seed texture and byte order, so the default of 3000 makes 12,000 reads.
    const int runs = runsText != nullptr ? std::max(1, std::atoi(runsText)) : 3000;
    // The fixed seed repeats the same mutations on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(84);
    StoredTexture readable, streamed;
    streamed.readable = false;
    streamed.byteCount = 0;
    streamed.blob.clear();
    // Matches the 64 bytes of the image, so the seed is valid before it is mutated.
    streamed.streamSize = 64;
    for (const StoredTexture* seed : {&readable, &streamed})
        for (bool swapped : {false, true})
        {
            const LabelVector<uint8_t> good = seed->Bytes(swapped);
            for (int run = 0; run < runs; ++run)
            {
                // Starts from the valid bytes each time, so damage does not build up from run to
                // run.
                LabelVector<uint8_t> bytes = good;
                for (int n = std::uniform_int_distribution<int>(1, 4)(random); n > 0; --n)
                {
                    const size_t at = std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random);
                    const int kind = std::uniform_int_distribution<int>(0, 2)(random);
                    // Zero and 0xFF are picked as often as a random value because they produce
                    // empty, negative and huge fields. The length of the file stays the same.
                    bytes[at] = kind == 0 ? 0 : kind == 1 ? 0xFF : static_cast<uint8_t>(random());
                }
                Texture2D* read = New();
                ConsoleCapture quiet;
                // Every third run keeps pixels, so the seed that is not readable also goes through
                // the path that allocates them.
                const uint32_t flags = run % 3 == 0 ? static_cast<uint32_t>(kKeepTexturePixelData) : 0u;
                if (swapped)
                    ReadObject<SwappedBinaryStreamReader>(*read, bytes, flags);
                else
                    ReadObject<BinaryStreamReader>(*read, bytes, flags);
                const SharedTextureData* pixels = read->GetCPUImage();
                // With a stream path the pixels may be backed by the stream and not by these
                // bytes, so the bound applies to textures without one.
                if (pixels != nullptr && read->GetStreamData().path.empty())
                {
                    EXPECT_LE(pixels->GetDataSize(), bytes.size() + 64) << run;
                }
                read->UploadTexture();
                // New() put the texture at the end of the fixture's list. It has to leave the list
                // before it is destroyed, or the fixture would hold a dangling pointer; destroying
                // it here keeps thousands of runs from piling up.
                m_Objects.pop_back();
                DestroySingleObject(read);
            }
        }
}
