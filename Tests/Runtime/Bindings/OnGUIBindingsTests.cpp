// OnGUI through the GUI module and the bindings' bracket: a behaviour joins the module's list when
// enabled, a throwing OnGUI is logged once with its instance ID while the others still run, the
// orderly exit is not logged and counts as used on a used event, and without the module the
// behaviour says the module is stripped.
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Runtime/Bindings/IMGUIBindings.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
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

// GUI.Internal_DoWindow holds the window's function, skin and style strongly until the event ends;
// with no managed window call yet, the window pass draws the frame only.
TEST_F(OnGUIWithModuleTest, ADeclaredWindowHoldsItsObjectsUntilTheHandlesAreReleased)
{
    GUIState& state = GetGUIState(0);
    qv::Ref<TarvoEngine::GUIWindowFunction> function =
        qv::MakeDelegateFromLambda<TarvoEngine::GUIWindowFunction>([](int32_t) {});
    qv::Ref<TarvoEngine::GUIStyle> style = qv::New<TarvoEngine::GUIStyle>();
    TarvoEngine::Rect rect{5, 6, 70, 80};
    TarvoEngine::Rect out{};
    TarvoEngine::icall::GUI_INTERNAL_CALL_Internal_DoWindow(3, 0, rect, function, qv::New<TarvoEngine::GUIContent>(),
                                                            style, nullptr, false, out);
    EXPECT_EQ(out.m_XMin, 5.0f);
    EXPECT_EQ(out.m_Height, 80.0f);
    ASSERT_NE(state.windows, nullptr);
    ASSERT_EQ(state.windows->windows.size(), 1u);
    GUIWindow& window = *state.windows->windows[0];
    EXPECT_EQ(ScriptingGCHandleRecordTarget(window.function), static_cast<ScriptingObjectPtr>(function.get()));
    EXPECT_EQ(ScriptingGCHandleRecordTarget(window.style), static_cast<ScriptingObjectPtr>(style.get()));
    EXPECT_FALSE(window.skin.HasTarget());
    ReleaseWindowHandles(state.windows);
    EXPECT_FALSE(window.function.HasTarget());
    EXPECT_FALSE(window.style.HasTarget());
    DestroyGUIWindowList(state.windows);
    state.windows = nullptr;
    style->Finalize();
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
