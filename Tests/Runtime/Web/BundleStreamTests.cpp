// A web response that is an asset-bundle archive feeds a streamed bundle record: the request is
// done only once the web-requests step has finished the record, and a bundle that fails reports its
// text with the URL.
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/DownloadCache.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/StreamedBundleRequest.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Web/ConnectionWWW.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"
#include "Tests/Runtime/Assets/AssetBundleTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace bundletest;

namespace
{
const bool g_BundlesListedForWeb = AddSuiteClassList(&RegisterClass_AssetBundle);

class WebBundleStreamTest : public TemporaryFolderTest
{
  protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        ASSERT_TRUE(g_BundlesListedForWeb);
        m_Home = std::make_unique<ScopedPlatformApplicationHome>(m_Folder.c_str());
        const std::string path = Path("props.bundle").c_str();
        WriteArchiveFile(path, {{BundleRecipe().nodeName, MakeBundleFileBytes(BundleRecipe())}});
        m_Archive = ReadWholeFile(path);
    }
    void TearDown() override
    {
        CleanupStreamedBundleRequests();
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        ReleasePreloadManager();
        ReleaseCachingManager();
        m_Home.reset();
        EXPECT_EQ(GetLiveWWWCount(), 0);
    }
    static bool WaitTransfer(WWW* www)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!www->IsDownloadingDone())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Whether the request's record made its bundle; the bundle is unloaded and the request released.
    static bool ReleaseAndUnload(WWW* www)
    {
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        AssetBundle* bundle = www->GetStreamRecord() != nullptr ? GetStreamedBundle(www->GetStreamRecord()) : nullptr;
        const bool loaded = bundle != nullptr;
        if (bundle != nullptr)
            bundle->Unload(true);
        www->Release();
        return loaded;
    }

    // The download cache's folder of a URL at a version.
    static std::string EntryFolder(const std::string& url, uint64_t version)
    {
        uint8_t hash[16] = {};
        for (int i = 0; i < 8; ++i)
            hash[i] = static_cast<uint8_t>(version >> (8 * i));
        const core::string key = GetCacheEntryFolderName(url.c_str(), hash);
        return std::string(GetCachingManager().GetCurrentCache().GetFullPath(key.c_str(), false).c_str());
    }

    // The archive's blocks; none when it does not open.
    static std::vector<StorageBlock> BlocksOf(const std::string& path)
    {
        std::vector<StorageBlock> blocks;
        ArchiveStorageReader* reader = TARVO_NEW(ArchiveStorageReader, kMemFile)();
        if (reader->OpenArchive(path.c_str(), 0) == kArchiveReadOk)
        {
            for (const StorageBlock& block : reader->GetBlocksInfo().blocks)
                blocks.push_back(block);
            reader->ReleaseFile();
        }
        reader->Release(kMemFile);
        return blocks;
    }

    PathNamePersistentManager m_PM;
    ScopedPersistentManager m_Installed{m_PM};
    std::unique_ptr<ScopedPlatformApplicationHome> m_Home;
    Bytes m_Archive;
};

TEST_F(WebBundleStreamTest, AnArchiveResponseIsDoneOnceTheStepFinishedItsRecord)
{
    const std::string body(m_Archive.begin(), m_Archive.end());
    LoopbackServer server([&](const LoopbackRequest&) { return HttpResponse(200, "OK", body); });
    WWW* www = WWW::Create(server.URL("/props.bundle").c_str(), nullptr, -1, WWWHeaders(), false, 0, 0, 0);
    ASSERT_TRUE(WaitTransfer(www));
    ASSERT_NE(www->GetStreamRecord(), nullptr) << "the first bytes are an archive signature";
    EXPECT_FALSE(www->IsDone()) << "the player loop has not finished the record yet";
    UpdateStreamedBundleRequests();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(www->GetError(), nullptr);
    EXPECT_TRUE(StreamedBundleRequestHasBundle(www->GetStreamRecord()));
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    if (AssetBundle* bundle = GetStreamedBundle(www->GetStreamRecord()))
        bundle->Unload(true);
    www->Release();

    ConsoleCapture quiet;
    // The same archive expected with another CRC: the record fails.
    WWW* bad = WWW::Create(server.URL("/bad").c_str(), nullptr, -1, WWWHeaders(), false, 0, 0, 0xdeadbeef);
    ASSERT_TRUE(WaitTransfer(bad));
    UpdateStreamedBundleRequests();
    EXPECT_TRUE(bad->IsDone());
    ASSERT_NE(bad->GetError(), nullptr);
    const std::string error = bad->GetError();
    EXPECT_NE(error.find("CRC Mismatch"), std::string::npos) << error;
    EXPECT_NE(error.find(" URL: " + server.URL("/bad")), std::string::npos) << error;
    bad->Release();

    WWW* plain = WWW::Create(server.URL("/bad").c_str(), nullptr, -1, WWWHeaders(), false, 0, 0, 0);
    plain->Release(); // released while running: cancelled, freed once the worker lets go
}

