// The procedural output cache files: written and read back bit for bit, the folder named by the
// hash and shared by materials of one hash, damaged files deleted (and computed again), "__info"
// lines outside the folder refused, the script-change bit, interrupted writes (a killed child
// included) and concurrent materials beside the download cache's own upkeep (run under tsan).
#include "Runtime/Assets/DownloadCache.h"
#include "Runtime/FileSystem/FileEntry.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Procedural/ProceduralCache.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Textures/TextureTestSupport.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using procedural_cache::kHeaderSize;

// The suite's class lists are added by ProceduralMaterialTests.cpp.

std::string ReadBytes(const core::string& path)
{
    // A file that is missing or cannot be opened gives an empty string, because the stream
    // iterators of a closed file compare equal at once. A check that could pass on empty bytes
    // therefore needs its own test that the file exists.
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const core::string& path, const std::string& bytes)
{
    // Truncation matters when the new bytes are fewer than the old ones, as after a damage that
    // shortens the file: without it the old tail would stay. The stream closes at the end of the
    // function, so the next read sees the whole content.
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void PutU32(std::string& bytes, size_t at, uint32_t v)
{
    // Stores the value low byte first whatever the host's byte order. PutU32(b, 4, 0x00200040)
    // writes 40 00 20 00, which the file header reads as width 64 and height 32. The string must
    // already hold four bytes at `at`.
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
}

uint32_t GetU32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    // Goes from the highest byte down, so the bytes 01 0D 00 F0 give 0xF0000D01. The cast to
    // uint8_t keeps a char of 0x80 or more from being sign-extended over the bytes already
    // gathered.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

// Size in bytes of an RGBA8 image with its mips, where a count of 0 stands for the full chain. For
// 64 x 32 that is seven levels: 8192 + 2048 + 512 + 128 + 32 + 8 + 4 = 10924 bytes.
uint64_t ChainBytes(int w, int h, int mips)
{
    return GetMipChainSize(w, h, kTexFormatRGBA32, mips == 0 ? GetMipChainLength(w, h, 1) : mips);
}

// An RGBA8 image of the kit: runs of one value (so it compresses) broken by a seeded pattern.
SubstanceTextureResult MakeResult(uint16_t w, uint16_t h, uint8_t mips, unsigned seed)
{
    // The result depends only on the arguments, so a test can build the expected image again
    // instead of keeping it. With seed 5, bytes 0 to 63 are 5 and byte 64 is (155 + 448) mod 256 =
    // 91. The buffer comes from the kit's allocation callback and belongs to the caller, who
    // releases it with FreeWithLabel under kMemSubstance.
    const uint64_t size = ChainBytes(w, h, mips);
    auto* bytes = static_cast<uint8_t*>(SubstanceSystem::OnMalloc(size, 16));
    for (uint64_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i / 64) % 3 == 0 ? seed : seed * 31 + i * 7);
    return {bytes, w, h, 0, 0, mips, 0};
}

bool SameImage(const SubstanceTextureResult& a, const SubstanceTextureResult& b)
{
    // The descriptions are compared first because the memcmp takes its length from `a` alone:
    // equal sizes and mip counts make that length right for `b` too. The count is compared as
    // stored, so 0 and an explicit 7 differ for a 64 x 32 image even though both mean the same
    // chain.
    if (a.level0Width != b.level0Width || a.level0Height != b.level0Height || a.pixelFormat != b.pixelFormat ||
        a.channelsOrder != b.channelsOrder || a.mipmapCount != b.mipmapCount)
        return false;
    return memcmp(a.buffer, b.buffer, ChainBytes(a.level0Width, a.level0Height, a.mipmapCount)) == 0;
}

void FreeImages(SubstanceProducedOutputs& map)
{
    // The map holds bare pointers, so dropping or overwriting an entry does not release its
    // pixels. Tests call this before they refill a map; clearing it afterwards makes a second call
    // harmless.
    for (auto& [id, result] : map)
        FreeWithLabel(result.buffer, kMemSubstance);
    map.clear();
}

ProceduralOutputInfo Output(int32_t textureID, uint32_t packageUID)
{
    // The upper half of the UID is the package's number for the output, which names the cache
    // file; the lower half is just another distinct number. Output(1001, 42) gives
    // 0x0000002A00000412 and the file 42.cache.
    ProceduralOutputInfo output;
    output.textureInstanceID = textureID;
    output.substanceTextureUID = uint64_t(packageUID) << 32 | (packageUID + 1000);
    output.engineFormat = kTexFormatRGBA32;
    return output;
}

