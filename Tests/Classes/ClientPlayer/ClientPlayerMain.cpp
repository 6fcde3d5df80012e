// tarvo-player's start-up with one change: renderer 11 (OpenGL ES 3) is made behind a device
// client, with a render thread when TARVO_TEST_DEVICE_CLIENT is "threaded". The player itself
// never does this (OpenGL ES is always direct); the frames must come out the same.
#include "Classes/EngineEntry.h"
#include "Classes/Host/HostOptions.h"
#include "Classes/Host/LinuxHost.h"
#include "Classes/ShellWiring.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
bool g_Threaded = false;

GfxDevice* CreateClientAroundGLES(int renderer, uint32_t flags)
{
    // The client makes its back end through the same factory slot: the OpenGL ES maker for the
    // time of the call.
    SetGfxBackendFactory(renderer, &CreateGfxDeviceGLES);
    GfxDevice* client = CreateGfxDevice(renderer, (flags & ~uint32_t(kGfxCreateDirect)) |
                                                      (g_Threaded ? uint32_t(kGfxCreateThreaded) : 0u));
    // Not a test's restore: the program's own factory goes back in place.
    SetGfxBackendFactory(renderer, &CreateClientAroundGLES); // NOLINT(scoped-global)
    return client;
}
} // namespace

int main(int argc, char** argv)
{
    TarvoInitStartupTime();
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "tarvo-client-player: %s\n%s", error.c_str(), GetHostUsageText());
        return 2;
    }
    const char* mode = std::getenv("TARVO_TEST_DEVICE_CLIENT");
    g_Threaded = mode != nullptr && std::strcmp(mode, "threaded") == 0;
    BlockHostSignals();
    TarvoRedirectConsoleWhenStdoutIsClosed();
    TarvoInitRuntime(static_cast<int>(options.engineArguments.size()), options.engineArguments.data());
    SetGfxBackendFactory(kGfxRendererOpenGLES3, &CreateClientAroundGLES);
    InstallLinuxShellServices();
    if (!options.dataFolder.empty())
    {
        std::string bundle = options.dataFolder;
        char cwd[4096];
        if (bundle[0] != '/' && getcwd(cwd, sizeof cwd) != nullptr)
            bundle = std::string(cwd) + "/" + bundle;
        SetPlatformBundlePath(bundle.c_str());
    }
    std::signal(SIGPIPE, SIG_IGN);
    return RunLinuxHost(options);
}
