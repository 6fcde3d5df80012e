#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ArchiveFiles.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Serialization/SerializationTestTypes.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

TEST(PersistentManager, InstanceIDsAndFileIDTables)
{
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    EXPECT_EQ(pm.GetInstanceIDFromPath("a.assets", 1), 2);
    EXPECT_EQ(pm.GetInstanceIDFromPath("a.assets", 7), 4);
    EXPECT_EQ(pm.GetInstanceIDFromPath("a.assets", 1), 2);
    int stream;
    int64_t pathID;
    ASSERT_TRUE(pm.InstanceIDToStreamAndPathID(4, stream, pathID));
    EXPECT_EQ(pathID, 7);

    // Preallocation maps without entries; a range past the int range is refused.
    InstanceIDRemapper& r = pm.GetRemapper();
    int32_t base = 0;
    ASSERT_TRUE(r.Preallocate(5, 10, base));
    EXPECT_EQ(r.GetOrCreate(5, 3), base + 6);
    ASSERT_TRUE(r.Lookup(base + 6, stream, pathID));
    EXPECT_EQ(stream, 5);
    EXPECT_EQ(pathID, 3);
    r.ClearPreallocation();
    EXPECT_FALSE(r.Lookup(base + 6, stream, pathID));
    EXPECT_FALSE(r.Preallocate(6, int64_t(1) << 40, base));
    EXPECT_FALSE(r.Preallocate(6, 0x7FFFFFF0, base));
    // Path IDs near the int64 maximum come from hostile files: refused before any arithmetic.
    EXPECT_FALSE(r.Preallocate(6, INT64_MAX, base));
    EXPECT_FALSE(r.Preallocate(6, INT64_MAX / 2 + 1, base));

    // Path remaps keep the first target.
    pm.SetPathRemap("x", "first");
    pm.SetPathRemap("X", "second");
}

TEST(PersistentManager, ReferencesAcrossFilesWriteAndReadBack)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // The files refer to each other by absolute path: they live in the data folder.
    const ScopedPlatformBundlePath bundle(folder.Path().c_str());
    const std::string a = folder.Path("a.assets"), b = folder.Path("b.assets");
    {
        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        const int sa = pm.InsertPathName(a.c_str(), true), sb = pm.InsertPathName(b.c_str(), true);
        // Live objects 1000 (in a at 1), 1002 (in a at 2), 1004 (in b at 5).
        ASSERT_TRUE(pm.BindForWrite(1000, sa, 1));
        ASSERT_TRUE(pm.BindForWrite(1002, sa, 2));
        ASSERT_TRUE(pm.BindForWrite(1004, sb, 5));
        SerializedFileWriter wa, wb;
        EXPECT_EQ(AddExternalStream(wa, pm, sa, sb), 1);
        pm.SetActiveStream(sa);
        TestSample s1 = MakeFilledSample(1), s2 = MakeFilledSample(2);
        s1.ref.id = 1002;
        s1.refs = {TestRef{1004}, TestRef{0}, TestRef{1000}, TestRef{777}};
        ASSERT_TRUE(wa.AddObject(1, kTestClassID, s1, "TestSample"));
        ASSERT_TRUE(wa.AddObject(2, kTestClassID, s2, "TestSample"));
        pm.SetActiveStream(sb);
        AddExternalStream(wb, pm, sb, sb);
        TestSample s5 = MakeFilledSample(5);
        ASSERT_TRUE(wb.AddObject(5, kTestClassID, s5, "TestSample"));
        pm.SetActiveStream(-1);
        ASSERT_TRUE(wa.WriteToFile(a.c_str()));
        ASSERT_TRUE(wb.WriteToFile(b.c_str()));
    }
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    const int sa = pm.InsertPathName(a.c_str(), true);
    SerializedFile* fa = pm.GetSerializedFile(a.c_str());
    ASSERT_NE(fa, nullptr);
    ASSERT_EQ(fa->GetExternals().size(), 1u);
    EXPECT_EQ(fa->GetExternals()[0].path, b.c_str());
    pm.SetActiveStream(sa);
    TestSample back;
    TestTarget<TestSample> target(back, "TestSample");
    ASSERT_TRUE(fa->ReadObject(1, target, 0));
    pm.SetActiveStream(-1);
    // Fresh IDs: a/2 first (m_Ref), then b/5, then a/1; the unknown 777 wrote (0, 0) and reads 0.
    EXPECT_EQ(back.ref.id, pm.GetInstanceIDFromPath(a.c_str(), 2));
    ASSERT_EQ(back.refs.size(), 4u);
    EXPECT_EQ(back.refs[0].id, pm.GetInstanceIDFromPath(b.c_str(), 5));
    EXPECT_EQ(back.refs[1].id, 0);
    EXPECT_EQ(back.refs[2].id, pm.GetInstanceIDFromPath(a.c_str(), 1));
    EXPECT_EQ(back.refs[3].id, 0);
    EXPECT_EQ(back.ref.id, 2);

    // A file ID beyond the externals reads as 0.
    pm.SetActiveStream(sa);
    EXPECT_EQ(pm.FileAndPathIDToInstanceID(2, 5), 0);
    pm.SetActiveStream(-1);

    ConsoleCapture console;
    EXPECT_FALSE(pm.LoadExternalStream(a.c_str(), a.c_str(), 0));
    EXPECT_EQ(pm.UnloadUnusedStreams(), 1);
    const std::string log = console.Text();
    EXPECT_NE(log.find("Tryng to load a stream which is already loaded."), std::string::npos);
    EXPECT_NE(log.find("Unloading 1 Unused Serialized files (Serialized files now loaded: 0)\n"), std::string::npos);
    EXPECT_TRUE(pm.LoadExternalStream(b.c_str(), b.c_str(), 0));
    EXPECT_TRUE(pm.IsStreamLoaded(b.c_str()));
    console.Clear();
    EXPECT_EQ(pm.UnloadUnusedStreams(), 0);
    EXPECT_TRUE(pm.IsStreamOpen(b.c_str()));
}

