// A web response that is an asset-bundle archive feeds a streamed bundle record: the request is
// done only once the web-requests step has finished the record, and a bundle that fails reports its
// text with the URL.
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/DownloadCache.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/StreamedBundleRequest.h"
#include "Runtime/Web/ConnectionWWW.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"
#include "Tests/Runtime/Assets/AssetBundleTestSupport.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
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
} // namespace
