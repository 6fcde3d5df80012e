// Texture2DArray, Texture3D and CubemapArray: creation checks and fills, mip rebuilds, uploads and
// their stored forms, including hostile stored descriptions.
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Textures/PixelBlockTextures.h"
#include "TextureTestSupport.h"

#include <cstring>
#include <functional>
#include <set>

namespace
{
// Copies the CPU pixels out, so a later change to the texture does not alter the result. A texture
// without CPU pixels gives an empty vector instead of a read through null.
std::vector<uint8_t> Pixels(const PixelBlockTexture& texture)
{
    const uint8_t* data = texture.GetPixelData();
    return data != nullptr ? std::vector<uint8_t>(data, data + texture.GetPixelDataSize()) : std::vector<uint8_t>();
}

// The closing size test is what makes an empty texture fail: with no bytes the loop runs zero
// times, and returning true there would let a texture that was never filled pass.
bool AllBytesAre(const PixelBlockTexture& texture, uint8_t value)
{
    for (uint8_t byte : Pixels(texture))
        if (byte != value)
            return false;
    return texture.GetPixelDataSize() != 0;
}

// The stored form of the three classes, byte by byte (little-endian), to break one field at a time.
struct StoredBlockTexture
{
    // The kind selects the class that Read creates and the fields that Bytes leaves out: a cube
    // array stores no height and a volume stores no colour space.
    enum Kind
    {
        kArray,
        kVolume,
        kCubeArray
    } kind = kArray;
    // The defaults form a consistent array, so a test can break a single field: 4 x 4 texels of 4
    // bytes are 64 bytes per slice, and depth 2 makes 128. The same numbers also describe a valid
    // 4 x 4 x 2 volume. For a cube array depth counts cubes, so they do not fit there.
    int32_t width = 4, height = 4, depth = 2, format = kTexFormatRGBA32, mipCount = 1;
    uint32_t dataSize = 128;
    bool readable = true;
    // Written in front of the blob as its length, but not derived from it. A case that resizes the
    // blob has to set this too, or the reader takes the wrong number of bytes and the fields
    // behind the blob shift. It is separate from dataSize so that the two can disagree.
    uint32_t byteCount = 128;
    std::vector<uint8_t> blob = std::vector<uint8_t>(128, 9);
    std::string streamPath;

    // The order of the writes is the format. StoredFormsReadBackTheirPixels compares this output
    // with what WriteObject produces for arrays and volumes, so a field added to those classes has
    // to be added here at the same position.
    LabelVector<uint8_t> Bytes() const
    {
        StoredBytes bytes;
        LabelVector<uint8_t>& out = bytes.out;
        auto u32 = [&](uint32_t v) { bytes.U32(v); };
        auto align = [&]() { bytes.Align(); };
        auto text = [&](const std::string& s) { bytes.Text(s); };
        text("stored");
        u32(static_cast<uint32_t>(width));
        // Cube faces are square, so the width stands for both sides and a height written here
        // would be read as the depth.
        if (kind != kCubeArray)
            u32(static_cast<uint32_t>(height));
        for (int32_t v : {depth, format, mipCount})
            u32(static_cast<uint32_t>(v));
        u32(dataSize);
        for (uint32_t v : {0u, 1u, 0u, 1u}) // filter, aniso, bias, wrap
            u32(v);
        if (kind != kVolume)
            u32(0); // colour space
        // The flag takes a single byte, so padding has to follow before the next 32-bit number.
        out.push_back(readable ? 1 : 0);
        align();
        u32(byteCount);
        out.insert(out.end(), blob.begin(), blob.end());
        align();
        u32(0);
        // Without a path both numbers in front of it are zero, which is also what the classes
        // write for a texture that has no streamed data. With a path any nonzero size will do, as
        // these tests load nothing from it.
        u32(static_cast<uint32_t>(streamPath.empty() ? 0 : 64));
        text(streamPath);
        return out;
    }
};

// New is public here because the creation cases are lambdas that receive the fixture by reference.
// Each TEST_F body belongs to a class derived from this one, and C++ does not let it reach a
// protected member through a reference to the base.
class PixelBlockTextureTest : public TextureTest
{
  public:
    using TextureTest::New;

