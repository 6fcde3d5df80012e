#pragma once
// The save path's services on one object (controller, loader, progress, save manager) over the
// test's own save folder and a clock the test moves, optionally with the cloud on a folder stand-in;
// and what the progress and cloud tests read and write in slot files.
#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/UI/TextManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/CloudFolderStandIn.h"
#include "Tests/Game/Scripts/Saving/SaveTestFolder.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <memory>

namespace GameTest
{
class ProgressFixture : public SaveFolderFixture
{
  protected:
    void SetUp() override
    {
        SaveFolderFixture::SetUp();
        clock = std::make_unique<FrameClock>();
        managers = Make("Managers");
        controller = Wake(Add<Game::GameController>(managers));
        controller->set_CurrentLevelName(Text("Room"));
        loader = Wake(Add<Game::LevelLoader>(managers));
        RestoreStartupSwitches();
        progress = Wake(Add<Game::GameProgress>(managers));
        saver = Wake(Add<Game::SaveManager>(managers));
        ASSERT_EQ(Game::GameProgress::get_Instance().get(), progress.get());
        ASSERT_EQ(Game::SaveManager::get_Instance().get(), saver.get());
    }
    void TearDown() override
    {
        saver->WaitForWriter();
        // The cloud alert's localised texts make a text manager that outlives scenes: a later suite
        // would find it in place of its own.
        if (Game::TextManager::get_IsActive())
            TarvoEngine::Object::DestroyImmediate(Game::TextManager::get_Instance()->get_gameObject());
        SaveFolderFixture::TearDown();
        cloud.reset();
        clock.reset();
    }
    template <class T> static qv::Ref<T> Wake(qv::Ref<T> c)
    {
        if (T::get_Instance().get() != c.get())
            c->Awake();
        return c;
    }
    // The cloud's Documents on a folder of the test's.
    CloudFolderStandIn& UseCloud()
    {
        cloud = std::make_unique<CloudFolderStandIn>(cloudRoot.Path() + "/Documents", cloudRoot.Path() + "/tmp");
        return *cloud;
    }
    static qv::Ref<Game::SlotRecord> Record(const char* name, int32_t furthest, int32_t current, int32_t checkpoints)
    {
        auto r = qv::New<Game::SlotRecord>(Text(name));
        r->furthestLevel = furthest;
        r->currentLevel = current;
        for (int32_t i = 0; i < checkpoints; ++i)
            r->checkpoints->Add(i + 1);
        return r;
    }
    static void WriteRecord(const std::string& path, qv::Ref<Game::SlotRecord> record)
    {
        std::string error;
        ASSERT_TRUE(Game::SaveManager::WriteSaveFile(path, record, nullptr, error)) << error;
    }
    static qv::Ref<Game::SlotRecord> ReadRecord(const std::string& path)
    {
        qv::Ref<Game::SlotRecord> r;
        EXPECT_EQ(Game::SaveManager::TryReadProgress(path, r), Game::SaveManager::kReadOk) << path;
        return r;
    }
    // One frame: the progress refresh, then the saver step (the controller's LateUpdate).
    void Frame(double seconds = 1.0 / 60.0)
    {
        clock->Step(seconds);
        progress->Update();
        saver->Tick();
        saver->OnGUI();
    }

    std::unique_ptr<FrameClock> clock;
    qv::Ref<TarvoEngine::GameObject> managers;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::LevelLoader> loader;
    qv::Ref<Game::GameProgress> progress;
    qv::Ref<Game::SaveManager> saver;
    TemporaryFolder cloudRoot;
    std::unique_ptr<CloudFolderStandIn> cloud;
};
} // namespace GameTest
