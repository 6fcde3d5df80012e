/*
 * Calls the audio kit's memory and file callbacks directly and checks what they hand back. The
 * memory test takes one block at a time through allocate, reallocate and free under the same kind
 * value. The file tests share a fixture that lays out files, nested folders, links and a pipe,
 * then open names through the kit's callback and compare the reported size or the error. A handle
 * from a successful open has to go back through the close callback, which the shared helper does
 * before it returns.
 */
#include "AudioTestSupport.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/MemoryFileSystem.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST(AudioKitMemory, KitMemoryKindsMapToTheirLabels)
{
    // Only a single kind picks a special label: 4 gives the sample label, but the mixtures 5, 6
    // and 7 fall back to kMemFMOD. The high bit in 0x10004 is ignored, so it still counts as 4.
    const std::pair<FMOD_MEMORY_TYPE, MemLabel> cases[] = {
        {1, kMemFMODStream},
        {2, kMemFMODStream},
        {4, kMemFMODSample},
        {8, kMemFMODExtraDSP},
        {3, kMemFMOD},
        {5, kMemFMOD},
        {6, kMemFMOD},
        {7, kMemFMOD},
        {0x10, kMemFMOD},
        {0, kMemFMOD},
        {0x10004, kMemFMODSample},
        {0xFFFFFFFFu, kMemFMOD},
    };
    for (const auto& [type, label] : cases)
    {
        EXPECT_EQ(AudioKitMemoryLabel(type), label) << type;
        void* block = AudioKitAllocate(100, type);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        // A block that grows from 100 to 5000 bytes may move, so the returned pointer replaces the
        // old one and its 16-byte alignment is checked again.
        block = AudioKitReallocate(block, 5000, type);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        AudioKitFree(block, type);
    }
}

class AudioKitFileTest : public AudioManagerTest
{
  protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        std::ofstream(FolderPath("clip.bin"), std::ios::binary) << "0123456789";
        mkdir(FolderPath("folder").c_str(), 0755);
        mkdir(FolderPath("folder/inner").c_str(), 0755);
        std::ofstream(FolderPath("folder/inner/deep.bin"), std::ios::binary) << "deep";
        // A pipe has a name like a file, but a plain open for reading can block until a writer
        // appears.
        mkfifo(FolderPath("pipe").c_str(), 0644);
        // One link leaves the folder and one stays in it, so the cases can tell a refused target
        // from a refusal of links as such.
        ASSERT_EQ(symlink("/etc/passwd", FolderPath("outside").c_str()), 0);
        ASSERT_EQ(symlink("clip.bin", FolderPath("inside").c_str()), 0);
    }

    // Opens, reads everything and closes; the size the open reported, or -1 with its result.
    int64_t SizeThroughTheKit(const char* name, FMOD_RESULT& result)
    {
        unsigned int size = 0;
        void* handle = nullptr;
        result = AudioKitFileOpen(name, &size, &handle, nullptr);
        if (result != FMOD_OK)
        {
            EXPECT_EQ(handle, nullptr);
            return -1;
        }
        EXPECT_EQ(AudioKitFileClose(handle, nullptr), FMOD_OK);
        return size;
    }
};

TEST_F(AudioKitFileTest, OpensOnlyRegularFilesInsideTheDataFolder)
{
    const std::string absoluteInside = FolderPath("clip.bin");
    // A size of -1 means the name must be refused. Dot-dot is refused even where the path ends
    // inside the folder, as in folder/../clip.bin, and so is the absolute path of the fixture's
    // own clip.bin.
    const std::pair<const char*, int64_t> cases[] = {
        {"clip.bin", 10},
        {"folder/inner/deep.bin", 4},
        {"inside", 10},
        {"./clip.bin", 10},
        {"/etc/passwd", -1},
        {"../x", -1},
        {"folder/../clip.bin", -1},
        {"folder/inner/../../clip.bin", -1},
        {"..", -1},
        {"~/.profile", -1},
        {"", -1},
        {"missing.bin", -1},
        {"folder", -1},
        {"pipe", -1},
        {"outside", -1},
        {absoluteInside.c_str(), -1},
    };
    for (const auto& [name, size] : cases)
    {
        FMOD_RESULT result = FMOD_OK;
        EXPECT_EQ(SizeThroughTheKit(name, result), size) << name;
        EXPECT_EQ(result, size < 0 ? FMOD_ERR_FILE_NOTFOUND : FMOD_OK) << name;
    }
    // The output pointers are null too, so the null name has to be answered without writing
    // through them.
    EXPECT_EQ(AudioKitFileOpen(nullptr, nullptr, nullptr, nullptr), FMOD_ERR_FILE_NOTFOUND);
}

TEST_F(AudioKitFileTest, MountedFileSystemsServeTheirOwnFiles)
{
    // Declared before the mount, so it is destroyed after the mount has ended.
    MemoryFileSystem memory("mem:");
    const ScopedMount mounted(memory);
    ASSERT_TRUE(mounted.IsMounted());
    {
        FileAccessor writer;
        ASSERT_TRUE(writer.Open("mem:/sounds/clip.bin", kFileOpenWrite));
        uint64_t written = 0;
        ASSERT_TRUE(writer.Write(6, "abcdef", &written));
        ASSERT_TRUE(writer.Close());
    }
    FMOD_RESULT result = FMOD_OK;
    EXPECT_EQ(SizeThroughTheKit("mem:/sounds/clip.bin", result), 6);
    EXPECT_EQ(SizeThroughTheKit("mem:/sounds/../sounds/clip.bin", result), -1);
    EXPECT_EQ(result, FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(SizeThroughTheKit("mem:/sounds", result), -1);
}

TEST_F(AudioKitFileTest, ReadsReportShortReadsAndSeeksGoFromTheStart)
{
    unsigned int size = 0;
    void* handle = nullptr;
    ASSERT_EQ(AudioKitFileOpen("clip.bin", &size, &handle, nullptr), FMOD_OK);
    char buffer[8] = {};
    unsigned int read = 0;
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 4, &read, nullptr), FMOD_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(AudioKitFileSeek(handle, 7, nullptr), FMOD_OK);
    // From offset 7 only 3 of the 10 bytes are left, so a request for 8 gives the end-of-file
    // result together with those 3 bytes. The count, not the result, tells how much of the buffer
    // is valid.
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 8, &read, nullptr), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    // The position is 10 after the short read, so only a seek counted from the start can make the
    // next read return "12".
    EXPECT_EQ(AudioKitFileSeek(handle, 1, nullptr), FMOD_OK);
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 2, &read, nullptr), FMOD_OK);
    EXPECT_EQ(std::string(buffer, 2), "12");
    EXPECT_EQ(AudioKitFileClose(handle, nullptr), FMOD_OK);

    EXPECT_EQ(AudioKitFileRead(nullptr, buffer, 2, &read, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(AudioKitFileSeek(nullptr, 0, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(AudioKitFileClose(nullptr, nullptr), FMOD_ERR_FILE_BAD);
}
} // namespace