  protected:
    // Returns the texture even when the reader refuses the data, so that a test can inspect the
    // state a refusal leaves behind.
    PixelBlockTexture* Read(const StoredBlockTexture& stored)
    {
        PixelBlockTexture* texture = nullptr;
        if (stored.kind == StoredBlockTexture::kArray)
            texture = New<Texture2DArray>();
        else if (stored.kind == StoredBlockTexture::kVolume)
            texture = New<Texture3D>();
        else
            texture = New<CubemapArray>();
        ReadObject<BinaryStreamReader>(*texture, stored.Bytes());
        return texture;
    }
};
} // namespace

// The limits are linked: an array holds at most 2048 slices and a cube takes six, so 341 cubes
// (2046 slices) fit and 342 (2052) do not. The 2 GB case has valid sides and depth and fails on
// the total alone: 2048 x 2048 texels of 16 bytes are 64 MB per slice, and 128 slices are 8 GB
// before any mips.
TEST_F(PixelBlockTextureTest, CreationChecksLogTheirMessageAndKeepThePreviousData)
{
    struct CreationCase
    {
        const char* what;
        std::function<bool(PixelBlockTextureTest&)> create;
        // Searched for as a part of the log, so other output around it does not fail the case.
        const char* message;
    } cases[] = {
        {"volume too wide",
         [](PixelBlockTextureTest& t) { return t.New<Texture3D>()->InitTexture(4096, 1, 1, 4, false); },
         "Texture3D has out of range width / height / depth (4096x1x1, max allowed 2048)"},
        {"negative volume depth",
         [](PixelBlockTextureTest& t) { return t.New<Texture3D>()->InitTexture(4, 4, -2, 4, false); },
         "Texture3D has out of range width / height / depth (4x4x-2, max allowed 2048)"},
        {"compressed volume",
         [](PixelBlockTextureTest& t) { return t.New<Texture3D>()->InitTexture(4, 4, 4, kTexFormatDXT1, false); },
         "Texture3D does not support compressed formats (format 10)"},
        {"array over 2 GB",
         [](PixelBlockTextureTest& t)
         { return t.New<Texture2DArray>()->InitTexture(2048, 2048, 128, kTexFormatRGBAFloat, true); },
         "Texture2DArray is too large; only support up to 2GB sizes"},
        {"array width 0",
         [](PixelBlockTextureTest& t) { return t.New<Texture2DArray>()->InitTexture(0, 4, 4, 4, false); },
         "Texture2DArray has out of range width (got 0 max supported 16384)"},
        {"array depth 0",
         [](PixelBlockTextureTest& t) { return t.New<Texture2DArray>()->InitTexture(4, 4, 0, 4, false); },
         "Texture2DArray has out of range depth (got 0 max supported 2048)"},
        {"array invalid format",
         [](PixelBlockTextureTest& t) { return t.New<Texture2DArray>()->InitTexture(4, 4, 1, 99, false); },
         "Invalid texture format (99) for Texture2DArray"},
        {"cube array of no cubes",
         [](PixelBlockTextureTest& t) { return t.New<CubemapArray>()->InitTexture(4, 4, 0, 4, false); },
         "TextureCubeArray has out of range cubemap count (got 0 max supported 341)"},
        {"cube array past the slices",
         [](PixelBlockTextureTest& t) { return t.New<CubemapArray>()->InitTexture(4, 4, 342, 4, false); },
         "TextureCubeArray has out of range cubemap count (got 342 max supported 341)"},
    };
    for (const CreationCase& c : cases)
    {
        // A new capture per case keeps a message logged by an earlier case from satisfying this
        // one.
        ConsoleCapture log;
        EXPECT_FALSE(c.create(*this)) << c.what;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.what << ": " << log.Text();
    }
}

