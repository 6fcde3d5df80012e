#pragma once
// The UI suites' world with a real mixer: the UI preferences cleared, their shell queries installed
// and the UI sound volume at 1, so a control's sounds play and can be heard.
#include "Game/UI/SceneUtil.h"
#include "Tests/Game/AudioTestSupport.h"
#include "Tests/Game/UI/UiTestSupport.h"

#include <optional>

namespace GameTest
{
class UiAudioFixture : public AudioFixture
{
  protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        UiPreferences().clear();
        queries.emplace(&SetScriptingShellQueries, UiShellQueries(), GetScriptingShellQueries());
        Game::SceneUtil::set_SoundVolume(1.0f);
    }
    void TearDown() override
    {
        queries.reset();
        AudioFixture::TearDown();
    }
    std::optional<ScopedGlobal<ScriptingShellQueries>> queries;
};
} // namespace GameTest