// A plain file (not from a bundle) whose externals leave the data, persistent and cache folders:
// they are never opened, the references read as null and each is logged.
TEST(PersistentManager, ExternalsOutsideTheMountedFoldersAreRefusedForEveryFile)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const ScopedPlatformBundlePath bundle(folder.Path().c_str());
    const std::string a = folder.Path("a.assets"), inside = folder.Path("inside.assets");
    const std::string escape = folder.Path("../escape.assets");
    const std::vector<std::string> externals = {"/proc/self/mem", "../../../../etc/passwd", "/etc/passwd", escape,
                                                inside};
    {
        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        const int sa = pm.InsertPathName(a.c_str(), true);
        SerializedFileWriter writer;
        TestSample sample = MakeFilledSample(1);
        sample.refs.clear();
        for (size_t i = 0; i < externals.size(); ++i)
        {
            const int g = pm.InsertPathName(externals[i].c_str(), true);
            EXPECT_EQ(AddExternalStream(writer, pm, sa, g), static_cast<int>(i + 1));
            ASSERT_TRUE(pm.BindForWrite(2000 + 2 * static_cast<int32_t>(i), g, 1));
            sample.refs.push_back(TestRef{2000 + 2 * static_cast<int32_t>(i)});
        }
        sample.ref.id = 0;
        pm.SetActiveStream(sa);
        ASSERT_TRUE(writer.AddObject(1, kTestClassID, sample, "TestSample"));
        pm.SetActiveStream(-1);
        ASSERT_TRUE(writer.WriteToFile(a.c_str()));
    }
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    const int sa = pm.InsertPathName(a.c_str(), true);
    ConsoleCapture console;
    SerializedFile* file = pm.GetSerializedFile(a.c_str());
    const std::string log = console.Text();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetExternals().size(), externals.size());
    pm.SetActiveStream(sa);
    TestSample back;
    TestTarget<TestSample> target(back, "TestSample");
    ASSERT_TRUE(file->ReadObject(1, target, 0));
    pm.SetActiveStream(-1);
    ASSERT_EQ(back.refs.size(), externals.size());
    for (size_t i = 0; i + 1 < externals.size(); ++i)
    {
        EXPECT_EQ(back.refs[i].id, 0) << externals[i];
        EXPECT_NE(log.find("refers to '" + externals[i] + "', which lies outside"), std::string::npos)
            << externals[i] << ": " << log;
        EXPECT_FALSE(pm.IsStreamOpen(externals[i].c_str())) << externals[i];
    }
    // A file in the data folder is a valid external.
    EXPECT_NE(back.refs.back().id, 0);
    EXPECT_EQ(log.find("'" + inside + "', which lies outside"), std::string::npos);
}

// Writes a file at `path` holding one TestInner (path ID 1) that names `externals` in order.
void WriteFileNamingExternals(const std::string& path, const std::vector<const char*>& externals)
{
    SerializedFileWriter writer;
    for (const char* e : externals)
    {
        FileIdentifier id;
        id.path = e;
        writer.AddExternal(id);
    }
    TestInner inner;
    ASSERT_TRUE(writer.AddObject(1, kTestClassID, inner, "TestInner", 0));
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
}