TEST_F(WebBundleStreamTest, ACacheHitIsServedWithoutFetchingTheBodyAgain)
{
    const std::string body(m_Archive.begin(), m_Archive.end());
    LoopbackServer server([&](const LoopbackRequest&) { return HttpResponse(200, "OK", body); });
    auto load = [&](uint64_t version)
    {
        WWW* www = WWW::Create(server.URL("/props.bundle").c_str(), nullptr, -1, WWWHeaders(), true, version, 0, 0);
        EXPECT_TRUE(WaitTransfer(www));
        UpdateStreamedBundleRequests();
        EXPECT_TRUE(www->IsDone());
        EXPECT_EQ(www->GetError(), nullptr);
        return ReleaseAndUnload(www);
    };
    ASSERT_TRUE(load(1));
    ASSERT_EQ(server.Requests().size(), 1u);
    {
        ConsoleCapture console;
        ASSERT_TRUE(load(1));
        EXPECT_NE(console.Text().find("without converting the download"), std::string::npos) << console.Text();
    }
    EXPECT_EQ(server.Requests().size(), 1u) << "the cache's copy needs no request";
    ASSERT_TRUE(load(2)) << "another version is fetched";
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(WebBundleStreamTest, ACacheEntryThatGoesBeforeItOpensIsDownloadedAgain)
{
    const std::string body(m_Archive.begin(), m_Archive.end());
    LoopbackServer server([&](const LoopbackRequest&) { return HttpResponse(200, "OK", body); });
    const std::string url = server.URL("/props.bundle");
    // The cache's copy is found when the request is made, and removed before the step opens it; the
    // request is then polled, or waited for.
    const auto load = [&](bool removeFolder, bool block)
    {
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders(), true, 1, 0, 0);
        if (removeFolder)
        {
            std::error_code ignored;
            std::filesystem::remove_all(EntryFolder(url, 1), ignored);
        }
        if (block)
            www->BlockUntilDone();
        else
        {
            UpdateStreamedBundleRequests();
            EXPECT_FALSE(www->IsDone()) << "fetching the bundle";
            EXPECT_EQ(www->GetError(), nullptr);
            EXPECT_TRUE(WaitTransfer(www));
            UpdateStreamedBundleRequests();
        }
        EXPECT_TRUE(www->IsDone());
        EXPECT_EQ(www->GetError() != nullptr ? std::string(www->GetError()) : std::string(), "");
        return ReleaseAndUnload(www);
    };
    ASSERT_TRUE(load(false, false));
    ASSERT_EQ(server.Requests().size(), 1u);
    ConsoleCapture console;
    for (const bool block : {false, true})
    {
        const size_t requests = server.Requests().size();
        EXPECT_TRUE(load(true, block)) << "blocked " << block;
        EXPECT_EQ(server.Requests().size(), requests + 1) << "blocked " << block;
        EXPECT_TRUE(PathExists((EntryFolder(url, 1) + "/__data").c_str())) << "cached again";
    }

    // Cancelled, the request downloads nothing: it fails, saying what went.
    const size_t requests = server.Requests().size();
    WWW* cancelled = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders(), true, 1, 0, 0);
    cancelled->Cancel();
    std::error_code ignored;
    std::filesystem::remove_all(EntryFolder(url, 1), ignored);
    UpdateStreamedBundleRequests();
    EXPECT_TRUE(cancelled->IsDone());
    ASSERT_NE(cancelled->GetError(), nullptr);
    EXPECT_NE(std::string(cancelled->GetError()).find("is no longer in the cache"), std::string::npos)
        << cancelled->GetError();
    EXPECT_FALSE(ReleaseAndUnload(cancelled));
    EXPECT_EQ(server.Requests().size(), requests);
}

