// tarvo-player's start-up with one change: renderer 11 (OpenGL ES 3) is made behind a device
// client, with a render thread when TARVO_TEST_DEVICE_CLIENT is "threaded". The player itself
// never does this (OpenGL ES is always direct); the frames must come out the same.
#include "Classes/PlayerMain.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstdlib>
#include <cstring>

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
    const char* mode = std::getenv("TARVO_TEST_DEVICE_CLIENT");
    g_Threaded = mode != nullptr && std::strcmp(mode, "threaded") == 0;
    return RunPlayerMain(argc, argv, "tarvo-client-player",
                         [] { SetGfxBackendFactory(kGfxRendererOpenGLES3, &CreateClientAroundGLES); });
}
