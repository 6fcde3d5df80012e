#pragma once
// The cutscene suites' world: level time, frame time and play mode set by the test, a receiver
// whose channel and cue methods record their calls, and curves and tracks made in one line.
#include "Game/Core/Cutscene/Cutscene.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <memory>
#include <string>
#include <vector>

namespace GameTest
{
// Every call it receives, as "Method(argument)", in order. Hit has two overloads (int, then text).
#define GAME_TEST_CUTSCENE_PROBE_FIELDS(F) F(public, int32_t, count, 7) F(public, float, weight, )
class CutsceneProbe final : public Game::CutsceneEvent
{
    QV_CLASS(CutsceneProbe, Game::CutsceneEvent)
    QV_FIELDS(CutsceneProbe, GAME_TEST_CUTSCENE_PROBE_FIELDS)
  public:
    static inline std::vector<std::string> s_Calls;
    void SetValue(float value);
    void Hit(int32_t n);
    void Hit(qv::Ref<System::String> text);
    // Raises InvalidOperationException.
    void Fail();
};
#undef GAME_TEST_CUTSCENE_PROBE_FIELDS

class CutsceneFixture : public GameFixture
{
  public:
    static inline float s_Now = 0.0f;
    static inline float s_DeltaTime = 1.0f / 60.0f;
    static inline bool s_Playing = true;

    CutsceneFixture();
    ~CutsceneFixture() override;

  protected:
    void SetUp() override;
    // A straight curve through (0, from) and (length, to).
    static qv::Ref<TarvoEngine::AnimationCurve> Line(float from, float to, float length = 1.0f);
    // A message-mode track sending SetValue to the target.
    static qv::Ref<Game::CutsceneTrack> Track(qv::Ref<TarvoEngine::GameObject> target, float start, float duration);
    static qv::Ref<Game::CutsceneCue> Cue(qv::Ref<TarvoEngine::GameObject> owner, qv::Ref<System::Object> receiver,
                                          float time, const char* method, int32_t argument);
    // A cutscene on a new object with exactly these tracks (Awake has run).
    qv::Ref<Game::Cutscene> MakeCutscene(std::initializer_list<qv::Ref<Game::CutsceneTrack>> tracks);
    // Runs an engine message (Start, Update) of the component as the player would.
    static void Send(qv::Ref<System::Object> component, const char* message);
    // Frames of Update at the frame time until the cutscene stops (at most `limit`): frames run.
    static int32_t RunUntilStopped(qv::Ref<Game::Cutscene> cutscene, int32_t limit = 1000);
    // Log lines containing the text.
    static int32_t LogsWith(const std::string& text);

  private:
    struct Scopes;
    std::unique_ptr<Scopes> m_Scopes;
};
} // namespace GameTest