// A request that finds no copy when made and downloads the bundle, whose first bytes find a copy
// another request committed meanwhile, is served by that copy; when the copy goes before the step
// opens it, the request converts the bytes it downloaded (no second fetch) and caches them again.
// Polled or waited for; cancelled, it fails saying what went.
TEST_F(WebBundleStreamTest, ACopyCommittedWhileDownloadingThatGoesBeforeItOpensIsConvertedFromTheDownload)
{
    const std::string body(m_Archive.begin(), m_Archive.end());
    std::atomic<bool> answer{true};
    LoopbackServer server(
        [&](const LoopbackRequest&)
        {
            while (!answer.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return HttpResponse(200, "OK", body);
        });
    const std::string url = server.URL("/props.bundle");
    const auto make = [&]
    {
        WWW* first = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders(), true, 1, 0, 0);
        EXPECT_TRUE(WaitTransfer(first));
        UpdateStreamedBundleRequests();
        EXPECT_TRUE(ReleaseAndUnload(first));
    };
    make();
    const std::string folder = EntryFolder(url, 1);
    const std::string aside = m_Folder.c_str() + std::string("/committed-elsewhere");
    ASSERT_TRUE(PathExists((folder + "/__data").c_str()));
    enum End
    {
        kPolled,
        kBlocked,
        kCancelled,
    };
    for (const End end : {kPolled, kBlocked, kCancelled})
    {
        SCOPED_TRACE(end == kPolled ? "polled" : end == kBlocked ? "blocked" : "cancelled");
        std::error_code ignored;
        std::filesystem::remove_all(aside, ignored);
        std::filesystem::rename(folder, aside);
        const size_t requests = server.Requests().size();
        answer = false;
        ConsoleCapture console; // before the transport logs
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders(), true, 1, 0, 0);
        // Committed by another request while this one waits for its answer.
        std::filesystem::rename(aside, folder);
        answer = true;
        ASSERT_TRUE(WaitTransfer(www));
        EXPECT_NE(console.Text().find("without converting the download"), std::string::npos) << console.Text();
        std::filesystem::remove_all(folder, ignored);
        if (end == kCancelled)
            www->Cancel();
        if (end == kBlocked)
            www->BlockUntilDone();
        else
        {
            UpdateStreamedBundleRequests();
            if (end == kPolled)
            {
                EXPECT_FALSE(www->IsDone()) << "converting the download";
                EXPECT_EQ(www->GetError(), nullptr);
                UpdateStreamedBundleRequests();
            }
        }
        EXPECT_TRUE(www->IsDone());
        EXPECT_EQ(server.Requests().size(), requests + 1) << "the bundle was fetched once";
        if (end == kCancelled)
        {
            ASSERT_NE(www->GetError(), nullptr);
            EXPECT_NE(std::string(www->GetError()).find("is no longer in the cache"), std::string::npos)
                << www->GetError();
            EXPECT_FALSE(ReleaseAndUnload(www));
            continue;
        }
        EXPECT_EQ(www->GetError() != nullptr ? std::string(www->GetError()) : std::string(), "");
        EXPECT_TRUE(ReleaseAndUnload(www));
        EXPECT_TRUE(PathExists((folder + "/__data").c_str())) << "cached again";
    }
}

// The same against the download's last pieces: the copy found by the first bytes is removed after a
// varying number of spins while the rest arrive, and the step and the request are then polled
// without pause (the restart meets the transport's end of the record). Every request ends with its
// bundle, fetched once.
TEST_F(WebBundleStreamTest, CopiesGoingWhileTheirDownloadsEndLeaveEveryRequestItsBundle)
{
    const std::string response = HttpResponse(200, "OK", std::string(m_Archive.begin(), m_Archive.end()));
    std::atomic<bool> answer{true};
    std::atomic<int> pause{0};
    LoopbackServer server(
        [&](const LoopbackRequest&, const std::function<bool(const std::string&)>& send)
        {
            while (!answer.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const size_t piece = response.size() / 4 + 1;
            for (size_t at = 0; at < response.size(); at += piece)
            {
                if (!send(response.substr(at, piece)))
                    return;
                std::this_thread::sleep_for(std::chrono::microseconds(pause.load()));
            }
        });
    const std::string url = server.URL("/props.bundle");
    const std::string folder = EntryFolder(url, 1);
    const std::string aside = m_Folder.c_str() + std::string("/committed-elsewhere");
    for (int round = 0; round < 24; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        if (!PathExists((folder + "/__data").c_str()))
        {
            WWW* first = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders(), true, 1, 0, 0);
            first->BlockUntilDone();
            ASSERT_TRUE(ReleaseAndUnload(first));
        }
        std::error_code ignored;
        std::filesystem::remove_all(aside, ignored);
        std::filesystem::rename(folder, aside);
        pause = (round % 4) * 200;
        const size_t requests = server.Requests().size();
        answer = false;
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders(), true, 1, 0, 0);
        std::filesystem::rename(aside, folder);
        answer = true;
        // Removed once the first bytes made the record, before the step can open the copy.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (www->GetStreamRecord() == nullptr && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        for (int spin = 0; spin < (round % 6) * 50; ++spin)
            std::this_thread::yield();
        std::filesystem::remove_all(folder, ignored);
        while (!www->IsDone() && std::chrono::steady_clock::now() < end)
            UpdateStreamedBundleRequests();
        ASSERT_TRUE(www->IsDone());
        EXPECT_EQ(www->GetError() != nullptr ? std::string(www->GetError()) : std::string(), "");
        EXPECT_TRUE(ReleaseAndUnload(www));
        EXPECT_EQ(server.Requests().size(), requests + 1) << "the bundle was fetched once";
    }
}