TEST(PersistentManager, FilesLoadedFromBundlesNameOnlyArchiveBuiltinAndDataFiles)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Path("bundle.assets");
    const std::vector<const char*> externals = {
        "archive:/CAB-1/CAB-1.resource",   "sharedassets0.assets", "/etc/passwd",   "../../secret.assets",
        "Library/tarvo default resources", "sub/../x.assets",      "sub/ok.assets", "archive:/../x"};
    const bool allowed[] = {true, true, false, false, true, false, true, false};
    WriteFileNamingExternals(path, externals);

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    ConsoleCapture console;
    ASSERT_TRUE(pm.LoadExternalStream("archive:/CAB-1/bundle.assets", path.c_str(), 0));
    const std::string log = console.Text();
    EXPECT_NE(log.find("refers to '/etc/passwd', which a bundle may not name"), std::string::npos) << log;
    pm.SetActiveStream(pm.InsertPathName("archive:/CAB-1/bundle.assets", false));
    for (size_t i = 0; i < externals.size(); ++i)
        EXPECT_EQ(pm.FileAndPathIDToInstanceID(static_cast<int32_t>(i + 1), 7) != 0, allowed[i]) << externals[i];
    pm.SetActiveStream(-1);
    // A refused path never became a stream.
    EXPECT_EQ(pm.InsertPathName("/etc/passwd", false), -1);
}

// Names that lead out of the data folder once the home folder or a symbolic link in the data
// folder is followed are refused, for bundles and plain files alike.
TEST(PersistentManager, HomeFolderNamesAndLinksOutOfTheDataFolderAreRefused)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const ScopedCurrentDirectory data(folder.Path().c_str());
    const ScopedPlatformBundlePath bundle(folder.Path().c_str());
    ASSERT_EQ(0, symlink("/", folder.Path("lnk").c_str()));
    ASSERT_EQ(0, symlink(folder.Path().c_str(), folder.Path("self").c_str()));
    const std::vector<const char*> externals = {"~/.ssh/id_rsa", "~", "lnk/etc/passwd", "lnk", "sub/ok.assets",
                                                "self/ok.assets"};
    const bool allowed[] = {false, false, false, false, true, true};
    const std::string path = folder.Path("file.assets");
    WriteFileNamingExternals(path, externals);

    for (const bool fromBundle : {true, false})
    {
        SCOPED_TRACE(fromBundle ? "bundle" : "plain file");
        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        ConsoleCapture console;
        const char* name = fromBundle ? "archive:/CAB-2/file.assets" : path.c_str();
        if (fromBundle)
            ASSERT_TRUE(pm.LoadExternalStream(name, path.c_str(), 0));
        else
            ASSERT_NE(pm.GetSerializedFile(name), nullptr);
        pm.SetActiveStream(pm.InsertPathName(name, false));
        for (size_t i = 0; i < externals.size(); ++i)
            EXPECT_EQ(pm.FileAndPathIDToInstanceID(static_cast<int32_t>(i + 1), 7) != 0, allowed[i])
                << externals[i] << "\n"
                << console.Text();
        pm.SetActiveStream(-1);
    }
}

TEST(PersistentManager, ResourceImagesNextToTheFileAreAttached)
{
    // Wherever the file system finds the file: a plain folder, a mounted handler ("mem:") or a
    // mounted archive.
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const ScopedMemoryFileSystem memoryFiles;
    SerializedFileWriter writer;
    TestInner inner;
    ASSERT_TRUE(writer.AddObject(1, kTestClassID, inner, "TestInner", 0));
    LabelVector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToBuffer(bytes));
    const std::string image = "image bytes";
    WriteArchiveFile(folder.Path("archive"), {{"level0", std::vector<uint8_t>(bytes.begin(), bytes.end())},
                                              {"level0.resG", std::vector<uint8_t>(image.begin(), image.end())}});
    const ScopedMountedArchive archive(folder.Path("archive"), "CAB-images/");
    ASSERT_TRUE(archive.Mounted());
    for (const std::string& path :
         {folder.Path("level0"), std::string("mem:/resource-image-level0"), std::string("archive:/CAB-images/level0")})
    {
        SCOPED_TRACE(path);
        const bool inArchive = path.rfind("archive:", 0) == 0, inMemory = path.rfind("mem:", 0) == 0;
        if (!inArchive)
        {
            ASSERT_TRUE(WriteBufferToFile(bytes.data(), bytes.size(), path.c_str()));
            ASSERT_TRUE(WriteBufferToFile(image.data(), image.size(), (path + ".resG").c_str()));
        }
        {
            PathNamePersistentManager pm;
            const ScopedPersistentManager installed(pm);
            SerializedFile* file = pm.GetSerializedFile(path.c_str());
            ASSERT_NE(file, nullptr);
            ASSERT_NE(file->GetResourceImage(0), nullptr);
            EXPECT_EQ(std::string(file->GetResourceImage(0)->data.begin(), file->GetResourceImage(0)->data.end()),
                      image);
            EXPECT_EQ(file->GetResourceImage(1), nullptr);
            EXPECT_EQ(file->GetResourceImage(2), nullptr);
        }
        if (inMemory)
            for (const std::string& made : {path, path + ".resG"})
                DeleteExistingPath(made.c_str(), false);
    }
}