class ProceduralCacheTest : public TemporaryFolderTest
{
  protected:
    void SetUp() override
    {
        // The home override has to stand before the caching manager is first asked for, so that
        // its cache lies in the test's own folder. Waiting for the index keeps its start-up work
        // from running beside the test.
        TemporaryFolderTest::SetUp();
        m_Home = std::make_unique<ScopedPlatformApplicationHome>(m_Folder.c_str());
        GetCachingManager().GetCurrentCache().WaitForIndex();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the caching manager goes while the home still points at the
        // temporary folder, and only then is the home put back.
        FreeImages(m_Images);
        ReleaseCachingManager();
        m_Home.reset();
    }

    // A behaviour-4 record of hash {hashByte, 2, 3, 0 ...} with outputs 42 (texture 1001) and 43
    // (texture 1002).
    static ProceduralMaterialData Record(uint8_t hashByte = 1, int32_t firstTexture = 1001)
    {
        // Each call answers a record without the written bit. Two records of one hash byte thus
        // name the same folder but know nothing of each other, which is how the tests play a later
        // load of the same material.
        ProceduralMaterialData record;
        record.loadingBehavior = 4;
        record.hash.bytes[0] = hashByte;
        record.hash.bytes[1] = 2;
        record.hash.bytes[2] = 3;
        record.outputs = {Output(firstTexture, 42), Output(firstTexture + 1, 43)};
        return record;
    }

    // Writes both outputs of `record` (images kept in m_Images) and answers the folder.
    core::string WriteBoth(ProceduralMaterialData& record, uint16_t w = 64, uint16_t h = 32, uint8_t mips = 0)
    {
        // The first output gets seed 5 and the second seed 9, and both images stay in m_Images as
        // the reference for later comparisons. The empty set passed to the write says that no
        // output has already come from the cache.
        FreeImages(m_Images);
        m_Images[record.outputs[0].textureInstanceID] = MakeResult(w, h, mips, 5);
        m_Images[record.outputs[1].textureInstanceID] = MakeResult(w, h, mips, 9);
        ProceduralCacheWrite(record, m_Images, {});
        return procedural_cache::GetCacheFolder(record);
    }

    static std::vector<core::string> List(const core::string& folder)
    {
        // Answers the paths recorded in the folder's list, in their stored order, and not a scan
        // of the directory. A file on disk that the list does not name is absent here, and the
        // order shows which file was added last.
        int64_t time = 0;
        std::vector<core::string> list;
        ReadEntryInfo(folder.c_str(), time, &list);
        return list;
    }

    std::unique_ptr<ScopedPlatformApplicationHome> m_Home;
    // Owns the pixel buffers of the images last written; TearDown frees whatever a test leaves in
    // it.
    SubstanceProducedOutputs m_Images;
};

