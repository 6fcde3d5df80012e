/*
 * Mounts a catalog folder under the "res:" prefix and checks that it behaves as a read-only file
 * system. The fixture makes one 10-byte asset inside the catalog and one file beside it, and the
 * tests reach them through the general file functions. The catalog folder is static state of the
 * handler class, so it is set before mounting and reset after unmounting.
 */
#include "Runtime/FileSystem/AssetCatalogFileSystem.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

class AssetCatalogTest : public TemporaryFolderTest
{
  protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        mkdir(Path("catalog").c_str(), 0755);
        mkdir(Path("catalog/textures").c_str(), 0755);
        WriteText(Path("catalog/textures/sky"), "0123456789");
        // Lies next to the catalog, so a path that climbs out would find a real file.
        WriteText(Path("secret"), "outside");
        AssetCatalogFileSystemHandler::SetCatalogFolder(Path("catalog").c_str());
        ASSERT_TRUE(GetFileSystem().Mount(&m_Handler));
    }
    void TearDown() override
    {
        // The mounted handler is a member of the fixture, so it must be unmounted before the
        // fixture is destroyed.
        GetFileSystem().Unmount(&m_Handler);
        AssetCatalogFileSystemHandler::SetCatalogFolder("");
        TemporaryFolderTest::TearDown();
    }
    AssetCatalogFileSystemHandler m_Handler{"res:"};
};

TEST_F(AssetCatalogTest, ResourcePathsReadAssetsReadOnly)
{
    EXPECT_EQ(m_Handler.AssetNameOf("res:textures/sky"), "textures/sky");
    EXPECT_EQ(m_Handler.AssetNameOf("res:/textures/sky"), "textures/sky");
    EXPECT_TRUE(PathExists("res:/textures/sky"));
    EXPECT_EQ(GetFileLength("res:textures/sky"), 10u);
    core::string text;
    ASSERT_TRUE(ReadFileToString(text, "res:/textures/sky"));
    EXPECT_EQ(text, "0123456789");

    FileAccessor writer;
    EXPECT_FALSE(writer.Open("res:/textures/sky", kFileOpenWrite));
    FileEntry entry("res:/textures/sky");
    // An exclusive lock succeeds even though opening for writing and deleting are refused.
    EXPECT_TRUE(entry.Lock(kFileLockExclusive));
    EXPECT_FALSE(entry.Delete(false));
    EXPECT_STREQ(entry.GetHandler()->GetName(), "AssetCatalog");
}

TEST_F(AssetCatalogTest, SeekOriginsAndReadsAtTheEnd)
{
    FileAccessor a;
    ASSERT_TRUE(a.Open("res:/textures/sky", kFileOpenRead));
    char buffer[4];
    // Starts nonzero so the check proves that the read at the end sets it to 0 and still succeeds.
    uint64_t n = 9;
    EXPECT_TRUE(a.ReadAt(10, 4, buffer, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(a.Seek(0, kSeekEnd));
    EXPECT_EQ(a.GetPosition(), 10u);
    // Offsets from the end count backwards: 10 - 10 = 0.
    EXPECT_TRUE(a.Seek(10, kSeekEnd));
    EXPECT_EQ(a.GetPosition(), 0u);
    // Moves away from 0 first, so the next check shows that an origin of 0 goes to the start,
    // whatever the offset.
    EXPECT_TRUE(a.Seek(7, kSeekBegin));
    EXPECT_TRUE(a.Seek(5, static_cast<FileSeekOrigin>(0)));
    EXPECT_EQ(a.GetPosition(), 0u);
    // The end itself, 10, is a valid position, but 11 is refused.
    EXPECT_FALSE(a.Seek(11, kSeekBegin));
    uint64_t written = 0;
    EXPECT_FALSE(a.Write(1, "x", &written));
}

TEST_F(AssetCatalogTest, NamesNeverLeaveTheCatalog)
{
    EXPECT_FALSE(PathExists("res:/../secret"));
    // The first ".." returns to the catalog and the second leaves it.
    EXPECT_FALSE(PathExists("res:textures/../../secret"));
    // The folder exists on disk but is not an asset.
    EXPECT_FALSE(PathExists("res:/textures"));
    EXPECT_FALSE(PathExists("res:/missing"));
}

TEST_F(AssetCatalogTest, AMissingCatalogReportsEveryAssetMissing)
{
    // Changes the folder while the handler stays mounted; the lookup must use the new one.
    AssetCatalogFileSystemHandler::SetCatalogFolder(Path("no-catalog").c_str());
    ConsoleCapture console;
    EXPECT_FALSE(PathExists("res:/textures/sky"));
    // The message names the asset without its prefix or leading slash.
    EXPECT_NE(console.Text().find("Asset catalog file system is since iOS9 (path: \"textures/sky\")"),
              core::string::npos);
}