TEST(PersistentManager, LoadErrorMessages)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string tooNew = folder.Path("new.assets");
    LabelVector<uint8_t> bytes = MakeFile(false, true, 1);
    SetBE32(bytes, 8, 18);
    FILE* f = fopen(tooNew.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    PathNamePersistentManager pm;
    {
        ConsoleCapture console;
        EXPECT_EQ(pm.GetSerializedFile(tooNew.c_str()), nullptr);
    }
    EXPECT_EQ(std::string(pm.GetLoadErrorMessage(tooNew.c_str()).c_str()),
              "Failed to load '" + tooNew +
                  "' because its serialized file version is higher than what this version of Tarvo supports.");
}

static uint32_t RefusedFileWord(const LabelVector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}

// A file refused whole names why, in the load-error message and once in the log when it is first
// opened (asking again logs nothing more); a missing file is only reported when asked.
TEST(PersistentManager, AFileRefusedWholeNamesWhyOnce)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const LabelVector<uint8_t> good = MakeFile(false, true, 1);
    struct Case
    {
        const char* what;
        void (*mutate)(LabelVector<uint8_t>&);
        const char* reason;
    } cases[] = {
        {"short", [](LabelVector<uint8_t>& b) { b.resize(5); },
         "it is missing or shorter than a serialized file's header"},
        {"metadata past the end", [](LabelVector<uint8_t>& b) { SetBE32(b, 0, 0x7FFFFFF0); },
         "its metadata ends past the file's end"},
        {"file size past the end", [](LabelVector<uint8_t>& b) { SetBE32(b, 4, RefusedFileWord(b, 4) + 1); },
         "its header promises more bytes than the file holds"},
        {"byte order 2", [](LabelVector<uint8_t>& b) { b[16] = 2; }, "its byte order mark is neither 0 nor 1"},
        {"metadata one byte short", [](LabelVector<uint8_t>& b) { SetBE32(b, 0, RefusedFileWord(b, 0) - 1); },
         "its list of external files is damaged"},
    };
    PathNamePersistentManager pm;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Path(std::string(c.what) + ".assets");
        LabelVector<uint8_t> bytes = good;
        c.mutate(bytes);
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        const std::string message = "Failed to load '" + path + "' because " + c.reason + ".";
        ConsoleCapture console;
        EXPECT_EQ(pm.GetSerializedFile(path.c_str()), nullptr);
        EXPECT_EQ(pm.GetSerializedFile(path.c_str()), nullptr);
        pm.LogLoadErrorOnce(path.c_str());
        EXPECT_EQ(console.Count(message), 1u) << console.Text();
        EXPECT_EQ(std::string(pm.GetLoadErrorMessage(path.c_str()).c_str()), message);
    }
    const std::string missing = folder.Path("missing.assets");
    ConsoleCapture console;
    EXPECT_EQ(pm.GetSerializedFile(missing.c_str()), nullptr);
    EXPECT_EQ(console.Text(), "");
    pm.LogLoadErrorOnce(missing.c_str());
    EXPECT_TRUE(console.Contains("Failed to load '" + missing +
                                 "' because it is missing or shorter than a serialized file's header."))
        << console.Text();
}

TEST(PersistentManager, LoadingAMissingFileCompletelyAnswersFailure)
{
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    ConsoleCapture console;
    LabelVector<int32_t> ids;
    const bool loaded = pm.LoadFileCompletely("/nonexistent-tarvo/missing.assets", false, &ids);
    const bool loadedAndIntegrated = pm.LoadFileCompletely("/nonexistent-tarvo/missing.assets");
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(loadedAndIntegrated);
    EXPECT_TRUE(ids.empty());
}