TEST_F(ProceduralCacheTest, OutputsWrittenReadBackBitExactWithTheirHeaderAndRegistration)
{
    struct Case
    {
        uint16_t w, h;
        uint8_t mips;
    };
    // The cases take a full chain, a single level, a partial chain (40 x 24 with three levels:
    // 3840 + 960 + 240 = 5040 bytes) and the smallest image. A width of 256 is stored as the bytes
    // 0 and 1, so swapped or dropped size bytes would show.
    for (const Case& c : {Case{64, 32, 0}, Case{256, 128, 0}, Case{16, 16, 1}, Case{40, 24, 3}, Case{1, 1, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mips " << int(c.mips));
        ProceduralMaterialData record = Record();
        const core::string folder = WriteBoth(record, c.w, c.h, c.mips);
        EXPECT_EQ(kProceduralCacheWritten, record.flags);
        EXPECT_EQ(GetCachePath("Shared/1230000000000000", false), folder);

        const core::string path = folder + "/42.cache";
        const std::string bytes = ReadBytes(path);
        ASSERT_GE(bytes.size(), size_t(kHeaderSize));
        // The header holds the magic at byte 0, width and height as 16-bit values at 4 and 6, the
        // kit's format at 8, the channel order at 9, the mip count at 10, the compressed size C at
        // 12 and the uncompressed size U at 16.
        EXPECT_EQ(0xF0000D01u, GetU32(bytes, 0));
        const uint8_t descriptor[8] = {
            uint8_t(c.w), uint8_t(c.w >> 8), uint8_t(c.h), uint8_t(c.h >> 8), 0, 0, c.mips, 0};
        EXPECT_EQ(0, memcmp(bytes.data() + 4, descriptor, 8)) << "byte 10 keeps the mip count as produced";
        // C counts just the block behind the header, so header and C together must give the exact
        // file length. The reader relies on this to refuse a file that is one byte too long or too
        // short.
        EXPECT_EQ(bytes.size(), GetU32(bytes, 12) + size_t(kHeaderSize));
        EXPECT_EQ(ChainBytes(c.w, c.h, c.mips), GetU32(bytes, 16));
        EXPECT_EQ((std::vector<core::string>{path, folder + "/43.cache"}), List(folder));
        // Stays 0 if the index has no entry for the folder, so a missing registration fails the
        // comparison below as well. The registered size is the sum of the two output files; the
        // folder's own list file is not counted in it.
        uint64_t registered = 0;
        for (const CachedEntry& entry : GetCachingManager().GetCurrentCache().GetIndexSnapshot())
            if (entry.path == folder)
                registered = uint64_t(entry.size);
        EXPECT_EQ(bytes.size() + ReadBytes(folder + "/43.cache").size(), registered);

        // A second write of the same material is refused: the cache is written once.
        FreeImages(m_Images);
        // An image of another size and seed, so that a write which did go through would change the
        // bytes of 42.cache. The refusal comes from the written bit that the first write left in
        // `record`.
        m_Images[1001] = MakeResult(8, 8, 1, 77);
        ProceduralCacheWrite(record, m_Images, {});
        EXPECT_EQ(bytes, ReadBytes(path));

        // A new record carries no written bit and stands for a later run. The read fills two
        // results with different keys: `cached` takes the package numbers 42 and 43, while `read`
        // is keyed by the texture ids 1001 and 1002.
        ProceduralMaterialData again = Record();
        SubstanceProducedOutputs read;
        std::set<uint32_t> cached;
        ASSERT_TRUE(ProceduralCacheRead(again, read, cached));
        EXPECT_EQ((std::set<uint32_t>{42, 43}), cached);
        ASSERT_EQ(2u, read.size());
        FreeImages(m_Images);
        // m_Images held the small image of the refused write, so the expected images are built
        // again from the seeds WriteBoth used.
        m_Images[1001] = MakeResult(c.w, c.h, c.mips, 5);
        m_Images[1002] = MakeResult(c.w, c.h, c.mips, 9);
        EXPECT_TRUE(SameImage(m_Images[1001], read[1001]));
        EXPECT_TRUE(SameImage(m_Images[1002], read[1002]));
        FreeImages(read);
        // Every case uses the same hash and so the same folder; deleting it lets the next size
        // start without files or a list.
        DeletePathRecursive(folder.c_str());
    }
}

TEST_F(ProceduralCacheTest, DamagedFilesAreDeletedDroppedAndComputedAgain)
{
    // Each damage of 42.cache (64 x 32, full chain): the reader must refuse the file.
    const uint32_t chain = uint32_t(ChainBytes(64, 32, 0));
    struct Case
    {
        const char* what;
        // Edits the whole content of 42.cache in place; the loop below writes the result back over
        // the file.
        std::function<void(std::string&)> damage;
    };
    // C is the compressed size at byte 12 and U the uncompressed size at byte 16. Where possible a
    // case breaks one rule and keeps the others: "C 0" also cuts the file to its header so that
    // the length still agrees, and "garbage block" keeps the length so that only decompression can
    // fail. The mip case asks for 8 levels where 64 x 32 has 7.
    const Case cases[] = {
        {"one byte too long", [](std::string& b) { b += '\0'; }},
        {"one byte short", [](std::string& b) { b.pop_back(); }},
        {"truncated header", [](std::string& b) { b.resize(14); }},
        {"empty", [](std::string& b) { b.clear(); }},
        {"wrong magic", [](std::string& b) { b[0] ^= 1; }},
        {"C 0", [](std::string& b) { PutU32(b, 12, 0), b.resize(kHeaderSize); }},
        {"U 0", [](std::string& b) { PutU32(b, 16, 0); }},
        {"C past the bound of U",
         [](std::string& b)
         {
             // With U, size and mip count agreeing on a 1 x 1 image, the only thing left to refuse
             // is C, which still has the size of the 64 x 32 block and is far more than 4 bytes
             // could need.
             PutU32(b, 16, 4);
             PutU32(b, 4, 0x00010001); // 1 x 1, so U = 4 is its chain
             b[10] = 1;
         }},
        {"U not the chain of the header", [&](std::string& b) { PutU32(b, 16, chain + 4); }},
        {"a larger size than U holds", [](std::string& b) { b[4] = char(128); }},
        {"more mips than the size has", [](std::string& b) { b[10] = 8; }},
        {"unknown kit format", [](std::string& b) { b[8] = 3; }},
        {"garbage block", [](std::string& b) { std::fill(b.begin() + kHeaderSize, b.end(), char(0xF7)); }},
        {"a block of fewer bytes than U",
         [&](std::string& b)
         {
             // The full chain of 64 x 16 compressed, labelled as 64 x 32's.
             SubstanceTextureResult small = MakeResult(64, 16, 0, 5);
             const core::string scratch = procedural_cache::GetCacheFolder(Record(200)) + "/1.cache";
             // Written as 1.cache into the folder of hash byte 200, so that making the block
             // leaves the folder under test alone.
             ProceduralOutputInfo one = Output(1, 1);
             core::string path;
             ASSERT_TRUE(
                 procedural_cache::WriteCacheFile(path, procedural_cache::GetCacheFolder(Record(200)), one, small));
             FreeWithLabel(small.buffer, kMemSubstance);
             std::string other = ReadBytes(path);
             // Relabels the header as 64 x 32 with U = 10924, while the block unpacks to only 5468
             // bytes, the full chain of 64 x 16. Length, C and the header fields all agree, so
             // only the count of bytes actually unpacked gives the file away.
             PutU32(other, 4, 0x00200040);
             PutU32(other, 16, chain);
             b = other;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProceduralMaterialData record = Record();
        const core::string folder = WriteBoth(record);
        const core::string path = folder + "/42.cache";
        std::string bytes = ReadBytes(path);
        c.damage(bytes);
        WriteBytes(path, bytes);

        ProceduralMaterialData again = Record();
        SubstanceProducedOutputs read;
        std::set<uint32_t> cached;
        // The answer is false as soon as one output is not in the cache, yet the valid output has
        // been loaded. Callers have to look at `cached` to know what is left to compute.
        EXPECT_FALSE(ProceduralCacheRead(again, read, cached));
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ((std::set<uint32_t>{43}), cached) << "the other output still comes from the cache";
        ASSERT_EQ(1u, read.count(1002));
        EXPECT_EQ(0u, read.count(1001));
        EXPECT_TRUE(SameImage(m_Images[1002], read[1002]));
        // The read also rewrites the folder's list without the deleted file, so a later load does
        // not look for it.
        EXPECT_EQ((std::vector<core::string>{folder + "/43.cache"}), List(folder));

        // The computed output is written again beside the cached one; the next read takes both.
        ProceduralCacheWrite(again, m_Images, cached);
        // `cached` makes the write leave 43.cache alone and handle only output 42. Its line is
        // added after the one that was kept, which is why the order is now 43 and then 42.
        EXPECT_EQ((std::vector<core::string>{folder + "/43.cache", path}), List(folder));
        FreeImages(read);
        cached.clear();
        ProceduralMaterialData third = Record();
        EXPECT_TRUE(ProceduralCacheRead(third, read, cached));
        EXPECT_TRUE(SameImage(m_Images[1001], read[1001]));
        FreeImages(read);
        // Removes the repaired folder, so that the damage of the next case is applied to files
        // written afresh.
        DeletePathRecursive(folder.c_str());
    }
}

TEST_F(ProceduralCacheTest, AFolderWhoseFilesAreAllInvalidIsDeletedAndHeaderOnlyReadsCheckTheLength)
{
    ProceduralMaterialData record = Record();
    const core::string folder = WriteBoth(record);
    SubstanceProducedOutputs read;
    core::string path;
    // The last argument asks for a header-only read: it checks the file and fills in `path`, but
    // produces no image that would have to be freed.
    EXPECT_TRUE(procedural_cache::ReadCacheFile(path, read, folder, record.outputs[0], true));
    EXPECT_TRUE(read.empty()) << "a header-only read fills nothing";
    EXPECT_EQ(folder + "/42.cache", path);
    // One extra byte breaks the rule that header and C give the file length. That can be seen
    // without unpacking anything, so the header-only read below refuses the file too.
    for (const char* name : {"/42.cache", "/43.cache"})
        WriteBytes(folder + name, ReadBytes(folder + name) + "x");
    EXPECT_FALSE(procedural_cache::ReadCacheFile(path, read, folder, record.outputs[0], true));

    std::set<uint32_t> cached;
    ProceduralMaterialData again = Record();
    EXPECT_FALSE(ProceduralCacheRead(again, read, cached));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(cached.empty());
    // With no valid output left, the read removes the folder itself along with its list. When one
    // file is still good, as in the damage test, the folder stays.
    EXPECT_FALSE(Exists(folder));
}

TEST_F(ProceduralCacheTest, MaterialsOfOneHashShareAFolderNamedByItsBytes)
{
    struct Name
    {
        std::vector<uint8_t> start;
        const char* name;
    };
    // The sixteen bytes are written one after another in decimal, without padding or separators,
    // so the length of a name varies. {1, 2, 3} is followed by thirteen zeros and gives 16
    // characters; {1, 200} is followed by fourteen and gives 18.
    const Name names[] = {
        {{1, 2, 3}, "1230000000000000"}, {{1, 200}, "120000000000000000"}, {{255, 0, 10}, "2550100000000000000"}};
    for (const Name& n : names)
    {
        uint8_t hash[16] = {};
        std::copy(n.start.begin(), n.start.end(), hash);
        EXPECT_EQ(core::string(n.name), procedural_cache::GetCacheFolderName(hash));
    }

    ProceduralMaterialData first = Record(1, 1001);
    const core::string folder = WriteBoth(first);
    // Another material of the hash: its own textures, the same outputs of the package.
    ProceduralMaterialData second = Record(1, 2001);
    // The material's id takes no part in the folder name; only the hash does.
    second.materialID = 7;
    EXPECT_EQ(folder, procedural_cache::GetCacheFolder(second));
    SubstanceProducedOutputs read;
    std::set<uint32_t> cached;
    ASSERT_TRUE(ProceduralCacheRead(second, read, cached));
    // Files are matched to outputs by the package number, not by the texture id: 42.cache was
    // written for texture 1001 and here fills texture 2001, which carries the same output 42.
    EXPECT_TRUE(SameImage(m_Images[1001], read[2001]));
    EXPECT_TRUE(SameImage(m_Images[1002], read[2002]));
    FreeImages(read);

    // Another hash has a folder of its own and nothing in it.
    ProceduralMaterialData other = Record(9, 1001);
    EXPECT_NE(folder, procedural_cache::GetCacheFolder(other));
    EXPECT_FALSE(ProceduralCacheRead(other, read, cached));
    EXPECT_TRUE(read.empty());
}

TEST_F(ProceduralCacheTest, ListLinesOutsideTheFolderAreNeitherRegisteredNorKept)
{
    ProceduralMaterialData record = Record();
    const core::string folder = WriteBoth(record);
    const core::string outside = Path("outside.bin");
    WriteBytes(outside, std::string(5000, 'o'));
    // The sibling's path begins with the whole text of the folder's path, so a check that compared
    // prefixes without the separator would take it for something inside.
    const core::string sibling = folder + "x";
    ASSERT_TRUE(CreateDirectoryRecursive(sibling.c_str()));
    WriteBytes(sibling + "/42.cache", std::string(3000, 's'));
    const core::string inside = folder + "/42.cache";
    // Only the first line names a file directly in the folder. The others are a path elsewhere,
    // the sibling reached through "..", the sibling named plainly, the folder itself, its parent,
    // a file one level too deep and a bare relative name. That makes the seven refusals counted
    // below.
    const std::vector<core::string> lines = {inside,
                                             outside,
                                             folder + "/../" + procedural_cache::GetCacheFolderName(record.hash.bytes) +
                                                 "x/42.cache",
                                             sibling + "/42.cache",
                                             folder + "/.",
                                             folder + "/..",
                                             folder + "/sub/42.cache",
                                             core::string("42.cache")};
    ASSERT_GT(WriteEntryInfo(folder.c_str(), lines, 1), 0u);

    ConsoleCapture console;
    EXPECT_EQ((std::vector<core::string>{inside}), procedural_cache::ReadFileList(folder));
    EXPECT_EQ(7u, console.Count("names a file outside its folder"));

    // Registration counts only the listed files inside; the list written back keeps only them.
    ProceduralMaterialData writer = Record();
    // Leaves the writer with output 42 alone, so nothing it does can put 43.cache back on the
    // list.
    writer.outputs.pop_back();
    FreeImages(m_Images);
    m_Images[1001] = MakeResult(64, 32, 0, 5);
    ProceduralCacheWrite(writer, m_Images, {});
    EXPECT_EQ((std::vector<core::string>{inside}), List(folder));
    for (const CachedEntry& entry : GetCachingManager().GetCurrentCache().GetIndexSnapshot())
    {
        if (entry.path == folder)
        {
            // Had a line outside been counted, its 5000 or 3000 bytes would show up in this size.
            EXPECT_EQ(int64_t(ReadBytes(inside).size()), entry.size);
        }
    }

    // A list of nothing but outside lines reads as empty: nothing is read or deleted.
    ASSERT_GT(WriteEntryInfo(folder.c_str(), {outside, sibling + "/42.cache"}, 1), 0u);
    SubstanceProducedOutputs read;
    std::set<uint32_t> cached;
    EXPECT_FALSE(ProceduralCacheRead(writer, read, cached));
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(5000u, ReadBytes(outside).size());
    EXPECT_EQ(3000u, ReadBytes(sibling + "/42.cache").size());
    // The folder and its own file survive, unlike in the test where every listed file is damaged:
    // with no usable line in the list there is nothing to judge invalid and so nothing to delete.
    EXPECT_TRUE(Exists(inside));
}

// Runs the cache with real material objects, which New creates through the texture fixture. That
// fixture is not the temporary-folder one, so this class brings its own folder and home override.
class ProceduralCacheMaterialTest : public TextureTest
{
  protected:
    void SetUp() override { m_Home = std::make_unique<ScopedPlatformApplicationHome>(m_Temporary.Path().c_str()); }
    void TearDown() override
    {
        ReleaseCachingManager();
        m_Home.reset();
    }
    // Declared before m_Home, so the folder is destroyed after the override that points into it.
    TemporaryFolder m_Temporary;
    std::unique_ptr<ScopedPlatformApplicationHome> m_Home;
};

TEST_F(ProceduralCacheMaterialTest, BehaviourAndFlagsDecideCacheUseAndAScriptChangeStopsIt)
{
    struct Case
    {
        int32_t behaviour;
        uint32_t flags;
        bool reads, writes;
    };
    // Reading needs behaviour 4 or 5 and no script-change bit; writing also needs the written bit
    // to be clear. The last row shows that the readable and all-dirty bits have no say in it.
    const Case cases[] = {
        {0, 0, false, false},
        {1, 0, false, false},
        {2, 0, false, false},
        {3, 0, false, false},
        {4, 0, true, true},
        {5, 0, true, true},
        {4, kProceduralCacheWritten, true, false},
        {5, kProceduralScriptChanged, false, false},
        {4, kProceduralScriptChanged | kProceduralCacheWritten, false, false},
        {4, kProceduralReadable | kProceduralAllDirty, true, true},
    };
    for (const Case& c : cases)
    {
        ProceduralMaterialData record;
        record.loadingBehavior = c.behaviour;
        record.flags = c.flags;
        EXPECT_EQ(c.reads, procedural_cache::UsesCache(record, false)) << c.behaviour << " " << c.flags;
        EXPECT_EQ(c.writes, procedural_cache::UsesCache(record, true)) << c.behaviour << " " << c.flags;
    }

    // A behaviour-4 material with files in its folder: a script's change of an input makes its
    // copy for the worker skip both the read and the write.
    auto* material = New<ProceduralMaterial>();
    material->m_LoadingBehavior = 4;
    material->m_Hash.bytes[0] = 4;
    SubstanceInput grain;
    grain.name = "grain";
    grain.flags = 0;
    material->m_Inputs = {grain};
    ProceduralMaterialData record;
    // Takes over the material's behaviour, hash and flags. The outputs are added by hand, since
    // this material holds no textures.
    record.CopyFromMaterial(*material);
    record.outputs = {Output(1001, 42)};
    SubstanceProducedOutputs images;
    images[1001] = MakeResult(16, 16, 0, 3);
    ProceduralCacheWrite(record, images, {});
    const core::string folder = procedural_cache::GetCacheFolder(record);
    ASSERT_TRUE(FileExists((folder + "/42.cache").c_str()));

    const float two[4] = {2, 0, 0, 0};
    material->SetInputValue("grain", two);
    ASSERT_NE(0u, material->m_Flags & kProceduralScriptChanged);
    ProceduralMaterialData changed;
    changed.CopyFromMaterial(*material);
    // One record tests both skips: output 42 has a valid file that a read would find, and output
    // 43 has none, so a write would create it.
    changed.outputs = {Output(1001, 42), Output(1002, 43)};
    SubstanceProducedOutputs read;
    std::set<uint32_t> cached;
    EXPECT_FALSE(ProceduralCacheRead(changed, read, cached));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(cached.empty());
    images[1002] = MakeResult(16, 16, 0, 4);
    ProceduralCacheWrite(changed, images, {});
    EXPECT_FALSE(FileExists((folder + "/43.cache").c_str()));
    // A refused write must not set the written bit, or the record would claim files that were not
    // made from its present inputs.
    EXPECT_EQ(0u, changed.flags & kProceduralCacheWritten);
    FreeImages(images);
}

TEST_F(ProceduralCacheTest, ExistingFilesAreKeptWhileTheTextureHoldsContentAndFailedWritesDropped)
{
    ProceduralMaterialData record = Record();
    const core::string folder = WriteBoth(record);
    const std::string before = ReadBytes(folder + "/42.cache");
    // Differs from the stored image in size and seed, so comparing the file's bytes tells a kept
    // file from a replaced one.
    SubstanceTextureResult other = MakeResult(16, 16, 0, 50);
    struct Case
    {
        int32_t uploadState;
        bool kept;
    };
    // Upload states 3 and 4 leave an existing file as it is, while 0 and 1 write it anew. The call
    // answers true both ways, so its result does not tell which happened.
    for (const Case& c : {Case{3, true}, Case{4, true}, Case{0, false}, Case{1, false}})
    {
        // Puts the first content back, because the cases that replace the file would otherwise
        // spoil the comparison for those after them.
        WriteBytes(folder + "/42.cache", before);
        ProceduralOutputInfo output = record.outputs[0];
        output.uploadState = c.uploadState;
        core::string path;
        EXPECT_TRUE(procedural_cache::WriteCacheFile(path, folder, output, other));
        EXPECT_EQ(c.kept, ReadBytes(path) == before) << c.uploadState;
    }

    // A link planted under the file's name is replaced by the file, never written through.
    const core::string outside = Path("outside.cache");
    WriteBytes(outside, "keep");
    DeletePathRecursive((folder + "/42.cache").c_str());
    ASSERT_EQ(0, symlink(outside.c_str(), (folder + "/42.cache").c_str()));
    core::string linked;
    ProceduralOutputInfo generated = record.outputs[0];
    // State 4 keeps an existing file, as shown above. Setting it here proves that a link under the
    // name does not count as one: the write still happens.
    generated.uploadState = 4;
    EXPECT_TRUE(procedural_cache::WriteCacheFile(linked, folder, generated, other));
    EXPECT_EQ("keep", ReadBytes(outside));
    EXPECT_FALSE(FileEntry(linked).IsSymbolicLink());
    FreeWithLabel(other.buffer, kMemSubstance);

    // A result that cannot be written (no pixels, or a format the kit never produces) deletes the
    // old file and drops it from the list; the material still counts as written.
    SubstanceTextureResult pixels = MakeResult(16, 16, 1, 2);
    // The second result has real pixels and a matching size, so only its format 3 can be the
    // reason for the failure.
    const SubstanceTextureResult bad[] = {{nullptr, 16, 16, 0, 0, 0, 0}, {pixels.buffer, 16, 16, 3, 0, 1, 0}};
    for (const SubstanceTextureResult& result : bad)
    {
        ConsoleCapture console;
        ProceduralMaterialData writer = Record();
        writer.outputs.pop_back();
        // The map gets a copy of the structure with the same pointer. The pixels still belong to
        // `pixels` and are freed once after the loop, so this map must not go through FreeImages.
        SubstanceProducedOutputs produced = {{1001, result}};
        ProceduralCacheWrite(writer, produced, {});
        EXPECT_TRUE(console.Contains("Error while writing compressed cache data"));
        EXPECT_FALSE(Exists(folder + "/42.cache"));
        EXPECT_EQ((std::vector<core::string>{folder + "/43.cache"}), List(folder));
        // Restores both files and the list for the next bad result. The record is made new because
        // the written bit from the previous call would refuse the write.
        WriteBoth(record = Record());
    }
    FreeWithLabel(pixels.buffer, kMemSubstance);
}

TEST_F(ProceduralCacheTest, AnInterruptedWriteNeverLeavesAFileThatReadsValid)
{
    ProceduralMaterialData record = Record();
    const core::string folder = WriteBoth(record, 256, 256, 0);
    const core::string path = folder + "/42.cache";
    const std::string whole = ReadBytes(path);

    // What a writer stopped part-way would leave under the real name is refused at every length.
    for (size_t length : {size_t(0), size_t(4), size_t(kHeaderSize), whole.size() / 2, whole.size() - 1})
    {
        WriteBytes(path, whole.substr(0, length));
        SubstanceProducedOutputs read;
        core::string at;
        EXPECT_FALSE(procedural_cache::ReadCacheFile(at, read, folder, record.outputs[0], false)) << length;
        EXPECT_TRUE(read.empty());
    }

    // A stopped write leaves only its temporary file: the file under the real name is still whole.
    WriteBytes(path, whole);
    // The temporary file is not named in the folder's list, so the read passes it by.
    WriteBytes(folder + "/.0123456789abcdef.tmp", whole.substr(0, whole.size() / 3));
    {
        SubstanceProducedOutputs read;
        std::set<uint32_t> cached;
        ProceduralMaterialData again = Record();
        ASSERT_TRUE(ProceduralCacheRead(again, read, cached));
        EXPECT_TRUE(SameImage(m_Images[1001], read[1001]));
        FreeImages(read);
    }

    // A child killed at any moment while it rewrites the file: the name always holds one of the
    // images whole.
    SubstanceTextureResult images[2] = {MakeResult(256, 256, 0, 11), MakeResult(256, 256, 0, 12)};
    GetCachingManager().GetCurrentCache().WaitForIndex();
    // The delay before the kill grows from 2 ms in the first round to 18.5 ms in the last, so the
    // child is stopped at different points of its work.
    for (int round = 0; round < 12; ++round)
    {
        // The child gets only the thread that called fork. A lock held at that moment by another
        // thread would stay locked in it for good, which is why the index work is waited for
        // first.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The loop has no exit, so the child cannot fall back into the test framework and run
            // the remaining tests a second time; only the signal ends it.
            for (int i = 0;; ++i)
            {
                core::string at;
                procedural_cache::WriteCacheFile(at, folder, record.outputs[0], images[i % 2]);
            }
        }
        usleep(useconds_t(2000 + round * 1500));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that nothing writes to the folder during the
        // read, and leaves no zombie process behind.
        waitpid(child, &status, 0);
        SubstanceProducedOutputs read;
        core::string at;
        ASSERT_TRUE(procedural_cache::ReadCacheFile(at, read, folder, record.outputs[0], false)) << "round " << round;
        const SubstanceTextureResult& got = read[1001];
        // The image from WriteBoth is a valid answer as well: a child killed before it finished
        // its first file leaves the earlier one in place.
        EXPECT_TRUE(SameImage(got, images[0]) || SameImage(got, images[1]) || SameImage(got, m_Images[1001]))
            << "round " << round;
        FreeImages(read);
    }
    for (SubstanceTextureResult& image : images)
        FreeWithLabel(image.buffer, kMemSubstance);
}

TEST_F(ProceduralCacheTest, ConcurrentMaterialsBesideTheCacheUpkeepReadWholeImages)
{
    // Two workers (own hashes) write and read their folders while the main thread registers,
    // touches and evicts entries of the same download cache.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    // Mismatches are counted rather than asserted in the workers; the main thread checks the sum
    // after both have ended.
    std::atomic<int> torn{0};
    // The seeds come from the hash byte, 10 and 11 for one worker and 20 and 21 for the other, so
    // an image read from the wrong folder would count as torn too.
    auto worker = [&](uint8_t hashByte)
    {
        SubstanceProducedOutputs images;
        images[1001] = MakeResult(32, 32, 0, hashByte);
        images[1002] = MakeResult(32, 16, 0, hashByte + 1);
        while (!stop.load())
        {
            // A new record in each pass, because the written bit would turn every write after the
            // first into nothing.
            ProceduralMaterialData record = Record(hashByte);
            ProceduralCacheWrite(record, images, {});
            SubstanceProducedOutputs read;
            std::set<uint32_t> cached;
            ProceduralMaterialData again = Record(hashByte);
            // The answer is ignored on purpose: the main thread may evict the folder between the
            // write and the read, so a miss is allowed. What does come back must be whole.
            ProceduralCacheRead(again, read, cached);
            for (auto& [id, result] : read)
                if (!SameImage(result, images[id]))
                    torn.fetch_add(1);
            reads.fetch_add(int(read.size()));
            FreeImages(read);
        }
        FreeImages(images);
    };
    std::thread first(worker, uint8_t(10));
    std::thread second(worker, uint8_t(20));
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    const core::string other = GetCachePath("Shared/other", true);
    // Runs at least 3000 rounds and goes on until the workers have read 200 images. The limit of a
    // million rounds inside ends a run in which the workers get nowhere, and the last expectation
    // then fails instead of the test hanging.
    for (int i = 0; i < 3000 || reads.load() < 200; ++i)
    {
        cache.AddIndexEntry(other.c_str(), uint64_t(i));
        cache.UpdateEntryTime(other.c_str(), int64_t(i));
        cache.FreeSpaceFor(1);
        cache.GetIndexSnapshot();
        if (i > 1000000)
            break;
    }
    // Both threads must have ended before the counters are judged and before the locals they use
    // by reference go away.
    stop.store(true);
    first.join();
    second.join();
    EXPECT_EQ(0, torn.load());
    EXPECT_GE(reads.load(), 200);
}
} // namespace
