#include "Classes/PlayerMain.h"

#include "Classes/EngineEntry.h"
#include "Classes/Host/HostOptions.h"
#include "Classes/Host/LinuxHost.h"
#include "Classes/ShellWiring.h"
#include "Runtime/Core/Format/EngineVersion.h"
#include "Runtime/Core/Memory/HeapPolicy.h"
#include "Runtime/FileSystem/PlatformPaths.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

void StartPlayerRuntime(int argc, const char* const* argv, const std::string& dataFolder, void (*afterRuntimeInit)())
{
    TarvoInitRuntime(argc, argv);
    if (afterRuntimeInit != nullptr)
        afterRuntimeInit();
    InstallLinuxShellServices();
    if (!dataFolder.empty())
    {
        // The Data folder becomes the engine's current folder: a relative bundle path would then
        // be resolved against itself.
        std::string bundle = dataFolder;
        char cwd[4096];
        if (bundle[0] != '/' && getcwd(cwd, sizeof cwd) != nullptr)
            bundle = std::string(cwd) + "/" + bundle;
        SetPlatformBundlePath(bundle.c_str());
    }
}

int RunPlayerMain(int argc, char** argv, const char* programName, void (*afterRuntimeInit)())
{
    // First, so that a quit signal at any moment after launch quits cleanly; before any thread
    // exists, so that every thread inherits the mask.
    PrepareHostSignals();
    // Before any thread exists too: the heap keeps large freed blocks, so a second scene load
    // reuses the first one's pages instead of faulting them in again.
    ApplyProcessHeapPolicy();
    TarvoInitStartupTime();
    InitShellEnvironment();
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "%s: %s\n%s", programName, error.c_str(), GetHostUsageText());
        return 2;
    }
    if (options.help)
    {
        std::fputs(GetHostUsageText(), stdout);
        return 0;
    }
    if (options.version)
    {
        std::printf("%s %s\n", programName, kEngineVersionString);
        return 0;
    }
    StartPlayerRuntime(static_cast<int>(options.engineArguments.size()), options.engineArguments.data(),
                       options.dataFolder, afterRuntimeInit);
    std::signal(SIGPIPE, SIG_IGN);
    return RunLinuxHost(options);
}
