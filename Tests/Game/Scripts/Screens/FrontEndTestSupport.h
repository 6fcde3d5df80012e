#pragma once
// The front-end suites' pieces: a cloud plugin stand-in over a folder of the test's whose alerts
// are counted and dismissed by the test and whose files the test marks downloading, not downloaded,
// updated or in conflict; slot files staged in that folder; the loader's level list and the return
// reasons its own requests leave; and a main menu with eleven screen objects, each with its panel
// group, built on an inactive object so that it wakes only when a test says so.
#include "Game/Bindings/CloudBindings.h"
#include "Game/Core/Cloud/CloudSave.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Core/LzfCodec.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Game/Scripts/Screens/MainMenu.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/GameTestWorld.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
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
    std::string documents; // the cloud's Documents folder
    // Full paths of files in that folder.
    std::set<std::string> downloading, notDownloaded, updated, conflicted;
    int copies = 0;
};
inline FakeCloud* g_FakeCloud = nullptr;

inline char* FakeCloudText(const std::string& s)
{
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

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
    e.getDocumentsPath = []() { return FakeCloudText(g_FakeCloud->documents); };
    e.isFileDownloaded = [](const char* path) -> uint8_t
    { return std::filesystem::exists(path) && g_FakeCloud->notDownloaded.count(path) == 0; };
    e.isFileDownloading = [](const char* path) -> uint8_t { return g_FakeCloud->downloading.count(path) != 0; };
    e.hasFileBeenUpdated = [](const char* path) -> uint8_t { return g_FakeCloud->updated.count(path) != 0; };
    e.getUpdatedFileCount = []() -> int32_t { return int32_t(g_FakeCloud->updated.size()); };
    e.hasConflict = [](const char* path) -> uint8_t { return g_FakeCloud->conflicted.count(path) != 0; };
    // Only a downloaded file has a readable copy.
    e.moveFileToTempDirectory = [](const char* path) -> char*
    {
        if (!std::filesystem::exists(path) || g_FakeCloud->notDownloaded.count(path) != 0)
            return nullptr;
        const std::string copy = g_FakeCloud->documents + "/.read-" + std::to_string(++g_FakeCloud->copies);
        std::error_code error;
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, error);
        return error ? nullptr : FakeCloudText(copy);
    };
    return e;
}

// On a test's stack: the stand-in in place, the cloud answer cache reset on both ends, and the text
// manager the alerts' look-ups make destroyed afterwards.
class ScopedFakeCloud
{
  public:
    ScopedFakeCloud() : m_Scope(&SetCloudPluginEntryPoints, FakeCloudEntryPoints(), GetCloudPluginEntryPoints())
    {
        cloud.documents = m_Documents.Path();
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
    TemporaryFolder m_Documents;
    ScopedGlobal<CloudPluginEntryPoints> m_Scope;
};

// Slot i's file in the save folder (the cloud's while it is available).
inline std::string SlotPath(int32_t slot)
{
    return Game::SaveManager::GetSaveSlotPath(slot);
}

// Slots 0 .. used-1 written as games "Game <i>", every other slot's file removed.
inline void WriteSlotFiles(int32_t used)
{
    for (int32_t i = 0; i < Game::GameProgress::kSlotCount; ++i)
    {
        std::error_code ignored;
        std::filesystem::remove(SlotPath(i), ignored);
        if (i >= used)
            continue;
        std::string error;
        auto record = qv::New<Game::SlotRecord>(System::String::FromUtf8("Game " + std::to_string(i)));
        EXPECT_TRUE(Game::SaveManager::WriteSaveFile(SlotPath(i), record, nullptr, error)) << error;
    }
}

// A slot file whose content unpacks but holds no save.
inline void WriteUnreadableSlotFile(int32_t slot)
{
    const std::string content = "not a save file";
    std::vector<uint8_t> packed =
        Game::LzfCodec::Compress(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    std::ofstream out(SlotPath(slot), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
}

// `count` levels "Level0" ...
inline void GiveLevels(qv::Ref<Game::LevelLoader> loader, int32_t count)
{
    loader->levels = Game::LevelEntryArray::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        auto entry = qv::New<Game::LevelEntry>();
        entry->sceneName = System::String::FromUtf8("Level" + std::to_string(i));
        entry->label = System::String::FromUtf8("Label" + std::to_string(i));
        loader->levels->Data()[i] = entry;
    }
}

// A loading screen on `go` whose fade never finishes here: the loads the loader begins wait behind
// it, so a requested load shows as the loader's.
inline qv::Ref<Game::LoadingScreen> HoldLoads(qv::Ref<TarvoEngine::GameObject> go)
{
    qv::Ref<Game::LoadingScreen> screen = go->AddComponent<Game::LoadingScreen>();
    if (Game::LoadingScreen::get_Instance().get() != screen.get())
        screen->Awake();
    return screen;
}

// The return reason the front end reads, left by the loader's own request for it: 0 a level played
// alone, 1 the campaign done, 2 the campaign left, 3 a changed save. Nothing loads scenes here, so
// the front end's load stops at once.
inline void ReturnFromPlay(qv::Ref<Game::LevelLoader> loader, int32_t reason)
{
    switch (reason)
    {
    case Game::LevelLoader::kReturnSingleLevel:
    case Game::LevelLoader::kReturnLeftCampaign:
        loader->SetSingleLevelMode(reason == Game::LevelLoader::kReturnSingleLevel);
        loader->ReturnToMenu();
        break;
    case Game::LevelLoader::kReturnCampaignDone:
        loader->SetSingleLevelMode(false);
        loader->set_CurrentLevelIndex(loader->get_LastLevelIndex());
        loader->AdvanceAfterLevelEnd();
        break;
    default:
        loader->ReturnToMenuAfterSaveChange();
        break;
    }
    EXPECT_EQ(loader->get_ReturnReason(), reason);
    EXPECT_FALSE(loader->get_IsLoading());
}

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
