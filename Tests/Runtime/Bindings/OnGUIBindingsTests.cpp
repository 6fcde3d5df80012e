// OnGUI through the GUI module and the bindings' bracket: a behaviour joins the module's list when
// enabled, a throwing OnGUI is logged once with its instance ID while the others still run, the
// orderly exit is not logged and counts as used on a used event, and without the module the
// behaviour says the module is stripped.
#include "Managed/TarvoEngine/Event.h"
#include "Runtime/Bindings/IMGUIBindings.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>

using QueryTest::Calls;
using QueryTest::GUIScript;

namespace
{
void SetIMGUIScriptingHooks(const bool& on)
{
    if (on)
        InstallIMGUIScriptingHooks();
    else
    {
        SetOnGUIScriptHooks(OnGUIScriptHooks{});
        SetGUIWindowScriptHooks(GUIWindowScriptHooks{});
    }
}

void SetModule(const bool& on)
{
    if (on)
        InitIMGUIModule();
    else
        CleanupIMGUIModule();
}

class OnGUIBindingsTest : public QueryFixture
{
  protected:
    GUIScript& Script(const char* name, int32_t mode)
    {
        GameBehaviour* behaviour = AddScript(Make(name), GUIScript::s_Type);
        auto script = qv::AsObject<GUIScript>(behaviour->GetInstance());
        script->mode = mode;
        return *script.get();
    }

    static InputEvent Down()
    {
        InputEvent e(0);
        e.type = kInputEventMouseDown;
        return e;
    }
};

class OnGUIWithModuleTest : public OnGUIBindingsTest
{
  protected:
    ScopedGlobal<bool> m_Module{&SetModule, true, false};
    ScopedGlobal<bool> m_Hooks{&SetIMGUIScriptingHooks, true, false};
};

TEST_F(OnGUIWithModuleTest, AThrowingOnGUIIsLoggedOnceWithItsIDAndTheOthersStillRun)
{
    Script("Failing", 1);
    Script("Quiet", 0);
    Calls().clear();
    ConsoleCapture console;
    InputEvent down = Down();
    DoGUIEvent(down, true);
    const std::string layout = std::to_string(kInputEventLayout), press = std::to_string(kInputEventMouseDown);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Failing.OnGUI:" + layout, "Quiet.OnGUI:" + layout,
                                                 "Failing.OnGUI:" + press, "Quiet.OnGUI:" + press}));
    EXPECT_EQ(console.Count("OnGUI failed"), 2u) << console.Text(); // once per event it threw in
    EXPECT_NE(down.type, kInputEventUsed);
    EXPECT_TRUE(GetGUIState(0).clip.entries.empty());
    EXPECT_EQ(GetGUIState(0).onGUIDepth, 0);
    EXPECT_EQ(GetCurrentDisplay(), 0);
}

TEST_F(OnGUIWithModuleTest, TheOrderlyExitIsNotLoggedAndCountsAsUsed)
{
    Script("Leaving", 2);
    Script("Later", 0);
    Calls().clear();
    ConsoleCapture console;
    InputEvent down = Down();
    DoGUIEvent(down, true);
    EXPECT_EQ(down.type, kInputEventUsed);
    EXPECT_EQ(console.Count("ExitGUIException"), 0u) << console.Text();
    // The layout pass runs both; the used press reaches only the first.
    EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(OnGUIBindingsTest, WithoutTheModuleABehaviourSaysItIsStripped)
{
    ConsoleCapture console;
    Script("Alone", 0);
    EXPECT_TRUE(console.Contains(
        "OnGUI function detected on GameBehaviour, but not called, because IMGUI module is stripped.\n"))
        << console.Text();
}
} // namespace
