// What scripts learn of the graphics device and the displays when the player starts as its main
// starts it, on a live OpenGL ES context with a second virtual screen.
#include "Classes/Display/DisplayHooksGLES.h"
#include "Classes/Display/DisplayManager.h"
#include "Classes/EngineEntry.h"
#include "Classes/ShellWiring.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Tests/Common/ChildCheck.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// Written by the build (tarvo_build_paths).
extern const char kTarvoDefaultBundle[];

namespace
{
bool StartsWith(qv::Ref<System::String> text, const char* prefix)
{
    return !text.IsNull() && text->ToUtf8().rfind(prefix, 0) == 0;
}

// The player's start-up as its main runs it, then the checks; leaves the process.
[[noreturn]] void StartThePlayerAndCheckWhatScriptsSee()
{
    PlatformSettings settings = GetPlatformSettings();
    settings.screen = {320, 240};
    settings.screenScale = 1.0f;
    settings.extraDisplays[0] = {200, 100};
    settings.extraDisplayCount = 1;
    SetPlatformSettings(settings);
    const char* const argv[] = {"tarvo-player"};
    TarvoInitRuntime(1, argv);
    InstallLinuxShellServices();
    TarvoInitApplicationNoGraphics(kTarvoDefaultBundle);
    TarvoSetSelectedRenderingAPI(3);
    InstallDisplayShellHooksGLES();
    TarvoInitApplicationGraphics(false);
    CHILD_CHECK(ActivateMainDisplayGLES());
    TarvoLoadApplication();
    TarvoPlayerLoopImpl(true);

    using TarvoEngine::SystemInfo;
    const GraphicsCaps& caps = GetGraphicsCaps();
    CHILD_CHECK(!caps.deviceName.empty());
    CHILD_CHECK(SystemInfo::get_graphicsDeviceName()->ToUtf8() == caps.deviceName.c_str());
    CHILD_CHECK(StartsWith(SystemInfo::get_graphicsDeviceVersion(), "OpenGL ES 3."));
    CHILD_CHECK(SystemInfo::get_graphicsShaderLevel() == 40);
    CHILD_CHECK(SystemInfo::get_deviceModel()->ToUtf8() == "Linux");
    CHILD_CHECK(!SystemInfo::get_supportsVibration());
    CHILD_CHECK(SystemInfo::get_processorCount() > 0);
    CHILD_CHECK(SystemInfo::get_systemMemorySize() > 0);

    // The first frame published the shell's list: the main screen, then the second.
    using TarvoEngine::Display;
    qv::Ref<qv::Array<qv::Ref<Display>>> displays = Display::S().displays;
    CHILD_CHECK(displays->Length() == 2);
    CHILD_CHECK((*displays)[0] == Display::S().main);
    CHILD_CHECK(static_cast<intptr_t>((*displays)[1]->nativeDisplay) ==
                reinterpret_cast<intptr_t>(UIScreen::Screens()[1]));
    DisplayConnection* second = DisplayManager::Instance().Display(UIScreen::Screens()[1]);
    CHILD_CHECK(second != nullptr);
    CHILD_CHECK(second->SurfaceGLES() == nullptr || second->SurfaceGLES()->systemFB == 0);
    CHILD_CHECK(Display::S().main->get_systemWidth() == 320);
    CHILD_CHECK(Display::S().main->get_renderingHeight() == 240);
    CHILD_CHECK((*displays)[1]->get_systemWidth() == 200);
    CHILD_CHECK((*displays)[1]->get_systemHeight() == 100);
    CHILD_CHECK((*displays)[1]->get_renderingWidth() == 200);
    CHILD_CHECK(second->SurfaceGLES() != nullptr && second->SurfaceGLES()->systemFB != 0);
    _exit(0);
}

TEST(ScriptingDeviceDeathTest, SystemInfoReadsTheLiveContextAndASecondDisplayIsBuiltByItsFirstQuery)
{
    // A fresh process, not a fork: the parent's threads (device, collector, jobs) may hold locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!EAGLContext::IsAvailable())
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    // The player's start-up has no undo: in a child.
    EXPECT_EXIT(StartThePlayerAndCheckWhatScriptsSee(), ::testing::ExitedWithCode(0), "");
}
} // namespace
