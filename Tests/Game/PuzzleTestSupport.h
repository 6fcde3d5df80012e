#pragma once
// The puzzle-mechanism suites' world: the audio fixture (one-shot sounds through the sound pool are
// counted by clip), a frame time the test sets, a main camera at (0, 0, -10) facing +z on a
// 1000 x 500 screen, and touches placed at world points on the z = 0 plane.
#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/AudioTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <memory>
#include <string>
#include <vector>

namespace GameTest
{
// On the stack for a test's length (its handlers then stay visible to the collector): the texts of
// the failed assertions, plain and with context.
class FailedAsserts
{
  public:
    FailedAsserts();
    size_t size() const { return m_Texts.size(); }
    bool empty() const { return m_Texts.empty(); }
    void clear() { m_Texts.clear(); }
    const std::string& operator[](size_t i) const { return m_Texts[i]; }

  private:
    using Plain = qv::Ref<Game::GameAssertCallback>;
    using Context = qv::Ref<Game::GameAssertWithContextCallback>;
    std::vector<std::string> m_Texts;
    ScopedGlobal<Plain> m_Plain;
    ScopedGlobal<Context> m_Context;
};

class PuzzleFixture : public AudioFixture
{
  public:
    static inline float s_DeltaTime = 0.1f;
    static inline float s_Time = 0.0f;

    PuzzleFixture();
    ~PuzzleFixture() override;

  protected:
    void SetUp() override;
    void TearDown() override;
    // A touch whose current pixel position shows the world point.
    static qv::Ref<Game::TouchInfo> TouchAt(TarvoEngine::Vector3 world, int32_t finger = 0);
    static void MoveTo(const qv::Ref<Game::TouchInfo>& touch, TarvoEngine::Vector3 world);
    // The pool sources (playing or not) that were given this clip.
    static int32_t PooledWith(const qv::Ref<TarvoEngine::AudioClip>& clip);
    // The item's record as the save file's writer writes and its reader reads it back (null, with
    // a failure, when either refuses it).
    static qv::Ref<Game::SavedState> SavedThroughTheFile(const qv::Ref<Game::SaveableBehaviour>& item);

  private:
    struct Scopes;
    std::unique_ptr<Scopes> m_Scopes;
};
} // namespace GameTest
