#pragma once
// The front-end suites' pieces: a cloud plugin stand-in whose alerts are counted and dismissed by
// the test, and a main menu with eleven screen objects, each with its panel group, built on an
// inactive object so that it wakes only when a test says so.
#include "Game/Core/Cloud/CloudSave.h"
#include "Game/Scripts/Screens/MainMenu.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Runtime/Bindings/CloudBindings.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/GameTestWorld.h"

#include <string>
#include <vector>

namespace FrontEndTest
{
struct FakeCloud
{
    bool available = true;
    bool dismissed = false;
    std::vector<std::string> alerts; // the alerts' titles
    int downloadPasses = 0;
};
inline FakeCloud* g_FakeCloud = nullptr;

inline CloudPluginEntryPoints FakeCloudEntryPoints()
{
    CloudPluginEntryPoints e{};
    e.isAvailable = []() -> uint8_t { return g_FakeCloud->available; };
    e.getUpdatedFileCount = []() -> int32_t { return 0; };
    e.showSaveChangedAlert = [](const char* title, const char*, const char*)
    {
        g_FakeCloud->alerts.push_back(title);
        g_FakeCloud->dismissed = false;
    };
    e.isSaveChangedAlertDismissed = []() -> uint8_t { return g_FakeCloud->dismissed; };
    e.resetDownloadPass = []() { ++g_FakeCloud->downloadPasses; };
    return e;
}

// On a test's stack: the stand-in in place, the cloud answer cache reset on both ends, and the text
// manager the alerts' look-ups make destroyed afterwards.
class ScopedFakeCloud
{
  public:
    ScopedFakeCloud() : m_Scope(&SetCloudPluginEntryPoints, FakeCloudEntryPoints(), GetCloudPluginEntryPoints())
    {
        g_FakeCloud = &cloud;
        Game::CloudSave::Reset();
    }
    ~ScopedFakeCloud()
    {
        if (Game::TextManager::get_IsActive())
            TarvoEngine::Object::DestroyImmediate(Game::TextManager::get_Instance()->get_gameObject());
        Game::CloudSave::Reset();
        g_FakeCloud = nullptr;
    }
    FakeCloud cloud;

  private:
    ScopedGlobal<CloudPluginEntryPoints> m_Scope;
};

// Eleven screens "Screen 0" .. "Screen 10", each with a PanelGroupAlpha; `menu` sits on an inactive
// object until Wake.
struct MenuBuild
{
    qv::Ref<Game::MainMenu> menu;
    qv::Ref<TarvoEngine::GameObject> menuObject;
};

template <class Fixture> MenuBuild BuildMenu(Fixture& f)
{
    MenuBuild b;
    b.menuObject = f.MakeObject("Main Menu");
    b.menuObject->SetActive(false);
    b.menu = b.menuObject->template AddComponent<Game::MainMenu>();
    b.menu->screens = qv::Array<qv::Ref<TarvoEngine::Component>>::New(Game::MainMenu::kScreenCount);
    for (int32_t i = 0; i < Game::MainMenu::kScreenCount; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> screen = f.MakeObject(("Screen " + std::to_string(i)).c_str());
        b.menu->screens->Data()[i] = screen->template AddComponent<Game::PanelGroupAlpha>();
    }
    return b;
}
} // namespace FrontEndTest