TEST_F(PixelBlockTextureTest, EachKindNeedsItsDeviceSupport)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global and are read when InitTexture runs, so the flags have to be
    // cleared before the calls below.
    caps.hasCubeArrayTextures = caps.has2DArrayTextures = false;
    ConsoleCapture log;
    EXPECT_FALSE(New<CubemapArray>()->InitTexture(4, 4, 1, 4, false));
    EXPECT_FALSE(New<Texture2DArray>()->InitTexture(4, 4, 1, 4, false));
    EXPECT_NE(log.Text().find("TextureCubeArray is not supported on this platform/GPU"), std::string::npos);
    EXPECT_NE(log.Text().find("Texture2DArray is not supported on this platform/GPU"), std::string::npos);

    // A volume that is not a power of two needs restricted support without mips, full support with.
    caps.npotTextures = 0;
    // Only the 48 is not a power of two; one such side is enough for the refusal.
    EXPECT_FALSE(New<Texture3D>()->InitTexture(64, 48, 16, 4, false));
    EXPECT_NE(log.Text().find("NPOT Texture3D is not supported (64x48x16)"), std::string::npos);
    // At this level the mip flag alone decides: the same 64 x 48 x 16 volume is created without
    // mips and refused with them.
    caps.npotTextures = 1;
    EXPECT_TRUE(New<Texture3D>()->InitTexture(64, 48, 16, 4, false));
    EXPECT_FALSE(New<Texture3D>()->InitTexture(64, 48, 16, 4, true));
    caps.npotTextures = 2;
    EXPECT_TRUE(New<Texture3D>()->InitTexture(64, 48, 16, 4, true));
}

TEST_F(PixelBlockTextureTest, NewBlocksAreFilledAndSized)
{
    Texture2DArray* array = New<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(8, 4, 3, kTexFormatRGBA32, true));
    // Depth adds no levels to an array: 8x4, 4x2, 2x1 and 1x1 make four. That is 32 + 8 + 2 + 1 =
    // 43 texels, or 172 bytes per slice, and 516 bytes for the three slices.
    EXPECT_EQ(array->GetMipCount(), 4);
    EXPECT_EQ(array->GetElementSize(), GetMipChainSize(8, 4, kTexFormatRGBA32, 4));
    EXPECT_EQ(array->GetPixelDataSize(), array->GetElementSize() * 3);
    EXPECT_TRUE(AllBytesAre(*array, 0xFF));

    Texture3D* volume = New<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
    // A volume halves its depth along with the other sides, so the levels hold 64, 8 and 1 texels,
    // 292 bytes in all. Halving only width and height would give a larger block.
    EXPECT_EQ(volume->GetPixelDataSize(), 4u * 64 + 4 * 8 + 4);
    // Volumes start with a different fill byte than the two array kinds, so the creation code
    // cannot share one constant among all three.
    EXPECT_TRUE(AllBytesAre(*volume, 0xCD));
    // Two levels only: 4x4x4 and 2x2x2 texels of 4 bytes are 256 + 32. The first argument limits
    // the chain, which would otherwise add another 4 bytes.
    EXPECT_EQ(GetTexture3DSize(2, 4, 4, 4, 4), 288u);

    CubemapArray* cubes = New<CubemapArray>();
    // Mips are requested, but a 1x1 face has no smaller level, so the chain stays at one. The 24
    // bytes are six faces of one 4-byte texel.
    ASSERT_TRUE(cubes->InitTexture(1, 1, 1, kTexFormatRGBA32, true));
    EXPECT_EQ(cubes->GetMipCount(), 1);
    EXPECT_EQ(cubes->GetImageCount(), 6);
    EXPECT_EQ(cubes->GetPixelDataSize(), 24u);
    EXPECT_TRUE(AllBytesAre(*cubes, 0xFF));
    ConsoleCapture log;
    // Has to return without a message, since callers may rebuild any texture whether or not it has
    // smaller levels.
    cubes->RebuildMipMap();
    EXPECT_EQ(log.Text(), "") << "one level: nothing to rebuild";
}