// The download a cached request makes of an LZMA bundle from a file URL: converted into the cache
// as LZ4 blocks, its folder committed and opened as it is when asked again; a CRC that does not
// match, or a download cut inside a block, fails once with its text and leaves no folder in the
// cache.
TEST_F(WebBundleStreamTest, ACachedFileDownloadOfAnLzmaBundleIsKeptAsLz4)
{
    const std::string path = Path("lzma.bundle").c_str();
    const Bytes file = MakeBundleFileBytes(BundleRecipe());
    WriteArchiveFile(path, {{BundleRecipe().nodeName, file}}, kNodeFlagSerializedFile, true, kCompressionLzma);
    const Bytes lzma = ReadWholeFile(path);
    const std::vector<StorageBlock> blocks = BlocksOf(path);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].flags, kCompressionLzma);
    const std::string cut = Path("cut.bundle").c_str();
    {
        // Past the header and block info, halfway into the block's data.
        const size_t kept = lzma.size() - blocks[0].compressedSize / 2;
        FILE* f = fopen(cut.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(lzma.data(), 1, kept, f), kept);
        fclose(f);
    }
    auto download = [&](const std::string& from, uint64_t version, uint32_t crc, std::string* error)
    {
        WWW* www = WWW::Create(("file://" + from).c_str(), nullptr, -1, WWWHeaders(), true, version, 0, crc);
        EXPECT_TRUE(WaitTransfer(www));
        UpdateStreamedBundleRequests();
        EXPECT_TRUE(www->IsDone());
        if (www->GetError() != nullptr)
            *error = www->GetError();
        return ReleaseAndUnload(www);
    };

    std::string error;
    ASSERT_TRUE(download(path, 1, Crc32Of({file}), &error)) << error;
    const std::string folder = EntryFolder("file://" + path, 1);
    EXPECT_TRUE(PathExists((folder + "/__info").c_str()));
    EXPECT_FALSE(PathExists((folder + "/__lock").c_str()));
    const std::vector<StorageBlock> cached = BlocksOf(folder + "/__data");
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0].flags, kCompressionLz4) << "recompressed into LZ4 chunks";

    // Asked again for the same version: the cache's folder is opened as it is.
    struct stat before = {};
    ASSERT_EQ(stat((folder + "/__data").c_str(), &before), 0);
    {
        ConsoleCapture console;
        ASSERT_TRUE(download(path, 1, Crc32Of({file}), &error)) << error;
        EXPECT_NE(console.Text().find("' is loaded from the cache '" + folder + "' without converting the download"),
                  std::string::npos)
            << console.Text();
    }
    struct stat after = {};
    ASSERT_EQ(stat((folder + "/__data").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not written again";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    {
        // The cache's copy is checked against the CRC asked for, and stays when it does not match.
        ConsoleCapture console;
        error.clear();
        EXPECT_FALSE(download(path, 1, 0xdeadbeef, &error));
        EXPECT_NE(error.find("CRC Mismatch. Provided deadbeef"), std::string::npos) << error;
        EXPECT_TRUE(PathExists((folder + "/__data").c_str()));
    }

    struct Case
    {
        const char* name;
        std::string from;
        uint32_t crc;
        const char* text;
    } cases[] = {
        {"crc mismatch", path, 0xdeadbeef, "CRC Mismatch. Provided deadbeef"},
        {"cut inside a block", cut, 0, "Failed to decompress data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        error.clear();
        EXPECT_FALSE(download(c.from, 2, c.crc, &error));
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
        EXPECT_FALSE(PathExists(EntryFolder("file://" + c.from, 2).c_str())) << "nothing committed";
        const std::string staging = GetCachePath("Temp", false).c_str();
        EXPECT_TRUE(staging.empty() || GetDirectorySize(staging.c_str()) == 0) << "the staging folder is gone";
        size_t errors = 0;
        for (size_t at = console.Text().find(c.text); at != std::string::npos; at = console.Text().find(c.text, at + 1))
            ++errors;
        EXPECT_LE(errors, 1u) << console.Text();
    }
}
} // namespace
