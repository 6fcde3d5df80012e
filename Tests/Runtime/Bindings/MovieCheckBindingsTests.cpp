// The movie check's natives as scripts call them: a movie path from the scene that leaves the Data
// folder is refused with one error before anything is opened.
#include "Managed/PlayerCheck/MovieCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>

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
} // namespace