TEST_F(PixelBlockTextureTest, MipRebuildsWorkPerElementOrOverTheVolume)
{
    Texture2DArray* array = New<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(2, 2, 2, kTexFormatAlpha8, true));
    uint8_t* data = array->GetPixelData();
    const uint8_t level0[2][4] = {{0, 100, 200, 100}, {40, 40, 40, 40}};
    // Slices lie one whole mip chain apart, not one top level apart. Here a chain is 4 + 1 = 5
    // bytes, so the second slice starts at byte 5; a step of 4 would overwrite the first slice's
    // small level.
    for (int slice = 0; slice < 2; ++slice)
        memcpy(data + slice * array->GetElementSize(), level0[slice], 4);
    array->RebuildMipMap();
    // Byte 4 is the 1x1 level of the first slice: (0 + 100 + 200 + 100) / 4 = 100. The second
    // slice's own level, at byte 9, has to stay 40, which it would not if texels from both slices
    // were mixed.
    EXPECT_EQ(data[4], 100);
    EXPECT_EQ(data[array->GetElementSize() + 4], 40);

    Texture3D* volume = New<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatAlpha8, true));
    // The first depth slice is 0 and the second 200, so the result tells the two methods apart:
    // averaging all eight texels gives 100, while working slice by slice would give 0 or 200. The
    // small level follows the whole top level, at byte 8.
    for (int i = 0; i < 8; ++i)
        volume->GetPixelData()[i] = static_cast<uint8_t>(i < 4 ? 0 : 200);
    volume->RebuildMipMap();
    EXPECT_EQ(volume->GetPixelData()[8], 100) << "the 1x1x1 level averages both slices";

    Texture2DArray* compressed = New<Texture2DArray>();
    ASSERT_TRUE(compressed->InitTexture(4, 4, 1, kTexFormatDXT1, true));
    ConsoleCapture log;
    // Creating a compressed array with mips is allowed; only the rebuild is refused, and it
    // reports this through the log because nothing is returned.
    compressed->RebuildMipMap();
    EXPECT_NE(log.Text().find("Rebuilding mipmaps of compressed 2DArray textures is not supported"), std::string::npos);
}

