#pragma once
// The level loader: the persistent level sequencer. It holds the game's level list, knows which
// level is played and whether in the campaign or alone (a level picked from the level selection,
// whose progress is not saved), writes the campaign's progress into the current slot when a level
// is completed, and loads every scene in two steps behind the loading screen: the loader scene,
// then the target. A level that cannot be loaded (an entry naming a scene the build lacks, an index
// outside the list, a load that never starts or a level without a game controller) logs one error,
// hides the loading screen and brings the front end back (reason 0).
#include "Game/Core/DebugMenu.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/YieldInstructions.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_LEVEL_ENTRY_FIELDS(F)                                                                                     \
    F(public, qv::Ref<System::String>, sceneName, )                                                                    \
    F(public, qv::Ref<System::String>, label, )
// One level of the game: the scene to load (its game controller's levelName) and its menu label.
class LevelEntry final : public System::Object
{
    QV_CLASS(LevelEntry, System::Object)
    QV_FIELDS(LevelEntry, GAME_LEVEL_ENTRY_FIELDS)
};
#undef GAME_LEVEL_ENTRY_FIELDS
using LevelEntryArray = qv::Array<qv::Ref<LevelEntry>>;

#define GAME_GAME_STARTUP_STATICS(F) F(private, bool, s_IsInitialised, )
// The start-up switch the loader runs once: assertion reports and the developer menu off.
class GameStartup final : public System::Object
{
    QV_CLASS(GameStartup, System::Object)
    QV_STATICS(GameStartup, GAME_GAME_STARTUP_STATICS)
  public:
    static void Initialise();
    static bool get_IsInitialised() { return S().s_IsInitialised; }
};
#undef GAME_GAME_STARTUP_STATICS

#define GAME_LEVEL_LOADER_FIELDS(F)                                                                                    \
    F(public, qv::Ref<LevelEntryArray>, levels, )                                                                      \
    F(private_nonserialized, int32_t, singleLevelMode, )                                                               \
    F(private_nonserialized, int32_t, returnReason, 4)                                                                 \
    F(private_nonserialized, int32_t, loadKind, 3)                                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::AsyncOperation>, loadOperation, )                                    \
    F(private_nonserialized, int32_t, m_CurrentLevelIndex, )                                                           \
    F(private_nonserialized, bool, newGame, )                                                                          \
    F(private_nonserialized, bool, loadingLoaderScene, )                                                               \
    F(private_nonserialized, qv::Ref<System::String>, targetScene, )                                                   \
    F(private_nonserialized, bool, skipRequested, )                                                                    \
    F(private_nonserialized, float, loadStartTime, )                                                                   \
    F(private_nonserialized, qv::Ref<DebugMenuPage>, playPage, )                                                       \
    F(private_nonserialized, qv::Ref<DebugMenuPage>, campaignPage, )
#define GAME_LEVEL_LOADER_STATICS(F) F(private, qv::Ref<LevelLoader>, s_Instance, )
class LevelLoader final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LevelLoader, TarvoEngine::GameBehaviour)
    QV_FIELDS(LevelLoader, GAME_LEVEL_LOADER_FIELDS)
    QV_STATICS(LevelLoader, GAME_LEVEL_LOADER_STATICS)
  public:
    // loadKind values.
    static constexpr int32_t kLoadFrontEnd = 0, kLoadLevel = 1, kLoadLevelAfresh = 2, kLoadNothing = 3;
    // returnReason values, read by the front end.
    static constexpr int32_t kReturnSingleLevel = 0, kReturnCampaignDone = 1, kReturnLeftCampaign = 2,
                             kReturnSaveChanged = 3, kReturnNothingPlayed = 4;
    // A load still not done after this much real time counts as never started.
    static constexpr float kLoadTimeoutSeconds = 30.0f;

    static qv::Ref<LevelLoader> get_Instance() { return S().s_Instance; }

    // Engine messages.
    void Awake();
    void Start();
    void Update();
    void OnDestroy();

    qv::Ref<LevelEntryArray> get_Levels() const { return levels; }
    int32_t get_LastLevelIndex() const { return (levels.IsNull() ? 0 : levels->Length()) - 1; }
    int32_t get_CurrentLevelIndex() const { return m_CurrentLevelIndex; }
    void set_CurrentLevelIndex(int32_t v) { m_CurrentLevelIndex = v; }
    bool IsSingleLevelMode() const { return singleLevelMode != 0; }
    void SetSingleLevelMode(bool v) { singleLevelMode = v ? 1 : 0; }
    int32_t get_ReturnReason() const { return returnReason; }
    bool get_IsLoading() const { return loadKind != kLoadNothing; }
    int32_t get_LoadKind() const { return loadKind; }
    bool get_IsNewGame() const { return newGame; }
    // Whether ApplyPendingLoad will load the slot's saved state of this level (the campaign, a level
    // not loaded afresh, no new game); the game controller's own lookup of the level comes first.
    bool WillRestoreLevelState() const { return singleLevelMode == 0 && loadKind != kLoadLevelAfresh && !newGame; }
    qv::Ref<System::String> get_TargetScene() const { return targetScene; }
    bool get_IsLoadingLoaderScene() const { return loadingLoaderScene; }

    void NewGame();
    void ContinueGame();
    void PlayLevel(int32_t index);
    void ResetSlot();
    void ReturnToMenu();
    void ReturnToMenuAfterSaveChange();
    void RestartLevel();
    void SkipLevel();
    void RecordLevelCompleted();
    void AdvanceAfterLevelEnd();
    // The game controller's first frame in a level: saveables collected, the saved state restored
    // for a campaign level continued from its slot.
    void ApplyPendingLoad();
    // The game controller had to make the loader: the level is played alone.
    void FindCurrentLevel();
    // Starts the campaign at the level, afresh (the developer menu's item, a replay's message).
    void StartCampaignAt(int32_t index);
    // Restarts from the slot's progress (the game controller's developer item).
    void RestartFromProgress();
    // A replay's look at a moment it names: "LevelLoader: input blocks N, fades replaced M at
    // MOMENT" (the game controller's block count, -1 without one; the fader's replaced fades); with
    // an eyepiece, "LevelLoader: eyepiece on|off, button shown|hidden, depth blur on|off|none at
    // MOMENT" (the main camera's depth blur, none without one).
    void LogInputBlocks(qv::Ref<System::String> moment);

    // The selected load (loadKind) begins: the loader scene first.
    void StartLoad();

  private:
    void BeginLoad();
    void LoadScene(qv::Ref<System::String> scene);
    void FinishLoad();
    // Logs `Level "<scene>" cannot be loaded: <reason>`, hides the loading screen and loads the front
    // end (reason 0).
    void FailLevel(qv::Ref<System::String> scene, const std::string& reason);
    qv::Ref<System::String> SceneOf(int32_t index) const;
    int32_t IndexOfLabel(qv::Ref<System::String> label) const;
    void AddDebugPages();
    static DebugMenuAction OnPlayItem(qv::Ref<DebugMenuItem> item);
    static DebugMenuAction OnCampaignItem(qv::Ref<DebugMenuItem> item);
    static DebugMenuAction OnFrontEndItem(qv::Ref<DebugMenuItem> item);
    static void OnLoadingScreenShown();
    static void OnLoadingScreenHidden();
};
#undef GAME_LEVEL_LOADER_FIELDS
#undef GAME_LEVEL_LOADER_STATICS
} // namespace Game
