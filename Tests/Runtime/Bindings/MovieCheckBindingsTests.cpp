// The movie check's natives as scripts call them: a movie path from the scene that leaves the Data
// folder is refused with one error before anything is opened; movies a scene leaves open are closed
// when the player quits.
#include "Managed/PlayerCheck/MovieCheck.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>
#include <unistd.h>

namespace
{
using PlayerCheck::MoviePlayback;

class MovieCheckNatives : public QueryFixture
{
};

TEST_F(MovieCheckNatives, APathLeavingTheDataFolderIsRefusedBeforeAnythingOpens)
{
    const char* const refused[] = {"../movie.bundle", "a/../../movie.bundle", "..", "/etc/passwd",
                                   "~/movie.bundle",  "a\\..\\..\\movie",     ""};
    for (const char* name : refused)
    {
        ConsoleCapture console;
        EXPECT_EQ(MoviePlayback::Open(System::String::FromUtf8(name), 0, 0, nullptr), -1) << name;
        EXPECT_EQ(console.Count("MovieCheck: the movie path '" + std::string(name) + "' leaves the Data folder"), 1u)
            << name << ": " << console.Text();
        EXPECT_EQ(console.Count("cannot be opened"), 0u) << name << ": nothing is opened";
    }
    // A plain name is tried (and here found missing).
    ConsoleCapture console;
    EXPECT_EQ(MoviePlayback::Open(System::String::FromUtf8("missing.bundle"), 0, 0, nullptr), -1);
    EXPECT_EQ(console.Count("leaves the Data folder"), 0u) << console.Text();
    EXPECT_EQ(console.Count("cannot be opened"), 1u) << console.Text();
}

TEST_F(MovieCheckNatives, MoviesLeftOpenAreClosedWhenThePlayerQuits)
{
    // Any file opens (its contents are read later). The suite runs in several processes at once
    // (its collector shards), so the file is this process's own and the Data folder, made if
    // missing, is left in place for the others.
    const core::string data = GetDataPath();
    if (!IsDirectoryCreated(data.c_str()))
        CreateSingleDirectory(data.c_str());
    ASSERT_TRUE(IsDirectoryCreated(data.c_str())) << data.c_str();
    const std::string name = "left-open-" + std::to_string(getpid()) + ".bundle";
    const core::string file = data + "/" + name.c_str();
    ASSERT_TRUE(WriteBufferToFile("not a movie", 11, file.c_str())) << file.c_str();

    const auto open = [&name] { return MoviePlayback::Open(System::String::FromUtf8(name.c_str()), 0, 11, nullptr); };
    const int32_t first = open();
    ASSERT_GE(first, 0);
    EXPECT_EQ(open(), first + 1);
    GetGlobalCallbacks().playerQuit.Invoke();
    // Both were destroyed (a playback dropped undeleted is a leak the leak check reports) and nothing
    // is kept: a later close does nothing and handles start over.
    MoviePlayback::Close(first + 1);
    EXPECT_EQ(open(), 0);
    GetGlobalCallbacks().playerQuit.Invoke();
    EXPECT_EQ(open(), 0) << "registered again by the next open";
    MoviePlayback::Close(0);
    GetGlobalCallbacks().playerQuit.Invoke();

    DeleteExistingPath(file.c_str(), false);
}
} // namespace
