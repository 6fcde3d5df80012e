/*
 * Drives the player's pause state through requests and checks both the resulting state and the
 * application-pause callbacks. A static recorder is registered for each test and appends to a
 * shared list, which is cleared during set-up. A request takes effect only while build settings
 * are installed as a manager, so one test leaves them out and the other installs a temporary
 * object that teardown replaces.
 */
#include "Classes/PlayerStartup.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// At file level because the registered callback is a static function with no fixture to write to.
std::vector<bool> g_PauseCallbacks;

class PlayerPause : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_PauseCallbacks.clear();
        GetGlobalCallbacks().applicationPause.Register(&Record);
    }
    void TearDown() override
    {
        // The recorder goes first, so nothing done by the rest of the teardown can reach it.
        GetGlobalCallbacks().applicationPause.Unregister(&Record);
        SetPlayerPauseState(kPlayerRunning);
        if (m_Settings != nullptr)
        {
            // The earlier manager goes back into its slot before the temporary one is destroyed,
            // so the slot does not point at a dead object.
            SetManagerByIndex(kBuildSettings, m_Previous);
            DestroySingleObject(m_Settings);
        }
    }
    void InstallBuildSettings()
    {
        m_Settings = Object::Produce(TypeOf<BuildSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
        // Must be read before the slot is overwritten on the next line; teardown needs it.
        m_Previous = GetManagerByIndexUnchecked(kBuildSettings);
        SetManagerByIndex(kBuildSettings, m_Settings);
    }
    static void Record(bool pausedByApplication) { g_PauseCallbacks.push_back(pausedByApplication); }

    Object* m_Settings = nullptr;
    Object* m_Previous = nullptr;
};

TEST_F(PlayerPause, NothingChangesBeforeTheGlobalManagersExist)
{
    SetPlayerPause(kPlayerPausedByApplication, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_TRUE(g_PauseCallbacks.empty());
}

TEST_F(PlayerPause, StatesChangeByTheRulesAndNotifyOnlyForRunningAndApplicationPause)
{
    InstallBuildSettings();
    struct Step
    {
        int request;
        bool notify;
        int state;
        std::vector<bool> callbacks;
    };
    // The steps build on each other: each starts from the state the last one left, and each
    // callback list is the whole history so far. Only the first and fourth steps add an entry,
    // true and then false.
    const Step steps[] = {
        {kPlayerPausedByApplication, true, kPlayerPausedByApplication, {true}},
        {kPlayerPausedByApplication, true, kPlayerPausedByApplication, {true}}, // same state: nothing
        {kPlayerPausedByEngine, true, kPlayerPausedByApplication, {true}},      // 1 while 2: ignored
        {kPlayerRunning, true, kPlayerRunning, {true, false}},
        {kPlayerPausedByEngine, true, kPlayerPausedByEngine, {true, false}}, // no callback for 1
        {kPlayerRunning, false, kPlayerRunning, {true, false}},              // not notified
    };
    for (const Step& s : steps)
    {
        SetPlayerPause(s.request, s.notify);
        EXPECT_EQ(GetPlayerPause(), s.state) << s.request;
        EXPECT_EQ(g_PauseCallbacks, s.callbacks) << s.request;
    }
}
} // namespace
