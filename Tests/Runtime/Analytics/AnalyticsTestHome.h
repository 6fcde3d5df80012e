/*
 * Supplies the helpers and the base fixture on which the analytics tests stand. SetUp empties a
 * private folder and points the platform at it, and a test then calls Handler() to get the service
 * running there. TearDown goes backwards, with the handler first, then the home path, then the
 * folder, because a worker still running could write into a folder that is being removed. A
 * derived fixture that overrides SetUp or TearDown has to call the base version itself.
 */
#pragma once
// Analytics tests: files read and written byte for byte beside the engine's own file layer, and a
// fixture that gives each test a fresh application home with the "Analytics" handler made over it.
#include "Runtime/Analytics/CloudServiceEvent.h"
#include "Runtime/Analytics/CloudServiceHandler.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/FileSystem/PlatformPaths.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string Text(const core::string& s)
{
    // Passing the size keeps text that follows a zero byte.
    return std::string(s.c_str(), s.size());
}

inline std::string EventJson(TarvoEngine::CloudWebService::CloudServiceEvent& event, uint32_t version = 0,
                             const char* prefix = nullptr)
{
    core::string out;
    event.ToJson(out, version, prefix);
    return Text(out);
}

// Makes `folder` undeletable for this process, root included; false when the system refuses.
inline bool MakeUndeletable(const std::filesystem::path& folder, bool undeletable)
{
    bool ok = true;
    // Root is not held back by permission bits, so for root the folder gets the immutable
    // attribute as well.
    if (geteuid() == 0)
    {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        int attributes = 0;
        // The attributes are read first so that the others on the folder survive the change. The
        // chained conditions keep ioctl away from a descriptor that failed to open.
        ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0;
        attributes = undeletable ? (attributes | FS_IMMUTABLE_FL) : (attributes & ~FS_IMMUTABLE_FL);
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &attributes) == 0;
        if (fd >= 0)
            close(fd);
    }
    std::error_code error;
    using std::filesystem::perms;
    // For other users the missing owner write bit is what blocks removal. The error_code overload
    // matters for root: a folder just made immutable refuses a mode change, and the throwing form
    // would end the test.
    std::filesystem::permissions(folder, undeletable ? perms::owner_read | perms::owner_exec : perms::owner_all, error);
    return ok;
}

// The handler made by Handler() is released (and so shut down) at the end.
class AnalyticsHomeTest : public ::testing::Test
{
  protected:
    explicit AnalyticsHomeTest(const char* name)
        : m_Home(std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid())))
    {
    }
    void SetUp() override
    {
        std::filesystem::remove_all(m_Home);
        std::filesystem::create_directories(m_Home);
        SetPlatformApplicationHome(m_Home.c_str());
    }
    void TearDown() override
    {
        ReleaseHandler();
        SetPlatformApplicationHome("");
        // A test may have taken rights away from the home, and remove_all needs them back.
        std::filesystem::permissions(m_Home, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(m_Home);
    }
    // The lookup adds no reference, so the one Release in ReleaseHandler gives the handler up. A
    // second call without a Shutdown between them fails the expectation, because Initialize
    // succeeds once.
    TarvoEngine::CloudWebService::CloudServiceHandler& Handler(const char* project = "proj-1", int32_t flags = 0)
    {
        using namespace TarvoEngine::CloudWebService;
        m_Handler = CloudWebServicesManager::Get().GetOrCreateHandler(kCloudServiceAnalytics);
        EXPECT_TRUE(m_Handler->Initialize(core::string(project), flags));
        return *m_Handler;
    }
    void ReleaseHandler()
    {
        if (m_Handler != nullptr)
            m_Handler->Release();
        // Clearing the pointer makes a second call harmless, which happens when a derived TearDown
        // releases the handler before the base does.
        m_Handler = nullptr;
    }
    // Holds for the default project of Handler(); a test that passes another id has to build its
    // own path.
    std::filesystem::path ServiceFolder() const { return m_Home / "Documents" / "Tarvo" / "proj-1" / "Analytics"; }

    std::filesystem::path m_Home;
    TarvoEngine::CloudWebService::CloudServiceHandler* m_Handler = nullptr;
};