TEST_F(PixelBlockTextureTest, ApplyUploadsOnceAndDropsThePixelsOfUnreadableTextures)
{
    Texture2DArray* array = New<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    Texture3D* volume = New<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 2, 2, kTexFormatRGBA32, false));
    CubemapArray* cubes = New<CubemapArray>();
    ASSERT_TRUE(cubes->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    // Has to come before Apply, which looks at the flag after uploading to decide whether the CPU
    // pixels are kept.
    cubes->SetIsReadable(false);
    array->Apply(false);
    volume->Apply(false);
    cubes->Apply(true);
    // A fatal check, because the lines below index the list. The uploads are expected in the order
    // of the Apply calls, one for each texture.
    ASSERT_EQ(m_Device.uploads.size(), 3u);
    const TextureUploadCall& a = m_Device.uploads[0];
    EXPECT_EQ(a.dimension, kTexDim2DArray);
    // The size of one slice, 4 x 4 x 4 bytes, not of the block; the recorded bytes cover both
    // slices, 128 in all.
    EXPECT_EQ(a.faceSize, 64);
    EXPECT_EQ(a.depth, 2);
    EXPECT_EQ(a.bytes, std::vector<uint8_t>(128, 0xFF));
    const TextureUploadCall& v = m_Device.uploads[1];
    EXPECT_EQ(v.dimension, kTexDim3D);
    EXPECT_EQ(v.bytes.size(), 64u);
    EXPECT_EQ(v.depth, 2);
    const TextureUploadCall& c = m_Device.uploads[2];
    EXPECT_EQ(c.dimension, kTexDimCubeArray);
    EXPECT_EQ(c.faceSize, 16);
    // The device is given the number of cubes, not the 12 faces, while faceSize is the 16 bytes of
    // a single 2x2 face.
    EXPECT_EQ(c.depth, 2);
    EXPECT_TRUE(array->IsUploaded() && volume->IsUploaded() && cubes->IsUploaded());
    EXPECT_EQ(Texture::FindTextureByID(cubes->GetTextureID()), cubes);
    EXPECT_EQ(cubes->GetPixelDataSize(), 0u) << "not readable: the device holds the only copy";
    EXPECT_EQ(array->GetPixelDataSize(), 128u);
    EXPECT_EQ(m_Device.LastParams(array->GetTextureID()).wrap, 0);

    // Without device support uploads are skipped silently.
    GetGraphicsCaps().has2DArrayTextures = false;
    ConsoleCapture log;
    // InitTexture logs an error when the support is missing, but an upload does not. The count
    // stays at the three uploads from above.
    array->Apply(false);
    EXPECT_EQ(m_Device.uploads.size(), 3u);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(PixelBlockTextureTest, StoredFormsReadBackTheirPixels)
{
    Texture2DArray* array = New<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 2, 3, kTexFormatRGBA32, true));
    Texture3D* volume = New<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(2, 2, 4, kTexFormatRGBA32, true));
    CubemapArray* cubes = New<CubemapArray>();
    ASSERT_TRUE(cubes->InitTexture(2, 2, 1, kTexFormatRGBA32, true));
    for (PixelBlockTexture* texture : std::initializer_list<PixelBlockTexture*>{array, volume, cubes})
    {
        // Seven is odd, so i * 7 cut to a byte repeats only after 256 bytes. Each of the three
        // blocks is shorter than that (132 bytes for the array), so every byte in a block is
        // different and a shifted or swapped slice shows up.
        for (uint64_t i = 0; i < texture->GetPixelDataSize(); ++i)
            texture->GetPixelData()[i] = static_cast<uint8_t>(i * 7);
        const LabelVector<uint8_t> bytes = WriteObject(*texture);
        // Produced from the type record without InitTexture, so the size, format and level count
        // can only come from the stored bytes. As it does not come from New, it is added to the
        // fixture's list by hand.
        PixelBlockTexture* read = static_cast<PixelBlockTexture*>(
            Object::Produce(texture->GetTypeRecord(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(read);
        ConsoleCapture log;
        ReadObject<BinaryStreamReader>(*read, bytes);
        EXPECT_EQ(log.Text(), "");
        EXPECT_EQ(Pixels(*read), Pixels(*texture)) << texture->GetTypeRecord()->className;
        EXPECT_EQ(read->GetElementSize(), texture->GetElementSize());
        EXPECT_EQ(read->GetMipCount(), texture->GetMipCount());
        EXPECT_EQ(read->GetImageCount(), texture->GetImageCount());

        // The second reading path: the same bytes are read with the help of a type tree that
        // describes their layout, and have to give the same pixels as the direct reader.
        TypeTree tree;
        GenerateTypeTree(static_cast<Object&>(*texture), tree, 0);
        PixelBlockTexture* tolerant = static_cast<PixelBlockTexture*>(
            Object::Produce(texture->GetTypeRecord(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(tolerant);
        ReadObjectTolerant(*tolerant, bytes, tree);
        EXPECT_EQ(Pixels(*tolerant), Pixels(*texture)) << texture->GetTypeRecord()->className;
    }

    // The hand-written layout of each kind reads as the class writes it.
    for (StoredBlockTexture::Kind kind : {StoredBlockTexture::kArray, StoredBlockTexture::kVolume})
    {
        // The default description suits both kinds in this loop. A cube array would not accept it,
        // since one 4x4 cube alone takes 6 x 64 = 384 bytes.
        StoredBlockTexture stored;
        stored.kind = kind;
        ConsoleCapture log;
        PixelBlockTexture* read = Read(stored);
        EXPECT_EQ(log.Text(), "");
        EXPECT_EQ(Pixels(*read), stored.blob);
        // Writing the object back and comparing every byte also covers fields that no expectation
        // here reads, such as filter and wrap, and catches a field read in the wrong place.
        const LabelVector<uint8_t> written = WriteObject(*read);
        const LabelVector<uint8_t> expected = stored.Bytes();
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()),
                  std::vector<uint8_t>(expected.begin(), expected.end()));
    }
}

TEST_F(PixelBlockTextureTest, StreamedBlocksLoadWithoutPixels)
{
    StoredBlockTexture stored;
    stored.kind = StoredBlockTexture::kCubeArray;
    stored.width = 2;
    stored.depth = 1;
    // Still the full size, 2 x 2 x 4 bytes for six faces, although byteCount is 0. A description
    // without embedded pixels is accepted when the two differ like this and a stream path is
    // present.
    stored.dataSize = 96;
    stored.readable = false;
    stored.byteCount = 0;
    stored.blob.clear();
    stored.streamPath = "cubes.resS";
    ConsoleCapture log;
    PixelBlockTexture* read = Read(stored);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(read->GetPixelData(), nullptr);
    // Six faces share the 96 stored bytes, so each has 16. With no pixels in memory this is still
    // available.
    EXPECT_EQ(read->GetElementSize(), 16u) << "the face size comes from the stored data size";
    EXPECT_EQ(read->GetStreamData().path, "cubes.resS");
}

TEST_F(PixelBlockTextureTest, HostileStoredFormsKeepNoPixels)
{
    struct HostileCase
    {
        const char* what;
        // A plain function pointer is enough, because the edits capture nothing and work only on
        // the description they are given.
        void (*edit)(StoredBlockTexture&);
    } cases[] = {
        {"short blob", [](StoredBlockTexture& s) { s.byteCount = 64, s.blob.resize(64); }},
        {"blob past the description", [](StoredBlockTexture& s) { s.byteCount = 256, s.blob.resize(256); }},
        {"data size unequal to the bytes", [](StoredBlockTexture& s) { s.dataSize = 64; }},
        {"cube count 0x7fffffff",
         [](StoredBlockTexture& s)
         {
             s.kind = StoredBlockTexture::kCubeArray;
             // Six faces per cube take this count past 32 bits: 0x7fffffff x 6 wraps to
             // 0xFFFFFFFA. The case checks that such a count ends in a refusal and not in a small
             // or negative slice count.
             s.depth = 0x7fffffff;
             s.dataSize = 0xFFFFFFA0u;
             s.byteCount = 0;
             s.blob.clear();
         }},
        {"negative depth", [](StoredBlockTexture& s) { s.depth = -2; }},
        {"too many mips", [](StoredBlockTexture& s) { s.mipCount = 9; }},
        {"no mips", [](StoredBlockTexture& s) { s.mipCount = 0; }},
        {"invalid format", [](StoredBlockTexture& s) { s.format = 200; }},
        {"compressed volume",
         [](StoredBlockTexture& s)
         {
             s.kind = StoredBlockTexture::kVolume;
             s.format = kTexFormatDXT1;
             // Matches the format, so only the format is wrong: a 4x4 DXT1 block takes 8 bytes,
             // and two slices make 16.
             s.dataSize = s.byteCount = 16;
             s.blob.resize(16);
         }},
        {"volume past 2048",
         [](StoredBlockTexture& s)
         {
             s.kind = StoredBlockTexture::kVolume;
             s.width = 4096;
             s.height = s.depth = 1;
             // The sizes agree with 4096 texels of 4 bytes, which leaves the width limit as the
             // sole reason to refuse.
             s.dataSize = s.byteCount = 4096 * 4;
             s.blob.resize(4096 * 4);
         }},
        {"array of 2^31 bytes",
         [](StoredBlockTexture& s)
         {
             // One slice is 16384 x 16384 x 4 = 2^30 bytes, so two are 2^31, one more than a
             // signed 32-bit number can hold. The blob stays empty, so the test does not need that
             // much memory.
             s.width = s.height = 16384;
             s.depth = 2;
             s.dataSize = 0;
             s.byteCount = 0;
             s.blob.clear();
         }},
    };
    for (const HostileCase& c : cases)
    {
        StoredBlockTexture stored;
        // The path is stored behind the pixels. Reading it back intact shows that the reader still
        // consumed the refused block and stayed in step with the stream.
        stored.streamPath = "after.resS";
        c.edit(stored);
        ConsoleCapture log;
        PixelBlockTexture* read = Read(stored);
        EXPECT_NE(log.Text().find("has invalid image data"), std::string::npos) << c.what << ": " << log.Text();
        EXPECT_EQ(read->GetPixelData(), nullptr) << c.what;
        // A refusal also clears the description, so no later code can pair the stored size with
        // pixels that are not there.
        EXPECT_EQ(read->GetDataWidth(), 0) << c.what;
        EXPECT_EQ(read->GetStreamData().path, "after.resS") << c.what;
        // An upload call is tolerated here as long as it carries no bytes. The list is not cleared
        // between cases, so the loop looks at earlier uploads again.
        read->UploadTexture();
        for (const TextureUploadCall& upload : m_Device.uploads)
            EXPECT_TRUE(upload.bytes.empty()) << c.what;
    }
}

TEST_F(PixelBlockTextureTest, ALostContextUploadsEveryTextureAgain)
{
    Texture2D* flat = NewPatterned(4, 4, false);
    flat->UploadTexture();
    Texture2DArray* array = New<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    array->Apply(false);
    // Drops the first uploads, so whatever is in the list afterwards was caused by the reload.
    m_Device.uploads.clear();
    ConsoleCapture log;
    m_Device.ReloadDeviceResources(7);
    EXPECT_NE(log.Text().find("Cannot reload shaders on this platform"), std::string::npos);
    // A set, because only which textures return matters, not their order or how often each is
    // uploaded. The exact comparison also fails if an unexpected texture appears.
    std::set<int32_t> uploaded;
    for (const TextureUploadCall& call : m_Device.uploads)
        uploaded.insert(call.id);
    EXPECT_EQ(uploaded, (std::set<int32_t>{flat->GetTextureID().m_ID, array->GetTextureID().m_ID}));
    EXPECT_TRUE(flat->IsUploaded() && array->IsUploaded());
}
