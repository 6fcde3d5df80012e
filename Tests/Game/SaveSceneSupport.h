#pragma once
// The puzzle fixture with a save path: the application home in a fresh folder, a real-time clock
// that stands, and the game progress (slot 0 current) with the save manager on one object, so a
// test can save its scene through the manager and load it back.
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedRealTime.h"

#include <memory>
#include <optional>

namespace GameTest
{
class SaveSceneFixture : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        // After the world is made: its registration would put the natives back.
        realTime.emplace(0.0f);
        ASSERT_FALSE(m_Temp.Path().empty());
        m_Home = std::make_unique<ScopedPlatformApplicationHome>(m_Temp.Path().c_str());
    }
    void TearDown() override
    {
        PuzzleFixture::TearDown();
        m_Home.reset();
        realTime.reset();
    }
    // Awake as the engine runs it, unless AddComponent has already.
    template <class T> static qv::Ref<T> Wake(qv::Ref<T> c)
    {
        if (T::get_Instance().get() != c.get())
            c->Awake();
        return c;
    }
    // The progress and the save manager (slot 0 current) on `managers`.
    void AddSavePath(const qv::Ref<TarvoEngine::GameObject>& managers)
    {
        progress = Wake(Add<Game::GameProgress>(managers));
        saver = Wake(Add<Game::SaveManager>(managers));
        progress->SetSlot(0, qv::New<Game::SlotRecord>(Text("Slot")));
        progress->SetCurrentSlot(0);
    }
    // Whether a save was asked since the last call; the manager then writes it.
    bool Saved()
    {
        const bool asked = saver->IsSaveRequested();
        saver->Tick();
        saver->WaitForWriter();
        return asked;
    }

    TemporaryFolder m_Temp;
    std::unique_ptr<ScopedPlatformApplicationHome> m_Home;
    std::optional<ScopedRealTime> realTime;
    qv::Ref<Game::GameProgress> progress;
    qv::Ref<Game::SaveManager> saver;
};
} // namespace GameTest
