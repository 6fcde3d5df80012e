// The kit's stream over a file (the page buffer: which reads refill it, which go to the file) and
// the texture adapters.
#include "Runtime/FileSystem/FileEntry.h"
#include "Runtime/GI/GIKitAdapters.h"
#include "Tests/Common/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace
{
class GeoStreamTest : public ::testing::Test
{
  protected:
    void Write(size_t size, uint8_t salt)
    {
        std::ofstream out(m_Folder.Path("data.bin"), std::ios::binary | std::ios::trunc);
        for (size_t i = 0; i < size; ++i)
            out.put(char(uint8_t(i * 7 + salt)));
    }
    static uint8_t Byte(size_t i, uint8_t salt) { return uint8_t(i * 7 + salt); }
    bool Open() { return m_File.Open(m_Folder.Path("data.bin").c_str(), kFileOpenRead); }

    TemporaryFolder m_Folder;
    FileAccessor m_File;
};
} // namespace

TEST_F(GeoStreamTest, ReadsThatFitAPageGoThroughTheBufferOthersToTheFile)
{
    Write(10000, 0);
    ASSERT_TRUE(Open());
    TarvoGeoStream stream(&m_File);
    uint8_t four[4];
    // Crossing offset 4096 from an empty buffer: straight from the file.
    stream.Seek(4094);
    EXPECT_EQ(stream.Read(four, 1, 4), 4u);
    EXPECT_EQ(stream.GetBufferLength(), 0);
    EXPECT_EQ(four[0], Byte(4094, 0));
    EXPECT_EQ(four[3], Byte(4097, 0));
    // At 4096: the page that starts there.
    stream.Seek(4096);
    EXPECT_EQ(stream.Read(four, 2, 2), 2u);
    EXPECT_EQ(stream.GetBufferStart(), 4096);
    EXPECT_EQ(stream.GetBufferLength(), 4096);
    EXPECT_EQ(stream.Tell(), 4100);
    // 5000 bytes never fit a page.
    std::vector<uint8_t> big(5000);
    stream.Seek(0);
    EXPECT_EQ(stream.Read(big.data(), 5000, 1), 1u);
    EXPECT_EQ(stream.GetBufferStart(), 4096) << "the buffer is left alone";
    EXPECT_EQ(big[4999], Byte(4999, 0));
    // Size or count 0 reads nothing.
    EXPECT_EQ(stream.Read(four, 0, 3), 0u);
    EXPECT_EQ(stream.Read(four, 4, 0), 0u);
    EXPECT_EQ(stream.Tell(), 5000);
    EXPECT_TRUE(stream.IsOk());
}

TEST_F(GeoStreamTest, ABackwardSeekInsideThePageReadsNoFile)
{
    Write(6000, 0);
    ASSERT_TRUE(Open());
    TarvoGeoStream stream(&m_File);
    uint8_t bytes[16];
    stream.Seek(100);
    ASSERT_EQ(stream.Read(bytes, 16, 1), 1u);
    // The file changes under the stream: a read served from the buffer still sees the old bytes.
    Write(6000, 1);
    stream.Seek(50);
    ASSERT_EQ(stream.Read(bytes, 1, 16), 16u);
    EXPECT_EQ(bytes[0], Byte(50, 0));
    stream.Seek(4500);
    ASSERT_EQ(stream.Read(bytes, 1, 1), 1u);
    EXPECT_EQ(bytes[0], Byte(4500, 1)) << "another page comes from the file";
}

TEST_F(GeoStreamTest, AShortFileClearsTheGoodFlagAndReturnsWholeElements)
{
    Write(10, 0);
    ASSERT_TRUE(Open());
    TarvoGeoStream stream(&m_File);
    uint32_t words[4] = {};
    EXPECT_EQ(stream.Read(words, 4, 4), 2u) << "10 bytes hold two whole words";
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Tell(), 0) << "a failed read does not move";
    EXPECT_EQ(stream.GetBufferLength(), 10);
}

TEST(GITextureAdapters, TheUpdaterAnswersItsFormatAndTheHandleOwnsIt)
{
    uint8_t pixels[64];
    TarvoGPUTextureUpdater* updater = TarvoGPUTextureUpdater::Create(11, 32, 4, 2, pixels + 8, 1, 0);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->GetTextureData(), pixels + 8);
    EXPECT_EQ(updater->GetRowPitch(), 32);
    EXPECT_TRUE(updater->IsFormatSupported(11));
    EXPECT_FALSE(updater->IsFormatSupported(3));
    EXPECT_EQ(TarvoGPUTexture::Create(nullptr), nullptr);
    TarvoGPUTexture* texture = TarvoGPUTexture::Create(updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetUpdater(), updater);
    texture->Release(); // releases the updater too (checked by the leak checker)
}
