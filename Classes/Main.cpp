// Program entry of the headless Linux player: the host's options, the engine's static start-up,
// then the host loop that drives the entry API in place of the platform's application loop.
#include "Classes/EngineEntry.h"
#include "Classes/Host/HostOptions.h"
#include "Classes/Host/LinuxHost.h"
#include "Classes/ShellWiring.h"
#include "Runtime/Core/Format/EngineVersion.h"
#include "Runtime/FileSystem/PlatformPaths.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    TarvoInitStartupTime();
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "tarvo-player: %s\n%s", error.c_str(), GetHostUsageText());
        return 2;
    }
    if (options.help)
    {
        std::fputs(GetHostUsageText(), stdout);
        return 0;
    }
    if (options.version)
    {
        std::printf("tarvo-player %s\n", kEngineVersionString);
        return 0;
    }
    // Before any thread exists, so that only the host's signalfd receives them.
    BlockHostSignals();
    TarvoRedirectConsoleWhenStdoutIsClosed();
    TarvoInitRuntime(static_cast<int>(options.engineArguments.size()), options.engineArguments.data());
    InstallLinuxShellServices();
    if (!options.dataFolder.empty())
    {
        // The Data folder becomes the engine's current folder: a relative bundle path would then
        // be resolved against itself.
        std::string bundle = options.dataFolder;
        char cwd[4096];
        if (bundle[0] != '/' && getcwd(cwd, sizeof cwd) != nullptr)
            bundle = std::string(cwd) + "/" + bundle;
        SetPlatformBundlePath(bundle.c_str());
    }
    std::signal(SIGPIPE, SIG_IGN);
    return RunLinuxHost(options);
}
